#include "runtimefixture.h"

#include "framework/controls/pickers.h"
#include "framework/registry/windowdeclarations.h"
#include "framework/controls/windowregistry.h"
#include "services/clock.h"
#include "services/env.h"
#include "ui/printer.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QPrinter>
#include <QProcessEnvironment>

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

// The windows and pickers registered, the process environment and the program's
// printer: a test that registers or replaces a window, sets a variable or prints
// to a file leaves the next test the program as this one found it.
struct RuntimeTest::ProgramState {
    QHash<QString, fw::WindowFactory> windows = fw::windowFactories();
    QHash<QString, fw::PickFactory> pickers = fw::pickFactories();
    fw::WindowDeclarations declarations = fw::windowDeclarations();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QPrinter::OutputFormat printFormat = currentPrinter().outputFormat();
    QString printFile = currentPrinter().outputFileName();
    QPageLayout pageLayout = currentPrinter().pageLayout();
    int copies = currentPrinter().copyCount();
    bool fullPage = currentPrinter().fullPage();

    void restore() {
        fw::setWindowFactories(std::move(windows));
        fw::setPickFactories(std::move(pickers));
        fw::windowDeclarations() = std::move(declarations);
        Clock::release();
        QPrinter& p = currentPrinter();
        p.setOutputFileName(printFile);
        p.setOutputFormat(printFormat);
        p.setPageLayout(pageLayout);
        p.setCopyCount(copies);
        p.setFullPage(fullPage);
        restoreEnvironment(environment);
    }
};

RuntimeTest::RuntimeTest() = default;
RuntimeTest::~RuntimeTest() = default;

void RuntimeTest::SetUp() {
    before_ = std::make_unique<ProgramState>();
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
    // Windows the test released go now, with their sessions, not in the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    init(0);
    Runtime::instance().closeDatabases();
    Interaction::install(previous_);
    if (before_) before_->restore();
    before_.reset();
}

QString RuntimeTest::lastMessage() const { return ui->shown.empty() ? QString() : ui->shown.back().text; }

}  // namespace zv::test
