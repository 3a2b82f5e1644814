// The repair order window through its widgets: an order with parts and labour lines
// priced from the customer's tier, saved, edited onto another customer, converted
// into a purchase once and deleted, with stock, used credit and the vehicle's last
// visit checked after every step; the cost column by right and settings; a refused
// save that keeps what was typed.
#include "tests/modules/purchasing/purchasefixture.h"
#include "tests/support/gridclicks.h"

#include "modules/repairs/listwindows.h"
#include "modules/repairs/repairform.h"
#include "modules/repairs/windows.h"

#include "services/changelog.h"

#include "framework/controls/cursorgrid.h"
#include "framework/controls/keyfields.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QTest>

using namespace zv;
using namespace zv::test;
using repairs::RepairOrderForm;

namespace {

class RepairWindow : public PurchasingTest<RepairOrderForm> {
protected:
    void SetUp() override {
        PurchasingTest::SetUp();
        // As the program does: the lists first, which the order window declares.
        repairs::registerListWindows();
        repairs::registerEntryWindows();
        setting("5", 389, "1");
        setting("5", 390, "0");  // serial order numbers with head R
        setting("5", 391, "R");
        setting("5", 392, "1");  // the cost column shown
        setting("5", 393, "0");
        setting("1", 272, "0");  // serial purchase numbers with head P
        setting("1", 273, "P");
        setting("1", 278, "0");
        setting("1", 295, "0");  // a line's cost from the standard cost
        setting("1", 306, "1");  // its price from the customer's tier
        setting("1", 270, "0");
        setting("2", 121, "0");  // 5 % added when 外加稅 is ticked
        execute("UPDATE st.goods SET listprice = 1200000, listprice2 = 1000000, scost = 800000 WHERE goodno = 'G1'");
        execute("UPDATE st.goods SET listprice = 500000 WHERE goodno = 'G2'");
        addRow("st.ctm", {{"ctmno", "C1"}, {"ctmname", QStringLiteral("王小明")}, {"debtday", 25}, {"outside", 2}});
        addRow("st.ctm", {{"ctmno", "C2"}, {"ctmname", QStringLiteral("李大同")}});
        addRow("rv.ctmr", {{"carno", "V-1"},
                           {"ctmno", "C1"},
                           {"ctmname", QStringLiteral("王小明")},
                           {"tel1", "02-1234"},
                           {"lastin", QDate(2024, 5, 1)}});
    }
    void execute(const QString& sql) { Runtime::instance().database()->exec(sql); }
    void open() {
        openWith(&repairs::openRepairOrderForm, {9, 35});
        form->show();
        QApplication::processEvents();
    }
    int column(const QString& field) {
        const auto specs = form->lineGrid()->grid1()->columnSpecs();
        for (int i = 0; i < specs.size(); ++i)
            if (specs[i].field == field) return i + 1;
        return 0;
    }
    void cell(int row, const QString& field, const QString& value) { typeCell(row, column(field), value); }
    // Stock, the customers' used credit and the vehicle's last visit.
    QString postings() {
        return stock("G1") + " | " + stock("G2") + " | " +
               text("SELECT group_concat(ctmno || ':' || usecredit, ' ') FROM st.ctm ORDER BY ctmno") + " | " +
               text("SELECT lastin FROM rv.ctmr WHERE carno = 'V-1'");
    }
};

TEST_F(RepairWindow, SavesEditsConvertsAndDeletesWithItsPostings) {
    open();
    click(fw::CmdMenu::New);
    EXPECT_EQ(header("tradeno"), "R00001");
    EXPECT_EQ(header("tradedate"), "2024-06-03");
    EXPECT_EQ(header("intime"), "09:00:00");
    typeInto("Fgetkey2", "V-1");
    // The owner and the account month from the plate (closing day 25).
    EXPECT_EQ(header("ctmno"), "C1");
    EXPECT_EQ(header("monthsec"), "1306");
    EXPECT_EQ(form->lineEdit("Text1")->text(), QStringLiteral("王小明"));

    // Tier 2 of customer C1 prices G1 at 100; its standard cost 80 is the line cost.
    cell(1, "goodno", "G1");
    cell(1, "stno", "W1");
    cell(1, "tradeqty", "2");
    cell(1, "wkprice", "500");
    EXPECT_EQ(shownLines(), QStringList{"1 G1 2 100"});
    EXPECT_EQ(plainNumber(form->lines().decimal("cost")), "80");
    cell(2, "goodno", "G2");
    cell(2, "stno", "W1");
    cell(2, "tradeqty", "1");
    cell(2, "disprice", "10");
    qobject_cast<QAbstractButton*>(form->control("Check2"))->click();  // 外加稅
    QApplication::processEvents();
    // Parts 200 + 50, labour 500, discount 10: 740 and 5 % tax.
    EXPECT_EQ(header("psamount") + " " + header("pwamount") + " " + header("pdamount"), "250 500 10");
    EXPECT_EQ(header("amount") + " " + header("tax") + " " + header("tamount"), "740 37 777");
    // A service item the order keeps with it.
    db::Cursor& items = form->items();
    items.append();
    items.setValue("line_no", dec(1));
    items.setValue("sopino", "S-01");
    items.setValue("sopiname", QStringLiteral("更換機油"));

    ui->answer(kNo);  // Y存檔完成,是否繼續
    click(fw::CmdMenu::Save);
    ASSERT_EQ(form->condflag(), fw::kIdle) << messages().join("; ").toStdString();
    EXPECT_EQ(text("SELECT tradeno || ' ' || ctmno || ' ' || (tamount / 1000) || ' ' || (amtcost / 10000) FROM rv.outrv"),
              "R00001 C1 777 160");
    EXPECT_EQ(text("SELECT group_concat(pkno || goodno, ',') FROM rv.orvitem"), "1G1,2G2");
    EXPECT_EQ(text("SELECT tradeno || carno || ctmno FROM rv.orvitems"), "R00001V-1C1");
    EXPECT_EQ(postings(), "8@90 W1:8 W2:- | -1@0 W1:-1 W2:- | C1:777 C2:0 | 2024-06-03");

    // Edited onto customer C2 with one more G1: the stored order is taken back first.
    click(fw::CmdMenu::Edit);
    typeInto("Fgetkey3", "C2");
    cell(1, "tradeqty", "3");
    click(fw::CmdMenu::Save);
    ASSERT_EQ(form->condflag(), fw::kIdle) << messages().join("; ").toStdString();
    EXPECT_EQ(header("tamount"), "882");  // 300 + 50 + 500 - 10 = 840, 42 tax
    EXPECT_EQ(postings(), "7@90 W1:7 W2:- | -1@0 W1:-1 W2:- | C1:0 C2:882 | 2024-06-03");

    // Into a purchase from the repair shop, once; neither stock nor the order moves.
    click(fw::CmdMenu::Edit);
    typeInto("Fgetkey5", "S1");
    click(fw::CmdMenu::Save);
    press("Inpbtn");
    EXPECT_EQ(messages().last(), QStringLiteral("存檔成功!已轉成進貨單 P00001(明細為零件,工資與折讓只計入進貨單金額)"));
    EXPECT_EQ(text("SELECT tradeno || ' ' || stradeno || ' ' || supno || ' ' || stmark || ' ' || taxmark || ' ' || "
                   "(tamount / 10000) || ' ' || moneypay || ' ' || tkindno FROM st.inp"),
              QStringLiteral("P00001 R00001 S1 1 1 882 0 維修"));
    EXPECT_EQ(text("SELECT group_concat(goodno || ':' || (tradeqty / 1000) || '@' || (saleprice / 10000) || supno, ',') "
                   "FROM st.ipitem"),
              "G1:3@100S1,G2:1@50S1");
    press("Inpbtn");
    EXPECT_EQ(messages().last(), QStringLiteral("此維修單已拋轉過"));
    EXPECT_EQ(text("SELECT count(*) FROM st.inp"), "1");
    EXPECT_EQ(postings(), "7@90 W1:7 W2:- | -1@0 W1:-1 W2:- | C1:0 C2:882 | 2024-06-03");

    // Deleted: stock and credit come back, the vehicle's last visit stays.
    ui->answer(kYes);  // Y確定刪除本筆資料
    click(fw::CmdMenu::Delete);
    EXPECT_EQ(text("SELECT count(*) FROM rv.outrv") + text("SELECT count(*) FROM rv.orvitem") +
                  text("SELECT count(*) FROM rv.orvitems"),
              "000");
    EXPECT_EQ(postings(), "10@90 W1:10 W2:- | 0@0 W1:0 W2:- | C1:0 C2:0 | 2024-06-03");
    EXPECT_TRUE(stockAddsUp());
}

TEST_F(RepairWindow, ARefusedSaveKeepsWhatWasTyped) {
    setting("5", 390, "1");  // numbers typed
    addRow("rv.outrv", {{"tradeno", "R1"}, {"tradedate", QDate(2024, 6, 1)}});
    open();
    click(fw::CmdMenu::New);
    put("tradeno", "R1");
    typeInto("Fgetkey2", "V-1");
    cell(1, "goodno", "G1");
    cell(1, "stno", "W1");
    cell(1, "tradeqty", "4");
    click(fw::CmdMenu::Save);
    EXPECT_EQ(form->condflag(), fw::kAdding);
    EXPECT_EQ(shownLines(), QStringList{"1 G1 4 100"});
    EXPECT_EQ(header("ctmno"), "C1");
    EXPECT_EQ(postings(), "10@90 W1:10 W2:- | 0@0 W1:- W2:- | C1:0 C2:0 | 2024-05-01");
    // Another number, and the same typing saves.
    put("tradeno", "R2");
    ui->answer(kNo);
    click(fw::CmdMenu::Save);
    EXPECT_EQ(form->condflag(), fw::kIdle) << messages().join("; ").toStdString();
    EXPECT_EQ(postings(), "6@90 W1:6 W2:- | 0@0 W1:- W2:- | C1:400 C2:0 | 2024-06-03");
}

// A repair order another workstation saved or deleted since this one read it is
// not overwritten by this one's edit.
TEST_F(RepairWindow, AnEditOverWhatAnotherDeskSavedOrDeletedIsRefused) {
    const std::function<void(db::Cursor&)> others[] = {[](db::Cursor& h) { h.setValue("remark", "other"); }, {}};
    for (const auto& other : others) {
        open();
        click(fw::CmdMenu::New);
        typeInto("Fgetkey2", "V-1");
        cell(1, "goodno", "G1");
        cell(1, "stno", "W1");
        cell(1, "tradeqty", "2");
        ui->answer(kNo);
        click(fw::CmdMenu::Save);
        ASSERT_EQ(form->condflag(), fw::kIdle) << messages().join("; ").toStdString();
        click(fw::CmdMenu::Edit);
        cell(1, "tradeqty", "3");
        expectRefusedOverAnotherDesk(other);
        click(fw::CmdMenu::Undo);
    }
}

// Labour has no goods code (the name cell takes no typing): its line is kept by the
// save with its charge, and moves no stock.
TEST_F(RepairWindow, ALabourLineWithoutGoodsIsSavedWithItsCharge) {
    open();
    click(fw::CmdMenu::New);
    typeInto("Fgetkey2", "V-1");
    cell(1, "goodno", "G1");
    cell(1, "stno", "W1");
    cell(1, "tradeqty", "1");
    cell(2, "wkprice", "800");
    EXPECT_EQ(header("pwamount") + " " + header("amount"), "800 900");
    ui->answer(kNo);
    click(fw::CmdMenu::Save);
    ASSERT_EQ(form->condflag(), fw::kIdle) << messages().join("; ").toStdString();
    EXPECT_EQ(text("SELECT group_concat(pkno || ':' || goodno || ':' || (wkprice / 10000), ',') FROM rv.orvitem"),
              "1:G1:0,2::800");
    EXPECT_EQ(text("SELECT (pwamount / 10000) || ' ' || (amount / 1000) FROM rv.outrv"), "800 900");
    EXPECT_EQ(header("pwamount") + " " + header("amount"), "800 900");
    EXPECT_EQ(form->lines().count(), 2);
    EXPECT_EQ(postings(), "9@90 W1:9 W2:- | 0@0 W1:- W2:- | C1:900 C2:0 | 2024-06-03");
    EXPECT_EQ(text("SELECT count(*) FROM st.dgoods WHERE trim(goodno) = ''"), "0");
}

TEST_F(RepairWindow, TheChangeLogTracesEachButtonAndHowTheSaveOrDeleteEnded) {
    Crtzvlog(*Runtime::instance().database());
    setting("1", 104, "1");
    env().set("_xsysrunid", QString());  // the note stands alone after the date
    setting("5", 390, "1");              // numbers typed
    addRow("rv.outrv", {{"tradeno", "R1"}, {"tradedate", QDate(2024, 6, 1)}});
    open();
    auto rows = [&] {
        const QString r = text(
            "SELECT group_concat(cmdname || ':' || trim(tradeno) || ':' || okmark || ':' || "
            "substr(transnote, 10), ' ') FROM (SELECT * FROM main.syszvlog "
            "WHERE sysname = '車輛維修管理系統' AND cmdname <> 'Form1' ORDER BY rowid)");
        Runtime::instance().database()->exec("DELETE FROM main.syszvlog");
        return r;
    };
    rows();
    click(fw::CmdMenu::New);
    click(fw::CmdMenu::Save);  // no number: refused before anything is written
    EXPECT_EQ(rows(), QStringLiteral("新增::: 存檔::START:R#1"));
    put("tradeno", "R1");  // on file: the transaction is undone
    typeInto("Fgetkey2", "V-1");
    click(fw::CmdMenu::Save);
    ASSERT_EQ(form->condflag(), fw::kAdding);
    EXPECT_EQ(rows(), QStringLiteral("存檔:R1:START:R#1 存檔:R1:REVERT:R#1"));
    put("tradeno", "R2");
    ui->answer(kNo);
    click(fw::CmdMenu::Save);
    ASSERT_EQ(form->condflag(), fw::kIdle);
    EXPECT_EQ(rows(), QStringLiteral("存檔:R2:START:R#1 存檔:R2:COMMIT:R#1"));
    click(fw::CmdMenu::Edit);
    click(fw::CmdMenu::Undo);
    form->findChild<QAbstractButton*>("Carinfobtn")->click();
    EXPECT_EQ(rows(), QStringLiteral("修改:R2:: 放棄:R2:: 車籍資料:R2::"));
    ui->answer(kNo);
    click(fw::CmdMenu::Delete);
    EXPECT_EQ(rows(), QStringLiteral("刪除:R2:START: 刪除:R2:ABORT:"));
    ui->answer(kYes);
    click(fw::CmdMenu::Delete);
    EXPECT_EQ(rows(), QStringLiteral("刪除:R2:START: 刪除:R2:COMMIT:"));
    EXPECT_EQ(text("SELECT count(*) FROM rv.outrv WHERE tradeno = 'R2'"), "0");
}

TEST_F(RepairWindow, TheRepairListsRegisteredBeforeItAreOpenedFromTheWindow) {
    open();
    EXPECT_EQ(form->findChild<fw::FGetKey*>("Fgetkey1")->pshowform, "seekoutrv");
    EXPECT_EQ(form->lineGrid()->grid1()->columnSpecs().value(column("stno") - 1).keyCell.value("pshowform"), "seekstock");
    for (const char* b : {"Histbtn", "Chkbtn", "Sugbtn"}) EXPECT_TRUE(form->findChild<QAbstractButton*>(b)->isEnabled()) << b;
    EXPECT_EQ(form->spec().browse, "lookoutrvbrs");
    EXPECT_EQ(form->spec().listPrint, "poutpay");
}

TEST_F(RepairWindow, FunctionKeysMoveToTheAccountMonthAndTheTaxCheck) {
    open();
    click(fw::CmdMenu::New);
    cell(1, "goodno", "G1");
    QWidget* month = form->lineEdit("Getkey4");
    QWidget* taxAdded = form->control("Check2");
    const struct {
        Qt::Key key;
        QWidget* target;
    } cases[] = {{Qt::Key_F8, month}, {Qt::Key_F9, taxAdded}};
    for (const auto& c : cases) {
        QLineEdit* from = form->lineEdit("Getkey7");
        from->setFocus();
        QTest::keyClick(from, c.key);
        EXPECT_EQ(QApplication::focusWidget(), c.target) << c.key;
    }
    fw::CursorGrid* g = form->lineGrid()->grid1();
    g->setFocus();
    g->setCurrentIndex(g->model()->index(0, column("line_no") - 1));
    QTest::keyClick(g, Qt::Key_F5);
    EXPECT_EQ(QApplication::focusWidget(), month);
}

TEST_F(RepairWindow, EnterEndsALineAtTheMechanicOnlyWithoutTheCostColumn) {
    const struct {
        const char* costShown;
        const char* expected;  // the cell Enter in 維修人員 goes to: "row,column"
    } cases[] = {{"0", "2,1"}, {"1", "1,16"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.costShown);
        setting("5", 392, c.costShown);
        open();
        click(fw::CmdMenu::New);
        cell(1, "goodno", "G1");
        fw::CursorGrid* g = form->lineGrid()->grid1();
        g->setFocus();
        g->setCurrentIndex(g->model()->index(0, column("rvsalesno") - 1));
        QTest::keyClick(g, Qt::Key_Return);
        EXPECT_EQ(QString("%1,%2").arg(g->currentRowNumber()).arg(g->currentColumnNumber()), c.expected);
        click(fw::CmdMenu::Undo);
    }
}

TEST_F(RepairWindow, TheCostColumnFollowsTheRightAndTheSettings) {
    struct Case {
        const char* login;
        const char* shown;
        const char* masked;
        bool usermarkRow;
        const char* expected;  // "hidden", "masked text" or the plain cost
    } cases[] = {
        {"0", "1", "0", false, "80.00"}, {"0", "0", "0", false, "hidden"}, {"0", "1", "1", false, "IA.AA"},
        {"1", "1", "0", true, "80.00"},  {"1", "1", "0", false, "hidden"},  // a user the rights table does not name has no cost
                                                                            // right
    };
    setting("5", 373, "ABCDEFGHIJ.+-");
    addRow("rv.orvitem", {{"tradeno", "R1"}, {"line_no", dec(1)}, {"pkno", 1}, {"goodno", "G1"}, {"cost", dec(80)}});
    addRow("rv.outrv", {{"tradeno", "R1"}, {"tradedate", QDate(2024, 6, 1)}});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.login) + c.shown + c.masked + (c.usermarkRow ? "row" : "none"));
        setting("1", 40, c.login);
        setting("5", 392, c.shown);
        setting("5", 393, c.masked);
        execute("DELETE FROM rc.usermark");
        env().set("_xnowuser", "U1");
        if (c.usermarkRow) addRow("rc.usermark", {{"logno", "U1"}, {"costmark", 1}});
        open();
        const auto specs = form->lineGrid()->grid1()->columnSpecs();
        QString shown = "hidden";
        if (specs.size() == 18) shown = form->lineGrid()->grid1()->model()->index(0, 17).data().toString().trimmed();
        EXPECT_EQ(shown, c.expected);
    }
}

}  // namespace

namespace {

// Fills the boxes of a dialog by name and presses its button.
auto answerWith(QMap<QString, QString> boxes, const char* button = "Command1") {
    return [boxes, button](QDialog& d) {
        for (auto it = boxes.begin(); it != boxes.end(); ++it) d.findChild<QLineEdit*>(it.key())->setText(it.value());
        d.findChild<QAbstractButton*>(button)->click();
        return int(QDialog::Accepted);
    };
}

TEST_F(RepairWindow, TheLineDialogsWriteTheirAnswersIntoTheLineAndTheHeader) {
    setting("2", 121, "1");  // typed taxes and the tax-rate dialog
    setting("1", 328, "1");  // the cost dialog opens at the average cost
    setting("1", 306, "2");  // no default price
    addRow("rv.orvitem", {{"tradeno", "R0"},
                          {"line_no", dec(1)},
                          {"pkno", 1},
                          {"goodno", "G1"},
                          {"ctmno", "C1"},
                          {"tradedate", QDate(2024, 5, 2)},
                          {"saleprice", dec(95)}});
    open();
    click(fw::CmdMenu::New);
    typeInto("Fgetkey2", "V-1");
    cell(1, "goodno", "G1");
    // 2 boxes of 12, 1 pack of 6 and 3 bottles.
    ui->onDialog("getoqty", answerWith({{"Text1", "2"}, {"Text2", "12"}, {"Text3", "1"}, {"Text4", "6"}, {"Text5", "3"}}));
    rightClickCell(1, column("tradeqty"));
    EXPECT_EQ(shownLines(), QStringList{"1 G1 33 0"});
    // The price history fills a line without a price, and leaves a priced one alone.
    ui->onDialog("lookprice", [](QDialog& d) {
        d.findChild<QAbstractButton*>("Command1")->click();
        return int(QDialog::Accepted);
    });
    test::doubleClickCell(form->lineGrid()->grid1(), 1, column("saleprice"));
    EXPECT_EQ(shownLines(), QStringList{"1 G1 33 95"});
    // A list price of 120 at 80 %; OK without a rate gives 0.
    // The list price box is the line's own: typed into, it is stored in the line.
    ui->onDialog("getprice", [](QDialog& d) {
        auto* list = d.findChild<QLineEdit*>("Text1");
        list->setFocus(Qt::OtherFocusReason);
        list->setText("120");
        list->setModified(true);
        d.findChild<QLineEdit*>("Text2")->setText("80");
        d.findChild<QAbstractButton*>("Command1")->click();
        return int(QDialog::Accepted);
    });
    rightClickCell(1, column("saleprice"));
    EXPECT_EQ(shownLines(), QStringList{"1 G1 33 96"});
    EXPECT_EQ(plainNumber(form->lines().decimal("discrate")) + " " + plainNumber(form->lines().decimal("saleprice2")), "80 120");
    ui->onDialog("getprice", answerWith({}));
    rightClickCell(1, column("saleprice"));
    EXPECT_EQ(shownLines(), QStringList{"1 G1 33 0"});
    // The cost dialog opens at the goods' average cost (90); 50 % of it.
    QString opened;
    ui->onDialog("getcost", [&opened](QDialog& d) {
        opened = d.findChild<QLineEdit*>("Text1")->text();
        d.findChild<QLineEdit*>("Text2")->setText("50");
        d.findChild<QAbstractButton*>("Command1")->click();
        return int(QDialog::Accepted);
    });
    rightClickCell(1, column("discrate"));
    EXPECT_EQ(opened, "90.00");
    EXPECT_EQ(plainNumber(form->lines().decimal("cost")), "45");
    // 836 untaxed at 5.00 %: 41.8 is 42.
    cell(1, "tradeqty", "1");
    cell(1, "saleprice", "836");
    ui->onDialog("getotax", answerWith({}));
    qobject_cast<QLineEdit*>(form->lineEdit("Text20"))->customContextMenuRequested({});
    QApplication::processEvents();
    EXPECT_EQ(header("amount") + " " + header("tax") + " " + header("tamount"), "836 42 878");
    // The batch rate: 90 % of every line's parts amount off.
    ui->onDialog("getdiscrate", answerWith({{"Text1", "10"}}));
    press("Discbtn");
    EXPECT_EQ(header("pdamount") + " " + header("amount"), "84 752");
    click(fw::CmdMenu::Undo);
}

// With typed taxes the computed tax follows the lines as they are typed, and a tax
// typed into its box stays through the lines that follow.
TEST_F(RepairWindow, AComputedTaxFollowsTheLinesAndATypedOneStays) {
    setting("2", 121, "1");
    setting("1", 306, "2");  // no default price
    open();
    click(fw::CmdMenu::New);
    typeInto("Fgetkey2", "V-1");
    put("taxmark", 1);
    typeAndLeaveCell(1, column("goodno"), "G1", Qt::Key_Tab);
    typeAndLeaveCell(1, column("tradeqty"), "1", Qt::Key_Tab);
    typeAndLeaveCell(1, column("saleprice"), "100", Qt::Key_Return);
    EXPECT_EQ(header("amount") + " " + header("tax") + " " + header("tamount"), "100 5 105");
    typeAndLeaveCell(1, column("tradeqty"), "2", Qt::Key_Return);
    EXPECT_EQ(header("amount") + " " + header("tax") + " " + header("tamount"), "200 10 210");
    QLineEdit* tax = form->lineEdit("Text20");
    tax->setFocus(Qt::MouseFocusReason);
    tax->selectAll();
    QTest::keyClicks(tax, "7");
    QTest::keyClick(tax, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(header("amount") + " " + header("tax") + " " + header("tamount"), "200 7 207");
    typeAndLeaveCell(1, column("tradeqty"), "3", Qt::Key_Tab);
    EXPECT_EQ(header("amount") + " " + header("tax") + " " + header("tamount"), "300 7 307");
    click(fw::CmdMenu::Undo);
}

TEST_F(RepairWindow, AConversionIsRefusedUnderManualPurchaseNumbersAndMayHaveNoLines) {
    addRow("rv.outrv", {{"tradeno", "R1"},
                        {"tradedate", QDate(2024, 6, 1)},
                        {"supno", "S2"},
                        {"amount", QVariant::fromValue(Decimal(500))},
                        {"tamount", QVariant::fromValue(Decimal(500))},
                        {"moneypay", QVariant::fromValue(Decimal(200))}});
    open();
    setting("1", 272, "1");
    press("Inpbtn");
    EXPECT_EQ(messages().last(), QStringLiteral("進貨單號不可為自定，請確認"));
    setting("1", 272, "0");
    click(fw::CmdMenu::Edit);
    press("Inpbtn");
    EXPECT_EQ(messages().last(), QStringLiteral("此功能僅能在查詢狀態下使用"));
    click(fw::CmdMenu::Undo);
    press("Inpbtn");
    EXPECT_TRUE(messages().last().startsWith(QStringLiteral("存檔成功!已轉成進貨單 P00001")));
    // Labour and discounts live only in the header's amounts; the customer's payment is not the shop's.
    EXPECT_EQ(text("SELECT supno || ' ' || (tamount / 10000) || ' ' || moneypay || ' ' || taxmark FROM st.inp"), "S2 500 0 3");
    EXPECT_EQ(text("SELECT count(*) FROM st.ipitem"), "0");
    // The database itself refuses a second purchase from the same order, and not blank links.
    EXPECT_ANY_THROW(addRow("st.inp", {{"tradeno", "P9"}, {"stradeno", "R1"}}));
    EXPECT_NO_THROW(addRow("st.inp", {{"tradeno", "P8"}}));
    EXPECT_NO_THROW(addRow("st.inp", {{"tradeno", "P7"}}));
}

}  // namespace

// An order without a repair shop would make a purchase no payable finds: the clerk
// is asked, and No converts nothing.
TEST_F(RepairWindow, AnOrderWithoutARepairShopIsAskedAboutBeforeItIsConverted) {
    addRow("rv.outrv", {{"tradeno", "R1"},
                        {"tradedate", QDate(2024, 6, 1)},
                        {"amount", QVariant::fromValue(Decimal(500))},
                        {"tamount", QVariant::fromValue(Decimal(500))}});
    open();
    ui->answer(kNo);
    press("Inpbtn");
    EXPECT_EQ(messages().value(messages().size() - 2),
              QStringLiteral("此維修單未輸入維修廠商,轉出的進貨單將沒有廠商,是否仍要轉進貨單"));
    EXPECT_EQ(messages().last(), QStringLiteral("請先輸入維修廠商再轉進貨單"));
    EXPECT_EQ(text("SELECT count(*) FROM st.inp"), "0");
    ui->answer(kYes);
    press("Inpbtn");
    EXPECT_TRUE(messages().last().startsWith(QStringLiteral("存檔成功!已轉成進貨單 P00001"))) << messages().last().toStdString();
    EXPECT_EQ(text("SELECT tradeno || '|' || supno FROM st.inp"), "P00001|");
}

// The lines kept after one is dropped read 1, 2, 3 as stored, on the bill and in the history.
TEST_F(RepairWindow, TheLinesKeptAreNumberedAgainAtTheSave) {
    open();
    click(fw::CmdMenu::New);
    typeInto("Fgetkey2", "V-1");
    cell(1, "goodno", "G1");
    cell(1, "tradeqty", "1");
    cell(2, "goodno", "G2");
    cell(2, "tradeqty", "1");
    cell(3, "goodno", "G1");
    cell(3, "tradeqty", "2");
    fw::CursorGrid* g = form->lineGrid()->grid1();
    g->activate(2, 1);
    form->lineGrid()->click(fw::XBrowse::Delete);
    QApplication::processEvents();
    ui->answer(kNo);  // Y存檔完成,是否繼續
    click(fw::CmdMenu::Save);
    ASSERT_EQ(form->condflag(), fw::kIdle) << messages().join("; ").toStdString();
    EXPECT_EQ(text("SELECT group_concat((line_no / 10) || goodno, ',') FROM (SELECT * FROM rv.orvitem ORDER BY line_no)"),
              "1G1,2G1");
    EXPECT_EQ(shownLines().mid(0, 2), (QStringList{"1 G1 1 100", "2 G1 2 100"}));
}

namespace {

// The window as a clerk sees it with an order being typed, under ZV_SCREENSHOT_DIR.
TEST_F(RepairWindow, ScreenshotsWhenAsked) {
    const QString out = QString::fromLocal8Bit(qgetenv("ZV_SCREENSHOT_DIR"));
    if (out.isEmpty()) GTEST_SKIP() << "ZV_SCREENSHOT_DIR not set";
    open();
    form->resize(1366, 740);
    click(fw::CmdMenu::New);
    put("carno", "V-1");
    form->plateLeft();
    put("rvdest", QStringLiteral("定期保養，更換機油"));
    cell(1, "goodno", "G1");
    cell(1, "stno", "W1");
    cell(1, "tradeqty", "2");
    cell(1, "wkprice", "500");
    cell(2, "goodno", "G2");
    cell(2, "stno", "W1");
    cell(2, "tradeqty", "1");
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    form->grab().save(out + "/outrv.png");
}

}  // namespace

#include "modules/repairs/repairquery.h"

#include "framework/controls/showgrid.h"
#include "services/formats.h"

namespace {

TEST_F(RepairWindow, TheQueryFindsOrdersByDatePlateOwnerAndWhetherStillIn) {
    addRow("rv.ctmr", {{"carno", "V-2"}, {"ctmno", "C2"}, {"ctmname", QStringLiteral("李大同")}});
    addRow("rv.outrv", {{"tradeno", "R1"}, {"tradedate", QDate(2024, 6, 3)}, {"carno", "V-1"}});
    addRow("rv.outrv", {{"tradeno", "R2"}, {"tradedate", QDate(2024, 6, 3)}, {"carno", "V-2"}, {"foutdate", QDate(2024, 6, 3)}});
    addRow("rv.outrv", {{"tradeno", "R3"}, {"tradedate", QDate(2024, 6, 1)}, {"carno", "X-9"}});
    const QDate today(2024, 6, 3);
    struct Case {
        repairs::OrderCriteria criteria;
        const char* found;
    } cases[] = {
        {{today, today}, "R1 R2"},
        {{today, QDate(2024, 6, 1)}, ""},          // from after to
        {{QDate(2024, 6, 1), today}, "R3 R1 R2"},  // by date, then number
        {{today, today, {}, {}, true}, "R1"},      // still in the workshop
        {{today, today, "V-2"}, "R2"},
        {{QDate(2024, 6, 1), today, {}, QStringLiteral("大")}, "R2"},  // a part of the name
        {{QDate(2024, 6, 1), today, "V-1", QStringLiteral("大")}, ""},
    };
    for (const Case& c : cases) {
        auto rows = repairs::findOrders(*Runtime::instance().database(), "found", c.criteria);
        QStringList got;
        for (rows->goTop(); !rows->eof(); rows->skip()) got << rows->text("tradeno").trimmed();
        EXPECT_EQ(got.join(' '), c.found) << c.criteria.carno.toStdString() << " " << c.criteria.ownerName.toStdString();
    }
    // Through the window: today's orders listed, the second one picked and shown.
    open();
    ui->onDialog("outrvsfmt", [](QDialog& d) {
        d.findChild<QAbstractButton*>("Command1")->click();
        return int(QDialog::Accepted);
    });
    QStringList listed;
    ui->onDialog("lookoutrv", [&listed](QDialog& d) {
        auto* g = d.findChild<fw::ShowGrid*>()->grid();
        for (int r = 0; r < g->model()->rowCount(); ++r)
            listed << g->model()->index(r, 0).data().toString().trimmed() + " " + g->model()->index(r, 4).data().toString();
        g->activate(2, 1);
        d.findChild<fw::ShowGrid*>()->okButton()->click();
        return d.result();
    });
    click(fw::CmdMenu::Query);
    EXPECT_EQ(listed, (QStringList{QStringLiteral("R1 王小明"), QStringLiteral("R2 李大同")}));
    EXPECT_EQ(header("tradeno"), "R2");
    // Cancelled, the window stays where it is.
    ui->onDialog("outrvsfmt", [](QDialog& d) {
        d.findChild<QAbstractButton*>("Command2")->click();
        return int(QDialog::Accepted);
    });
    click(fw::CmdMenu::Query);
    EXPECT_EQ(header("tradeno"), "R2");
}

}  // namespace

namespace {

TEST_F(RepairWindow, TheBatchAddTakesTheTickedGoodsOfTheCustomersEarlierRepairs) {
    for (const auto& [no, goods, date] : {std::tuple{"R1", "G1", QDate(2024, 6, 1)}, std::tuple{"R2", "G1", QDate(2024, 6, 2)},
                                          std::tuple{"R3", "G2", QDate(2024, 1, 5)}})
        addRow("rv.orvitem",
               {{"tradeno", no}, {"line_no", dec(1)}, {"pkno", 1}, {"goodno", goods}, {"ctmno", "C1"}, {"tradedate", date}});
    open();
    click(fw::CmdMenu::New);
    typeInto("Fgetkey2", "V-1");
    cell(1, "goodno", "G2");  // priced, no quantity: dropped by the batch add
    // A right-click on the upper code makes the range one code; cancelled: nothing to add.
    QString range;
    ui->onDialog("orvgoodadd", [&range](QDialog& d) {
        auto* from = d.findChild<QLineEdit*>("Text1");
        auto* to = d.findChild<QLineEdit*>("Text2");
        range = from->text().trimmed() + "-" + to->text().trimmed();
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(2, 2), to->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(to, &rightClick);
        range += " " + from->text().trimmed() + "-" + to->text().trimmed();
        d.findChild<QAbstractButton*>("Command2")->click();
        return int(QDialog::Rejected);
    });
    press("Addbtn");
    EXPECT_EQ(range, "G1-G2 G1-G1");
    EXPECT_EQ(messages().last(), QStringLiteral("無資料代入"));
    EXPECT_EQ(shownLines(), QStringList{"1 G2 0 50"});
    // This customer's repairs of June: G1 once, ticked with 3.
    QStringList offered;
    ui->onDialog("orvgoodadd", [&offered](QDialog& d) {
        d.findChild<QAbstractButton*>("Option2")->click();
        d.findChild<QLineEdit*>("Text3")->setText(dtoc(QDate(2024, 6, 1)));
        d.findChild<QAbstractButton*>("Command3")->click();
        auto* grid = d.findChild<fw::CursorGrid*>("Grid1");
        db::Cursor& rows = *grid->cursor();
        for (rows.goTop(); !rows.eof(); rows.skip()) {
            offered << rows.text("goodno").trimmed();
            rows.setValue("chktype", 1);
            rows.setValue("tradeqty", QVariant::fromValue(Decimal(3)));
        }
        d.findChild<QAbstractButton*>("Command1")->click();
        return int(QDialog::Accepted);
    });
    press("Addbtn");
    EXPECT_EQ(offered, QStringList{"G1"});
    // Priced at the customer's tier, costed at the standard cost, totalled.
    EXPECT_EQ(shownLines(), QStringList{"1 G1 3 100"});
    EXPECT_EQ(plainNumber(form->lines().decimal("cost")) + " " + header("amount"), "80 300");
    click(fw::CmdMenu::Undo);
}

}  // namespace

#include "modules/goodslines/linerules.h"
#include "framework/controls/pickers.h"

namespace {

// Only factors 3 and 5 labelled: 4 × 2.5 = 10, the hidden ones answered as 1.
TEST_F(RepairWindow, TheMultiplyingCalculatorMultipliesTheLabelledFactors) {
    for (int labelAt : {2, 7, 17}) setmark("3", labelAt, 4, "    ");
    setting("3", 12, QStringLiteral("長度"));
    setting("3", 16, "1");
    setting("3", 22, QStringLiteral("片數"));
    setting("3", 26, "1");
    purchasing::QuantityRequest r;
    r.goodno = "G1";
    r.packing.pqty1 = Decimal(9);
    r.packing.pquan1 = Decimal(7);
    r.mode = fw::kEditing;
    ui->onDialog("getoqtyw", answerWith({{"Text3", "4"}, {"Text5", "2.5"}}));
    const QString answer = fw::runPick("getoqtyw", {purchasing::quantityRequestText(r, 0)}, nullptr).toString();
    const auto a = purchasing::readQuantityAnswer(answer);
    ASSERT_TRUE(a) << answer.toStdString();
    EXPECT_EQ(plainNumber(a->tradeqty) + " " + plainNumber(a->packing.pqty1) + " " + plainNumber(a->packing.pqty4) + " " +
                  plainNumber(a->packing.pquan1) + " " + plainNumber(a->packing.pqty2),
              "10 4 2.5 1 1");
}

}  // namespace

namespace {

// Monthly numbers: peeked from the date shown, taken again from the date saved.
TEST_F(RepairWindow, AMonthlyNumberFollowsTheOrderDate) {
    setting("5", 390, "3");
    open();
    click(fw::CmdMenu::New);
    EXPECT_EQ(header("tradeno"), "R13060001");
    typeInto("Getkey1", dtoc(QDate(2024, 7, 2)));
    EXPECT_EQ(header("tradeno"), "R13070001");
    typeInto("Fgetkey2", "V-1");
    ui->answer(kNo);
    click(fw::CmdMenu::Save);
    EXPECT_EQ(form->condflag(), fw::kIdle) << messages().join("; ").toStdString();
    EXPECT_EQ(text("SELECT tradeno || ' ' || tradedate FROM rv.outrv"), "R13070001 2024-07-02");
}

}  // namespace
