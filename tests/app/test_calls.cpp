// An incoming call from the fake caller-ID box, end to end: the panel's polling
// opens the line's pop-up, which records the missed call; answering opens the
// customer's register with the call's number, whose message window completes the
// same record.
#include "app/callerid.h"
#include "app/panel.h"
#include "app/shell.h"
#include "modules/communication/calls.h"
#include "framework/controls/windowregistry.h"
#include "modules/partners/party.h"
#include "services/env.h"
#include "services/settings.h"
#include "tests/support/runtimefixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QEventLoop>

using namespace zv;

namespace {

// Follows one call through the windows by the number of its record: the tick opens a pop-up
// holding it in pmsgtno, answering hands it to the customer's window, and the message window
// writes to that record. The tests check each stage against cr.svevent as well as the windows.
// Device and settings must be ready before the panel opens, and each tick is a call made by the
// test itself.
class Calls : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        app::prepareDatabases();
        app::registerWindows();
        // The telephone is stored with dashes while the box reports 0223456789, so finding C002
        // also shows that the dashes do not matter to the match.
        db().exec(
            "INSERT INTO st.ctm (ctmno, ctmname, tel1, fax1, attention, tellist) "
            "VALUES ('C002', '王小明', '02-2345-6789', '02-1', 'Lee', '')");
        db().exec("INSERT INTO st.sales (salesno, salesname) VALUES ('S1', 'Amy')");
        setmark("5", 1, 1, "2");
        setmark("5", 146, 1, "1");
        setmark("5", 49, 1, "0");
        setmark("5", 50, 1, "M");
        setmark("5", 51, 1, "1");
        // Seconds: the first test expects this 15 as a close timer interval of 15000 milliseconds.
        setmark("5", 147, 2, "15");
        auto dev = std::make_unique<app::FakeCallerIdDevice>();
        fake = dev.get();
        app::setCallerIdDevice(std::move(dev));
    }
    void TearDown() override {
        app::setCallerIdDevice(nullptr);
        for (QWidget* w : QApplication::topLevelWidgets()) w->deleteLater();
        QApplication::processEvents();
        RuntimeTest::TearDown();
    }
    db::Database& db() { return *Runtime::instance().database(); }
    // Reads the oldest record only. Callers join several columns with || into one string; a NULL
    // among them makes the whole result NULL, so the comparison fails instead of passing over the
    // gap.
    QString row(const QString& fields) {
        return db().scalar("SELECT " + fields + " FROM cr.svevent ORDER BY _recno LIMIT 1").toString();
    }
    // A visible top-level window wins over others of the same type and name. The second pass also
    // takes hidden or embedded widgets, so a result does not prove that the window is on screen.
    template <class W>
    static W* topLevel(const QString& name) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<W*>(w); t && w->objectName() == name && w->isVisible()) return t;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* t = qobject_cast<W*>(w); t && w->objectName() == name) return t;
        return nullptr;
    }
    app::FakeCallerIdDevice* fake = nullptr;
};

}  // namespace

TEST_F(Calls, ARingingLineIsRecordedAnsweredIntoTheCustomerAndCompletedByTheMessage) {
    app::MainPanel panel;
    panel.openPanel();
    ASSERT_TRUE(panel.poller()->active());
    fake->waiting[0] = "0223456789";
    panel.poller()->tick();
    QApplication::processEvents();

    auto* popup = topLevel<communication::CallPopup>("opentel1");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->pmsgtno, "M00001");
    // Read before anything is answered: the record is written as a missed call when the pop-up
    // opens, already with the customer and contact found from the number.
    EXPECT_EQ(row("tradeno || '|' || ctmno || '|' || askmemo || '|' || tel || '|' || attention"),
              QStringLiteral("M00001|C002|未接來電|0223456789|Lee"));
    EXPECT_TRUE(popup->closeTimer()->isActive());
    EXPECT_EQ(popup->closeTimer()->interval(), 15000);

    popup->findChild<QAbstractButton*>("Command1")->click();  // 接聽電話1
    QApplication::processEvents();
    EXPECT_EQ(env().number("_xCallids1").toInt64(), 1);
    auto* customer = topLevel<partners::PartyForm>("ctm");
    ASSERT_NE(customer, nullptr);
    EXPECT_EQ(customer->party().text("ctmno"), "C002");
    EXPECT_EQ(customer->pmsgtno, "M00001");

    // Set before leaveMessage, because the message window is answered while that call is still
    // running. The handler fills in the window, presses its button and returns the dialog's
    // result.
    ui->onDialog("addmsg", [](QDialog& d) {
        auto& w = static_cast<fw::BoxWindow&>(d);
        EXPECT_EQ(w.text("Text2"), "C002");
        w.setText("Fgetkey1", "S1");
        w.setText("Edit1", QStringLiteral("請回電報價"));
        d.findChild<QAbstractButton*>("Command1")->click();
        return int(QDialog::Accepted);
    });
    customer->leaveMessage();
    // Still one record: the message replaced the missed-call text and added the salesperson under
    // M00001 instead of inserting a second row.
    EXPECT_EQ(db().scalar("SELECT count(*) FROM cr.svevent").toInt(), 1);
    EXPECT_EQ(row("tradeno || '|' || askmemo || '|' || salesno || '|' || ctmno"), QStringLiteral("M00001|請回電報價|S1|C002"));
    EXPECT_TRUE(customer->pmsgtno.isEmpty());  // a second message is a new one
}

TEST_F(Calls, AnUnansweredPopUpFreesItsLineAndLeavesTheMissedCall) {
    app::MainPanel panel;
    panel.openPanel();
    fake->waiting[0] = "0999";
    panel.poller()->tick();
    QApplication::processEvents();
    auto* popup = topLevel<communication::CallPopup>("opentel1");
    ASSERT_NE(popup, nullptr);
    QPointer<communication::CallPopup> alive(popup);
    // Cut from 15 seconds to 1 millisecond, so that the timer runs out well within the 100
    // milliseconds waited below.
    popup->closeTimer()->setInterval(1);
    popup->closeTimer()->start();
    // The timer fires only while events are processed, so a local loop runs until the single shot
    // ends it.
    QEventLoop wait;
    QTimer::singleShot(100, &wait, &QEventLoop::quit);
    wait.exec();
    QApplication::processEvents();
    EXPECT_EQ(env().number("_xCallids1").toInt64(), 0);
    // No customer has 0999, so the customer number, supplier number and name are empty, not NULL,
    // and the joined text starts with three bars.
    EXPECT_EQ(row("ctmno || '|' || supno || '|' || ctmname || '|' || askmemo || '|' || tel"), QStringLiteral("|||未接來電|0999"));

    setmark("5", 49, 1, "1");  // manual numbering: no record, no pending number
    // The same line rings again, which also shows that it takes a new call after the first pop-up
    // timed out.
    fake->waiting[0] = "0999";
    panel.poller()->tick();
    QApplication::processEvents();
    auto* second = topLevel<communication::CallPopup>("opentel1");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->pmsgtno.isEmpty());
    EXPECT_EQ(db().scalar("SELECT count(*) FROM cr.svevent").toInt(), 1);
}
