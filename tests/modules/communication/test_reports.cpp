// The message period report's criteria and the to-do period report, printed.
#include "modules/communication/windows.h"
#include "framework/report/reportwindow.h"
#include "framework/controls/controls.h"
#include "services/clock.h"
#include "tests/support/reportfixture.h"
#include "tests/support/reporttext.h"

using namespace zv;

namespace {

// Each test gets fresh declared databases, the report layouts in its own rpt folder and a clock
// held at 15 March 2026, so default periods and printed dates don't depend on the day of the run.
class CommReports : public test::ReportWindowTest {
protected:
    void SetUp() override {
        ReportWindowTest::SetUp();
        test::createDeclaredDatabases();
        Clock::fix(QDateTime(QDate(2026, 3, 15), QTime(9, 0)));
        // The environment keeps its own idea of today beside the clock, so both have to name the
        // same day.
        env().set("_xtoday", QDate(2026, 3, 15));
        QDir().mkpath(dir.filePath("rpt"));
        // The layouts are found from this source file's own place, three folders up and then rpt,
        // so the working directory of the run doesn't matter.
        const QDir layouts(zv::test::sourceFile(__FILE__).dir().absoluteFilePath("../../../rpt"));
        for (const char* l : {"rpdaymsg", "rpdwkmsg", "rpsvevent"})
            QFile::copy(layouts.filePath(QString(l) + ".rpt"), dir.filePath(QString("rpt/") + l + ".rpt"));
        communication::registerWindows();
    }
    void TearDown() override {
        Clock::release();
        ReportWindowTest::TearDown();
    }
};

}  // namespace

TEST_F(CommReports, TheMessageReportKeepsTheNameStaffAndStateAsked) {
    auto message = [](const char* no, const char* date, const char* name, const char* staff, int closed) {
        test::addRow("svevent", {{"tradeno", no},
                                 {"tradedate", QDate::fromString(date, "yyyy-MM-dd")},
                                 {"ctmname", name},
                                 {"salesno", staff},
                                 {"clsmark", closed}});
    };
    test::addRow("sales", {{"salesno", "S1"}});
    test::addRow("sales", {{"salesno", "S2"}});
    // M2's name begins with M1's, which tells an exact match from a prefix match, and M4 is added
    // last though it has the earliest date, so that order of entry can't pass for date order.
    message("M1", "2026-03-01", "Wang", "S1", 1);
    message("M2", "2026-03-02", "Wang Co", "S1", 0);
    message("M3", "2026-03-03", "Lee", "S2", 1);
    message("M4", "2026-01-05", "Wang", "S2", 0);
    struct Case {
        const char* what;
        QString name, staff;
        int state;
        QStringList printed;
    };
    // State 1 keeps the closed messages, 2 the open ones and 3 both. The numbers are listed by
    // date: "Wang" in state 3 gives M4 of 5 January before M1 of 1 March, and leaves out "Wang
    // Co".
    const Case cases[] = {
        {"closed, the default", "", "", 1, {"M1", "M3"}},
        {"open", "", "", 2, {"M4", "M2"}},
        {"all, a name exactly", "Wang", "", 3, {"M4", "M1"}},
        {"all, a staff member", "", "S2", 3, {"M4", "M3"}},
    };
    for (const Case& c : cases) {
        const QString text = run("pdaymsg",
                                 [&] {
                                     box("lcCtmname")->setText(c.name);
                                     box("lcSalesno")->setText(c.staff);
                                     static_cast<fw::OpKey*>(fw::reportWindowControl(window, "lnClsmark"))->setValue(c.state);
                                 },
                                 {9, 28});
        // The pattern collects the message numbers in the order they stand in the printed text, so
        // this compares the sorting as well as the selection.
        EXPECT_EQ(matches(text, "(M\\d)\\s"), c.printed) << c.what;
    }
    // 5 January is the date of M4, the earliest message on file.
    EXPECT_EQ(box("dBdate")->text(), "2026.01.05");  // the period covers every message
    const QString none = run("pdaymsg", [&] { box("lcCtmname")->setText("Nobody"); }, {9, 28});
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(lastMessage(), QStringLiteral("此期間內沒有資料"));
}

TEST_F(CommReports, TheToDoReportPrintsThePeriodInDateOrder) {
    test::addRow("wkmsg", {{"tradeno", "W2"}, {"tradedate", QDate(2026, 3, 15)}, {"wksub", QStringLiteral("回電")}});
    // W1 is the older item but is added second, so the expected W1, W2 must come from sorting by
    // date.
    test::addRow("wkmsg", {{"tradeno", "W1"}, {"tradedate", QDate(2025, 12, 30)}, {"wksub", QStringLiteral("洗車")}});
    const QString text =
        run("pdwkmsg", [&] { static_cast<fw::BoundLineEdit*>(box("dBdate"))->showValue(QDate(2025, 12, 1)); }, {9, 20});
    EXPECT_EQ(matches(text, "(W\\d)\\s"), (QStringList{"W1", "W2"}));
    run("pdwkmsg", {}, {9, 20});  // today only: W2
    // A period beginning on 16 March leaves out both items, as the later one, W2, is dated the
    // 15th. Nothing is printed and the clerk gets a message, worded differently from that of the
    // message report.
    const QString reversed =
        run("pdwkmsg", [&] { static_cast<fw::BoundLineEdit*>(box("dBdate"))->showValue(QDate(2026, 3, 16)); }, {9, 20});
    EXPECT_TRUE(reversed.isEmpty());
    EXPECT_EQ(lastMessage(), QStringLiteral("無資料"));
}
