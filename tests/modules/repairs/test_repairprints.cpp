// The repair prints read back from their PDF files: the checkout print of the stored
// order (never the unsaved buffer) with its lines made up to pages of twenty, and the
// period reports' rows and totals against what the test works out from its orders.
#include "modules/repairs/listwindows.h"
#include "modules/repairs/prints.h"
#include "modules/vehicles/windows.h"

#include "framework/controls/windowregistry.h"
#include "framework/report/reportquery.h"
#include "services/env.h"
#include "ui/printer.h"
#include "services/runtime.h"
#include "services/settings.h"
#include "tests/support/reporttext.h"
#include "tests/support/sourcefile.h"
#include "tests/support/tablerows.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace zv;
using namespace zv::test;

namespace {

Decimal dec(const char* s) { return Decimal::fromString(s); }
// Wraps the amount as a QVariant holding a Decimal, so the rows are filled with exact decimals and
// not with doubles.
QVariant money(const char* s) { return QVariant::fromValue(dec(s)); }
// An amount as the layouts print it: two decimals, thousands separated.
QString grouped(const Decimal& d) {
    // Commas go in from the decimal point leftwards, so an insertion does not shift the positions
    // still to come. "1530.75" has its point at 4, gets a comma at 1 and becomes "1,530.75". The
    // loop's lower bound keeps a comma from leading: "530.75" stops at 0, and "-530.75" stops at
    // 1, just behind the sign.
    QString t = d.toString(2);
    for (int i = t.indexOf('.') - 3; i > (t.startsWith('-') ? 1 : 0); i -= 3) t.insert(i, ',');
    return t;
}

// Holds the records the print tests share and two helpers: order() stores an order with numbered
// lines, checkout() prints one and returns the PDF's text. Tests store first and print afterwards,
// because the print reads the database.
class RepairPrints : public ReportWindowTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        createDeclaredDatabases();
        // Today is fixed, so the results do not depend on the day the tests run.
        env().set("_xtoday", QDate(2024, 6, 3));
        env().set("_xtitle", QStringLiteral("測試汽車修護廠"));
        // The print windows work with the layouts under this folder's rpt directory, so the real
        // ones are copied there before a window is opened.
        QDir().mkpath(dir.filePath("rpt"));
        for (const char* f : {"rpoutpay1.rpt", "rpdayrvo.rpt", "rpdayrvp.rpt"})
            QFile::copy(sourceFile(__FILE__).dir().absoluteFilePath(QString("../../../rpt/") + f),
                        dir.filePath(QString("rpt/") + f));
        setmark("1", 252, 1, "2");
        setmark("5", 389, 1, "1");
        vehicles::registerWindows();
        repairs::registerListWindows();
        // The master records the orders below point to. Goods "L", which order() uses from the
        // second line on, is left without a record.
        addRow("rv.ctmr", {{"carno", "AB-1"}, {"ctmname", QStringLiteral("大安租車")}, {"carbrand", "TOYOTA"}});
        addRow("st.sales", {{"salesno", "S1"}, {"salesname", QStringLiteral("王師傅")}});
        addRow("st.goods", {{"goodno", "G1"}, {"goodname", QStringLiteral("機油")}, {"unit", QStringLiteral("瓶")}});
    }
    // Stores a header and `lines` lines of 10.00 each. Only the first line names goods on file.
    // The remarks LINE1, LINE2 and so on let a test count the printed lines by searching for
    // "LINE". The header's amounts are not worked out from the lines; a test that needs them
    // passes them in `more`.
    void order(const char* tradeno, int lines, const QVariantMap& more = {}) {
        QVariantMap h{{"tradeno", tradeno}, {"carno", "AB-1"}, {"salesno", "S1"}, {"tradedate", QDate(2024, 6, 1)}};
        // insert() replaces the value of a key already present, so `more` can override a default
        // such as the plate as well as add fields.
        for (auto it = more.begin(); it != more.end(); ++it) h.insert(it.key(), it.value());
        addRow("rv.outrv", h);
        for (int i = 1; i <= lines; ++i)
            addRow("rv.orvitem", {{"tradeno", tradeno},
                                  {"pkno", i},
                                  {"line_no", QVariant::fromValue(Decimal(i))},
                                  {"goodno", i == 1 ? "G1" : "L"},
                                  {"rem", QString("LINE%1").arg(i)},
                                  {"gamount", money("10")}});
    }
    // The checkout print of `tradeno` as the repair order window opens it, to a PDF read back.
    QString checkout(const QString& tradeno) {
        QString text;
        // The handler must be registered before the window is opened: it runs while openWindow is
        // still busy and fills `text` by reference, which is why `text` can be returned right
        // after.
        ui->onDialog("poutpay", [&](QDialog& d) {
            // The counter gives each print of a test its own file, so a second checkout does not
            // read back the first one's PDF.
            text = printedText(&d, dir.filePath(QString("checkout%1.pdf").arg(++printed)));
            return 0;
        });
        // The window gets no argument; it takes the order number from this variable, which
        // therefore has to be set before it opens.
        env().set("lcTradeno", tradeno);
        fw::openWindow("poutpay", {});
        return text;
    }
};

TEST_F(RepairPrints, TheCheckoutPrintsTheStoredOrderWithItsLinesInPagesOfTwenty) {
    order("R3", 3,
          {{"tamount", money("2100.125")},
           {"moneypay", money("2000")},
           {"discount", money("100")},
           {"rvsug", QStringLiteral("已存的建議")},
           {"rvchk", QStringLiteral(",前   燈,煞車燈")}});
    // The repair order window holds an unsaved advice: the print shows the stored one.
    db::DataSession buffer("outrv", Runtime::instance().database());
    // Loads the stored order into an editing buffer. The setValue below changes only that buffer,
    // as no save follows, so the two advice texts differ between the buffer and the table.
    db::Cursor& h = buffer.openView("outrv_v", {}, false);
    h.setParameter("R3");
    h.requery();
    h.setValue("rvsug", QStringLiteral("未存的建議"));
    Runtime::instance().setCurrentSession(&buffer);
    // simplified() turns each run of white space into one blank, so the expected texts need not
    // match the PDF's column gaps. It also shortens the three blanks stored inside 前   燈 to the
    // single one expected below.
    const QString printed = checkout("R3").simplified();
    // The runtime holds a plain pointer to this local session, so it is cleared before the session
    // goes out of scope.
    Runtime::instance().setCurrentSession(nullptr);

    EXPECT_TRUE(printed.contains(QStringLiteral("車牌號碼: AB-1 車主名稱: 大安租車"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("S1 王師傅")));
    // The first line in full: number, goods, goods name with remark, and unit. The figures order()
    // leaves unset print as zeros, and the last one is its amount of 10.00.
    EXPECT_TRUE(printed.contains(QStringLiteral("1 G1 機油 LINE1 瓶 0 0 0.00 10.00"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("已存的建議")));
    EXPECT_FALSE(printed.contains(QStringLiteral("未存的建議")));
    EXPECT_TRUE(printed.contains(QStringLiteral("前 燈,煞車燈")));
    // The open balance of the stored figures as they are, printed with two decimals.
    const Decimal unpay = dec("2100.125") - dec("2000") - dec("100");
    // 2100.125 less 2000 less 100 leaves 0.125. The variable must keep all three decimals; only
    // the printed text is cut to two.
    EXPECT_EQ(env().get("nUnpay").value<Decimal>(), unpay);
    EXPECT_TRUE(printed.contains(QStringLiteral("未收金額: ") + unpay.toString(2))) << printed.toStdString();
    // Three lines leave seventeen rows of the page to fill, yet the marker stands on just one of
    // them.
    EXPECT_EQ(printed.count(QStringLiteral("***以下空白***")), 1);
    // Blanks are removed altogether here because the page numbers may be set apart from the words
    // around them.
    EXPECT_TRUE(QString(printed).remove(' ').contains(QStringLiteral("第1頁/共1頁")));
}

// 車主名稱 names whom the order is charged to; the vehicle's owner when it names
// no customer on file.
TEST_F(RepairPrints, TheCheckoutNamesTheCustomerTheOrderIsChargedTo) {
    addRow("st.ctm", {{"ctmno", "C7"}, {"ctmname", QStringLiteral("李大同")}});
    struct Case {
        const char* tradeno;
        const char* ctmno;
        const char* shown;
    };
    // C7 is on file and is printed. R2 names no customer and R4 names C9, which has no record, so
    // both fall back to the owner of AB-1.
    const Case cases[] = {{"R1", "C7", "李大同"}, {"R2", "", "大安租車"}, {"R4", "C9", "大安租車"}};
    for (const Case& c : cases) {
        order(c.tradeno, 1, {{"ctmno", c.ctmno}});
        const QString printed = checkout(c.tradeno).simplified();
        EXPECT_TRUE(printed.contains(QStringLiteral("車主名稱: ") + QString::fromUtf8(c.shown))) << printed.toStdString();
    }
}

TEST_F(RepairPrints, TheLinesAreMadeUpToWholePagesWithOneMarkerRow) {
    // The edges of the page size: no lines still give one page without a marker, twenty fill a
    // page exactly and leave no row for the marker, and the twenty-first opens a second page whose
    // next row carries it.
    const struct {
        const char* tradeno;
        int lines, markers, pages;
    } cases[] = {{"R0", 0, 0, 1}, {"R20", 20, 0, 1}, {"R21", 21, 1, 2}};
    for (const auto& c : cases) {
        order(c.tradeno, c.lines);
        const QString printed = checkout(c.tradeno);
        EXPECT_EQ(printed.count(QStringLiteral("***以下空白***")), c.markers) << c.tradeno;
        EXPECT_TRUE(QString(printed).remove(' ').contains(QString(QStringLiteral("共%1頁")).arg(c.pages))) << c.tradeno;
        EXPECT_EQ(printed.count("LINE"), c.lines) << c.tradeno;
    }
    // An order not on file prints blank values and no lines, without a message.
    const QString none = checkout("NONE");
    // No vehicle is found through a missing order, so the plate that the other prints show must be
    // absent.
    EXPECT_FALSE(none.contains("AB-1"));
    EXPECT_TRUE(ui->shown.empty());
}

// The adjust window of the checkout print edits its layout, whatever print window
// opened it.
TEST_F(RepairPrints, TheCheckoutsAdjustWindowEditsItsLayout) {
    QString edited;
    // The editor's handler is registered inside the outer one, before the click that opens the
    // editor, since the click returns only when the editor has closed.
    ui->onDialog("scr_poutpay", [&](QDialog& d) {
        ui->onDialog("programeditor", [&](QDialog& e) {
            edited = e.findChild<QPlainTextEdit*>()->toPlainText();
            return 0;
        });
        d.findChild<QToolButton*>("Command1")->click();
        return 0;
    });
    // The argument names a different window on purpose: the text in the editor must still be the
    // checkout layout, recognised by its title.
    fw::openWindow("scr_poutpay", {"another"});
    EXPECT_TRUE(edited.contains(QStringLiteral("車輛維修結帳單"))) << edited.toStdString();
}

// The test's own list of orders. The expected numbers and totals are worked out from it and not
// from the database, so they check the reports independently.
struct Order {
    const char* tradeno;
    QDate date;
    const char* ctmno;
    const char* carno;
    const char* tamount;
};

// Each order covers a case: R2 has no customer, R3's plate begins with AB-1 and would slip through
// a prefix match, and R4 lies one day before May.
const Order kOrders[] = {
    {"R1", {2024, 5, 2}, "C1", "AB-1", "1000.50"},
    {"R2", {2024, 5, 9}, "", "AB-1", "200"},
    {"R3", {2024, 5, 20}, "C2", "AB-12", "330.25"},
    {"R4", {2024, 4, 30}, "C1", "AB-1", "99"},
};

class PeriodReports : public RepairPrints {
protected:
    void SetUp() override {
        RepairPrints::SetUp();
        addRow("st.ctm", {{"ctmno", "C1"}});
        addRow("st.ctm", {{"ctmno", "C2"}});
        addRow("rv.ctmr", {{"carno", "AB-12"}});
        addRow("ga.dept", {{"deptno", "D1"}});
        // Each order gets two lines. The first carries the department and the order's whole
        // amount, so a report limited to D1 has the same total as the orders. The second has no
        // department and an amount of 1, which would show in the total if it were let through.
        for (const Order& o : kOrders) {
            addRow("rv.outrv", {{"tradeno", o.tradeno},
                                {"tradedate", o.date},
                                {"ctmno", o.ctmno},
                                {"carno", o.carno},
                                {"tamount", money(o.tamount)}});
            addRow("rv.orvitem", {{"tradeno", o.tradeno},
                                  {"tradedate", o.date},
                                  {"ctmno", o.ctmno},
                                  {"carno", o.carno},
                                  {"pkno", 1},
                                  {"goodno", "G1"},
                                  {"rvdeptname", "D1"},
                                  {"gamount", money(o.tamount)}});
            // This line has a unit of its own, 組, while its goods have no record. The reports are
            // expected to show no unit for it, so the unit has to come from the goods record.
            addRow("rv.orvitem", {{"tradeno", o.tradeno},
                                  {"tradedate", o.date},
                                  {"ctmno", o.ctmno},
                                  {"carno", o.carno},
                                  {"pkno", 2},
                                  {"goodno", "NOGOODS"},
                                  {"unit", QStringLiteral("組")},
                                  {"gamount", money("1")}});
        }
    }
    // The orders of May the test selects itself, with their total.
    static std::pair<QStringList, Decimal> may(const std::function<bool(const Order&)>& keep) {
        // Numbers are collected in the order of kOrders, which is ascending, so they can be
        // compared directly with the sequence in a report.
        QStringList numbers;
        Decimal total;
        for (const Order& o : kOrders)
            if (o.date.month() == 5 && keep(o)) {
                numbers << o.tradeno;
                total += dec(o.tamount);
            }
        return {numbers, total};
    }
    // Types the dates as year/month/day, so mark 31 must be set to "2" before the window is run.
    void period(const QDate& from, const QDate& to) {
        box("ldBtradedate")->setText(from.toString("yyyy/MM/dd"));
        box("ldEtradedate")->setText(to.toString("yyyy/MM/dd"));
    }
};

TEST_F(PeriodReports, TheOrdersOfAPeriodWithTheirTotalAndAnExactPlate) {
    setmark("1", 31, 1, "2");  // year/month/day
    for (const char* plate : {"", "AB-1"}) {
        // A blank plate keeps the three orders of May, 1530.75 in total. AB-1 keeps R1 and R2,
        // 1200.50, and must leave out R3 with AB-12.
        const auto [numbers, total] = may([&](const Order& o) { return !*plate || QString(o.carno) == plate; });
        const QString printed = run("pdayrvo",
                                    [&] {
                                        period({2024, 5, 1}, {2024, 5, 31});
                                        box("lcCarno")->setText(plate);
                                    },
                                    {9, 36});
        // Picks the order numbers out of the text by the date printed after them, which checks
        // both the selection and its sequence.
        EXPECT_EQ(matches(printed, "(R\\d) +2024"), numbers) << plate;
        EXPECT_TRUE(printed.contains(QString(QStringLiteral("合計: %1 筆")).arg(numbers.size()))) << printed.toStdString();
        EXPECT_TRUE(printed.contains(grouped(total))) << grouped(total).toStdString() << "\n" << printed.toStdString();
    }
    // A begin after the end selects nothing.
    const QString none = run("pdayrvo", [&] { period({2024, 5, 31}, {2024, 5, 1}); }, {9, 36});
    // An empty text means that nothing was printed; the message below is all the user gets.
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(lastMessage(), QStringLiteral("查無資料"));
}

TEST_F(PeriodReports, TheLinesOfAPeriodWithTheirGoodsAndTheExactCriteria) {
    // Puts each selected line into one text, "order goods name/unit", so a missing name or unit
    // shows as an empty place around the slash.
    const auto lines = [](const repairs::RepairCriteria& c) {
        QStringList out;
        auto rows = repairs::periodLines("lines", c);
        for (rows->goTop(); !rows->eof(); rows->skip())
            out << rows->text("tradeno") + " " + rows->text("goodno") + " " + rows->text("goodname") + "/" + rows->text("unit");
        return out;
    };
    // Only the period is given; the other criteria keep their defaults and must not narrow the
    // selection.
    repairs::RepairCriteria inMay{.from = {2024, 5, 1}, .to = {2024, 5, 31}};
    // A blank owner range takes the order of no customer; a line whose goods are not on
    // file shows no name and no unit.
    EXPECT_EQ(lines(inMay), (QStringList{QStringLiteral("R1 G1 機油/瓶"), "R1 NOGOODS /", QStringLiteral("R2 G1 機油/瓶"),
                                         "R2 NOGOODS /", QStringLiteral("R3 G1 機油/瓶"), "R3 NOGOODS /"}));
    // Its name is null, not an empty text; a goods record's name is a text.
    auto rows = repairs::periodLines("lines", inMay);
    for (rows->goTop(); !rows->eof(); rows->skip())
        EXPECT_EQ(rows->value("goodname").isNull(), rows->text("goodno") == "NOGOODS") << rows->text("goodno").toStdString();
    // The plate drops R3 with AB-12, and the department drops the second line of each order, which
    // leaves one line each of R1 and R2.
    repairs::RepairCriteria exact = inMay;
    exact.carno = "AB-1";
    exact.deptno = "D1";
    EXPECT_EQ(lines(exact), (QStringList{QStringLiteral("R1 G1 機油/瓶"), QStringLiteral("R2 G1 機油/瓶")}));

    // The window prints them with the total of the lines.
    setmark("1", 31, 1, "2");
    const QString printed = run("pdayrvp",
                                [&] {
                                    period({2024, 5, 1}, {2024, 5, 31});
                                    box("lcDeptno")->setText("D1");
                                },
                                {9, 37});
    // With D1 one line per order is left, carrying the order's amount, so the orders' count of 3
    // and total of 1,530.75 also hold for the lines.
    const auto [numbers, total] = may([](const Order&) { return true; });
    EXPECT_TRUE(printed.contains(QString(QStringLiteral("合計: %1 筆")).arg(numbers.size()))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(grouped(total))) << printed.toStdString();
}

// The lines come by order number, each order's as stored, whatever their dates or
// the order they were stored in.
TEST_F(PeriodReports, TheLinesOfAPeriodComeByOrderNumberThenAsStored) {
    // Both lines are stored last. R0 has a late date but must come first, and R2's third line is
    // dated before its other two but must come after them. R0 has no order header, so the lines
    // are selected by their own dates.
    for (const auto& [no, pkno, day] : {std::tuple{"R0", 1, 25}, {"R2", 3, 3}})
        addRow("rv.orvitem", {{"tradeno", no}, {"tradedate", QDate(2024, 5, day)}, {"pkno", pkno}, {"goodno", "G1"}});
    // Read whole, and as a print reads them (only the fields its layout prints).
    for (const std::optional<QStringList>& reads :
         {std::optional<QStringList>(), std::optional(QStringList{"tradeno", "pkno"})}) {
        // The scope must be alive when periodLines reads, and it ends with each pass. The short
        // list leaves out tradedate, though the period is selected by it, so the selection and the
        // sequence may not depend on which fields are read.
        const fw::FieldsReadScope scope([reads] { return reads; });
        QStringList out;
        auto rows = repairs::periodLines("lines", {.from = {2024, 5, 1}, .to = {2024, 5, 31}});
        for (rows->goTop(); !rows->eof(); rows->skip())
            out << rows->text("tradeno").trimmed() + "/" + QString::number(rows->decimal("pkno").toInt64());
        EXPECT_EQ(out.join(" "), "R0/1 R1/1 R1/2 R2/1 R2/2 R2/3 R3/1 R3/2") << reads.has_value();
    }
}

}  // namespace

namespace {

// The checklist of an order being edited and the preview of its checkout print, as a
// clerk sees them, when asked for (run under a display with a window manager).
TEST_F(RepairPrints, ScreenshotsWhenAsked) {
    const QString out = QString::fromLocal8Bit(qgetenv("ZV_SCREENSHOT_DIR"));
    // Without the variable the test ends here and is reported as skipped, so ordinary runs write
    // no pictures.
    if (out.isEmpty()) GTEST_SKIP() << "ZV_SCREENSHOT_DIR not set";
    setmark("1", 251, 1, "2");
    setmark("1", 250, 1, "1");
    // The amounts are given directly and not computed from the lines: 2450 and 123 tax make 2573,
    // of which 2000 is paid, leaving 573 open on the print.
    addRow("rv.outrv", {{"tradeno", "R00012"},
                        {"carno", "AB-1"},
                        {"salesno", "S1"},
                        {"tradedate", QDate(2024, 6, 1)},
                        {"poutdate", QDate(2024, 6, 3)},
                        {"rvkindno", QStringLiteral("定期保養")},
                        {"inmile", money("45210")},
                        {"psamount", money("1650")},
                        {"pwamount", money("800")},
                        {"amount", money("2450")},
                        {"tax", money("123")},
                        {"tamount", money("2573")},
                        {"moneypay", money("2000")},
                        {"rvchk", QStringLiteral(",前   燈,煞車燈,3000rpm12,前輪胎")},
                        {"rvsug", QStringLiteral("下次保養請更換煞車皮")}});
    // Goods, remark, quantity and price. The line amount is worked out below, 4 times 350 giving
    // 1400 for the first.
    const char* parts[][4] = {{"G1", "機油", "4", "350"}, {"L", "更換機油工資", "1", "250"}, {"G1", "機油濾芯", "1", "250"}};
    // Raised in the pkno entry and read again for line_no. Entries in braces are evaluated from
    // left to right, so both get the same number.
    int n = 0;
    for (const auto& p : parts)
        addRow("rv.orvitem", {{"tradeno", "R00012"},
                              {"pkno", ++n},
                              {"line_no", QVariant::fromValue(Decimal(n))},
                              {"goodno", p[0]},
                              {"rem", QString::fromUtf8(p[1])},
                              {"tradeqty", money(p[2])},
                              {"saleprice", money(p[3])},
                              {"gamount", QVariant::fromValue(dec(p[2]) * dec(p[3]))}});
    const auto grab = [&](QWidget& w, const QString& name) {
        w.show();
        // Showing a window only queues its layout and painting; several rounds of events let them
        // finish before the picture is taken.
        for (int i = 0; i < 10; ++i) QApplication::processEvents();
        w.grab().save(out + "/" + name + ".png");
    };

    db::DataSession order("outrv", Runtime::instance().database());
    db::Cursor& h = order.openView("outrv_v", {}, false);
    h.setParameter("R00012");
    h.requery();
    // The checklist works on the order of the current session, so the loaded header has to be in
    // place before it opens.
    Runtime::instance().setCurrentSession(&order);
    ui->onDialog("outrvchk", [&](QDialog& d) {
        for (const char* tick : {"Check1", "Check5", "Check11", "Check36"}) d.findChild<QCheckBox*>(tick)->setChecked(true);
        d.findChild<QLineEdit*>("Stextbox1")->setText("12");
        grab(d, "outrvchk");
        return 0;
    });
    fw::runPick("outrvchk", {3}, nullptr);
    Runtime::instance().setCurrentSession(nullptr);

    ui->onDialog("poutpay", [&](QDialog& d) {
        grab(d, "poutpay");
        // Registered before the preview button is clicked, so the handler is ready when the
        // preview opens from inside this dialog.
        ui->onDialog("reportpreview", [&](QDialog& p) {
            p.resize(1366, 740);
            grab(p, "poutpay-preview");
            return 0;
        });
        d.findChild<QToolButton*>("prvbtn")->click();
        return 0;
    });
    // Opened by hand and not through checkout(), whose handler would print to a PDF where the
    // screen is wanted here.
    env().set("lcTradeno", "R00012");
    fw::openWindow("poutpay", {});
}

}  // namespace
