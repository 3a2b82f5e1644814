#include "runtimefixture.h"

#include "services/env.h"

namespace zv::test {

void RuntimeTest::SetUp() {
    ui = std::make_shared<ScriptedInteraction>();
    previous_ = Interaction::install(ui);
    Runtime& rt = Runtime::instance();
    rt.closeDatabases();
    rt.setProgramDir(dir.path());
    rt.openDatabases();
    start();
}

void RuntimeTest::start() { ASSERT_EQ(init(1), InitResult::Continue); }

void RuntimeTest::TearDown() {
    init(0);
    Runtime::instance().closeDatabases();
    Interaction::install(previous_);
}

QString RuntimeTest::lastMessage() const { return ui->shown.empty() ? QString() : ui->shown.back().text; }

}  // namespace zv::test
