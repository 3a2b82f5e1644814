#include "runtimefixture.h"

#include "services/clock.h"
#include "services/env.h"
#include "services/printer.h"

namespace zv::test {

namespace {
// The variables set, changed or removed since `before` back as they were.
void restoreEnvironment(const QProcessEnvironment& before) {
    const QProcessEnvironment now = QProcessEnvironment::systemEnvironment();
    for (const QString& name : now.keys())
        if (!before.contains(name)) qunsetenv(name.toLocal8Bit().constData());
    for (const QString& name : before.keys())
        if (now.value(name) != before.value(name) || !now.contains(name))
            qputenv(name.toLocal8Bit().constData(), before.value(name).toLocal8Bit());
}
}  // namespace

void RuntimeTest::SetUp() {
    windows_ = fw::windowFactories();
    pickers_ = fw::pickFactories();
    declarations_ = fw::windowDeclarations();
    environment_ = QProcessEnvironment::systemEnvironment();
    const QPrinter& p = currentPrinter();
    printer_ = {p.outputFormat(), p.outputFileName(), p.pageLayout(), p.copyCount(), p.fullPage()};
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
    fw::setWindowFactories(std::move(windows_));
    fw::setPickFactories(std::move(pickers_));
    fw::windowDeclarations() = std::move(declarations_);
    Clock::release();
    QPrinter& p = currentPrinter();
    p.setOutputFileName(printer_.file);
    p.setOutputFormat(printer_.format);
    p.setPageLayout(printer_.layout);
    p.setCopyCount(printer_.copies);
    p.setFullPage(printer_.fullPage);
    restoreEnvironment(environment_);
}

QString RuntimeTest::lastMessage() const { return ui->shown.empty() ? QString() : ui->shown.back().text; }

}  // namespace zv::test
