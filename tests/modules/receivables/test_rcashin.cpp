// The receivable write-off through its widgets: a receipt paying several rentals and
// a return partly and fully with discount, edited and deleted, with every open
// balance, allocation line, prepaid balance and cash-book row checked after each
// step; a failed save that keeps the typing; the refusals of the save.
#include "modules/receivables/paydetails.h"
#include "modules/receivables/rcashin.h"
#include "modules/receivables/windows.h"
#include "modules/receivables/writeoff.h"

#include "framework/controls/cmdmenu.h"
#include "framework/controls/cursorgrid.h"
#include "framework/controls/pickers.h"
#include "framework/controls/showgrid.h"
#include "framework/controls/xbrowse.h"
#include "schema/schema.h"
#include "services/db/rows.h"
#include "services/db/database.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/settings.h"
#include "services/text.h"
#include "tests/support/busyholder.h"
#include "tests/support/documentformtest.h"
#include "tests/support/runtimefixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QToolButton>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

using namespace zv;
using namespace zv::test;
using receivables::WriteOffForm;

namespace {

QVariant dec(int v) { return QVariant::fromValue(Decimal(v)); }

// A message as it is shown: without its kind letter.
QString said(const QString& message) { return message.mid(1).trimmed(); }

const char* const kDetailDialogs[] = {"getttrem", "getcardno", "gettranrem", "getsrem", "getothrem", "getdisrem", "cashckin"};

class WriteOff : public RuntimeTest, protected FormSteps<WriteOffForm> {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        createDeclaredDatabases();
        receivables::registerWindows();
        // The payment detail dialogs belong to another part of the program: where it
        // is not there, empty windows stand in and the test plays their part.
        for (const char* name : kDetailDialogs)
            if (!fw::hasPicker(name))
                fw::registerPicker(name, [name](const QVariantList&, QWidget* parent) {
                    return std::make_unique<fw::PickWindow>(name, name, false, parent);
                });
        Clock::fix(QDateTime(QDate(2024, 6, 3), QTime(9, 0)));
        env().set("_xtoday", QDate(2024, 6, 3));
        setting("1", 252, "0");  // whole amounts
        setting("1", 340, "0");  // serial receipt numbers with head I
        setting("1", 341, "I");
        setting("5", 370, "1");  // the cash book posts receipts at save
        setting("5", 369, "1");
        setting("5", 371, "0");
        setting("5", 372, "C");
        setmark("5", 359, 10, "4101      ");
        row("rc.costi", {{"itemno", "4101"}, {"itemname", QStringLiteral("租金收入")}});
        row("st.ctm", {{"ctmno", "C1"}, {"ctmname", QStringLiteral("大安租車")}, {"tel1", "02-1234"}, {"prepay", dec(500)}});
        row("st.ctm", {{"ctmno", "C2"}, {"ctmname", QStringLiteral("信義貿易")}, {"prepay", dec(100)}});
        // C1's rentals: O1 and O2 of one car, O3 returned by T1, which still owes its
        // extra charge; O4 settled already; O9 is C2's.
        rental("O1", "C1", "AB-1", 50, {});
        rental("O2", "C1", "AB-1", 500, {});
        rental("O3", "C1", "XY-2", 600, "T1");
        rental("O4", "C1", "AB-1", 300, {}, 300);
        rental("O9", "C2", "ZZ-9", 80, {});
        row("rc.retcar", {{"tradeno", "T1"},
                          {"otradeno", "O3"},
                          {"ctmno", "C1"},
                          {"carno", "XY-2"},
                          {"tradedate", QDate(2024, 6, 1)},
                          {"amount", dec(190)},
                          {"tax", dec(10)},
                          {"tamount", dec(200)}});
    }
    void TearDown() override {
        delete form;
        Clock::release();
        RuntimeTest::TearDown();
    }
    void setting(const QString& string, int pos, const QString& v) { setmark(string, pos, text::big5Width(v), v); }
    void row(const QString& qualified, const QVariantMap& fields) { addRow(qualified, fields); }
    void rental(const QString& no, const QString& ctmno, const QString& carno, int tamount, const QString& rtradeno,
                int moneypay = 0) {
        row("rc.routp", {{"tradeno", no},
                         {"ctmno", ctmno},
                         {"carno", carno},
                         {"tradedate", QDate(2024, 5, 20)},
                         {"amount", dec(tamount)},
                         {"tamount", dec(tamount)},
                         {"moneypay", dec(moneypay)},
                         {"rtradeno", rtradeno}});
    }
    QString text(const QString& sql) { return Runtime::instance().database()->scalar(sql, {}).toString(); }
    // Paid and discount of a document as "moneypay/discount".
    QString paid(const QString& table, const QString& no) {
        return text(
            QString("SELECT (moneypay / 10000) || '/' || (discount / 10000) FROM rc.%1 WHERE tradeno = '%2'").arg(table, no));
    }
    QString balances() {
        QStringList out;
        for (const char* o : {"O1", "O2", "O3"}) out << paid("routp", o);
        out << paid("retcar", "T1");
        return out.join(" ");
    }
    int prepaid(const QString& ctmno) { return text("SELECT prepay / 10000 FROM st.ctm WHERE ctmno = '" + ctmno + "'").toInt(); }
    // The stored allocation lines as "document tdis/tpay".
    QString storedLines() {
        return text(
            "SELECT group_concat(d || ' ' || (tdis / 10000) || '/' || (tpay / 10000), ', ') FROM "
            "(SELECT CASE tradeno WHEN '' THEN rtradeno ELSE tradeno END AS d, tdis, tpay FROM rc.rcashtra "
            "ORDER BY _recno)");
    }
    QString cashBook() {
        return text(
            "SELECT group_concat(c.tradeno || ' ' || c.cashino2 || ' ' || (c.tpricea / 100) || ' ' || i.itemno || ' ' || "
            "i.checkno || ' ' || (i.amount / 10000) || ' ' || i.ctmno, ', ') FROM rc.cash c JOIN rc.cashi i "
            "ON i.tradeno = c.tradeno");
    }
    QStringList messages() const { return shownTexts(*ui); }
    void open() {
        openWith(&receivables::openWriteOffForm, {3, 3});
        form->show();
        QApplication::processEvents();
    }
    // Types into a cell of the line grid (row and column from 1).
    void typeCell(int row, int column, const QString& value) {
        fw::CursorGrid* g = form->lineGrid()->grid1();
        ASSERT_TRUE(g->model()->setData(g->model()->index(row - 1, column - 1), value, Qt::EditRole));
        QApplication::processEvents();
    }
    QString cell(int row, int column) {
        fw::CursorGrid* g = form->lineGrid()->grid1();
        return g->model()->data(g->model()->index(row - 1, column - 1), Qt::DisplayRole).toString();
    }
    // The lines on screen as "rental return tdis/tpay".
    QStringList shownLines() {
        QStringList out;
        for (int r = 1; r <= form->lineGrid()->grid1()->model()->rowCount(); ++r)
            out << QString("%1 %2 %3/%4").arg(cell(r, 1), cell(r, 2), cell(r, 8), cell(r, 9)).simplified();
        return out;
    }
    QString shown(const QString& field) { return form->receipt().decimal(field).toString(0); }
};

}  // namespace

// While a receipt is added its open total stands between the documents' total and
// the line total, on their row, within the header's columns.
TEST_F(WriteOff, TheOpenTotalStandsBetweenTheDocumentsTotalAndTheLineTotal) {
    open();
    click(fw::CmdMenu::New);
    QWidget* documents = form->lineEdit("Text22");
    QWidget* open = form->openTotalBox();
    QWidget* lines = form->lineEdit("Text23");
    QWidget* name = form->lineEdit("Text2");  // the header's last column
    ASSERT_TRUE(open->isVisibleTo(form));
    auto at = [&](QWidget* w) { return w->mapTo(form, QPoint(0, 0)); };
    EXPECT_EQ(at(open).y(), at(documents).y());
    EXPECT_EQ(at(lines).y(), at(documents).y());
    EXPECT_LT(at(documents).x(), at(open).x());
    EXPECT_LT(at(open).x(), at(lines).x());
    EXPECT_LE(at(lines).x() + lines->width(), at(name).x() + name->width());
    click(fw::CmdMenu::Undo);
}

TEST_F(WriteOff, PaysSeveralDocumentsThenIsEditedAndDeleted) {
    open();
    click(fw::CmdMenu::New);
    db::Cursor& h = form->receipt();
    EXPECT_EQ(h.text("cashino"), "I00001");  // peeked; taken at the save
    EXPECT_EQ(h.date("datadate"), QDate(2024, 6, 3));
    EXPECT_TRUE(form->openTotalBox()->isVisibleTo(form));

    typeInto("Fgetkey2", "C1");  // the customer's data and its whole prepaid balance
    EXPECT_EQ(h.text("ctmname"), QStringLiteral("大安租車"));
    EXPECT_EQ(shown("prepay"), "500");
    EXPECT_EQ(shown("totpay"), "500");
    typeInto("Text10", "600");  // cash
    typeInto("Text17", "100");  // discount
    typeInto("Text18", "200");  // prepaid money used
    EXPECT_EQ(shown("totpay"), "900");
    // The cheque dialog sets the cheque: the total follows it at once.
    ui->onDialog("cashckin", [&](QDialog&) {
        h.setValue("checkno", "CK123");
        h.setValue("checkpay", dec(100));
        h.setValue("paybank", QStringLiteral("台灣銀行"));
        return 1;
    });
    press("Detbtn5");
    EXPECT_EQ(shown("totpay"), "1000");

    // The customer's open documents, rentals first; the settled O4 and C2's O9 are not.
    press("Fetchbtn");
    EXPECT_EQ(shownLines(), (QStringList{"O1 0/0", "O2 0/0", "O3 T1 0/0", "T1 0/0"}));
    EXPECT_EQ(cell(3, 3), "2024.05.20");
    EXPECT_EQ(cell(4, 6), "200");
    EXPECT_EQ(cell(4, 7), "200");
    EXPECT_EQ(shown("totamo"), "1350");
    EXPECT_EQ(form->openTotalBox()->text(), "1350");
    // Discount first, oldest first: the discount clears O1 and half-discounts O2; the
    // rest pays O2 and part of O3, and T1 gets nothing.
    press("Allocbtn");
    EXPECT_EQ(shownLines(), (QStringList{"O1 50/50", "O2 50/500", "O3 T1 0/450", "T1 0/0"}));
    EXPECT_EQ(shown("tottpay"), "1000");

    ui->answer(kNo);  // Y存檔完成,是否繼續
    click(fw::CmdMenu::Save);
    ASSERT_EQ(form->condflag(), fw::kIdle);
    EXPECT_EQ(messages().last(), said(QStringLiteral("Y存檔完成,是否繼續")));
    EXPECT_EQ(text("SELECT cashino || ' ' || (totpay / 10000) || ' ' || (tottpay / 10000) || ' ' || carlist FROM rc.rcashin"),
              "I00001 1000 1000 AB-1,XY-2,");
    EXPECT_EQ(storedLines(), "O1 50/50, O2 50/500, O3 0/450");  // the line taking 0 is dropped
    EXPECT_EQ(balances(), "0/50 450/50 450/0 0/0");
    EXPECT_EQ(prepaid("C1"), 300);
    EXPECT_EQ(cashBook(), "C00001 I00001 1000 4101 CK123 100 C1");
    EXPECT_EQ(text("SELECT cashno FROM rc.rcashin"), "C00001");
    EXPECT_EQ(h.text("cashno"), "C00001");
    EXPECT_EQ(shownLines().size(), 3);
    EXPECT_FALSE(form->openTotalBox()->isVisibleTo(form));

    // Edited: O3 only partly paid and less prepaid money used. The stored lines are
    // taken back and the new ones applied; the cash book follows the new total.
    click(fw::CmdMenu::Edit);
    typeCell(3, 9, "300");
    EXPECT_EQ(shown("tottpay"), "850");
    typeInto("Text18", "50");
    EXPECT_EQ(shown("totpay"), "850");
    click(fw::CmdMenu::Save);
    ASSERT_EQ(form->condflag(), fw::kIdle);
    EXPECT_EQ(storedLines(), "O1 50/50, O2 50/500, O3 0/300");
    EXPECT_EQ(balances(), "0/50 450/50 300/0 0/0");
    EXPECT_EQ(prepaid("C1"), 450);
    EXPECT_EQ(cashBook(), "C00001 I00001 850 4101 CK123 100 C1");

    // Saved unchanged: nothing moves.
    click(fw::CmdMenu::Edit);
    click(fw::CmdMenu::Save);
    EXPECT_EQ(balances(), "0/50 450/50 300/0 0/0");
    EXPECT_EQ(prepaid("C1"), 450);

    // Moved to the other customer: C1 gets its prepaid money back and C2 gives its own.
    // The totals then differ, and the clerk saves anyway.
    click(fw::CmdMenu::Edit);
    typeInto("Fgetkey2", "C2");
    EXPECT_EQ(shown("prepay"), "100");
    EXPECT_EQ(shown("totpay"), "900");
    const size_t asked = ui->shown.size();
    ui->answer(kYes);
    click(fw::CmdMenu::Save);
    ASSERT_EQ(form->condflag(), fw::kIdle);
    EXPECT_EQ(ui->shown[asked].text, said(QStringLiteral("Y 沖帳總計不等於實際沖帳總額,是否繼續存檔")));
    EXPECT_EQ(prepaid("C1"), 500);
    EXPECT_EQ(prepaid("C2"), 0);
    EXPECT_EQ(cashBook(), "C00001 I00001 900 4101 CK123 100 C2");

    // Deleted: every document, balance and the cash-book entry as before the receipt.
    ui->answer(kYes);  // Y確定刪除本筆資料
    click(fw::CmdMenu::Delete);
    EXPECT_EQ(messages().last(), said(QStringLiteral("Y確定刪除本筆資料")));
    EXPECT_EQ(text("SELECT count(*) FROM rc.rcashin"), "0");
    EXPECT_EQ(text("SELECT count(*) FROM rc.rcashtra"), "0");
    EXPECT_EQ(balances(), "0/0 0/0 0/0 0/0");
    EXPECT_EQ(prepaid("C1"), 500);
    EXPECT_EQ(prepaid("C2"), 100);
    EXPECT_EQ(cashBook(), "");
    EXPECT_EQ(text("SELECT count(*) FROM rc.cashi"), "0");
    EXPECT_TRUE(ui->unexpected.isEmpty()) << ui->unexpected.join("|").toStdString();
}

// The payment detail dialogs take the window's mode: a cheque's number, date and
// bank are typed into the cheque dialog while a receipt is added or edited and kept
// with it; while it is only shown, the dialog's boxes take nothing.
TEST_F(WriteOff, TheChequeDialogTakesTypingWhileAReceiptIsAddedOrEdited) {
    const auto stand_ins = fw::pickFactories();
    receivables::registerPaymentDialogs();
    struct Typed {
        const char* box;
        QString text;
    };
    auto inCheque = [&](std::function<void(QDialog&)> act) {
        ui->onDialog("cashckin", [act](QDialog& d) {
            d.show();
            QApplication::processEvents();
            act(d);
            d.findChild<QAbstractButton*>("closebtn")->click();
            return d.result();
        });
        press("Detbtn5");
    };
    auto type = [](QDialog& d, const QList<Typed>& typed) {
        for (const Typed& t : typed) {
            auto* box = d.findChild<QLineEdit*>(t.box);
            box->setFocus(Qt::OtherFocusReason);
            EXPECT_FALSE(box->isReadOnly()) << t.box;
            box->setText(t.text);
            box->setModified(true);
            d.findChild<QAbstractButton*>("closebtn")->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
        }
    };
    open();
    click(fw::CmdMenu::New);
    typeInto("Fgetkey2", "C1");
    typeInto("Text10", "100");
    inCheque([&](QDialog& d) {
        type(d, {{"Text1", "CK123"}, {"Text2", "2024.06.10"}, {"Text4", QStringLiteral("台灣銀行")}, {"Text6", "3"}});
    });
    db::Cursor& h = form->receipt();
    EXPECT_EQ(h.text("checkno"), "CK123");
    EXPECT_EQ(h.date("cashdate"), QDate(2024, 6, 10));
    EXPECT_EQ(h.text("paybank"), QStringLiteral("台灣銀行"));
    EXPECT_EQ(h.date("pcashdate"), QDate(2024, 6, 13));
    EXPECT_EQ(h.date("paydate"), QDate(2024, 6, 3));  // received today
    ui->answer(kYes);                                 // nothing allocated: saved all the same
    ui->answer(kNo);                                  // Y存檔完成,是否繼續
    click(fw::CmdMenu::Save);
    EXPECT_EQ(text("SELECT checkno || ' ' || paybank FROM rc.rcashin"), QStringLiteral("CK123 台灣銀行"));

    // Shown only: the stored cheque, and no box to type into.
    inCheque([&](QDialog& d) {
        EXPECT_EQ(d.findChild<QLineEdit*>("Text1")->text(), "CK123");
        EXPECT_TRUE(d.findChild<QLineEdit*>("Text1")->isReadOnly());
    });
    click(fw::CmdMenu::Edit);
    inCheque([&](QDialog& d) { type(d, {{"Text1", "CK124"}}); });
    ui->answer(kYes);
    click(fw::CmdMenu::Save);
    EXPECT_EQ(text("SELECT checkno FROM rc.rcashin"), "CK124");
    fw::setPickFactories(stand_ins);
}

TEST_F(WriteOff, AFailedSaveChangesNothingAndKeepsWhatWasTyped) {
    open();
    click(fw::CmdMenu::New);
    typeInto("Fgetkey3", "O2");  // the rental's customer, with its prepaid balance
    EXPECT_EQ(form->receipt().text("ctmno"), "C1");
    typeInto("Text18", "0");
    typeInto("Text10", "300");
    press("Fetchbtn");
    press("Allocbtn");
    EXPECT_EQ(shownLines(), QStringList{"O2 0/300"});
    cancelRetriesFromNow(ui);
    {
        DatabasesHeldBusy busy(dir.path());
        ASSERT_TRUE(busy.ok()) << busy.error().toStdString();
        click(fw::CmdMenu::Save);
    }
    EXPECT_TRUE(messages().join("|").contains(said(QStringLiteral("S存檔不成功,請重存!"))));
    EXPECT_EQ(form->condflag(), fw::kAdding);
    EXPECT_EQ(shownLines(), QStringList{"O2 0/300"});
    EXPECT_EQ(shown("cashpay"), "300");
    EXPECT_EQ(text("SELECT count(*) FROM rc.rcashin"), "0");
    EXPECT_EQ(text("SELECT count(*) FROM rc.cash"), "0");
    EXPECT_EQ(balances(), "0/0 0/0 0/0 0/0");
    EXPECT_EQ(prepaid("C1"), 500);
    // Saved once the database is free, under the number the failed save gave back.
    ui->answer(kNo);
    click(fw::CmdMenu::Save);
    EXPECT_EQ(form->condflag(), fw::kIdle);
    EXPECT_EQ(text("SELECT cashino FROM rc.rcashin"), "I00001");
    EXPECT_EQ(balances(), "0/0 300/0 0/0 0/0");
}

TEST_F(WriteOff, RefusedSavesLeaveTheReceiptBeingAdded) {
    struct Case {
        const char* name;
        int position;  // of settings string 5, with its value
        QString value;
        QString prepay;  // typed prepaid amount
        QString message;
    };
    const Case cases[] = {
        {"more prepaid money than the customer has", 359, "4101      ", "600",
         said(QStringLiteral("S 預收金額大於客戶預收餘額(500),請確認"))},
        {"no account for the cash book", 359, "          ", "0", said(QStringLiteral("S沖帳轉收支科目代號未輸入，請確認"))},
        {"cash-book numbers typed by hand", 371, "1", "0", said(QStringLiteral("S 欲拋轉收支單，請先設定為流水號"))},
    };
    for (const Case& c : cases) {
        setting("5", 359, "4101      ");
        setting("5", 371, "0");
        setting("5", c.position, c.value);
        delete form;
        open();
        click(fw::CmdMenu::New);
        typeInto("Fgetkey2", "C1");
        typeInto("Text18", c.prepay);
        typeInto("Text10", "100");
        press("Fetchbtn");
        press("Allocbtn");
        const size_t before = ui->shown.size();
        click(fw::CmdMenu::Save);
        ASSERT_GT(ui->shown.size(), before) << c.name;
        EXPECT_EQ(ui->shown[before].text, c.message) << c.name;
        EXPECT_EQ(form->condflag(), fw::kAdding) << c.name;
        EXPECT_EQ(text("SELECT count(*) FROM rc.rcashin"), "0") << c.name;
        EXPECT_EQ(balances(), "0/0 0/0 0/0 0/0") << c.name;
        EXPECT_EQ(prepaid("C1"), 500) << c.name;
        click(fw::CmdMenu::Undo);
    }
}

// A line taking a negative amount is refused; one taking more than its document
// owes as stored when the save runs is asked about with that figure, whatever the
// window showed, and stored only after a yes.
TEST_F(WriteOff, ALineNegativeOrOverTheStoredBalanceIsRefusedOrAsked) {
    open();
    click(fw::CmdMenu::New);
    typeInto("Fgetkey3", "O2");
    typeInto("Text18", "0");
    typeInto("Text10", "400");
    press("Fetchbtn");
    EXPECT_EQ(cell(1, 7), "500");
    typeCell(1, 9, "-100");
    typeInto("Text10", "-100");
    size_t before = ui->shown.size();
    click(fw::CmdMenu::Save);
    ASSERT_GT(ui->shown.size(), before);
    EXPECT_EQ(ui->shown[before].text, said(QStringLiteral("S 沖帳金額不可為負數,請確認")));
    EXPECT_EQ(form->condflag(), fw::kAdding);
    EXPECT_EQ(text("SELECT count(*) FROM rc.rcashin"), "0");

    // 400 of the 500 shown, while another workstation takes 300 of it.
    typeInto("Text10", "400");
    typeCell(1, 9, "400");
    Runtime::instance().database()->exec("UPDATE rc.routp SET moneypay = moneypay + 3000000 WHERE tradeno = 'O2'");
    const QString question = said(QStringLiteral("Y收款金額超過未收金額(200),是否繼續存檔?"));
    ui->answer(kNo);
    before = ui->shown.size();
    click(fw::CmdMenu::Save);
    ASSERT_GT(ui->shown.size(), before);
    EXPECT_EQ(ui->shown[before].text, question);
    EXPECT_EQ(ui->shown.size(), before + 1);  // a no says nothing more
    EXPECT_EQ(form->condflag(), fw::kAdding);
    EXPECT_EQ(text("SELECT count(*) FROM rc.rcashin"), "0");
    EXPECT_EQ(paid("routp", "O2"), "300/0");

    ui->answer(kYes);
    ui->answer(kNo);  // Y存檔完成,是否繼續
    before = ui->shown.size();
    click(fw::CmdMenu::Save);
    EXPECT_EQ(form->condflag(), fw::kIdle) << messages().join("|").toStdString();
    EXPECT_EQ(ui->shown[before].text, question);
    EXPECT_EQ(storedLines(), "O2 0/400");
    EXPECT_EQ(paid("routp", "O2"), "700/0");
}

TEST_F(WriteOff, FetchAndAllocationOnlyWhileAddingOrEditing) {
    open();
    for (const char* button : {"Fetchbtn", "Allocbtn"}) {
        const size_t before = ui->shown.size();
        press(button);
        ASSERT_EQ(ui->shown.size(), before + 1) << button;
        EXPECT_EQ(ui->shown.back().text, said(QStringLiteral("W新增或修改狀態下,方能執行")));
    }
    // By rental number: the rental, then its return; by return number: the return alone.
    click(fw::CmdMenu::New);
    typeInto("Fgetkey3", "O3");
    press("Fetchbtn");
    EXPECT_EQ(shownLines(), (QStringList{"O3 T1 0/0", "T1 0/0"}));
    // A current line naming a document: asked before it is replaced; No keeps it.
    typeInto("Fgetkey3", "");
    typeInto("Fgetkey4", "T1");
    ui->answer(kNo);
    press("Fetchbtn");
    EXPECT_EQ(messages().last(), said(QStringLiteral("Y此沖帳單已有資料,是否刪除重新抓入")));
    EXPECT_EQ(shownLines(), (QStringList{"O3 T1 0/0", "T1 0/0"}));
    ui->answer(kYes);
    press("Fetchbtn");
    EXPECT_EQ(shownLines(), QStringList{"T1 0/0"});
}

TEST(WriteOffAllocation, SpendsTheDiscountFirstThenThePaymentOverTheBalances) {
    using receivables::Allocation;
    struct Case {
        const char* name;
        QVector<Decimal> balances;
        Decimal discount, total;
        QStringList want;  // tdis/tpay per line
    };
    const Case cases[] = {
        {"discount clears, then pays", {50, 500, 600}, 100, 1000, {"50/50", "50/500", "0/450"}},
        {"more than every balance", {30, 40}, 100, 100, {"30/30", "40/40"}},
        {"a credit comes back as discount", {-20, 150}, 0, 100, {"-20/-20", "20/120"}},
        {"a partial payment stays exact",
         {Decimal::fromString("100.25"), 300},
         0,
         Decimal::fromString("200.5"),
         {"0/100.25", "0/100.25"}},
    };
    for (const Case& c : cases) {
        QVector<Allocation> lines(c.balances.size(), Allocation{"O", "", 0, 0});
        receivables::autoAllocate(lines, c.balances, c.discount, c.total);
        QStringList got;
        for (const Allocation& l : lines) got << l.tdis.toString() + "/" + l.tpay.toString();
        QStringList want;
        for (const QString& w : c.want)
            want << Decimal::fromString(w.section('/', 0, 0)).toString() + "/" +
                        Decimal::fromString(w.section('/', 1)).toString();
        EXPECT_EQ(got, want) << c.name;
    }
}

TEST(CardNumbers, AreKeptWithTheLastFourDigitsOnly) {
    EXPECT_EQ(receivables::maskedCardNumber("4111-1111-1111-1234"), "****-****-****-1234");
    EXPECT_EQ(receivables::maskedCardNumber("123"), "123");
    EXPECT_EQ(receivables::maskedCardNumber("************1234"), "************1234");
}

TEST_F(WriteOff, TheQueryFindsAReceiptByNumberOrByItsCustomer) {
    const auto receipt = [&](const QString& no, const QString& ctmno, const QDate& date) {
        row("rc.rcashin", {{"cashino", no}, {"ctmno", ctmno}, {"datadate", date}, {"totpay", dec(10)}});
    };
    receipt("I00001", "C1", QDate(2024, 6, 1));
    receipt("I00002", "C2", QDate(2024, 6, 2));
    receipt("I00003", "C1", QDate(2024, 7, 1));  // after the working date
    open();
    EXPECT_EQ(form->receipt().text("cashino"), "I00001");
    // Fills the query's boxes and confirms (or quits); `pick` acts in the result list.
    const auto query = [&](const QString& box, const QString& value, bool quit, std::function<void(fw::ShowGrid&)> pick) {
        ui->onDialog("rcashinsfmt", [=](QDialog& d) {
            auto* line = d.findChild<QWidget*>(box)->findChild<QLineEdit*>("Text1");
            line->setText(value);
            d.findChild<QToolButton*>(quit ? "Command2" : "Command1")->click();
            return d.result();
        });
        if (pick)
            ui->onDialog("lookrcashin", [=](QDialog& d) {
                pick(*d.findChild<fw::ShowGrid*>());
                return d.result();
            });
        click(fw::CmdMenu::Query);
    };
    QStringList listed;
    query("Fgetkey4", "C1", false, [&](fw::ShowGrid& g) {
        for (int r = 0; r < g.grid()->model()->rowCount(); ++r) listed << g.grid()->model()->index(r, 0).data().toString();
        g.grid()->activate(1, 1);
        g.okButton()->click();
    });
    EXPECT_EQ(listed, QStringList{"I00001"});
    EXPECT_EQ(form->receipt().text("cashino"), "I00001");
    // A typed number goes straight to the receipt; no list opens.
    const int lists = ui->dialogsRun.count("lookrcashin");
    query("Fgetkey1", "I00002", false, {});
    EXPECT_EQ(form->receipt().text("cashino"), "I00002");
    EXPECT_EQ(ui->dialogsRun.count("lookrcashin"), lists);
    // A number typed shows that receipt's customer and locks the criteria; erased, they
    // are free again.
    QStringList filled;
    ui->onDialog("rcashinsfmt", [&](QDialog& d) {
        auto* key = d.findChild<QWidget*>("Fgetkey1")->findChild<QLineEdit*>("Text1");
        auto* customer = d.findChild<QWidget*>("Fgetkey4")->findChild<QLineEdit*>("Text1");
        key->setText("I00002");
        emit key->editingFinished();
        filled << customer->text() << (customer->isEnabled() ? "free" : "locked");
        key->clear();
        emit key->editingFinished();
        filled << customer->text() << (customer->isEnabled() ? "free" : "locked");
        d.findChild<QToolButton*>("Command2")->click();
        return d.result();
    });
    click(fw::CmdMenu::Query);
    EXPECT_EQ(filled, (QStringList{"C2", "locked", "", "free"}));
    // Quitting leaves the window where it was.
    query("Fgetkey1", "I00003", true, {});
    EXPECT_EQ(form->receipt().text("cashino"), "I00002");
}

TEST_F(WriteOff, TheButtonPostsASavedReceiptOnce) {
    setting("5", 369, "2");  // posted by the button, not at the save
    open();
    ASSERT_TRUE(form->declaredButton("Postbtn")->isVisibleTo(form));
    click(fw::CmdMenu::New);
    typeInto("Fgetkey2", "C1");
    typeInto("Text18", "0");
    typeInto("Text10", "50");
    press("Fetchbtn");
    press("Allocbtn");
    press("Postbtn");  // not while adding
    EXPECT_EQ(messages().last(), said(QStringLiteral("W僅能在查詢狀態下執行")));
    ui->answer(kNo);
    click(fw::CmdMenu::Save);
    ASSERT_EQ(form->condflag(), fw::kIdle);
    EXPECT_EQ(cashBook(), "");
    press("Postbtn");
    EXPECT_EQ(messages().last(), said(QStringLiteral("S存檔成功!")));
    EXPECT_EQ(cashBook(), "C00001 I00001 50 4101  0 C1");
    EXPECT_EQ(form->receipt().text("cashno"), "C00001");
    EXPECT_FALSE(form->receipt().hasChanges());
    press("Postbtn");
    EXPECT_EQ(messages().last(), said(QStringLiteral("S 此沖帳單已拋轉，請確認")));
    EXPECT_EQ(text("SELECT count(*) FROM rc.cash"), "1");
}

TEST_F(WriteOff, ATypedNumberIsRequiredAndAnAdditionMayContinue) {
    setting("1", 340, "1");  // numbers typed by hand
    open();
    click(fw::CmdMenu::New);
    EXPECT_TRUE(form->control("Fgetkey1")->isEnabled());
    typeInto("Fgetkey2", "C2");
    click(fw::CmdMenu::Save);
    EXPECT_EQ(messages().last(), said(QStringLiteral("S 沖帳單號無法為空白,故不可存檔")));
    EXPECT_EQ(form->condflag(), fw::kAdding);
    typeInto("Fgetkey1", "M20240603000001");  // fifteen characters
    ui->answer(kYes);                         // Y存檔完成,是否繼續
    click(fw::CmdMenu::Save);
    EXPECT_EQ(text("SELECT cashino || ' ' || ctmno || ' ' || (prepay / 10000) FROM rc.rcashin"), "M20240603000001 C2 100");
    EXPECT_EQ(prepaid("C2"), 0);  // a receipt without lines still takes the prepaid money
    EXPECT_EQ(form->condflag(), fw::kAdding);
    EXPECT_EQ(form->receipt().text("cashino"), "");
    EXPECT_EQ(form->receipt().text("ctmno"), "");
}
