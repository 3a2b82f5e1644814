// The main road through the real registered windows, each handing over to the next:
// a reservation booked, taken over into a rental, a deposit paid at the rental, the
// vehicle returned late and the rest paid at the return, every stored row checked;
// the return's receipt and the return deleted again. Then a second rental collected
// with the first one's balance through the write-off, edited and deleted.
#include "modules/receivables/paydetails.h"
#include "modules/receivables/rcashin.h"
#include "modules/receivables/windows.h"
#include "modules/rentals/rentalwindows.h"
#include "modules/rentals/retcar.h"
#include "modules/rentals/returnwindows.h"
#include "modules/rentals/routp.h"
#include "modules/reservations/rsalc.h"
#include "modules/reservations/windows.h"
#include "tests/modules/rentals/returnfixture.h"

#include "framework/controls/cmdmenu.h"
#include "framework/controls/controls.h"
#include "framework/controls/cursorgrid.h"
#include "framework/controls/pickers.h"
#include "framework/controls/xbrowse.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace zv;
using namespace zv::test;

namespace {

QVariant dec(int v) { return QVariant::fromValue(Decimal(v)); }

// Types into a box of a dialog as the clerk does and leaves it.
void type(QDialog& d, const QString& box, const QString& value) {
    auto* b = d.findChild<fw::BoundLineEdit*>(box);
    ASSERT_TRUE(b) << box.toStdString();
    b->setFocus(Qt::OtherFocusReason);
    b->setText(value);
    b->setModified(true);
    ASSERT_TRUE(b->commit());
    emit b->editingFinished();
    QApplication::processEvents();
}

void pressIn(QDialog& d, const QString& button) {
    auto* b = d.findChild<QAbstractButton*>(button);
    ASSERT_TRUE(b) << button.toStdString();
    b->click();
    QApplication::processEvents();
}

class Road : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        schema::registerDatabases();
        for (const QString& name : db::Catalog::global().databases())
            database().ensureTables(*db::Catalog::global().database(name));
        reservations::registerWindows();
        rentals::registerRentalWindows();
        rentals::registerReturnWindows();
        receivables::registerPaymentDialogs();
        receivables::registerWindows();
        at(QDate(2024, 5, 20), QTime(9, 30));
        setting("1", 113, "1");  // no "continue?" after a save
        setting("1", 252, "0");  // whole amounts
        setting("1", 251, "2");
        setting("1", 254, "2");
        setting("1", 263, "0");  // tax added
        setting("1", 279, "RENT");
        setting("1", 265, "0");  // the vehicle's prices
        setting("1", 365, "0");  // by calendar days
        setting("1", 267, "0");  // serial numbers: reservations R, rentals O, returns T, receipts I
        setting("1", 268, "R");
        setting("1", 291, "0");
        setting("1", 292, "O");
        setting("1", 289, "0");
        setting("1", 290, "T");
        setting("1", 340, "0");
        setting("1", 341, "I");
        setting("5", 370, "1");  // the cash book, posted at save, account 4101, serial C
        setting("5", 369, "1");
        setting("5", 359, QString("4101").leftJustified(10));
        setting("5", 371, "0");
        setting("5", 372, "C");
        row("rc.costi", {{"itemno", "INS"}, {"itemname", "保險"}, {"amount", dec(100)}, {"unit", "次"}, {"bmark", 1}});
        row("rc.costi", {{"itemno", "RENT"}, {"itemname", "租金"}, {"unit", "天"}, {"amount", dec(0)}});
        row("rc.costi", {{"itemno", "OVT"}, {"itemname", "超時費"}, {"amount", dec(200)}, {"unit", "時"}});
        row("rc.costi", {{"itemno", "4101"}, {"itemname", "租金收入"}});  // the cash book's account
        row("st.ctm", {{"ctmno", "C1"}, {"ctmname", "大安租車"}, {"tel1", "02-1234"}, {"sex", 2}});
        row("rv.ctmr", {{"carno", "AB-1234"},
                        {"carbrand", "TOYOTA"},
                        {"carsize", "ALTIS"},
                        {"carcap", "1800"},
                        {"dayprice", dec(1000)},
                        {"rentprice", dec(1500)}});
    }
    void TearDown() override {
        // Closing one window may close others: each is deleted only while it lives.
        QList<QPointer<QWidget>> open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<fw::EntryForm*>(w)) open << w;
        for (const QPointer<QWidget>& w : open) delete w.data();
        Clock::release();
        RuntimeTest::TearDown();
    }
    void at(const QDate& d, const QTime& t) {
        Clock::fix(QDateTime(d, t));
        env().set("_xtoday", d);
    }
    db::Database& database() { return *Runtime::instance().database(); }
    void setting(const QString& string, int pos, const QString& v) { setmark(string, pos, text::big5Width(v), v); }
    void row(const QString& qualified, const QVariantMap& fields) {
        const db::TableDef* t = db::Catalog::global().database(qualified.section('.', 0, 0))->table(qualified.section('.', 1));
        db::Transaction tx(database());
        db::appendRow(database(), *t, fields.keys(), fields.values());
        tx.commit();
    }
    // Stored values read back as text (std::string: the failures print it).
    std::string text(const QString& sql) { return database().scalar(sql, {}).toString().toStdString(); }
    QString said() const { return ui->shown.empty() ? QString() : ui->shown.back().text; }
    QString allSaid() const {
        QStringList out;
        for (const Message& m : ui->shown) out << m.text;
        return out.join("|");
    }
    template <class Form>
    Form* shown(Form* form) {
        form->resize(1200, 900);
        form->show();
        QApplication::processEvents();
        return form;
    }
    // The entry form of that type the last step opened.
    template <class Form>
    Form* opened() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<Form*>(w)) return f;
        return nullptr;
    }
    static void click(fw::EntryForm* f, fw::CmdMenu::Button b) {
        f->bar()->click(b);
        QApplication::processEvents();
    }
    static void press(fw::EntryForm* f, const QString& button) {
        f->declaredButton(button)->click();
        QApplication::processEvents();
    }
    template <class Form>
    static void typeInto(Form* f, const QString& control, const QString& value) {
        QWidget* w = f->control(control);
        auto* box = qobject_cast<QLineEdit*>(w);
        if (!box) box = w->findChild<QLineEdit*>("Text1");
        box->setFocus(Qt::OtherFocusReason);
        box->setText(value);
        box->setModified(true);
        f->lineGrid()->grid1()->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    // Paid and discount of a document as "moneypay/discount".
    std::string paid(const QString& table, const QString& no) {
        return text("SELECT " + money("moneypay") + " || '/' || " + money("discount") + " FROM rc." + table +
                    " WHERE tradeno = '" + no + "'");
    }
    std::string receipts() {
        return text("SELECT group_concat(cashino || ' ' || tradeno || ' ' || rtradeno || ' ' || ctmno || ' ' || " +
                    money("cashpay") + " || ' ' || " + money("dispay") + " || ' ' || " + money("totpay") + " || ' ' || " +
                    money("tottpay") + " || ' ' || cashno, ', ') FROM (SELECT * FROM rc.rcashin ORDER BY cashino)");
    }
    std::string allocations() {
        return text("SELECT group_concat(cashino || ' ' || tradeno || ' ' || rtradeno || ' ' || " + money("tdis") +
                    " || '/' || " + money("tpay") + ", ', ') FROM (SELECT * FROM rc.rcashtra ORDER BY cashino, _recno)");
    }
    std::string cashBook() {
        // The line's amount is its cheque part.
        return text(
            "SELECT group_concat(c.tradeno || ' ' || c.cashino2 || ' ' || (c.tpricea / 100) || ' ' || i.itemno || ' ' || " +
            money("i.amount") +
            " || ' ' || i.ctmno || ' ' || i.cashino2, ', ') FROM (SELECT * FROM rc.cash ORDER BY tradeno) c "
            "JOIN rc.cashi i ON i.tradeno = c.tradeno");
    }
    // A walk-in rental of the vehicle over those days, saved through the rental window.
    void walkIn(rentals::RentalForm* f, const QDate& from, const QDate& to) {
        click(f, fw::CmdMenu::New);
        typeInto(f, "Fgetkey2", "C1");
        typeInto(f, "Fgetkey5", "AB-1234");
        f->rental().setValue("rentdate", from);
        f->rental().setValue("retdate", to);
        f->calculateRent();
        click(f, fw::CmdMenu::Save);
        ASSERT_EQ(f->condflag(), fw::kIdle) << allSaid().toStdString();
    }
    // The write-off's lines on screen as "rental return tdis/tpay".
    static QStringList shownLines(receivables::WriteOffForm* f) {
        QAbstractItemModel* m = f->lineGrid()->grid1()->model();
        auto cell = [m](int r, int c) { return m->data(m->index(r, c - 1), Qt::DisplayRole).toString(); };
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r)
            out << QString("%1 %2 %3/%4").arg(cell(r, 1), cell(r, 2), cell(r, 8), cell(r, 9)).simplified();
        return out;
    }
    std::string rentalState(const QString& no) {
        return text("SELECT rsalcno || '|' || rtradeno || '|' || coalesce(rdate, '') || '|' || rtime || '|' || " +
                    money("addcash") + " || '|' || " + money("tamount") + " || '|' || " + money("moneypay") +
                    " FROM rc.routp WHERE tradeno = '" + no + "'");
    }
};

}  // namespace

TEST_F(Road, FromReservationThroughRentalAndLateReturnToPaidAndBack) {
    // Booked: the vehicle for the 20th and 21st, back at 09:00.
    auto* booking = shown(qobject_cast<reservations::ReservationForm*>(reservations::openReservationForm({1, 1})));
    click(booking, fw::CmdMenu::New);
    typeInto(booking, "Fgetkey2", "C1");
    typeInto(booking, "Fgetkey5", "AB-1234");
    db::Cursor& r = booking->reservation();
    r.setValue("rentdate", QDate(2024, 5, 20));
    r.setValue("retdate", QDate(2024, 5, 21));
    r.setValue("renttime", "10:00");
    r.setValue("rettime", "09:00");
    booking->calculateRent();
    click(booking, fw::CmdMenu::Save);
    ASSERT_EQ(booking->condflag(), fw::kIdle) << allSaid().toStdString();
    EXPECT_EQ(text("SELECT rsalcno || ' ' || obmark || ' ' || " + money("tamount") + " FROM rc.rsalc"), "R00001 0 2205");

    // Taken over into a rental through 代預約單.
    auto* rental = shown(qobject_cast<rentals::RentalForm*>(rentals::openRentalForm({2, 1})));
    click(rental, fw::CmdMenu::New);
    ui->onDialog("lookrsalc2", [](QDialog& d) {
        d.findChild<QWidget*>("Fgetkey1")->findChild<QLineEdit*>("Text1")->setText("R00001");
        d.findChild<QPushButton*>("Command1")->click();  // 代入
        d.findChild<QPushButton*>("Command2")->click();  // 取回
        return 1;
    });
    press(rental, "Takeoverbtn");
    db::Cursor& o = rental->rental();
    EXPECT_EQ(o.text("rsalcno"), "R00001");
    EXPECT_EQ(o.text("carno"), "AB-1234");
    EXPECT_EQ(o.text("rettime"), "09:00");
    EXPECT_EQ(o.decimal("tamount"), 2205);
    o.setValue("crdno", "4111-1111-1111-1234");
    click(rental, fw::CmdMenu::Save);
    ASSERT_EQ(rental->condflag(), fw::kIdle) << allSaid().toStdString();
    EXPECT_EQ(text("SELECT obmark || ' ' || obtdate FROM rc.rsalc WHERE rsalcno = 'R00001'"), "1 2024-05-20");
    // The reservation window, open on it all along, saves it again: the mark stays.
    click(booking, fw::CmdMenu::Edit);
    booking->reservation().setValue("remark", QStringLiteral("已出車"));
    click(booking, fw::CmdMenu::Save);
    EXPECT_EQ(text("SELECT obmark || ' ' || obtdate || ' ' || remark FROM rc.rsalc WHERE rsalcno = 'R00001'"),
              "1 2024-05-20 已出車")
        << allSaid().toStdString();
    EXPECT_EQ(rentalState("O00001"), "R00001||||0|2205|0");
    EXPECT_EQ(
        text("SELECT group_concat(itemno || ' ' || " + money("gamount") + ", ', ') FROM rc.roitem WHERE tradeno = 'O00001'"),
        "INS 100, RENT 2000");
    // The card number is kept masked, as on the receipts.
    EXPECT_EQ(text("SELECT crdno FROM rc.routp"), "****-****-****-1234");

    // A deposit at the rental through 收款單, in two payments from the same window.
    for (const char* amount : {"600", "400"}) {
        ui->onDialog("routppay", [amount](QDialog& w) {
            EXPECT_EQ(w.findChild<QLineEdit*>("Text1")->text(), "O00001");
            type(w, "Text_cashpay", amount);
            pressIn(w, "Okbtn");
            return w.result();
        });
        press(rental, "Paybtn");
        EXPECT_EQ(said(), QStringLiteral("存檔成功")) << allSaid().toStdString();
    }
    EXPECT_EQ(receipts(), "I00001 O00001  C1 600 0 600 600 C00001, I00002 O00001  C1 400 0 400 400 C00002");
    EXPECT_EQ(allocations(), "I00001 O00001  0/600, I00002 O00001  0/400");
    EXPECT_EQ(cashBook(), "C00001 I00001 600 4101 0 C1 I00001, C00002 I00002 400 4101 0 C1 I00002");
    EXPECT_EQ(paid("routp", "O00001"), "1000/0");
    EXPECT_EQ(rental->rental().decimal("moneypay"), 1000);

    // Back at 11:30 on the 21st, two and a half hours late, through 還車.
    at(QDate(2024, 5, 21), QTime(11, 30));
    press(rental, "Retbtn");
    auto* ret = opened<rentals::ReturnForm>();
    ASSERT_TRUE(ret) << allSaid().toStdString();
    db::Cursor& t = ret->returnRow();
    EXPECT_EQ(ret->condflag(), fw::kAdding);
    EXPECT_EQ(t.text("otradeno"), "O00001");
    EXPECT_EQ(t.text("carno"), "AB-1234");
    EXPECT_EQ(t.decimal("overhour"), Decimal::fromString("2.5"));
    EXPECT_EQ(ret->findChild<QLineEdit*>("Text32")->text(), "1205");  // 租車未收: 2205 less the deposit
    db::Cursor& l = ret->lines();
    if (l.eof() || !l.text("itemno").trimmed().isEmpty()) l.append();
    fw::CursorGrid* grid = ret->lineGrid()->grid1();
    auto enter = [&](int column, const QVariant& v) {
        l.setValue(grid->columnSpecs()[column - 1].field, v);
        emit grid->valueStored(l.recno(), column);
    };
    enter(2, "OVT");
    enter(5, QVariant::fromValue(t.decimal("overhour")));
    EXPECT_EQ(l.decimal("gamount"), 500);
    ui->answer(kNo);  // "存檔完成,是否繼續"
    click(ret, fw::CmdMenu::Save);
    ASSERT_EQ(ret->condflag(), fw::kIdle) << allSaid().toStdString();
    EXPECT_EQ(text("SELECT tradeno || ' ' || otradeno || ' ' || " + money("amount") + " || ' ' || " + money("tax") +
                   " || ' ' || " + money("tamount") + " FROM rc.retcar"),
              "T00001 O00001 500 25 525");
    EXPECT_EQ(text("SELECT tradeno || ' ' || itemno || ' ' || " + money("tradeqty") + " || ' ' || " + money("gamount") +
                   " FROM rc.rcitem"),
              "T00001 OVT 2.5 500");
    EXPECT_EQ(rentalState("O00001"), "R00001|T00001|2024-05-21|11:30|525|2205|1000");

    // The rest at the return through its 收款單.
    ui->onDialog("retcarpay", [](QDialog& w) {
        EXPECT_EQ(w.findChild<QLineEdit*>("Text1")->text(), "T00001");
        EXPECT_EQ(w.findChild<QLineEdit*>("Text9")->text(), "525");
        type(w, "Text_cashpay", "525");
        pressIn(w, "Okbtn");
        return w.result();
    });
    press(ret, "Paybtn");
    EXPECT_EQ(said(), QStringLiteral("存檔成功")) << allSaid().toStdString();
    EXPECT_EQ(
        receipts(),
        "I00001 O00001  C1 600 0 600 600 C00001, I00002 O00001  C1 400 0 400 400 C00002, I00003  T00001 C1 525 0 525 525 C00003");
    EXPECT_EQ(allocations(), "I00001 O00001  0/600, I00002 O00001  0/400, I00003  T00001 0/525");
    EXPECT_EQ(cashBook(),
              "C00001 I00001 600 4101 0 C1 I00001, C00002 I00002 400 4101 0 C1 I00002, C00003 I00003 525 4101 0 C1 I00003");
    EXPECT_EQ(paid("retcar", "T00001"), "525/0");
    EXPECT_EQ(ret->returnRow().decimal("moneypay"), 525);

    // 還車 again from the rental: the second return window refuses a rental back already.
    press(rental, "Retbtn");
    EXPECT_EQ(said(), QStringLiteral("此租車單已還車(還車單號 T00001),請確認"));
    EXPECT_EQ(text("SELECT count(*) FROM rc.retcar"), "1");
    EXPECT_EQ(ret->returnRow().text("tradeno"), "T00001");

    // The rental window, open all along, edits and saves the rental after the return
    // window closed it: the return's marks and the deposit stay as stored.
    click(rental, fw::CmdMenu::Edit);
    rental->rental().setValue("remark", QStringLiteral("已還車"));
    click(rental, fw::CmdMenu::Save);
    ASSERT_EQ(rental->condflag(), fw::kIdle) << allSaid().toStdString();
    EXPECT_EQ(rentalState("O00001"), "R00001|T00001|2024-05-21|11:30|525|2205|1000");

    // The return is not deleted from under its receipt; the receipt goes first, in
    // the write-off, and takes its cash-book entry and the return's paid amount along.
    ui->answer(kYes);  // "Y確定刪除本筆資料"
    click(ret, fw::CmdMenu::Delete);
    EXPECT_EQ(said(), QStringLiteral("此還車單已有收款資料,請先刪除收款單"));
    auto* writeOff = shown(qobject_cast<receivables::WriteOffForm*>(receivables::openWriteOffForm({3, 3})));
    ASSERT_TRUE(writeOff->showRecord("I00003"));
    ui->answer(kYes);
    click(writeOff, fw::CmdMenu::Delete);
    EXPECT_EQ(receipts(), "I00001 O00001  C1 600 0 600 600 C00001, I00002 O00001  C1 400 0 400 400 C00002");
    EXPECT_EQ(cashBook(), "C00001 I00001 600 4101 0 C1 I00001, C00002 I00002 400 4101 0 C1 I00002");
    EXPECT_EQ(paid("retcar", "T00001"), "0/0");

    ui->answer(kYes);
    click(ret, fw::CmdMenu::Delete);
    EXPECT_EQ(text("SELECT count(*) FROM rc.retcar"), "0");
    EXPECT_EQ(text("SELECT count(*) FROM rc.rcitem"), "0");
    EXPECT_EQ(rentalState("O00001"), "R00001||||0|2205|1000");
    EXPECT_EQ(text("SELECT obmark FROM rc.rsalc"), "1");
    // The rental window still open on it saves the rental again: it stays out.
    click(rental, fw::CmdMenu::Edit);
    rental->rental().setValue("remark", QStringLiteral("續租"));
    click(rental, fw::CmdMenu::Save);
    ASSERT_EQ(rental->condflag(), fw::kIdle) << allSaid().toStdString();
    EXPECT_EQ(rentalState("O00001"), "R00001||||0|2205|1000");
    EXPECT_EQ(rental->rental().text("rtradeno"), "");
    // The payments' notice and the refusal are told, not asked.
    ui->unexpected.removeAll(QStringLiteral("存檔成功"));
    ui->unexpected.removeAll(QStringLiteral("此還車單已有收款資料,請先刪除收款單"));
    ui->unexpected.removeAll(QStringLiteral("此租車單已還車(還車單號 T00001),請確認"));
    EXPECT_TRUE(ui->unexpected.isEmpty()) << ui->unexpected.join("|").toStdString();
}

TEST_F(Road, RentalsMadeThroughTheRentalWindowAreCollectedByTheWriteOff) {
    auto* rental = shown(qobject_cast<rentals::RentalForm*>(rentals::openRentalForm({2, 1})));
    walkIn(rental, QDate(2024, 5, 20), QDate(2024, 5, 21));  // 100 + 2 days × 1000, 5 % tax: 2205
    ui->onDialog("routppay", [](QDialog& w) {
        type(w, "Text_cashpay", "1000");
        pressIn(w, "Okbtn");
        return w.result();
    });
    press(rental, "Paybtn");
    walkIn(rental, QDate(2024, 5, 22), QDate(2024, 5, 22));  // 100 + 1000, 5 % tax: 1155
    ASSERT_EQ(paid("routp", "O00001") + " " + paid("routp", "O00002"), "1000/0 0/0");

    // 代入未沖 offers what is open of each; 自動沖帳 settles the oldest first, the
    // discount inside what a line settles: O00001 paid up, O00002 in part.
    at(QDate(2024, 5, 23), QTime(9, 0));
    auto* writeOff = shown(qobject_cast<receivables::WriteOffForm*>(receivables::openWriteOffForm({3, 3})));
    click(writeOff, fw::CmdMenu::New);
    typeInto(writeOff, "Fgetkey2", "C1");
    typeInto(writeOff, "Text10", "1800");  // cash
    typeInto(writeOff, "Text17", "60");    // discount
    press(writeOff, "Fetchbtn");
    EXPECT_EQ(shownLines(writeOff), (QStringList{"O00001 0/0", "O00002 0/0"}));
    EXPECT_EQ(writeOff->receipt().decimal("totamo"), 3360);  // 2205 + 1155 due
    EXPECT_EQ(writeOff->openTotalBox()->text(), "2360");     // 1205 + 1155 open
    press(writeOff, "Allocbtn");
    EXPECT_EQ(shownLines(writeOff), (QStringList{"O00001 60/1205", "O00002 0/655"}));
    ui->answer(kNo);  // "Y存檔完成,是否繼續"
    click(writeOff, fw::CmdMenu::Save);
    ASSERT_EQ(writeOff->condflag(), fw::kIdle) << allSaid().toStdString();
    EXPECT_EQ(receipts(), "I00001 O00001  C1 1000 0 1000 1000 C00001, I00002   C1 1800 60 1860 1860 C00002");
    EXPECT_EQ(allocations(), "I00001 O00001  0/1000, I00002 O00001  60/1205, I00002 O00002  0/655");
    EXPECT_EQ(paid("routp", "O00001") + " " + paid("routp", "O00002"), "2145/60 655/0");
    EXPECT_EQ(cashBook(), "C00001 I00001 1000 4101 0 C1 I00001, C00002 I00002 1860 4101 0 C1 I00002");

    // The rental window sees its rental paid up: another payment is refused.
    rental->showRecord("O00001");
    press(rental, "Paybtn");
    EXPECT_EQ(said(), QStringLiteral("此單據已完成收款，請確認"));

    // Edited: O00002 takes 500 of less cash; only the difference moves.
    click(writeOff, fw::CmdMenu::Edit);
    QAbstractItemModel* m = writeOff->lineGrid()->grid1()->model();
    ASSERT_TRUE(m->setData(m->index(1, 8), "500", Qt::EditRole));
    typeInto(writeOff, "Text10", "1645");
    click(writeOff, fw::CmdMenu::Save);
    ASSERT_EQ(writeOff->condflag(), fw::kIdle) << allSaid().toStdString();
    EXPECT_EQ(allocations(), "I00001 O00001  0/1000, I00002 O00001  60/1205, I00002 O00002  0/500");
    EXPECT_EQ(paid("routp", "O00001") + " " + paid("routp", "O00002"), "2145/60 500/0");
    EXPECT_EQ(cashBook(), "C00001 I00001 1000 4101 0 C1 I00001, C00002 I00002 1705 4101 0 C1 I00002");

    // Deleted: every balance as the deposit left it, its cash-book entry gone.
    ui->answer(kYes);  // "Y確定刪除本筆資料"
    click(writeOff, fw::CmdMenu::Delete);
    EXPECT_EQ(receipts(), "I00001 O00001  C1 1000 0 1000 1000 C00001");
    EXPECT_EQ(allocations(), "I00001 O00001  0/1000");
    EXPECT_EQ(paid("routp", "O00001") + " " + paid("routp", "O00002"), "1000/0 0/0");
    EXPECT_EQ(cashBook(), "C00001 I00001 1000 4101 0 C1 I00001");
    rental->showRecord("O00002");
    EXPECT_EQ(rental->rental().decimal("moneypay"), 0);
}
