// Purchases and purchase returns through their windows: packing quantities and
// tax-inclusive prices, stock and average cost after every save, edit and delete,
// the no-stock mark, a return brought in from its purchase, goods found by barcode
// and created on line, and the refusals that keep what was typed.
#include "purchasefixture.h"

#include "modules/purchasing/purchaseforms.h"
#include "modules/purchasing/settlement.h"

#include "framework/controls/controls.h"
#include "services/changelog.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QComboBox>

using namespace zv;
using namespace zv::test;
using purchasing::PurchaseForm;
using purchasing::PurchaseReturnForm;

namespace {

class Purchase : public PurchasingTest<PurchaseForm> {
protected:
    void SetUp() override {
        PurchasingTest::SetUp();
        setting("1", 272, "0");  // serial purchase numbers with head P
        setting("1", 273, "P");
        setting("1", 269, "0");  // a line's price from the average cost
        setting("1", 270, "1");  // goods found by barcode first
        setting("1", 271, "1");  // and created on line
        setting("2", 121, "1");  // typed taxes, tax-inclusive conversion
    }
    void open() {
        openWith(&purchasing::openPurchaseForm, {4, 1});
        form->show();
        QApplication::processEvents();
    }
    // A new purchase of `qty` G1 into W1, at `price` when one is given, saved.
    void saveNewPurchase(const QString& qty, const QString& price = {}) {
        open();
        click(fw::CmdMenu::New);
        put("stno", "W1");
        typeCell(1, 2, "G1");
        typeCell(1, 4, qty);
        if (!price.isEmpty()) typeCell(1, 6, price);
        ui->answer(kNo);  // Y存檔完成,是否繼續
        click(fw::CmdMenu::Save);
    }
    // The packing dialog answered with `boxes` big units and `units` base units.
    void packing(const QString& boxes, const QString& units) {
        ui->onDialog("getiqty", [boxes, units](QDialog& d) {
            d.findChild<QLineEdit*>("Text1")->setText(boxes);
            d.findChild<QLineEdit*>("Text5")->setText(units);
            d.findChild<QAbstractButton*>("Command1")->click();
            return int(QDialog::Accepted);
        });
    }
};

TEST_F(Purchase, PostsStockAndAverageCostThroughSaveEditAndDelete) {
    open();
    click(fw::CmdMenu::New);
    EXPECT_EQ(header("tradeno"), "P00001");  // peeked; taken at the save
    typeInto("Fgetkey2", "S1");
    EXPECT_EQ(header("payment"), QStringLiteral("月結 30 天內期票"));
    EXPECT_EQ(header("addresss"), QStringLiteral("台北市中山路1號"));
    EXPECT_EQ(header("monthsec"), "1306");
    EXPECT_EQ(form->lineEdit("Text3")->text(), QStringLiteral("台北汽材"));
    put("stno", "W1");

    // A box of 12 and 3 bottles, priced from the average cost; then a typed price.
    typeCell(1, 2, "G1");
    EXPECT_EQ(shownLines(), QStringList{"1 G1 0 90"});
    packing("1", "3");
    rightClickCell(1, 4);
    EXPECT_EQ(shownLines(), QStringList{"1 G1 15 90"});
    typeCell(1, 6, "105");
    typeCell(2, 2, "G2");
    typeCell(2, 4, "5");
    typeCell(2, 6, "21");
    EXPECT_EQ(header("amount"), "1680");
    // The prices read as including 5 %: 100 and 20, the difference the tax.
    press("Scmdbtn4");
    EXPECT_EQ(shownLines(), (QStringList{"1 G1 15 100", "2 G2 5 20"}));
    EXPECT_EQ(header("amount") + " " + header("tax") + " " + header("tamount"), "1600 80 1680");

    ui->answer(kNo);  // Y存檔完成,是否繼續
    click(fw::CmdMenu::Save);
    ASSERT_EQ(form->condflag(), fw::kIdle) << messages().join("; ").toStdString();
    EXPECT_EQ(text("SELECT tradeno || ' ' || (amount / 10000) || ' ' || tax || ' ' || (tamount / 10000) FROM st.inp"),
              "P00001 1600 80 1680");
    EXPECT_EQ(text("SELECT group_concat((line_no / 10) || supno || tradedate, ',') FROM st.ipitem"),
              "1S12024-06-03,2S12024-06-03");
    // (10 × 90 + 15 × 100) / 25 and (0 + 5 × 20) / 5.
    EXPECT_EQ(stock("G1"), "25@96 W1:25 W2:-");
    EXPECT_EQ(stock("G2"), "5@20 W1:5 W2:-");
    EXPECT_EQ(text("SELECT lastin FROM st.goods WHERE goodno = 'G1'"), "2024-06-03");

    // Edited: 20 instead of 15, into the other warehouse. The cost stays.
    click(fw::CmdMenu::Edit);
    typeCell(1, 4, "20");
    put("stno", "W2");
    click(fw::CmdMenu::Save);
    ASSERT_EQ(form->condflag(), fw::kIdle);
    EXPECT_EQ(stock("G1"), "30@96 W1:10 W2:20");
    EXPECT_EQ(stock("G2"), "5@20 W1:0 W2:5");
    EXPECT_TRUE(stockAddsUp());

    // Marked not to count stock: what it posted is taken back, nothing is posted, and
    // the mark cannot be taken off again while editing.
    click(fw::CmdMenu::Edit);
    put("stmark", 1);
    click(fw::CmdMenu::Save);
    EXPECT_EQ(stock("G1"), "10@96 W1:10 W2:0");
    EXPECT_EQ(stock("G2"), "0@20 W1:0 W2:0");
    click(fw::CmdMenu::Edit);
    EXPECT_FALSE(form->control("Check1")->isEnabled());
    click(fw::CmdMenu::Undo);

    // Deleting it takes nothing back any more.
    ui->answer(kYes);  // Y確定刪除本筆資料
    click(fw::CmdMenu::Delete);
    EXPECT_EQ(text("SELECT count(*) FROM st.inp") + text("SELECT count(*) FROM st.ipitem"), "00");
    EXPECT_EQ(stock("G1"), "10@96 W1:10 W2:0");
    EXPECT_TRUE(stockAddsUp());
}

TEST_F(Purchase, DeletingAPurchaseTakesItsStockBackAndKeepsTheCost) {
    saveNewPurchase("5", "130");
    // A typed tax of 0 on tax kind 1 is computed: 650 × 5 %, rounded.
    EXPECT_EQ(text("SELECT tax || ' ' || (tamount / 10000) FROM st.inp"), "33 683");
    EXPECT_EQ(stock("G1"), "15@103.33 W1:15 W2:-");
    ui->answer(kYes);
    click(fw::CmdMenu::Delete);
    EXPECT_EQ(stock("G1"), "10@103.33 W1:10 W2:-");
}

TEST_F(Purchase, LinesAreDroppedAndRenumberedByTheirNumbers) {
    open();
    click(fw::CmdMenu::New);
    int row = 0;
    for (const auto& [goods, qty] : {std::pair{"G1", "1"}, {"G2", "2"}, {"G1", "3"}, {"G2", "0"}}) {
        typeCell(++row, 2, goods);
        typeCell(row, 4, qty);
    }
    // Numbered by hand once every line is there (a row added numbers the rows again).
    for (const auto& [r, n] : {std::pair{1, "2"}, {2, "5"}, {3, "3"}, {4, "4"}}) typeCell(r, 1, n);
    ui->answer(kNo);
    click(fw::CmdMenu::Save);
    ASSERT_EQ(form->condflag(), fw::kIdle);
    // 2, 5, 3 become 1, 3, 2; the line without a quantity is not kept.
    EXPECT_EQ(text("SELECT group_concat((line_no / 10) || goodno || (tradeqty / 1000), ',') FROM "
                   "(SELECT * FROM st.ipitem ORDER BY line_no)"),
              "1G11,2G13,3G22");
}

TEST_F(Purchase, GoodsAreFoundByBarcodeAndCreatedOnLine) {
    open();
    click(fw::CmdMenu::New);
    EXPECT_EQ(form->checkGoods("BC2"), std::optional<QString>("G2"));
    // An unknown code: created at once with what the clerk typed, stock 0.
    ui->answer(kYes);  // Y 資料不在檔內,是否新增?
    ui->onDialog("newgoods", [](QDialog& d) {
        EXPECT_EQ(d.findChild<QLineEdit*>("Text1")->text(), "N9");
        auto* name = d.findChild<fw::BoundLineEdit*>("Text3");
        name->setText(QStringLiteral("輪胎"));
        name->setModified(true);
        name->commit();
        d.findChild<QAbstractButton*>("Command1")->click();
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(form->checkGoods("N9"), std::optional<QString>("N9"));
    EXPECT_EQ(text("SELECT goodno || goodname || gbarcode || quantity FROM st.goods WHERE goodno = 'N9'"),
              QStringLiteral("N9輪胎N90"));
    // Refused, or with creation off: the cell keeps the focus.
    ui->answer(kNo);
    EXPECT_EQ(form->checkGoods("N8"), std::nullopt);
    setting("1", 271, "0");
    delete form;
    open();
    click(fw::CmdMenu::New);
    EXPECT_EQ(form->checkGoods("N8"), std::nullopt);
    EXPECT_EQ(messages().last(), QStringLiteral("資料不存在,請重新輸入"));
}

// Goods created on a line save as any document saves: a failure is told in the
// dialog's words and keeps what was typed, so the confirm can be pressed again.
TEST_F(Purchase, AGoodsCreatedOnALineThatCannotBeSavedStaysTypedForAnotherTry) {
    open();
    click(fw::CmdMenu::New);
    ui->answer(kYes);  // Y 資料不在檔內,是否新增?
    QString failedWith;
    QString keptName;
    ui->onDialog("newgoods", [&](QDialog& d) {
        auto* name = d.findChild<fw::BoundLineEdit*>("Text3");
        name->setText(QStringLiteral("輪胎"));
        name->setModified(true);
        name->commit();
        {
            auto retries = cancelRetriesFromNow(ui);
            DatabasesHeldBusy busy(dir.path());
            EXPECT_TRUE(busy.ok());
            const qsizetype before = messages().size();
            d.findChild<QAbstractButton*>("Command1")->click();
            if (messages().size() > before) failedWith = messages().last();
        }
        keptName = d.findChild<QLineEdit*>("Text3")->text();
        d.findChild<QAbstractButton*>("Command1")->click();
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(form->checkGoods("N7"), std::optional<QString>("N7"));
    EXPECT_TRUE(failedWith.startsWith(QStringLiteral("存檔不成功,請重試!"))) << failedWith.toStdString();
    EXPECT_EQ(keptName, QStringLiteral("輪胎"));
    EXPECT_EQ(text("SELECT goodno || goodname FROM st.goods WHERE goodno = 'N7'"), QStringLiteral("N7輪胎"));
}

TEST_F(Purchase, AFailedSaveKeepsThePurchaseForAnotherTry) {
    open();
    click(fw::CmdMenu::New);
    put("stno", "W1");
    typeCell(1, 2, "G1");
    typeCell(1, 4, "5");
    {
        cancelRetriesFromNow(ui);
        DatabasesHeldBusy busy(dir.path());
        ASSERT_TRUE(busy.ok());
        click(fw::CmdMenu::Save);
    }
    EXPECT_EQ(form->condflag(), fw::kAdding);
    EXPECT_EQ(shownLines(), QStringList{"1 G1 5 90"});
    EXPECT_EQ(stock("G1"), "10@90 W1:10 W2:-");
    ui->answer(kNo);
    click(fw::CmdMenu::Save);
    EXPECT_EQ(form->condflag(), fw::kIdle);
    EXPECT_EQ(stock("G1"), "15@90 W1:15 W2:-");
}

// What a purchase still owes is its total less what is paid and discounted as
// stored: its save and its edit keep the open balance and the settled mark so, and
// a write-off pays it against that figure, asking only past it.
TEST_F(Purchase, ItsOpenBalanceIsTheTotalLessWhatIsPaidAsStored) {
    saveNewPurchase("5", "100");
    ASSERT_EQ(form->condflag(), fw::kIdle) << messages().join("; ").toStdString();
    auto open = [&] { return text("SELECT (tamount / 10000) || ' ' || (unpay / 10000) || ' ' || clsmark FROM st.inp"); };
    EXPECT_EQ(open(), "525 525 N");
    QStringList asked;
    auto pay = [&](int amount) {
        db::Database& db = *Runtime::instance().database();
        db::Transaction t(db);
        purchasing::replaceWriteOff(db, {}, {{{"P00001", Decimal(0), Decimal(amount)}}, {}},
                                    [&](const QString& q) { asked << q; });
        t.commit();
    };
    pay(300);
    EXPECT_EQ(open(), "525 225 N");
    click(fw::CmdMenu::Edit);
    typeCell(1, 4, "7");
    click(fw::CmdMenu::Save);
    ASSERT_EQ(form->condflag(), fw::kIdle) << messages().join("; ").toStdString();
    EXPECT_EQ(open(), "735 435 N");  // the computed tax follows the lines
    EXPECT_EQ(header("unpay"), "435");
    pay(435);
    EXPECT_EQ(asked, QStringList());
    EXPECT_EQ(open(), "735 0 Y");
    pay(1);
    EXPECT_EQ(asked, QStringList{QStringLiteral("Y付款金額超過未付金額(0),是否繼續存檔?")});
}

// A purchase a write-off has paid is not deleted under it: the purchase, its lines
// and the stock it posted stand.
TEST_F(Purchase, APurchaseAWriteOffPaidIsNotDeleted) {
    saveNewPurchase("5", "100");
    ASSERT_EQ(form->condflag(), fw::kIdle) << messages().join("; ").toStdString();
    {
        db::Database& db = *Runtime::instance().database();
        db::Transaction t(db);
        purchasing::replaceWriteOff(db, {}, {{{"P00001", Decimal(0), Decimal(300)}}, {}}, [](const QString&) {});
        t.commit();
    }
    const QString before = stock("G1");
    ui->answer(kYes);  // Y確定刪除本筆資料
    click(fw::CmdMenu::Delete);
    EXPECT_EQ(messages().last(), QStringLiteral("此進貨單已沖帳,請先刪除沖帳單後再刪除"));
    EXPECT_EQ(text("SELECT count(*) FROM st.inp") + text("SELECT count(*) FROM st.ipitem"), "11");
    EXPECT_EQ(stock("G1"), before);
    EXPECT_EQ(header("tradeno"), "P00001");
}

// A purchase another workstation saved or deleted since this one read it is not
// overwritten by this one's edit.
TEST_F(Purchase, AnEditOverWhatAnotherDeskSavedOrDeletedIsRefused) {
    const std::function<void(db::Cursor&)> others[] = {[](db::Cursor& h) { h.setValue("remark", "other"); }, {}};
    for (const auto& other : others) {
        saveNewPurchase("5");
        ASSERT_EQ(form->condflag(), fw::kIdle) << messages().join("; ").toStdString();
        click(fw::CmdMenu::Edit);
        typeCell(1, 4, "9");
        expectRefusedOverAnotherDesk(other);
        click(fw::CmdMenu::Undo);
    }
}

// In the line number F5 goes to the account month and no other function key acts
// (F3 saves nothing); the goods code takes the window's keys.
TEST_F(Purchase, InTheLineNumberOnlyF5ActsAndGoesToTheAccountMonth) {
    open();
    click(fw::CmdMenu::New);
    typeCell(1, 2, "G1");
    EXPECT_EQ(keyInCell(1, Qt::Key_F5), form->lineEdit("Getkey8"));
    for (int key : {Qt::Key_F3, Qt::Key_F7}) EXPECT_NE(keyInCell(1, key), form->lineEdit("Getkey1"));
    EXPECT_EQ(form->condflag(), fw::kAdding);
    EXPECT_EQ(keyInCell(2, Qt::Key_F7), form->lineEdit("Getkey1"));
}

// A date picked in the calendar goes into the box unchecked, so no number is peeked;
// the save takes the number of the date then in the box.
TEST_F(Purchase, TheCalendarsDatePeeksNoNumberAndTheSaveNumbersByIt) {
    setting("1", 272, "2");  // daily numbers
    open();
    click(fw::CmdMenu::New);
    EXPECT_EQ(header("tradeno"), "");
    ui->onDialog("zvcalendar", [](QDialog& d) {
        d.findChild<QCalendarWidget*>()->setSelectedDate(QDate(2024, 6, 10));
        d.accept();
        return d.result();
    });
    press("CalGetkey1");
    EXPECT_EQ(header("tradedate"), "2024-06-10");
    EXPECT_EQ(header("tradeno"), "");
    ui->answer(kNo);
    click(fw::CmdMenu::Save);
    ASSERT_EQ(form->condflag(), fw::kIdle) << messages().join("|").toStdString();
    EXPECT_EQ(text("SELECT tradeno FROM st.inp"), "0113061001");
}

class PurchaseReturn : public PurchasingTest<PurchaseReturnForm> {
protected:
    void SetUp() override {
        PurchasingTest::SetUp();
        setting("1", 276, "3");  // monthly return numbers with head B
        setting("1", 277, "B");
        setting("1", 275, "0");
        // The purchase the return is brought in from: 6 of G1 at 50 and 2 of G2 at 30.
        addRow("st.inp", {{"tradeno", "P00009"},
                          {"supno", "S1"},
                          {"tradedate", QDate(2024, 5, 30)},
                          {"taxmark", 2},
                          {"stno", "W1"},
                          {"addresss", QStringLiteral("倉庫")},
                          {"curtype", "NTD"},
                          {"exrate", dec(1)},
                          {"deptno", "D1"}});
        addRow("st.ipitem", {{"tradeno", "P00009"},
                             {"line_no", dec(1)},
                             {"goodno", "G1"},
                             {"tradeqty", dec(6)},
                             {"saleprice", dec(50)},
                             {"supno", "S1"}});
        addRow("st.ipitem", {{"tradeno", "P00009"},
                             {"line_no", dec(2)},
                             {"goodno", "G2"},
                             {"tradeqty", dec(2)},
                             {"saleprice", dec(30)},
                             {"supno", "S1"}});
    }
    void open() {
        openWith(&purchasing::openPurchaseReturnForm, {4, 2});
        form->show();
        QApplication::processEvents();
    }
};

TEST_F(Purchase, TheTotalsFollowTheLinesAsTheyAreTyped) {
    for (bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed taxes" : "computed taxes");
        totalsFollowTheLinesAsTyped(&purchasing::openPurchaseForm, {4, 1}, typed);
    }
}

TEST_F(PurchaseReturn, TheTotalsFollowTheLinesAsTheyAreTyped) {
    for (bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed taxes" : "computed taxes");
        totalsFollowTheLinesAsTyped(&purchasing::openPurchaseReturnForm, {4, 2}, typed);
    }
}

TEST_F(PurchaseReturn, TakesStockOutByItsLinesThroughSaveEditAndDelete) {
    open();
    click(fw::CmdMenu::New);
    EXPECT_EQ(header("paymark"), "1");
    typeInto("Getkey1", "2024/06/03");
    EXPECT_EQ(header("tradeno"), "B13060001");
    // Brought in by the purchase's number: its supplier, address and lines, then blank lines.
    typeInto("Fgetkey3", "P00009");
    press("Scmdbtn2");
    EXPECT_EQ(header("supno") + " " + header("addresss") + " " + header("monthsec") + " " + header("taxmark"),
              QStringLiteral("S1 倉庫 1306 2"));
    EXPECT_EQ(shownLines().mid(0, 2), (QStringList{"1 G1 6 50", "2 G2 2 30"}));
    EXPECT_EQ(shownLines().size(), 22);
    put("stno", "W1");
    typeCell(1, 4, "4");
    ui->answer(kYes);  // G2: more than is in stock
    ui->answer(kNo);
    click(fw::CmdMenu::Save);
    ASSERT_EQ(form->condflag(), fw::kIdle) << messages().join("; ").toStdString();
    EXPECT_TRUE(messages().contains(QStringLiteral("貨品 G2 的退貨數量 2 超過庫存數量 0,是否仍要存檔")));
    EXPECT_EQ(text("SELECT tradeno || ' ' || (amount / 10000) || ' ' || tax || ' ' || (tamount / 10000) FROM st.inpback"),
              "B13060001 260 0 260");
    EXPECT_EQ(text("SELECT count(*) FROM st.ibitem"), "2");
    // Out of stock by the lines; the average cost stays.
    EXPECT_EQ(stock("G1"), "6@90 W1:6 W2:-");
    EXPECT_EQ(stock("G2"), "-2@0 W1:-2 W2:-");

    click(fw::CmdMenu::Edit);
    typeCell(1, 4, "1");
    put("stno", "W2");
    ui->answer(kYes);  // G2 still: what the return took is counted back first
    click(fw::CmdMenu::Save);
    EXPECT_EQ(stock("G1"), "9@90 W1:10 W2:-1");
    EXPECT_EQ(stock("G2"), "-2@0 W1:0 W2:-2");
    EXPECT_TRUE(stockAddsUp());

    // Offset by a write-off, it cannot be deleted; once open again it can.
    Runtime::instance().database()->exec("UPDATE st.inpback SET paymark = 2");
    form->showRecord("B13060001");
    ui->answer(kYes);
    click(fw::CmdMenu::Delete);
    EXPECT_EQ(text("SELECT count(*) FROM st.inpback"), "1") << messages().join("; ").toStdString();
    EXPECT_TRUE(messages().last().contains(QStringLiteral("已沖帳")));
    Runtime::instance().database()->exec("UPDATE st.inpback SET paymark = 1");
    form->showRecord("B13060001");
    ui->answer(kYes);
    click(fw::CmdMenu::Delete);
    EXPECT_EQ(text("SELECT count(*) FROM st.inpback") + text("SELECT count(*) FROM st.ibitem"), "00");
    EXPECT_EQ(stock("G1"), "10@90 W1:10 W2:0");
    EXPECT_EQ(stock("G2"), "0@0 W1:0 W2:0");
}

// F5 in the line number goes to the account month; the other keys are the window's.
TEST_F(PurchaseReturn, AnEditOverWhatAnotherDeskSavedIsRefused) {
    open();
    click(fw::CmdMenu::New);
    typeInto("Getkey1", "2024/06/03");
    typeInto("Fgetkey3", "P00009");
    press("Scmdbtn2");
    put("stno", "W1");
    ui->answer(kYes);  // G2: more than is in stock
    ui->answer(kNo);
    click(fw::CmdMenu::Save);
    ASSERT_EQ(form->condflag(), fw::kIdle) << messages().join("; ").toStdString();
    click(fw::CmdMenu::Edit);
    typeCell(1, 4, "1");
    ui->answer(kYes);  // G2 still
    expectRefusedOverAnotherDesk([](db::Cursor& h) { h.setValue("remark", "other"); });
}

TEST_F(PurchaseReturn, InTheLineNumberF5GoesToTheAccountMonth) {
    open();
    click(fw::CmdMenu::New);
    typeCell(1, 2, "G1");
    EXPECT_EQ(keyInCell(1, Qt::Key_F5), form->lineEdit("Getkey8"));
    EXPECT_EQ(keyInCell(1, Qt::Key_F7), form->lineEdit("Getkey1"));
}

TEST_F(PurchaseReturn, ThePackingDialogShowsALineReadOnlyWhileBrowsing) {
    Crtzvlog(*Runtime::instance().database());
    setting("1", 104, "1");  // the change log on
    open();
    click(fw::CmdMenu::New);
    put("stno", "W1");
    typeCell(1, 2, "G1");
    typeCell(1, 4, "2");
    ui->answer(kNo);
    click(fw::CmdMenu::Save);
    ASSERT_EQ(form->condflag(), fw::kIdle);
    bool readOnly = false;
    ui->onDialog("getibqty", [&](QDialog& d) {
        readOnly = !d.findChild<QLineEdit*>("Text1")->isEnabled() && !d.findChild<QWidget*>("Command1")->isEnabled();
        return int(QDialog::Rejected);
    });
    rightClickCell(1, 4);
    EXPECT_TRUE(readOnly);
    // The bar's buttons are logged, the save's marked as started.
    EXPECT_EQ(text("SELECT group_concat(cmdname || okmark, ',') FROM main.syszvlog WHERE okmark <> ''"),
              QStringLiteral("存檔START"))
        << text("SELECT group_concat(sysname || ':' || cmdname || ':' || okmark, ',') FROM main.syszvlog").toStdString();
    EXPECT_EQ(shownLines(), QStringList{"1 G1 2 90"});
}

}  // namespace

// A negative purchase quantity lowers stock and never enters the average cost: the
// clerk is asked before it is saved, and No keeps the purchase on screen unsaved.
TEST_F(Purchase, ANegativeQuantityIsAskedAboutBeforeTheSave) {
    open();
    click(fw::CmdMenu::New);
    typeInto("Fgetkey2", "S1");
    put("stno", "W1");
    typeCell(1, 2, "G1");
    typeCell(1, 4, "-5");
    ui->answer(kNo);
    click(fw::CmdMenu::Save);
    EXPECT_EQ(form->condflag(), fw::kAdding);
    EXPECT_TRUE(messages().last().startsWith(QStringLiteral("貨品 G1 的進貨數量為負數(-5)"))) << messages().last().toStdString();
    EXPECT_EQ(text("SELECT count(*) FROM st.inp"), "0");
    EXPECT_EQ(stock("G1"), "10@90 W1:10 W2:-");
    typeCell(1, 4, "5");
    ui->answer(kNo);  // Y存檔完成,是否繼續
    click(fw::CmdMenu::Save);
    EXPECT_EQ(form->condflag(), fw::kIdle) << messages().join("; ").toStdString();
    EXPECT_EQ(stock("G1"), "15@90 W1:15 W2:-");
}

// A return that takes more of a goods than the purchase it names, or than is in
// stock, is asked about; one within both saves without a word.
TEST_F(PurchaseReturn, MoreThanThePurchaseOrTheStockIsAskedAbout) {
    struct Case {
        const char* purchase;
        const char* goods;
        const char* qty;
        const char* asked;  // empty: saved without a question
    };
    const Case cases[] = {
        {"P00009", "G1", "999", "貨品 G1 的退貨數量 999 超過進貨單 P00009 的進貨數量 6,是否仍要存檔"},
        {"", "G1", "11", "貨品 G1 的退貨數量 11 超過庫存數量 10,是否仍要存檔"},
        {"P00009", "G1", "5", ""},
    };
    open();
    for (const Case& c : cases) {
        click(fw::CmdMenu::New);
        typeInto("Fgetkey2", "S1");
        put("otradeno", c.purchase);
        put("stno", "W1");
        typeCell(1, 2, c.goods);
        typeCell(1, 4, c.qty);
        const qsizetype before = messages().size();
        ui->answer(kNo);  // the question, or Y存檔完成,是否繼續
        click(fw::CmdMenu::Save);
        if (*c.asked) {
            EXPECT_EQ(messages().value(before), QString::fromUtf8(c.asked)) << c.qty;
            EXPECT_EQ(form->condflag(), fw::kAdding) << c.qty;
            EXPECT_EQ(text("SELECT count(*) FROM st.inpback"), "0") << c.qty;
            click(fw::CmdMenu::Undo);
        } else {
            EXPECT_EQ(form->condflag(), fw::kIdle) << messages().join("; ").toStdString();
            EXPECT_EQ(stock("G1"), "5@90 W1:5 W2:-");
        }
    }
}

// The question after a save stands over the document as it was stored: the number
// taken and the totals the save computed are on screen while the clerk answers it.
TEST_F(Purchase, TheQuestionAfterASaveShowsTheDocumentAsStored) {
    open();
    click(fw::CmdMenu::New);
    put("stno", "W1");
    typeCell(1, 2, "G1");
    typeCell(1, 4, "5");
    typeCell(1, 6, "100");
    EXPECT_EQ(form->lineEdit("Stextbox2")->text().trimmed(), "525");  // the total follows the lines
    struct Watching : ScriptedInteraction {
        std::function<void(const Message&)> seen;
        int ask(const Message& m) override {
            if (seen) seen(m);
            return ScriptedInteraction::ask(m);
        }
    };
    auto watching = std::make_shared<Watching>();
    QString shownThen;
    watching->seen = [&](const Message& m) {
        if (m.text.contains(QStringLiteral("存檔完成")))
            shownThen = form->lineEdit("Fgetkey1")->text().trimmed() + " " + form->lineEdit("Stextbox1")->text().trimmed() + " " +
                        form->lineEdit("Stextbox2")->text().trimmed();
    };
    watching->answer(kNo);
    Interaction::install(watching);
    click(fw::CmdMenu::Save);
    Interaction::install(ui);
    EXPECT_EQ(form->condflag(), fw::kIdle);
    // 500 and its 5 % computed at the save.
    EXPECT_EQ(shownThen, "P00001 25 525");
}

// A currency chosen from the list brings its rate where the document has none.
TEST_F(Purchase, ACurrencyChosenBringsItsRate) {
    setting("1", 278, "1");  // documents carry a currency
    addRow("st.currency", {{"curtype", "USD"}, {"exrate", dec(30)}});
    open();
    click(fw::CmdMenu::New);
    put("exrate", dec(0));
    auto* list = qobject_cast<QComboBox*>(form->control("Combo1"));
    ASSERT_TRUE(list);
    const int usd = list->findText("USD", Qt::MatchStartsWith);
    ASSERT_GE(usd, 0);
    list->setCurrentIndex(usd);
    emit list->activated(usd);
    QApplication::processEvents();
    EXPECT_EQ(header("curtype") + " " + header("exrate"), "USD 30");
}
