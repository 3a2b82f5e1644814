/*
 * Drives three entry points of the main window (a menu entry, a hot spot of the panel, a tick of
 * the caller-ID timer) while a second holder keeps the databases locked, then again once the lock
 * is gone. Under the lock each action must end in one "file locked" message and leave no window,
 * no open transaction and a running timer. The repeat must work without a message, which shows
 * that the failed try left nothing in its way. The cases share one main window, so each ends by
 * closing what it opened.
 */
#include "app/callerid.h"
#include "app/mainwindow.h"
#include "app/menu.h"
#include "app/panel.h"
#include "app/shell.h"

#include "framework/controls/stdforms.h"
#include "framework/controls/windowregistry.h"
#include "services/db/database.h"
#include "services/settings.h"
#include "tests/support/busyholder.h"
#include "tests/support/runtimefixture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>

#include <functional>

using namespace zv;

class ShellGuard : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        answers = std::make_shared<test::CancelsRetries>();
        Interaction::install(answers);
        ui = answers;
        app::prepareDatabases();
        app::registerWindows();
        db::Database& db = *Runtime::instance().database();
        db.exec("INSERT INTO st.ctm (ctmno, ctmname, tel1) VALUES ('C001', '王小明', '0223456789')");
        // With no wait for a lock, a statement that meets one fails at once instead of holding up
        // the test.
        db.setBusyTimeout(0);
    }
    QStringList stops(size_t from) const { return answers->stops(from); }
    std::shared_ptr<test::CancelsRetries> answers;
};

TEST_F(ShellGuard, MenuPanelAndTimerReportABusyDatabaseAndTheProgramGoesOn) {
    auto dev = std::make_unique<app::FakeCallerIdDevice>();
    // Ownership moves to the application below; this pointer stays behind to feed waiting numbers
    // to the device.
    app::FakeCallerIdDevice* fake = dev.get();
    app::setCallerIdDevice(std::move(dev));
    setmark("5", 1, 1, "2");
    setmark("5", 146, 1, "1");
    app::MainWindow main;
    fw::StdForm::setWorkArea(main.workArea());
    app::installMenu(main);
    main.show();
    fw::openWindow("funrc", {});
    auto* panel = main.workArea()->viewport()->findChild<app::MainPanel*>();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->poller()->active());
    QAction* entry = app::menuAction(main, "ctm");
    ASSERT_NE(entry, nullptr);

    // act runs twice, locked and then free, so it must be repeatable; done is asked only after the
    // free run.
    struct Case {
        const char* what;
        std::function<void()> act;
        std::function<bool()> done;  // what the action did once the lock was gone
    };
    auto windows = [&] { return main.workArea()->subWindowList().size(); };
    const Case cases[] = {
        {"menu entry", [&] { entry->trigger(); }, [&] { return windows() == 1; }},
        {"panel hot spot", [&] { panel->findChild<QToolButton*>("hs_7_2")->click(); }, [&] { return windows() == 1; }},
        {"timer tick",
         [&] {
             // Set anew on each run. The count of 1 after the second run also proves that the
             // locked run stored no row.
             fake->waiting[0] = "0223456789";
             panel->poller()->tick();
         },
         // The line's pop-up has recorded the call as a missed one.
         [&] {
             return fake->waiting[0].isEmpty() &&
                    Runtime::instance().database()->scalar("SELECT count(*) FROM cr.svevent WHERE tel = '0223456789'").toInt() ==
                        1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = ui->shown.size();
        {
            // The inner block ends the lock: busy is destroyed at its brace, before act runs
            // again.
            test::DatabasesHeldBusy busy(dir.path());
            ASSERT_TRUE(busy.ok()) << busy.error().toStdString();
            c.act();
            QApplication::processEvents();
        }
        ASSERT_EQ(stops(before).size(), 1) << (ui->shown.empty() ? "" : ui->shown.back().text.toStdString());
        EXPECT_TRUE(stops(before)[0].startsWith(QStringLiteral("目前檔案被鎖定,作業未完成"))) << stops(before)[0].toStdString();
        EXPECT_EQ(windows(), 0);  // nothing half open
        EXPECT_TRUE(panel->poller()->active());
        EXPECT_FALSE(Runtime::instance().database()->inTransaction());

        const size_t after = ui->shown.size();
        c.act();
        QApplication::processEvents();
        EXPECT_TRUE(stops(after).isEmpty()) << stops(after).join("|").toStdString();
        EXPECT_TRUE(c.done());
        for (QMdiSubWindow* sub : main.workArea()->subWindowList())
            if (auto* f = qobject_cast<fw::StdForm*>(sub->widget())) f->release();
        QApplication::processEvents();
        // processEvents leaves deferred deletes pending, so they are sent here; the next case
        // expects to start from 0 windows.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The work area belongs to main, a local, so the static pointer is cleared before main goes.
    fw::StdForm::setWorkArea(nullptr);
    app::setCallerIdDevice(nullptr);
}
