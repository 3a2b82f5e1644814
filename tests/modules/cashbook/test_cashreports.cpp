// The cash book's reports over a small cash book of typed entries and one a receipt
// posted: each result table checked against what the test works out from its own
// list of lines (account sums, the running net result, the balance carried forward
// and after each line or day, the months of a year), the receipt's capital numerals,
// the entry print's pages of ten, and the windows printed into PDF files read back.
#include "modules/cashbook/cashposting.h"
#include "modules/cashbook/cashreports.h"
#include "modules/cashbook/cashwindow.h"
#include "modules/cashbook/windows.h"

#include "framework/controls/cmdmenu.h"
#include "services/clock.h"
#include "services/db/database.h"
#include "services/env.h"
#include "services/formats.h"
#include "services/runtime.h"
#include "services/numerals.h"
#include "ui/printer.h"
#include "services/settings.h"
#include "services/text.h"
#include "framework/report/reportquery.h"
#include "tests/support/reporttext.h"
#include "tests/support/sourcefile.h"
#include "tests/support/tablerows.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QSpinBox>

#include <algorithm>
#include <map>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

using namespace zv;
using namespace zv::test;
using namespace zv::cashbook;

namespace {

struct Line {
    const char* tradeno;
    QDate date;
    const char* itemno;
    const char* income;
    const char* expense;
    const char* ctmno;
    const char* rem;
};

// X999 is an account not on file. C00004 and C00005 lie before and after May.
const Line kLines[] = {
    {"C00001", {2024, 5, 3}, "A001", "100", "0", "C1", "三日租金"}, {"C00001", {2024, 5, 3}, "B001", "0", "30", "", "油資"},
    {"C00002", {2024, 5, 10}, "B001", "0", "50.25", "C2", "保養"},  {"C00002", {2024, 5, 10}, "A001", "1000", "0", "C2", "月租"},
    {"C00003", {2024, 5, 20}, "X999", "12.50", "0", "C1", "雜項"},  {"C00004", {2024, 4, 30}, "A001", "500", "200", "C1", "四月"},
    {"C00005", {2024, 6, 2}, "B001", "0", "70", "", "六月"},
};

Decimal money(const char* s) { return Decimal::fromString(s); }

class CashReports : public ReportWindowTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        createDeclaredDatabases();
        Clock::fix(QDateTime(QDate(2024, 6, 3), QTime(9, 0)));
        env().set("_xtoday", QDate(2024, 6, 3));
        QDir().mkpath(dir.filePath("rpt"));
        const QDir layouts(sourceFile(__FILE__).dir().absoluteFilePath("../../../rpt"));
        for (const QFileInfo& f : layouts.entryInfoList({"rpc*.rpt", "rpy*.rpt"}, QDir::Files))
            QFile::copy(f.filePath(), dir.filePath("rpt/" + f.fileName()));
        setmark("1", 252, 1, "2");
        setmark("5", 370, 1, "1");
        cashbook::registerWindows();
        addRow("rc.costi", {{"itemno", "A001"}, {"itemname", QStringLiteral("租金收入")}});
        addRow("rc.costi", {{"itemno", "B001"}, {"itemname", QStringLiteral("油資")}});
        addRow("st.ctm", {{"ctmno", "C1"}, {"ctmname", QStringLiteral("大安租車")}});
        addRow("st.ctm", {{"ctmno", "C2"}, {"ctmname", QStringLiteral("信義貿易")}});
        QStringList entries;
        int no = 0;
        for (const Line& l : kLines) {
            if (!entries.contains(l.tradeno)) {
                entries << l.tradeno;
                addRow("rc.cash", {{"tradeno", l.tradeno}, {"datadate", l.date}});
                no = 0;
            }
            addRow("rc.cashi", {{"tradeno", l.tradeno},
                                {"line_no", QVariant::fromValue(Decimal(++no))},
                                {"itemno", l.itemno},
                                {"datadate", l.date},
                                {"tpricea", QVariant::fromValue(money(l.income))},
                                {"tpriceb", QVariant::fromValue(money(l.expense))},
                                {"ctmno", l.ctmno},
                                {"rem", QString::fromUtf8(l.rem)}});
        }
        // A receipt's posting lands in the cash book like a typed entry.
        addRow("rc.rcashin", {{"cashino", "I00001"}});
        db::Database& d = *Runtime::instance().database();
        db::Transaction t(d);
        postCashEntry(d,
                      {.source = CashSource::Receipt,
                       .document = "I00001",
                       .date = QDate(2024, 5, 20),
                       .amount = 250,
                       .itemno = "A001",
                       .ctmno = "C2"},
                      {}, [](db::Database&, const QDate&) { return QString("C00006"); });
        t.commit();
    }
    void TearDown() override {
        Clock::release();
        ReportWindowTest::TearDown();
    }
    static Decimal number(const QString& variable) {
        const QVariant v = env().get(variable);
        return v.metaType() == QMetaType::fromType<Decimal>() ? v.value<Decimal>() : Decimal(v.toLongLong());
    }
    // One text per row of the fields, joined by "|"; amounts with two decimals.
    static QStringList rows(db::Cursor& c, const QStringList& fields) {
        QStringList out;
        for (c.goTop(); !c.eof(); c.skip()) {
            QStringList v;
            for (const QString& f : fields) {
                const QVariant x = c.value(f);
                v << (x.metaType() == QMetaType::fromType<Decimal>() ? x.value<Decimal>().toString(c.field(f).decimals)
                      : x.metaType().id() == QMetaType::QDate        ? x.toDate().toString("MMdd")
                                                                     : x.toString().trimmed());
            }
            out << v.join("|");
        }
        return out;
    }
    // The lines of the fixture (and the posting) in May, of a customer or all.
    static std::vector<Line> may(const char* ctmno = "") {
        std::vector<Line> out;
        for (const Line& l : kLines)
            if (l.date.month() == 5 && (!*ctmno || QString(l.ctmno) == ctmno)) out.push_back(l);
        if (!*ctmno || QString(ctmno) == "C2") out.push_back({"C00006", {2024, 5, 20}, "A001", "250", "0", "C2", ""});
        return out;
    }
    static LineSelection mayOf(const char* ctmno = "") { return {{2024, 5, 1}, {2024, 5, 31}, "A001", "X999", ctmno}; }
};

}  // namespace

TEST_F(CashReports, AccountReportsAgreeWithTheLinesToTheCent) {
    for (const char* customer : {"", "C2"}) {
        // Worked out from the list: the sums per account in code order, and the
        // running net result.
        std::map<QString, std::pair<Decimal, Decimal>> sums;
        for (const Line& l : may(customer)) {
            sums[l.itemno].first += money(l.income);
            sums[l.itemno].second += money(l.expense);
        }
        QStringList totals, statement;
        Decimal net;
        for (const auto& [code, s] : sums) {
            net += s.first - s.second;
            const QString name = code == "A001"   ? QStringLiteral("租金收入")
                                 : code == "B001" ? QStringLiteral("油資")
                                                  : QString();
            totals << QString("%1|%2|%3|%4").arg(code, name, s.first.toString(2), s.second.toString(2));
            statement << QString("%1|%2|%3|%4").arg(code, s.first.toString(2), s.second.toString(2), net.toString(2));
        }
        auto io = incomeStatement("_io", mayOf(customer));
        EXPECT_EQ(rows(*io, {"itemno", "tpricea", "tpriceb", "presum"}), statement) << customer;
        if (!*customer) {
            EXPECT_EQ(rows(*accountTotals("_t", mayOf()), {"itemno", "itemname", "tpricea", "tpriceb"}), totals);
            EXPECT_EQ(statement.last(), "X999|12.50|0.00|1282.25");
        }
        EXPECT_EQ(int(accountDetails("_d", mayOf(customer))->count()), int(may(customer).size())) << customer;
    }
    // The account totals never filter by customer.
    EXPECT_EQ(accountTotals("_t", mayOf("C2"))->count(), 3);
    // By line date, entry and line number, with the account's name (none for X999).
    EXPECT_EQ(rows(*accountDetails("_d", mayOf()), {"datadate", "tradeno", "itemno", "itemname"}),
              (QStringList{QStringLiteral("0503|C00001|A001|租金收入"), QStringLiteral("0503|C00001|B001|油資"),
                           QStringLiteral("0510|C00002|B001|油資"), QStringLiteral("0510|C00002|A001|租金收入"),
                           "0520|C00003|X999|", QStringLiteral("0520|C00006|A001|租金收入")}));

    struct Case {
        const char* what;
        LineSelection s;
        int accounts;
    };
    const Case cases[] = {
        {"a range of one account", {{2024, 5, 1}, {2024, 5, 31}, "B001", "B001", ""}, 1},
        {"a blank upper end admits only blank codes", {{2024, 5, 1}, {2024, 5, 31}, "A001", "", ""}, 0},
        {"a period ending before it begins", {{2024, 5, 31}, {2024, 5, 1}, "A001", "X999", ""}, 0},
        {"a customer without lines", {{2024, 5, 1}, {2024, 5, 31}, "A001", "X999", "C9"}, 0},
        {"the last day counts", {{2024, 6, 2}, {2024, 6, 2}, "A001", "X999", ""}, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(incomeStatement("_io", c.s)->count(), c.accounts) << c.what;
}

// The sums hold each account against the range once, in the order the lines'
// statements compare codes (Big5, where a full-width comma comes before 一 though
// its code point is higher): every range selects the accounts of the details.
TEST_F(CashReports, TheSumsSelectTheAccountsInTheOrderTheDetailsDo) {
    for (const QString& code : {QStringLiteral("，01"), QStringLiteral("一01"), QStringLiteral("a01")})
        addRow("rc.cashi", {{"tradeno", "C00007"},
                            {"itemno", code},
                            {"datadate", QDate(2024, 5, 21)},
                            {"tpricea", QVariant::fromValue(money("1"))},
                            {"tpriceb", QVariant::fromValue(money("0"))}});
    const auto accounts = [](db::Cursor& c) {
        QStringList out;
        for (c.goTop(); !c.eof(); c.skip())
            if (!out.contains(c.text("itemno").trimmed())) out << c.text("itemno").trimmed();
        out.sort();
        return out;
    };
    const std::pair<QString, QString> ranges[] = {
        {"", QStringLiteral("一99")},
        {QStringLiteral("，"), QStringLiteral("一")},
        {QStringLiteral("，01"), "a01"},
        {"B", QStringLiteral("，01")},
        {"a", "X999"},
        {"A001", "A001 "},
    };
    for (const auto& [from, to] : ranges) {
        const LineSelection s{{2024, 5, 1}, {2024, 5, 31}, from, to, ""};
        const QStringList expected = accounts(*accountDetails("_d", s));
        const std::string range = (from + "~" + to).toStdString();
        EXPECT_EQ(accounts(*incomeStatement("_io", s)), expected) << range;
        EXPECT_EQ(accounts(*accountTotals("_t", s)), expected) << range;
    }
    EXPECT_EQ(accounts(*incomeStatement("_io", {{2024, 5, 1}, {2024, 5, 31}, "B", QStringLiteral("，01"), ""})),
              (QStringList{"B001", "X999", "a01", QStringLiteral("，01")}));
}

TEST_F(CashReports, TheLedgersCarryTheBalanceForwardAndAfterEachLineOrDay) {
    // Before May: 500 income, 200 expense. In the period, the lines by date.
    const Decimal opening = Decimal(300);
    EXPECT_EQ(balanceBefore({2024, 5, 1}).toString(2), "300.00");
    // Worked out from the list: the balance after each line, and after each day.
    QStringList perLine{"0430|0.00|0.00|300"}, perDay{"0430|0.00|0.00|300"};
    Decimal balance = opening;
    std::map<QDate, std::pair<Decimal, Decimal>> days;
    std::vector<Line> lines = may();
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        return std::pair(a.date, QString(a.tradeno)) < std::pair(b.date, QString(b.tradeno));
    });
    for (const Line& l : lines) {
        balance += money(l.income) - money(l.expense);
        perLine << QString("%1|%2|%3|%4")
                       .arg(l.date.toString("MMdd"), money(l.income).toString(2), money(l.expense).toString(2),
                            balance.round(0).toString(0));
        days[l.date].first += money(l.income);
        days[l.date].second += money(l.expense);
    }
    balance = opening;
    for (const auto& [d, sum] : days) {
        balance += sum.first - sum.second;
        perDay << QString("%1|%2|%3|%4")
                      .arg(d.toString("MMdd"), sum.first.toString(2), sum.second.toString(2), balance.round(0).toString(0));
    }
    const QStringList fields{"datadate", "tpricea", "tpriceb", "presum"};
    auto ledger = periodLedger("_l", {2024, 5, 1}, {2024, 5, 31}, false);
    EXPECT_EQ(rows(*ledger, fields), perLine);
    ledger->goTop();
    EXPECT_EQ(ledger->text("rem"), QStringLiteral("上期結餘"));
    auto daily = periodLedger("_l", {2024, 5, 1}, {2024, 5, 31}, true);
    EXPECT_EQ(rows(*daily, fields), perDay);
    // The day's row has the remark and account of one of its lines.
    daily->go(2);
    EXPECT_EQ(daily->text("rem") + daily->text("itemname"), QStringLiteral("三日租金租金收入"));

    // The balance keeps its cents: 12.50 after the 20th's first line shows as 13, the
    // next row goes on from 12.50.
    ledger = periodLedger("_l", {2024, 5, 20}, {2024, 5, 20}, false);
    // 300 + 100 - 30 - 50.25 + 1000 = 1319.75 before the 20th; + 12.50 = 1332.25; + 250 = 1582.25
    EXPECT_EQ(rows(*ledger, {"rem", "presum"}),
              (QStringList{QStringLiteral("上期結餘|1320"), QStringLiteral("雜項|1332"), QStringLiteral("沖帳單I00001|1582")}));

    // With nothing before the period the per-line ledger has no carried-forward row,
    // the daily one a row of 0; a period without lines gives neither.
    EXPECT_EQ(periodLedger("_l", {2024, 4, 1}, {2024, 4, 30}, false)->count(), 1);
    EXPECT_EQ(rows(*periodLedger("_l", {2024, 4, 1}, {2024, 4, 30}, true), {"rem", "presum"}),
              (QStringList{QStringLiteral("上期結餘|0"), QStringLiteral("四月|300")}));
    EXPECT_EQ(periodLedger("_l", {2024, 7, 1}, {2024, 7, 31}, true)->count(), 0);
}

TEST_F(CashReports, TheMonthlyAnalysisSpreadsAYearOverTwelveMonths) {
    addRow("rc.cashi", {{"tradeno", "C00007"},
                        {"itemno", "A001"},
                        {"datadate", QDate(2024, 12, 31)},
                        {"tpricea", QVariant::fromValue(Decimal(7))}});
    addRow("rc.cashi", {{"tradeno", "C00008"},
                        {"itemno", "A001"},
                        {"datadate", QDate(2025, 1, 1)},
                        {"tpricea", QVariant::fromValue(Decimal(9))}});
    const QStringList months{"itemno", "APR", "MAY", "DEC", "itemname"};
    // A001: April 500, May 100 + 1000 + 250, 31 December 7; 1 January of the next
    // year does not count. B001 carries expense only: twelve zeros of income.
    EXPECT_EQ(rows(*monthlyAnalysis("_y", 2024, "A001", "X999", "", false), months),
              (QStringList{QStringLiteral("A001|500.00|1350.00|7.00|租金收入"), QStringLiteral("B001|0.00|0.00|0.00|油資"),
                           "X999|0.00|12.50|0.00|"}));
    EXPECT_EQ(rows(*monthlyAnalysis("_y", 2024, "A001", "X999", "", true), {"itemno", "APR", "MAY", "JUN"}),
              (QStringList{"A001|200.00|0.00|0.00", "B001|0.00|80.25|70.00"}));
    EXPECT_EQ(rows(*monthlyAnalysis("_y", 2024, "A001", "X999", "C2", false), {"itemno", "MAY"}),
              (QStringList{"A001|1250.00", "B001|0.00"}));

    // The window: the year box starts at the working year, counted from 1911 under
    // setting 1/31 "0", and the layout gets the year's bounds and the padded codes.
    setmark("1", 31, 1, "0");
    open("pycashi", {9, 11});
    auto* year = qobject_cast<QSpinBox*>(fw::reportWindowControl(window, "lnYear"));
    ASSERT_TRUE(year);
    EXPECT_EQ(year->value(), 113);
    const QString printed = print();
    EXPECT_TRUE(printed.contains(QStringLiteral("月收入分析表"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains("1,350")) << printed.toStdString();
    EXPECT_EQ(env().text("lcYear"), "0113");
    EXPECT_EQ(env().text("dEdate"), "113.12.31");  // in the date style in force
    EXPECT_EQ(env().text("cBitemno"), "A001      ");
    // An account of only income for the customer has no row of expense: "S 查無資料".
    open("pycasho", {9, 12});
    box("cCtmno")->setText("C2");
    box("cBitemno")->setText("A001");
    box("cEitemno")->setText("A001");
    EXPECT_TRUE(print().isEmpty());
    EXPECT_EQ(lastMessage(), QStringLiteral("查無資料"));
}

TEST_F(CashReports, AReceiptPrintsEachLineWithItsAmountInCapitalNumerals) {
    addRow("rc.cash", {{"tradeno", "R1"}, {"datadate", QDate(2024, 6, 3)}});
    addRow("rc.cashi", {{"tradeno", "R1"},
                        {"line_no", QVariant::fromValue(Decimal(1))},
                        {"itemno", "A001"},
                        {"ctmno", "C1"},
                        {"datadate", QDate(2024, 6, 3)},
                        {"tpricea", QVariant::fromValue(Decimal(250))}});
    addRow("rc.cashi", {{"tradeno", "R1"},
                        {"line_no", QVariant::fromValue(Decimal(2))},
                        {"itemno", "B001"},
                        {"ctmno", "C2"},
                        {"datadate", QDate(2024, 6, 3)},
                        {"tpricea", QVariant::fromValue(Decimal(300))},
                        {"tpriceb", QVariant::fromValue(Decimal(80))},
                        {"checkno", "CK1"},
                        {"cashdate", QDate(2024, 7, 1)},
                        {"amount", QVariant::fromValue(Decimal(1200))}});
    auto lines = receiptLines("_r", "R1", "");
    ASSERT_EQ(lines->count(), 2);
    setReceiptValues(*lines);
    EXPECT_EQ(env().text("lcTpr"), QStringLiteral("貳佰伍拾圓整"));
    EXPECT_EQ(env().text("lcCamo"), QStringLiteral("圓整"));  // no cheque
    EXPECT_EQ(env().text("lcCtmname"), QStringLiteral("大安租車"));
    lines->skip();
    setReceiptValues(*lines);
    EXPECT_EQ(env().text("lcTpr"), capprice(Decimal(80)));  // the expense wins
    EXPECT_EQ(env().text("lcCamo"), capprice(Decimal(1200)));
    // The date's parts are its year, month and day in every date format.
    for (const char* format : {"0", "1", "3"}) {
        setmark("1", 31, 1, format);
        setReceiptValues(*lines);
        EXPECT_EQ(env().text("lcYear") + env().text("lcMonth") + env().text("lcDay"), "20240603") << format;
        EXPECT_EQ(env().text("lcDYear") + env().text("lcDMonth") + env().text("lcDDay"), "20240701") << format;
    }
    setmark("1", 31, 1, "2");
    EXPECT_EQ(receiptLines("_r", "R1", "C2")->count(), 1);
    EXPECT_EQ(receiptLines("_r", "", "")->count(), 0);

    // Through the window: one print for each line of the customer, and a blank
    // number prints nothing.
    open("pchksign", {9, 5});
    box("lcTradeno")->setText("R1");
    box("cCtmno")->setText("C2");
    emit box("cCtmno")->editingFinished();  // the customer's name shows beside the code
    EXPECT_EQ(window->findChild<QLineEdit*>("Name_cCtmno")->text(), QStringLiteral("信義貿易"));
    const QString printed = print();
    EXPECT_TRUE(printed.contains(QStringLiteral("捌拾圓整"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("信義貿易")));
    open("pchksign", {9, 5});
    EXPECT_TRUE(print().isEmpty());
    EXPECT_EQ(lastMessage(), QStringLiteral("無此資料"));
}

TEST_F(CashReports, TheEntryPrintFillsPagesOfTenLines) {
    db::Cursor lines("_l", fw::declaredTable("cashi").fields);
    const auto withLines = [&](int count) {
        lines.clear();
        for (int i = 1; i <= count; ++i) {
            QVector<QVariant> v(lines.fields().size());
            for (int f = 0; f < v.size(); ++f) v[f] = lines.fields()[f].emptyValue();
            v[lines.fieldIndex("itemno")] = "A001";
            v[lines.fieldIndex("tpricea")] = QVariant::fromValue(Decimal(i));
            lines.appendRead(v);
        }
        return entryPrintRows(lines, "_p");
    };
    struct Case {
        int lines, rows, pages;
        bool closing;
    };
    for (const Case& c : {Case{3, 10, 1, true}, Case{10, 10, 1, false}, Case{13, 20, 2, true}, Case{0, 0, 0, false}}) {
        auto rows = withLines(c.lines);
        EXPECT_EQ(rows->count(), c.rows) << c.lines;
        EXPECT_EQ(number("nTotalpage"), Decimal(c.pages)) << c.lines;
        // The sums count the entry's lines only.
        EXPECT_EQ(number("nTpricea"), Decimal(c.lines * (c.lines + 1) / 2)) << c.lines;
        bool closing = false;
        for (rows->goTop(); !rows->eof(); rows->skip())
            closing = closing || rows->text("rem") == QStringLiteral("***   以   下   空   白   ***");
        EXPECT_EQ(closing, c.closing) << c.lines;
        if (c.lines) {
            rows->goTop();
            EXPECT_EQ(rows->text("itemname"), QStringLiteral("租金收入"));
        }
    }

    // From the cash-book window's print button: the entry it shows.
    QPointer<CashForm> form = qobject_cast<CashForm*>(openCashForm({9, 4}));
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->showRecord("C00002"));
    QString printed;
    ui->onDialog("pcashfmt", [&](QDialog& d) {
        printed = printedText(&d, dir.filePath("entry.pdf"));
        return 1;
    });
    form->bar()->click(fw::CmdMenu::Print);
    QApplication::processEvents();
    EXPECT_TRUE(printed.contains("C00002")) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("月租")));
    EXPECT_TRUE(printed.contains("1,000.00"));
    EXPECT_TRUE(printed.contains(QStringLiteral("以   下   空   白")) || printed.contains(QStringLiteral("以 下 空 白")));
    // The entry's date, in the date style in force as every box and print writes it.
    const QDate date =
        Runtime::instance().database()->scalar("SELECT datadate FROM rc.cash WHERE tradeno = 'C00002'", {}).toDate();
    ui->onEveryDialog("pcashfmt", [&](QDialog& d) {
        printed = printedText(&d, dir.filePath("entry.pdf"));
        return 1;
    });
    for (const char* style : {"0", "2"}) {
        setmark("1", 31, 1, style);
        form->bar()->click(fw::CmdMenu::Print);
        QApplication::processEvents();
        EXPECT_TRUE(printed.contains(QStringLiteral("傳票日期:"))) << printed.toStdString();
        EXPECT_TRUE(printed.contains(dtoc(date))) << style << " " << dtoc(date).toStdString() << printed.toStdString();
    }
    setmark("1", 31, 1, "0");
    EXPECT_EQ(dtoc(date), date.toString(QString::number(date.year() - 1911) + ".MM.dd"));  // 台灣年: the year from 1911
    delete form;
}
