// The reservation reports through their windows over a small booking fixture,
// printed to PDF with the program's own layouts and read back: which reservations
// each lists, the staff totals against sums worked out here, and the edge cases of
// the criteria.
#include "tests/support/sourcefile.h"
#include "modules/reservations/reports.h"

#include "framework/controls/controls.h"
#include "framework/report/reportwindow.h"
#include "framework/controls/stdforms.h"
#include "framework/controls/windowregistry.h"
#include "services/clock.h"
#include "services/db/database.h"
#include "services/env.h"
#include "services/formats.h"
#include "services/settings.h"
#include "services/text.h"
#include "tests/support/reporttext.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/tablerows.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>

#include <functional>
#include <map>

using namespace zv;
using namespace zv::test;

namespace {

const QDate kToday(2024, 5, 20);

struct Booking {
    const char* no;
    const char* ctmno;
    QString ctmname;
    QDate datadate, rentdate;
    const char* salesno;
    const char* deptno;
    int cancelmk, obmark;
    int tamount;
    int lines;
};

class ReservationReports : public ReportWindowTest {
public:
    void SetUp() override {
        ReportWindowTest::SetUp();
        createDeclaredDatabases();
        reservations::registerReservationReports();
        QDir().mkpath(dir.filePath("rpt"));
        const QDir source = zv::test::sourceFile(__FILE__).dir();
        for (const char* l : {"rpdayrsalc1", "rpdayrsalc2", "rpdayrcar", "rpctmcancel", "rprsalcsales", "rptotrsalc"})
            QFile::copy(source.absoluteFilePath(QString("../../../rpt/%1.rpt").arg(l)),
                        dir.filePath(QString("rpt/%1.rpt").arg(l)));
        Clock::fix(QDateTime(kToday, QTime(9, 30)));
        env().set("_xtoday", kToday);
        env().set("_xtitle", QStringLiteral("測試租車"));
        setmark("1", 252, 1, "2");
        for (const auto& [no, name] : {std::pair{"C001", "大安租車"}, {"C002", "北投貨運"}, {"C003", "板橋商行"}})
            addRow("ctm", {{"ctmno", no}, {"ctmname", QString::fromUtf8(name)}});
        for (const char* s : {"S1", "S2", "S3"}) addRow("sales", {{"salesno", s}, {"salesname", s}});
        for (const char* d : {"D1", "D2"}) addRow("dept", {{"deptno", d}, {"deptname", d}});
        for (const Booking& b : bookings) {
            addRow("rsalc", {{"rsalcno", b.no},
                             {"ctmno", b.ctmno},
                             {"ctmname", b.ctmname},
                             {"datadate", b.datadate},
                             {"rentdate", b.rentdate},
                             {"salesno", b.salesno},
                             {"deptno", b.deptno},
                             {"cancelmk", b.cancelmk},
                             {"obmark", b.obmark},
                             {"tamount", QVariant::fromValue(Decimal(b.tamount))}});
            for (int i = 1; i <= b.lines; ++i)
                addRow("rsitem", {{"rsalcno", b.no},
                                  {"pkno", i},
                                  {"line_no", QVariant::fromValue(Decimal(i))},
                                  {"itemno", QString("IT%1").arg(i)},
                                  {"gamount", QVariant::fromValue(Decimal(100 * i))},
                                  {"ctmno", b.ctmno},
                                  {"datadate", b.datadate},
                                  {"salesno", b.salesno},
                                  {"deptno", b.deptno}});
        }
        // A line whose reservation is not on file.
        addRow("rsitem", {{"rsalcno", "RX"},
                          {"pkno", 1},
                          {"itemno", "ORPHAN"},
                          {"ctmno", "C001"},
                          {"datadate", QDate(2024, 5, 2)},
                          {"gamount", QVariant::fromValue(Decimal(5))}});
    }
    void TearDown() override {
        ReportWindowTest::TearDown();
        Clock::release();
    }

    static QStringList numbers(const QString& text) { return matches(text, "\\b(R\\d)\\b"); }

    const std::vector<Booking> bookings{
        {"R1", "C001", QStringLiteral("大安租車"), {2024, 5, 1}, {2024, 5, 20}, "S1", "D1", 0, 0, 1000, 3},
        {"R2", "C002", QStringLiteral("北投貨運"), {2024, 5, 10}, {2024, 5, 21}, "S2", "D1", 1, 0, 500, 1},
        {"R3", "C003", QStringLiteral("板橋商行"), {2024, 5, 20}, {2024, 5, 19}, "S1", "D2", 0, 1, 2000, 1},
        {"R4", "C001", QStringLiteral("大安租車"), {2024, 5, 15}, {2024, 5, 25}, "", "D1", 1, 0, 300, 0},
        {"R5", "C002", QStringLiteral("北投貨運"), {2024, 5, 21}, {2024, 5, 21}, "S2", "D2", 0, 0, 700, 0},
        {"R6", "C003", QStringLiteral("板橋商行"), {2024, 5, 5}, {2024, 5, 6}, "S2", "D2", 1, 0, 800, 0},
        {"R7", "C002", QStringLiteral("北投貨運"), {2024, 5, 3}, {2024, 5, 4}, "S3", "D1", 0, 0, 150, 0},
    };
};

TEST_F(ReservationReports, EachReportListsItsReservationsInItsOrder) {
    struct Case {
        const char* report;
        std::function<void(ReservationReports&)> setup;
        QStringList expected;  // in print order
    };
    const Case cases[] = {
        // Booked up to today, by booking date; cancelled left out by default.
        {"pdayrsalc", {}, {"R1", "R7", "R3"}},
        {"pdayrsalc", [](ReservationReports& t) { t.check("lnCancelmk", false); }, {"R1", "R7", "R6", "R2", "R4", "R3"}},
        // Pick-ups up to today by pick-up date, the one taken over by a rental included.
        {"pdayrcar", {}, {"R7", "R3", "R1"}},
        // A pick-up planned for tomorrow once the end date moves there.
        {"pdayrcar",
         [](ReservationReports& t) { t.box("ldEdatadate")->setText(dtoc(QDate(2024, 5, 21))); },
         {"R7", "R3", "R1", "R5"}},
        {"pdayrcar",
         [](ReservationReports& t) {
             t.box("ldEdatadate")->setText(dtoc(QDate(2024, 5, 21)));
             t.check("lnCancelmk", false);
         },
         {"R7", "R6", "R3", "R1", "R2", "R5"}},
        // Only cancelled ones, by customer then booking date; no check box there.
        {"pctmcancel", {}, {"R4", "R2", "R6"}},
        {"prsalcsales", {}, {"R1", "R7", "R3"}},
        {"prsalcsales",
         [](ReservationReports& t) {
             t.box("lcBsalesno")->setText("S2");
             t.check("lnCancelmk", false);
         },
         {"R7", "R6", "R2"}},
        // The customer-name box: one character anywhere in the stored name.
        {"pdayrsalc", [](ReservationReports& t) { t.box("lcCtmname")->setText(QStringLiteral("安")); }, {"R1"}},
        {"pdayrsalc",
         [](ReservationReports& t) {
             t.box("lcSalesno")->setText("S1");
             t.box("lcDeptno")->setText("D2");
         },
         {"R3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        const QString text = run(c.report, c.setup ? std::function<void()>([&] { c.setup(*this); }) : std::function<void()>());
        EXPECT_EQ(numbers(text), c.expected) << text.toStdString() << lastMessage().toStdString();
    }
    // The print of pdayrcar marks the reservation taken over.
    EXPECT_TRUE(run("pdayrcar").contains(QStringLiteral("已出車")));
}

TEST_F(ReservationReports, EmptyRunsAndTheDefaultRangesEndAtWhatWasOnFile) {
    // An end date before the begin date: the message and no output.
    EXPECT_TRUE(run("pdayrsalc", [&] {
                    box("ldBdatadate")->setText(dtoc(QDate(2024, 5, 19)));
                    box("ldEdatadate")->setText(dtoc(QDate(2024, 5, 1)));
                }).isEmpty());
    EXPECT_EQ(lastMessage(), QStringLiteral("查無資料"));
    // The criteria stay as typed.
    EXPECT_EQ(box("ldEdatadate")->text(), dtoc(QDate(2024, 5, 1)));

    // A customer added while the window is open falls outside the default range.
    open("pdayrsalc", {1, 4});
    EXPECT_EQ(box("lcEctmno")->text().trimmed(), "C003");
    addRow("ctm", {{"ctmno", "C004"}, {"ctmname", QStringLiteral("新客戶")}});
    addRow("rsalc", {{"rsalcno", "R8"}, {"ctmno", "C004"}, {"ctmname", QStringLiteral("新客戶")}, {"datadate", kToday}});
    EXPECT_FALSE(numbers(print()).contains("R8"));
    box("lcEctmno")->setText("C004");
    EXPECT_TRUE(numbers(print()).contains("R8"));
}

TEST_F(ReservationReports, TheDetailFormGivesEachChargeLineWithItsReservationsMark) {
    auto detail = [&](const QString& name, bool excludeCancelled) {
        return run("pdayrsalc", [&] {
            qobject_cast<fw::OpKey*>(fw::reportWindowControl(window, "lnRptype"))->setValue(2);
            box("lcCtmname")->setText(name);
            check("lnCancelmk", excludeCancelled);
        });
    };
    // R1's three lines together, each with its own amount; the line without a
    // reservation is never dropped by the mark, but has no name to match.
    const QString all = detail({}, true);
    EXPECT_EQ(all.count(QRegularExpression("\\bR1\\b")), 3) << all.toStdString();
    EXPECT_TRUE(all.contains("ORPHAN")) << all.toStdString();
    EXPECT_FALSE(all.contains(QRegularExpression("\\bR2\\b")));  // cancelled
    EXPECT_TRUE(all.contains("705.00")) << all.toStdString();    // R1's 100+200+300, R3's 100, the orphan's 5
    const QString withCancelled = detail({}, false);
    EXPECT_TRUE(withCancelled.contains(QRegularExpression("R2 .*取消"))) << withCancelled.toStdString();
    const QString named = detail(QStringLiteral("大安"), true);
    EXPECT_EQ(named.count(QRegularExpression("\\bR1\\b")), 3);
    EXPECT_FALSE(named.contains("ORPHAN"));
    EXPECT_TRUE(detail(QStringLiteral("北投"), true).isEmpty());  // R2 is cancelled, R5 booked tomorrow
}

TEST_F(ReservationReports, StaffTotalsMatchTheBookingsOnePerStaffNumber) {
    // The sums worked out from the fixture: reservations booked up to today.
    struct Sum {
        int kept = 0, cancelled = 0, keptAmount = 0, cancelledAmount = 0;
    };
    std::map<QString, Sum> want;
    for (const Booking& b : bookings) {
        if (b.datadate > kToday) continue;
        Sum& s = want[b.salesno];
        (b.cancelmk == 1 ? s.cancelled : s.kept) += 1;
        (b.cancelmk == 1 ? s.cancelledAmount : s.keptAmount) += b.tamount;
    }
    const QString text = run("ptotrsalc", [&] { box("lcBsalesno")->setText(""); });
    QStringList got;
    for (const QString& line : text.split('\n')) {
        const QStringList f = line.simplified().split(' ');
        if (f.size() >= 5 &&
            (f[0] == "S1" || f[0] == "S2" || f[0] == "S3" || QRegularExpression("^\\d+$").match(f[0]).hasMatch()))
            got << line.simplified();
    }
    QStringList expected;
    auto money = [](int v) { return QLocale(QLocale::English).toString(v) + ".00"; };
    for (const auto& [staff, s] : want)
        expected << QString("%1%2 %3 %4 %5")
                        .arg(staff.isEmpty() ? "" : staff + " ")
                        .arg(s.kept)
                        .arg(money(s.keptAmount))
                        .arg(s.cancelled)
                        .arg(money(s.cancelledAmount));
    // Each staff row: number, kept count and amount, cancelled count and amount.
    for (const QString& e : expected)
        EXPECT_TRUE(std::any_of(got.begin(), got.end(), [&](const QString& g) { return g.startsWith(e); }))
            << e.toStdString() << "\n"
            << text.toStdString();
    // S2 has only cancelled reservations in the period.
    EXPECT_EQ(want["S2"].kept, 0);
    EXPECT_TRUE(text.contains(QRegularExpression("S2\\s+0\\s+0\\.00\\s+2\\s+1,300\\.00"))) << text.toStdString();
}

}  // namespace
