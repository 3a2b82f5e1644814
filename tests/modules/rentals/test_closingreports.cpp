// The daily closing report and the vehicle income report through their windows,
// over receipts, prepayments, rentals, returns and purchases, printed to PDF with
// the program's layouts and read back: the rows each lists, their order, and the
// totals against sums worked out here.
#include "tests/support/sourcefile.h"
#include "modules/rentals/closingreports.h"

#include "framework/report/reportwindow.h"
#include "framework/controls/stdforms.h"
#include "framework/controls/windowregistry.h"
#include "services/clock.h"
#include "services/db/database.h"
#include "services/env.h"
#include "services/formats.h"
#include "services/settings.h"
#include "tests/support/reporttext.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/tablerows.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>

#include <functional>
#include <map>

using namespace zv;
using namespace zv::test;

namespace {

// Checks two printed reports against a small set of records held as tables in the fixture. SetUp
// writes those tables to the databases and stops the clock on this day, then the tests open a
// report window through run, fill its criteria boxes and search the printed text. The expected
// sums are computed from the same tables, so a changed record moves both sides, but the row lists,
// row counts and sample lines written out in the tests must then be reworked by hand. Moving this
// day also means moving the literal dates around it.
const QDate kToday(2024, 5, 20);

// One decimal place, so 30004 stands for 3,000.4; the fractions are there to make rounding visible
// in the income report.
Decimal tenths(int v) { return Decimal::fromUnits(v, 1); }
QVariant money(const Decimal& d) { return QVariant::fromValue(d); }
// The locale is fixed to English so that the expected text does not depend on the machine: 3000
// gives "3,000.00", with the grouping comma the assertions look for.
QString shown(const Decimal& d) { return QLocale(QLocale::English).toString(d.toDouble(), 'f', 2); }

// The amount is in whole units and is stored both as the cash part and as the total. carlist holds
// vehicle numbers each followed by a comma; rtradeno ties a receipt to a return instead.
struct Receipt {
    const char *no, *ctmno;
    QString ctmname;
    QDate date;
    const char *carlist, *rtradeno, *salesno, *deptno;
    int totpay;
};
// Carries no vehicle, staff or department, which is why the closing cases that filter on those
// still expect PR1.
struct Prepayment {
    const char *no, *ctmno;
    QDate date;
    int amount;
};
// A rental, return or purchase of a vehicle: its table, date, total in tenths and kind.
struct Document {
    const char* table;
    const char *no, *carno;
    QDate date;
    int tenths;
    QString kind;
};

class ClosingReports : public ReportWindowTest {
public:
    // The databases must exist before any addRow, and the layouts must lie in the test folder's
    // rpt directory before a report is printed from there.
    void SetUp() override {
        ReportWindowTest::SetUp();
        createDeclaredDatabases();
        rentals::registerClosingReports();
        QDir().mkpath(dir.filePath("rpt"));
        const QDir source = zv::test::sourceFile(__FILE__).dir();
        // The layouts come from the source tree, found relative to this test file, so the test
        // prints with the program's own layouts and not with copies that could drift.
        for (const char* l : {"rpdaypay", "rpcartot"})
            QFile::copy(source.absoluteFilePath(QString("../../../rpt/%1.rpt").arg(l)),
                        dir.filePath(QString("rpt/%1.rpt").arg(l)));
        Clock::fix(QDateTime(kToday, QTime(18, 0)));
        env().set("_xtoday", kToday);
        setmark("1", 252, 1, "0");  // whole amounts
        // C009 is left out of the register on purpose: P4 and PR2 belong to it, and the tests
        // expect the receipt to be listed but the prepayment to be dropped.
        for (const auto& [no, name] : {std::pair{"C001", "大安租車"}, {"C002", "北投貨運"}, {"C003", "板橋商行"}})
            addRow("ctm", {{"ctmno", no}, {"ctmname", QString::fromUtf8(name)}});
        for (const char* s : {"S1", "S2"}) addRow("sales", {{"salesno", s}});
        for (const char* d : {"D1", "D2"}) addRow("dept", {{"deptno", d}});
        for (const char* v : {"V1", "V2", "V3", "V4", "V5"})
            addRow("ctmr", {{"carno", v}, {"stopmk", QString(v) == "V3" ? 1 : 0}});
        for (const Receipt& r : receipts)
            addRow("rcashin", {{"cashino", r.no},
                               {"ctmno", r.ctmno},
                               {"ctmname", r.ctmname},
                               {"datadate", r.date},
                               {"carlist", r.carlist},
                               {"rtradeno", r.rtradeno},
                               {"salesno", r.salesno},
                               {"deptno", r.deptno},
                               {"cashpay", money(r.totpay)},
                               {"totpay", money(r.totpay)}});
        // The write-off receipt P7 settled V2's return through its allocation line only.
        addRow("rcashtra", {{"cashino", "P7"}, {"rtradeno", "RT1"}, {"tpay", money(50)}});
        for (const Prepayment& p : prepayments)
            addRow("preout", {{"cashino", p.no},
                              {"ctmno", p.ctmno},
                              {"datadate", p.date},
                              {"cashpay", money(p.amount)},
                              {"preamt", money(p.amount)}});
        for (const Document& d : documents) {
            QVariantMap f{{"tradeno", d.no}, {"carno", d.carno}, {"tradedate", d.date}, {"tamount", money(tenths(d.tenths))}};
            // Only purchases have a kind, which decides between the repair column and the other
            // costs.
            if (QString(d.table) == "st.inp") f.insert("tkindno", d.kind);
            // addRow is given the bare table name, so "rc.routp" is cut to "routp".
            addRow(QString(d.table).section('.', 1), f);
        }
    }
    // The fixed clock is shared state; left in place, it would carry over into tests that run
    // later in the same process.
    void TearDown() override {
        ReportWindowTest::TearDown();
        Clock::release();
    }
    // Gives the receipt and prepayment numbers in page order, so comparing the lists checks
    // selection and sorting at once. The pattern takes a single digit between word boundaries: a
    // record numbered P10 would go unnoticed.
    static QStringList numbers(const QString& text) { return matches(text, "\\b(P\\d|PR\\d)\\b"); }

    const std::vector<Receipt> receipts{
        {"P1", "C001", QStringLiteral("大安租車"), kToday, "V1,", "", "S1", "D1", 1000},
        {"P2", "C002", QStringLiteral("北投貨運"), kToday, "V1,V2,", "", "S2", "D1", 3000},  // a write-off over two vehicles
        {"P3", "C003", QStringLiteral("板橋商行"), kToday, "", "RT1", "S1", "D2", 500},      // at the return of V2
        {"P4", "C009", QStringLiteral("外地客"), kToday, "V4,", "", "S2", "D2", 70},         // outside the customer range
        {"P5", "C003", QStringLiteral("板橋商行"), {2024, 5, 18}, "V1,", "", "S1", "D1", 20},
        {"P6", "C001", QStringLiteral("大安租車"), {2024, 5, 19}, "V1,", "", "S1", "D1", 30},
        {"P7", "C001", QStringLiteral("大安租車"), kToday, "", "", "S1", "D1", 50},
    };
    const std::vector<Prepayment> prepayments{{"PR1", "C002", kToday, 2000}, {"PR2", "C009", kToday, 9}};
    // Totals are in tenths. V1 has fractions on both income columns, V4 has only a zero total, and
    // V5 has costs without income.
    const std::vector<Document> documents{
        {"rc.routp", "T1", "V1", {2024, 5, 10}, 30004, {}},
        {"rc.routp", "T2", "V2", {2024, 5, 1}, 10000, {}},
        {"rc.routp", "T3", "V3", {2024, 5, 12}, 5000, {}},    // out of service, still reported
        {"rc.retcar", "RT1", "V2", {2024, 5, 15}, 4000, {}},  // closes T2
        {"rc.retcar", "RT2", "V1", {2024, 5, 12}, 2504, {}},
        {"st.inp", "I1", "V1", {2024, 5, 11}, 8000, QStringLiteral("維修")},
        {"st.inp", "I2", "V1", {2024, 5, 11}, 1000, {}},
        {"st.inp", "I3", "V2", {2024, 5, 16}, 500, QStringLiteral(" 維修 ")},
        {"st.inp", "I4", "V2", {2024, 5, 16}, 600, QStringLiteral("零件")},
        {"st.inp", "I5", "V4", {2024, 5, 16}, 0, {}},  // a total of zero: no row
        {"st.inp", "I6", "V5", {2024, 5, 17}, 9000, QStringLiteral("維修")},
        {"st.inp", "I7", "V1", {2024, 5, 21}, 7770, {}},  // tomorrow
    };
};

TEST_F(ClosingReports, TheDailyClosingListsReceiptsAndPrepaymentsAsTheCriteriaSay) {
    struct Case {
        const char* what;
        std::function<void(ClosingReports&)> setup;
        QStringList expected;
    };
    // The variable and value are captured by copy because the returned setup runs later, after
    // this call has ended.
    auto set = [](const char* variable, QString value) {
        return [variable, value](ClosingReports& t) { t.box(variable)->setText(value); };
    };
    // The customer range bounds prepayments, not receipts. With a prepayment in the list the rows
    // go by customer; without one they go by date: P5 (C003, 18 May) comes before P6 (C001, 19
    // May), which customer order would reverse.
    const Case cases[] = {
        // Today, with a prepayment: every row in customer order, receipts of C009 listed all the same.
        {"today", {}, {"P1", "P7", "P2", "PR1", "P3", "P4"}},
        {"no prepayment: date order",
         [](ClosingReports& t) {
             t.box("ldBdatadate")->setText(dtoc(QDate(2024, 5, 18)));
             t.box("ldEdatadate")->setText(dtoc(QDate(2024, 5, 19)));
         },
         {"P5", "P6"}},
        {"a vehicle of one receipt and of a write-off", set("lcCarno", "V1"), {"P1", "P2", "PR1"}},
        // The receipt of the return and the one allocated to it carry no car list.
        {"a vehicle's return receipts", set("lcCarno", "V2"), {"P7", "P2", "PR1", "P3"}},
        {"a part of the name", set("lcCtmname", QStringLiteral("投")), {"P2", "PR1"}},
        {"staff", set("lcSalesno", "S2"), {"P2", "PR1", "P4"}},
        {"department", set("lcDeptno", "D2"), {"PR1", "P3", "P4"}},
        {"one customer's prepayments", set("lcEctmno", "C001"), {"P1", "P2", "P3", "P4", "P7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString text = run("pdaypay", [&] {
            // The first case has no setup, and calling an empty std::function would throw.
            if (c.setup) c.setup(*this);
        });
        EXPECT_EQ(numbers(text), c.expected) << text.toStdString() << lastMessage().toStdString();
    }
}

TEST_F(ClosingReports, TheDailyClosingTotalIsTheSumOfItsRowsAndAnEmptyPeriodSaysSo) {
    // For today this gives 1000 + 3000 + 500 + 70 + 50 = 4620 received and 2000 prepaid, together
    // 6620 over six rows. PR2 is left out because C009 lies beyond the last registered customer,
    // C003.
    int received = 0, prepaid = 0;
    for (const Receipt& r : receipts)
        if (r.date == kToday) received += r.totpay;
    for (const Prepayment& p : prepayments)
        if (p.date == kToday && QString(p.ctmno) <= "C003") prepaid += p.amount;
    const QString text = run("pdaypay");
    auto line = [&](const QString& head, int amount) {
        // The amount must end its line and follow white space, so 4,620.00 cannot match the tail
        // of a larger figure such as 14,620.00.
        return text.contains(QRegularExpression(head + ".*\\s" + QRegularExpression::escape(shown(amount)) + "\\s*$",
                                                QRegularExpression::MultilineOption));
    };
    EXPECT_TRUE(line(QStringLiteral("收款小計:"), received)) << text.toStdString();
    EXPECT_TRUE(line(QStringLiteral("預收小計:"), prepaid)) << text.toStdString();
    EXPECT_TRUE(line(QStringLiteral("合計: 6 筆"), received + prepaid)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("預收"))) << text.toStdString();

    // Only the start is moved, to the day after today, so the period ends before it begins and
    // nothing can fall in it.
    EXPECT_TRUE(run("pdaypay", [&] { box("ldBdatadate")->setText(dtoc(QDate(2024, 5, 21))); }).isEmpty());
    EXPECT_EQ(lastMessage(), QStringLiteral("查無資料"));
    // Opened from the counter the window is modal.
    run("pdaypay", {}, {2, 4, 1});
    EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
}

TEST_F(ClosingReports, EachVehiclesIncomeAndCostAreItsDocumentsSums) {
    // The sums worked out from the documents, rounded to whole amounts at the end.
    auto expected = [&](const QDate& from, const QDate& to) {
        // The map sorts by vehicle number, which gives the row order the report is held to. The
        // four columns are rentals, returns, repairs and other purchases.
        std::map<QString, std::array<Decimal, 4>> sums;
        for (const Document& d : documents) {
            // An invalid start date leaves the period open at the beginning; the end day itself
            // still counts, so I7 of 21 May drops out.
            if ((from.isValid() && d.date < from) || d.date > to) continue;
            const QString t = d.table;
            // The kind is trimmed before comparing, so I3 with blanks around its kind still counts
            // as a repair.
            const int column = t == "rc.routp" ? 0 : t == "rc.retcar" ? 1 : d.kind.trimmed() == QStringLiteral("維修") ? 2 : 3;
            sums[d.carno][column] += tenths(d.tenths);
        }
        QStringList rows;
        for (const auto& [carno, s] : sums) {
            // V4 gets a map entry from its zero purchase, but a vehicle with all four sums at zero
            // has no printed row.
            if (s[0].isZero() && s[1].isZero() && s[2].isZero() && s[3].isZero()) continue;
            QStringList f{carno};
            for (const Decimal& v : s) f << shown(v.round(0));
            // Rounding comes after the subtraction. V1 has 3000.4 + 250.4 - 800 - 100 = 2350.8,
            // shown as 2,351, whereas its rounded columns would give 2,350.
            f << shown((s[0] + s[1] - s[2] - s[3]).round(0));
            rows << f.join(' ');
        }
        return rows;
    };
    // Keeps the lines that start with a vehicle number and squeezes the column gaps to single
    // blanks, so they compare directly with the joined expected rows.
    auto printedRows = [](const QString& text) {
        QStringList out;
        for (const QString& line : text.split('\n'))
            if (QRegularExpression("^\\s*V\\d ").match(line).hasMatch()) out << line.simplified();
        return out;
    };
    // The default period: everything up to today, in the register's order.
    const QStringList all = expected({}, kToday);
    EXPECT_EQ(printedRows(run("pcartot")), all);
    EXPECT_TRUE(all.contains("V1 3,000.00 250.00 800.00 100.00 2,351.00"))
        << all.join('|').toStdString();  // the difference of the unrounded sums
    EXPECT_TRUE(all.contains("V5 0.00 0.00 900.00 0.00 -900.00"));
    EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
    // A rental before the period whose return falls in it: only the return counts.
    const QStringList may = expected({2024, 5, 5}, kToday);
    EXPECT_EQ(printedRows(run("pcartot", [&] { box("ldBdate")->setText(dtoc(QDate(2024, 5, 5))); })), may);
    // T2 of 1 May falls before the start, so V2 keeps 400 from its return less 50 and 60 in costs,
    // which leaves 290.
    EXPECT_TRUE(may.contains("V2 0.00 400.00 50.00 60.00 290.00"));
    // No vehicle in the range.
    EXPECT_TRUE(run("pcartot", [&] {
                    // The bounds are reversed, so no vehicle can match. That brings the message,
                    // unlike the case further down where vehicles match but have no documents.
                    box("lcBcarno")->setText("V5");
                    box("lcEcarno")->setText("V4");
                }).isEmpty());
    EXPECT_EQ(lastMessage(), QStringLiteral("查無資料"));
    // Vehicles without documents in the period: an empty report, no message.
    const QString none = run("pcartot", [&] { box("ldBdate")->setText(dtoc(QDate(2024, 5, 20))); });
    // The title shows that a page really was printed, so the missing rows are not just the result
    // of an empty text.
    EXPECT_TRUE(none.contains(QStringLiteral("車輛收支統計表")));
    EXPECT_TRUE(printedRows(none).isEmpty());
    EXPECT_TRUE(ui->shown.empty());
}

}  // namespace
