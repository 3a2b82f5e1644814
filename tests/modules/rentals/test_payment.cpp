// Payment at the desk through its windows: a return paid in cash and by cheque with
// its cash-book entry, a rental paid with a discount and the prepaid balance while
// another workstation pays too, the refusals that leave the window open, a failed
// save that keeps the amounts, a quit that leaves nothing, the detail dialogs of
// both families, and a payment killed in the middle of its commit.
#include "modules/cashbook/cashposting.h"
#include "modules/counter/quickrent.h"
#include "modules/receivables/paydetails.h"
#include "modules/receivables/writeoff.h"
#include "modules/rentals/payment.h"
#include "modules/rentals/retcar.h"
#include "tests/modules/rentals/returnfixture.h"

#include "framework/controls/cmdmenu.h"
#include "framework/controls/controls.h"
#include "tests/support/busyholder.h"

#include <QAbstractButton>
#include <QDir>
#include <QFocusEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include <chrono>
#include <csignal>
#include <random>
#include <thread>

using namespace zv;
using namespace zv::test;

namespace {

// Types into a box of a dialog as the clerk does and leaves it.
void type(QDialog& d, const QString& box, const QString& text) {
    QObject* in = &d;
    if (box.contains('.')) in = d.findChild<QWidget*>(box.section('.', 0, 0));
    auto* b = in ? in->findChild<fw::BoundLineEdit*>(box.section('.', -1)) : nullptr;
    ASSERT_TRUE(b) << box.toStdString();
    b->setFocus(Qt::OtherFocusReason);
    b->setText(text);
    b->setModified(true);
    ASSERT_TRUE(b->commit());
    emit b->editingFinished();
    QApplication::processEvents();
}

void press(QDialog& d, const QString& button) {
    auto* b = d.findChild<QAbstractButton*>(button);
    ASSERT_TRUE(b) << button.toStdString();
    b->click();
    QApplication::processEvents();
}

class Payment : public ReturnFixture {
protected:
    void SetUp() override {
        ReturnFixture::SetUp();
        // A saved return of O00001 with 525 to collect.
        row("rc.retcar", {{"tradeno", "T00001"},
                          {"otradeno", "O00001"},
                          {"ctmno", "C1"},
                          {"ctmname", "大安租車"},
                          {"carno", "AB-1234"},
                          {"psalesno", "S1"},
                          {"salesno", "S1"},
                          {"remark", "超時"},
                          {"tradedate", QDate(2024, 5, 20)},
                          {"amount", QVariant::fromValue(Decimal(500))},
                          {"tax", QVariant::fromValue(Decimal(25))},
                          {"tamount", QVariant::fromValue(Decimal(525))}});
    }
    void TearDown() override {
        delete form;
        delete caller;
        ReturnFixture::TearDown();
    }
    // A rental window's session: routp_v on the rental, as the rental form holds it.
    fw::StdForm& rentalCaller() {
        caller = new fw::StdForm("routp", "routp", true);
        db::Cursor& c = caller->session().openView("routp_v", {}, false);
        c.setParameter("O00001");
        c.requery();
        c.locate([](const db::Cursor& r) { return r.text("tradeno") == "O00001"; });
        return *caller;
    }
    rentals::ReturnForm* openReturn() {
        form = qobject_cast<rentals::ReturnForm*>(rentals::openReturnForm({2, 2}));
        QApplication::processEvents();
        EXPECT_TRUE(form->showRecord("T00001"));
        return form;
    }
    QString paid(const QString& table, const QString& number) {
        return text(
            "SELECT " + money("moneypay") + " || '/' || " + money("discount") + " FROM rc." + table + " WHERE tradeno = ?",
            {number});
    }
    fw::StdForm* caller = nullptr;
    rentals::ReturnForm* form = nullptr;
};

}  // namespace

TEST_F(Payment, AReturnPaidInCashAndByChequeIsStoredWithItsCashBookEntry) {
    openReturn();
    ui->onDialog("retcarpay", [this](QDialog& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("車輛還車收款處理"));
        EXPECT_EQ(w.findChild<QLineEdit*>("Text1")->text(), "T00001");
        EXPECT_EQ(w.findChild<QLineEdit*>("Text4")->text(), "TOYOTA");  // brand of the return's vehicle
        EXPECT_EQ(w.findChild<QLineEdit*>("Text9")->text(), "525");
        type(w, "Text_cashpay", "300");
        ui->onDialog("cashckin2", [](QDialog& cheque) {
            EXPECT_EQ(cheque.windowTitle(), QStringLiteral("應收票據輸入視窗"));
            EXPECT_EQ(cheque.findChild<QLineEdit*>("Text5")->text().isEmpty(), false);  // 收票日期: today
            type(cheque, "Text1", "CK001");
            QFocusEvent in(QEvent::FocusIn);  // 兌現日期 entered empty: today
            QApplication::sendEvent(cheque.findChild<QLineEdit*>("Text2"), &in);
            type(cheque, "Text3", "225");  // an amount typed only here counts
            type(cheque, "Text4", QStringLiteral("第一銀行台北分行營業部外匯科"));
            type(cheque, "Text6", "30");
            press(cheque, "closebtn");
            return cheque.result();
        });
        press(w, "Btn_checkpay");
        EXPECT_EQ(w.findChild<QLineEdit*>("Text_total")->text(), "525");
        ui->onDialog("getcardno2", [](QDialog& card) {
            type(card, "Getkey1.Text1", "4111 1111 1111 1234");
            press(card, "closebtn");
            return card.result();
        });
        press(w, "Btn_crdpay");
        press(w, "Okbtn");
        return w.result();
    });
    form->declaredButton("Paybtn")->click();
    QApplication::processEvents();
    EXPECT_EQ(messages().last(), QStringLiteral("存檔成功"));

    EXPECT_EQ(text("SELECT cashino || ' ' || datadate || ' [' || tradeno || '] ' || rtradeno || ' ' || ctmno || ' ' || ctmname "
                   "|| ' ' || "
                   "psalesno || ' ' || salesno || ' ' || remark || ' ' || carlist || ' ' || " +
                   money("cashpay") + " || ' ' || " + money("checkpay") + " || ' ' || " + money("totpay") + " || ' ' || " +
                   money("totamo") + " || ' ' || " + money("tottpay") + " || ' ' || cashno FROM rc.rcashin"),
              QStringLiteral("I00001 2024-05-20 [] T00001 C1 大安租車 S1 S1 超時 AB-1234, 300 225 525 525 525 C00001"));
    EXPECT_EQ(text("SELECT checkno || ' ' || cashdate || ' ' || paybank || ' ' || paydate || ' ' || cashday || ' ' || pcashdate "
                   "|| ' ' || "
                   "cardno FROM rc.rcashin"),
              QStringLiteral("CK001 2024-05-20 第一銀行台北分行營業部外匯科 2024-05-20 30 2024-06-19 **** **** **** 1234"));
    EXPECT_EQ(text("SELECT cashino || ' [' || tradeno || '] ' || rtradeno || ' ' || " + money("tdis") + " || ' ' || " +
                   money("tpay") + " FROM rc.rcashtra"),
              "I00001 [] T00001 0 525");
    EXPECT_EQ(paid("retcar", "T00001"), "525/0");
    EXPECT_EQ(paid("routp", "O00001"), "0/0");
    EXPECT_EQ(text("SELECT tradeno || ' ' || datadate || ' ' || (tpricea / 100) || ' ' || tpriceb || ' [' || cashino || '] ' || "
                   "cashino2 "
                   "FROM rc.cash"),
              "C00001 2024-05-20 525 0 [] I00001");
    EXPECT_EQ(text("SELECT tradeno || ' ' || (line_no / 10) || ' ' || itemno || ' ' || (tpricea / 100) || ' ' || checkno || ' ' "
                   "|| cashdate || "
                   "' ' || paybank || ' ' || " +
                   money("amount") + " || ' ' || ctmno || ' ' || ctmname || ' ' || cashino2 FROM rc.cashi"),
              QStringLiteral("C00001 1 4101 525 CK001 2024-05-20 第一銀行台北分行營業部外匯科 225 C1 大安租車 I00001"));

    // The window shows the return as paid: a second payment is refused.
    EXPECT_EQ(form->returnRow().decimal("moneypay"), 525);
    form->declaredButton("Paybtn")->click();
    EXPECT_EQ(messages().last(), QStringLiteral("此單據已完成收款，請確認"));

    // The cash book deletes the entry: the receipt's back link goes with it.
    {
        db::Transaction t(database());
        cashbook::clearBackLink(database(), "C00001");
        cashbook::deleteCashEntry(database(), "C00001");
        t.commit();
    }
    EXPECT_EQ(text("SELECT '[' || cashno || ']' FROM rc.rcashin"), "[]");
}

TEST_F(Payment, ARentalPaidWithDiscountAndPrepaymentAddsToWhatAnotherWorkstationPaid) {
    setting("5", 369, "2");  // receipts posted by hand in the write-off: no entry here
    fw::StdForm& rental = rentalCaller();
    ui->onDialog("routppay", [this](QDialog& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("車輛出租收款處理"));
        EXPECT_EQ(w.findChild<QLineEdit*>("Text5")->text(), "ALTIS");  // the rental's own model
        type(w, "Text_cashpay", "2000");
        type(w, "Text_dispay", "150");
        type(w, "Text_prepay", "500");
        EXPECT_EQ(w.findChild<QLineEdit*>("Text_total")->text(), "2650");
        // Another workstation's receipt of 500 lands while this window is open.
        database().exec("UPDATE rc.routp SET moneypay = moneypay + 5000000 WHERE tradeno = 'O00001'");
        press(w, "Okbtn");
        return w.result();
    });
    rentals::takePayment(rental, "routppay");
    EXPECT_EQ(messages().last(), QStringLiteral("存檔成功"));
    EXPECT_EQ(text("SELECT cashino || ' ' || tradeno || ' [' || rtradeno || '] [' || psalesno || '] ' || carlist || ' ' || " +
                   money("dispay") + " || ' ' || " + money("prepay") + " || ' ' || " + money("totpay") +
                   " || ' [' || cashno || ']' FROM rc.rcashin"),
              "I00001 O00001 [] [] AB-1234, 150 500 2650 []");
    EXPECT_EQ(text("SELECT tradeno || ' [' || rtradeno || '] ' || " + money("tdis") + " || ' ' || " + money("tpay") +
                   " FROM rc.rcashtra"),
              "O00001 [] 150 2650");
    EXPECT_EQ(paid("routp", "O00001"), "3000/150");                      // 500 + 2650 − 150, the other receipt kept
    EXPECT_EQ(text("SELECT " + money("prepay") + " FROM st.ctm"), "0");  // the prepaid balance was spent
    EXPECT_EQ(count("rc.cash"), 0);
    EXPECT_EQ(rental.session().at("routp_v").decimal("moneypay"), 3000);
}

// Another workstation took 1000 of the rental while the window was open: the
// question names what is open as stored, and after a no the window and the caller's
// row show that, with nothing stored; the clerk then pays what is open.
TEST_F(Payment, ADeclinedQuestionShowsTheBalanceAsStored) {
    fw::StdForm& rental = rentalCaller();
    ui->onDialog("routppay", [this](QDialog& w) {
        EXPECT_EQ(w.findChild<QLineEdit*>("Text10")->text(), "3150");
        type(w, "Text_cashpay", "3150");
        database().exec("UPDATE rc.routp SET moneypay = moneypay + 10000000 WHERE tradeno = 'O00001'");
        ui->answer(kNo);
        press(w, "Okbtn");
        EXPECT_EQ(messages().value(0), QStringLiteral("收款金額超過未收金額(2150),是否繼續存檔?"));
        EXPECT_EQ(messages().size(), 1);
        EXPECT_EQ(w.findChild<QLineEdit*>("Text10")->text(), "2150");
        EXPECT_EQ(count("rc.rcashin"), 0);
        type(w, "Text_cashpay", "2150");
        press(w, "Okbtn");
        return w.result();
    });
    rentals::takePayment(rental, "routppay");
    EXPECT_EQ(messages().last(), QStringLiteral("存檔成功"));
    EXPECT_EQ(paid("routp", "O00001"), "3150/0");
    EXPECT_EQ(rental.session().at("routp_v").decimal("moneypay"), 3150);
}

TEST_F(Payment, ARefusedConfirmChangesNothingAndKeepsTheWindowOpen) {
    struct Case {
        const char* name;
        QVariantMap amounts;
        std::function<void(rentals::PaymentSettings&)> settings;
        const char* message;
    };
    auto dec = [](int v) { return QVariant::fromValue(Decimal(v)); };
    const Case cases[] = {
        {"nothing paid", {}, {}, "S 沖帳金額不可為「0」"},
        {"a negative amount", {{"cashpay", dec(500)}, {"othpay", dec(-100)}}, {}, "S 收款金額不可為負數,請確認"},
        {"more prepaid than the balance", {{"prepay", dec(600)}}, {}, "S 預收金額大於客戶預收餘額(500),請確認"},
        {"cash book numbered by hand",
         {{"cashpay", dec(100)}},
         [](rentals::PaymentSettings& s) { s.manualCashNumbers = true; },
         "S 欲拋轉收支單，請先設定為流水號"},
        {"no income account",
         {{"cashpay", dec(100)}},
         [](rentals::PaymentSettings& s) { s.account.clear(); },
         "S沖帳轉收支科目代號未輸入，請確認"},
        {"more than is open, not confirmed", {{"cashpay", dec(4000)}}, {}, ""},
    };
    fw::StdForm& rental = rentalCaller();
    db::DataSession& s = rental.session();
    db::Cursor& receipt = rental.openView("rcashin_uv");
    rental.openView("rcashtra_uv");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        receipt.revertAll();
        receipt.append();
        for (auto it = c.amounts.begin(); it != c.amounts.end(); ++it) receipt.setValue(it.key(), it.value());
        rentals::PaymentSettings settings = rentals::paymentSettings();
        if (c.settings) c.settings(settings);
        QStringList asked;
        const rentals::PaymentOutcome r = rentals::confirmPayment(s, "routp_v", settings, [&](const QString& q) {
            asked << q;
            return false;
        });
        EXPECT_EQ(r.result, rentals::PaymentOutcome::Refused);
        EXPECT_EQ(r.message, QString::fromUtf8(c.message));
        EXPECT_EQ(receipt.state(), db::RowState::New);
        EXPECT_EQ(s.at("rcashtra_uv").count(), 0);
        EXPECT_EQ(count("rc.rcashin") + count("rc.rcashtra") + count("rc.cash"), 0);
        EXPECT_EQ(paid("routp", "O00001"), "0/0");
        if (QString(c.name).startsWith("more than")) {
            EXPECT_EQ(asked, QStringList{QStringLiteral("Y收款金額超過未收金額(3150),是否繼續存檔?")});
        }
    }
}

TEST_F(Payment, AFailedSaveKeepsTheAmountsAndAQuitLeavesNothing) {
    openReturn();
    cancelRetriesFromNow(ui);
    ui->onDialog("retcarpay", [this](QDialog& w) {
        type(w, "Text_cashpay", "200");
        {
            DatabasesHeldBusy busy(dir.path());
            EXPECT_TRUE(busy.ok()) << busy.error().toStdString();
            press(w, "Okbtn");
        }
        EXPECT_FALSE(messages().filter(QStringLiteral("存檔不成功,請重存!")).isEmpty()) << messages().join('\n').toStdString();
        EXPECT_TRUE(w.isVisible() || w.result() != QDialog::Accepted);  // still open
        EXPECT_EQ(w.findChild<QLineEdit*>("Text_cashpay")->text(), "200");
        EXPECT_EQ(count("rc.rcashin") + count("rc.rcashtra") + count("rc.cash") + count("rc.cashi"), 0);
        EXPECT_EQ(paid("retcar", "T00001"), "0/0");
        press(w, "Okbtn");  // again, with the database free
        return w.result();
    });
    form->declaredButton("Paybtn")->click();
    QApplication::processEvents();
    EXPECT_EQ(text("SELECT cashino || ' ' || " + money("totpay") + " FROM rc.rcashin"), "I00001 200");
    EXPECT_EQ(count("rc.rcashtra"), 1);
    EXPECT_EQ(paid("retcar", "T00001"), "200/0");

    // A quit after typing and a detail dialog stores nothing.
    ui->onDialog("retcarpay", [this](QDialog& w) {
        type(w, "Text_cashpay", "100");
        ui->onDialog("getttrem2", [](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("匯款資料輸入視窗"));
            type(d, "Getkey1.Text1", "TT-9");
            press(d, "closebtn");
            return d.result();
        });
        press(w, "Btn_ttpay");
        press(w, "Quitbtn");
        return w.result();
    });
    form->declaredButton("Paybtn")->click();
    QApplication::processEvents();
    EXPECT_EQ(count("rc.rcashin"), 1);
    EXPECT_EQ(paid("retcar", "T00001"), "200/0");
    EXPECT_EQ(form->session().at("rcashin_uv").hasChanges(), false);
}

TEST_F(Payment, TheDetailDialogsEditTheirCallersReceiptOnlyWhileItIsEdited) {
    row("rc.rcashin", {{"cashino", "I00009"}, {"ttno", "TT-1"}, {"cashdate", QDate(2024, 3, 1)}});
    fw::StdForm writeOff("rcashin", "rcashin", true);
    db::Cursor& receipt = writeOff.openView("rcashin_v");
    ASSERT_TRUE(receipt.locate([](const db::Cursor& r) { return r.text("cashino") == "I00009"; }));
    struct Dialog {
        const char* name;
        const char* caption;
    };
    for (const Dialog& d : {Dialog{"getttrem", "匯款資料輸入視窗"}, Dialog{"getcardno", "信用卡號輸入視窗"},
                            Dialog{"gettranrem", "轉帳備註輸入視窗"}, Dialog{"getsrem", "劃撥備註輸入視窗"},
                            Dialog{"getothrem", "其他資料輸入視窗"}, Dialog{"getdisrem", "折讓資料輸入視窗"},
                            Dialog{"cashckin", "應收票據輸入視窗"}})
        for (const QString& name : {QString(d.name), QString(d.name) + "2"}) {
            EXPECT_TRUE(fw::hasPicker(name)) << name.toStdString();
            ui->onDialog(name, [&](QDialog& w) {
                EXPECT_EQ(w.windowTitle(), QString::fromUtf8(d.caption));
                EXPECT_EQ(w.objectName(), d.name);  // the adjust program of the write-off's dialog
                return int(QDialog::Accepted);
            });
            if (name.endsWith('2')) writeOff.openView("rcashin_uv").append();
            fw::runPick(name, {fw::kIdle}, &writeOff);
        }

    // Only shown while the write-off shows the receipt.
    ui->onDialog("getttrem", [](QDialog& w) {
        EXPECT_TRUE(w.findChild<QLineEdit*>("Text1")->isReadOnly());
        EXPECT_EQ(w.findChild<QLineEdit*>("Text1")->text(), "TT-1");
        return int(QDialog::Accepted);
    });
    fw::runPick("getttrem", {fw::kIdle}, &writeOff);
    // Edited: the card number is kept masked, the clearing date follows the days.
    ui->onDialog("getcardno", [](QDialog& w) {
        type(w, "Getkey1.Text1", "4111-1111-1111-9876");
        press(w, "closebtn");
        return w.result();
    });
    fw::runPick("getcardno", {fw::kEditing}, &writeOff);
    EXPECT_EQ(receipt.text("cardno"), "****-****-****-9876");
    ui->onDialog("cashckin", [](QDialog& w) {
        type(w, "Text6", "30");
        press(w, "closebtn");
        return w.result();
    });
    fw::runPick("cashckin", {fw::kEditing}, &writeOff);
    EXPECT_EQ(receipt.date("pcashdate"), QDate(2024, 3, 31));  // 30 days from 1 March
    EXPECT_EQ(receipt.date("paydate"), QDate(2024, 5, 20));    // received today

    EXPECT_EQ(receivables::maskedCardNumber("1234"), "1234");
    EXPECT_EQ(receivables::maskedCardNumber("5500000000000004"), "************0004");
    EXPECT_EQ(receivables::maskedCardNumber("****-****-****-9876"), "****-****-****-9876");  // masked stays masked
}

// The window's figures are rules over the receipt row and the document's row, run
// over bare cursors with no window: what is open follows the document as its row
// holds it, the total the nine amounts, and a return's vehicle is read from the
// vehicle register while a rental shows its own.
TEST_F(Payment, TheFiguresFollowTheReceiptAndTheDocumentWithNoWindow) {
    auto dec = [](const char* v) { return QVariant::fromValue(Decimal::fromString(v)); };
    struct Case {
        const char* name;
        const char* window;
        const char* header;
        QVariantMap document;
        QVariantMap receipt;
        QStringList shown;  // Text4 Text5 Text9 Text10 Text_total
    };
    const Case cases[] = {
        {"a rental shows its own model",
         "routppay",
         "routp_v",
         {{"carno", "AB-1234"}, {"carbrand", "FORD"}, {"carsize", "FOCUS"}, {"tamount", dec("3150")}},
         {{"cashpay", dec("1000")}},
         {"FORD", "FOCUS", "3150", "3150", "1000"}},
        {"a return reads its vehicle's",
         "retcarpay",
         "retcar_v",
         {{"carno", "AB-1234"}, {"tamount", dec("525")}},
         {},
         {"TOYOTA", "ALTIS", "525", "525", "0"}},
        {"a return of a vehicle not on file",
         "retcarpay",
         "retcar_v",
         {{"carno", "ZZ-0000"}, {"tamount", dec("525")}},
         {},
         {"", "", "525", "525", "0"}},
        {"paid and discounted before, every amount counted",
         "routppay",
         "routp_v",
         {{"tamount", dec("1000.5")}, {"moneypay", dec("300")}, {"discount", dec("100")}},
         {{"cashpay", dec("1")},
          {"ttpay", dec("2")},
          {"tranpay", dec("3")},
          {"spay", dec("4")},
          {"crdpay", dec("5")},
          {"checkpay", dec("6")},
          {"dispay", dec("7")},
          {"othpay", dec("8")},
          {"prepay", dec("9.25")}},
         {"", "", "1000.5", "600.5", "45.25"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db::DataSession s("paytest", Runtime::instance().database());
        db::Cursor& doc = s.openView(c.header, {}, false);
        doc.append();
        for (auto it = c.document.begin(); it != c.document.end(); ++it) doc.setValue(it.key(), it.value());
        db::Cursor& receipt = s.openView("rcashin_uv", {}, false);
        receipt.append();
        for (auto it = c.receipt.begin(); it != c.receipt.end(); ++it) receipt.setValue(it.key(), it.value());
        const fw::DialogSpec spec = rentals::paymentDialog(c.window);
        fw::Document d(database(), receipt, {&doc});
        QHash<QString, QString> shown;
        for (const fw::ShownFigure& f : spec.figures) shown.insert(f.box, f.shows(d));
        EXPECT_EQ((QStringList{shown["Text4"], shown["Text5"], shown["Text9"], shown["Text10"], shown["Text_total"]}), c.shown);
        // The total is the one figure that follows the typing.
        for (const fw::ShownFigure& f : spec.figures)
            EXPECT_EQ(f.dependsOn.isEmpty(), f.box != "Text_total") << f.box.toStdString();
    }
}

// Pictures of the payment window over a rental and over a return as a clerk sees
// them, written when a test run asks for them (ZV_SCREENSHOT_DIR).
TEST_F(Payment, PicturesWhenAsked) {
    const QString out = QString::fromLocal8Bit(qgetenv("ZV_SCREENSHOT_DIR"));
    if (out.isEmpty()) GTEST_SKIP() << "ZV_SCREENSHOT_DIR not set";
    auto shoot = [&](const QString& name) {
        ui->onDialog(name, [&out, name](QDialog& w) {
            w.show();
            w.adjustSize();
            type(w, "Text_cashpay", "500");
            w.findChild<QWidget*>("Text_dispay")->setFocus(Qt::OtherFocusReason);
            QApplication::processEvents();
            w.grab().save(out + "/" + name + ".png");
            return int(QDialog::Rejected);
        });
    };
    shoot("routppay");
    rentals::takePayment(rentalCaller(), "routppay");
    shoot("retcarpay");
    openReturn()->declaredButton("Paybtn")->click();
    QApplication::processEvents();
}

#ifdef ZV_PAYMENT_CHILD
// The child pays the rental again and again until it is killed; after every kill the
// five tables must hold whole payments only.
TEST_F(Payment, AKillInTheMiddleOfACommitLeavesWholePaymentsOnly) {
    const QString folder = dir.path();
    database().exec("UPDATE rc.routp SET tamount = 10000000000 WHERE tradeno = 'O00001'");  // never settled here
    Runtime::instance().closeDatabases();
    std::mt19937 rng(20240520);
    std::uniform_int_distribution<int> delayMs(5, 80);
    int torn = 0, reported = 0;
    for (int round = 1; round <= 20; ++round) {
        SCOPED_TRACE(::testing::Message() << "kill " << round);
        QProcess child;
        child.start(ZV_PAYMENT_CHILD, {folder});
        ASSERT_TRUE(child.waitForStarted(5000));
        while (!child.canReadLine()) ASSERT_TRUE(child.waitForReadyRead(5000)) << child.readAllStandardError().toStdString();
        ASSERT_EQ(child.readLine().trimmed(), "ready");
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
        ASSERT_EQ(child.state(), QProcess::Running) << child.readAllStandardError().toStdString();
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(5000));
        reported += child.readAllStandardOutput().count('\n');
        torn += QDir(folder + "/data").entryList({"*-journal"}, QDir::Files).size() > 0;

        auto db = db::Database::open(folder);  // rolls a torn commit back
        for (const QString& name : db::Database::kDatabases) EXPECT_EQ(db->integrityCheck(name), "ok") << name.toStdString();
        const int receipts = db->scalar("SELECT count(*) FROM rc.rcashin").toInt();
        EXPECT_GE(receipts, reported);
        EXPECT_LE(receipts, reported + 1);
        reported = receipts;
        auto n = [&](const QString& sql) { return db->scalar(sql).toLongLong(); };
        // Every receipt has its one allocation, its entry and the entry's line, and
        // the rental holds exactly what the allocations settle.
        EXPECT_EQ(n("SELECT count(*) FROM rc.rcashtra"), receipts);
        EXPECT_EQ(n("SELECT count(*) FROM rc.rcashin r JOIN rc.rcashtra a ON a.cashino = r.cashino AND a.tpay = r.totpay"),
                  receipts);
        EXPECT_EQ(n("SELECT count(*) FROM rc.rcashin r JOIN rc.cash c ON c.tradeno = r.cashno AND c.cashino2 = r.cashino"),
                  receipts);
        EXPECT_EQ(n("SELECT count(*) FROM rc.cash"), receipts);
        EXPECT_EQ(n("SELECT count(*) FROM rc.cashi"), receipts);
        EXPECT_EQ(n("SELECT moneypay FROM rc.routp WHERE tradeno = 'O00001'"),
                  n("SELECT coalesce(sum(tpay - tdis), 0) FROM rc.rcashtra"));
        EXPECT_EQ(n("SELECT discount FROM rc.routp WHERE tradeno = 'O00001'"),
                  n("SELECT coalesce(sum(tdis), 0) FROM rc.rcashtra"));
    }
    EXPECT_GT(reported, 0);
    EXPECT_GT(torn, 0);  // kills landed inside commits, or the test proved nothing
    Runtime::instance().openDatabases();
}

// Eight desks read one document and pay it, or write it off, at the same moment,
// their clerks answering every question alike: no more than it owes is stored
// without a yes, a question names the balance as stored, and the document holds
// exactly what the stored receipts settle.
TEST_F(Payment, EightDesksSettlingOneBalanceAtOnceStoreNoMoreThanOwedWithoutAYes) {
    struct Case {
        const char* name;
        const char* answer;
        const char* read;    // the document read
        const char* action;  // what each desk does with it
        int stored;          // receipts stored: without a question, and after a yes
        int storedAsked;
        const char* paid;  // the document's moneypay afterwards
        QString asked;     // the question of a desk that was asked
        QString refusal;   // what a desk that stored nothing was told
    };
    const Case cases[] = {
        {"payments of 1000 on 3150, every question declined", "no", "routp_v O00001", "pay 1000", 3, 0, "3000",
         QStringLiteral("Y收款金額超過未收金額(150),是否繼續存檔?"), "declined"},
        {"payments of 300 on 525, every question agreed to", "yes", "retcar_v T00001", "pay 300", 1, 1, "600",
         QStringLiteral("Y收款金額超過未收金額(225),是否繼續存檔?"), QStringLiteral("S此單據已完成收款，請確認")},
        {"write-offs of 1000 on 3150, every question agreed to", "yes", "routp_v O00001", "writeoff 1000", 3, 5, "8000", {}, {}},
    };
    const QString folder = dir.path();
    auto readLine = [](QProcess& p) {
        while (!p.canReadLine())
            if (!p.waitForReadyRead(60000)) return QString("(no answer) ") + p.readAllStandardError();
        return QString::fromUtf8(p.readLine()).trimmed();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* t : {"rc.rcashin", "rc.rcashtra", "rc.cash", "rc.cashi"}) database().exec(QString("DELETE FROM ") + t);
        database().exec("UPDATE rc.routp SET moneypay = 0, discount = 0");
        database().exec("UPDATE rc.retcar SET moneypay = 0, discount = 0");
        Runtime::instance().closeDatabases();
        std::vector<std::unique_ptr<QProcess>> desks;
        for (int i = 0; i < 8; ++i) {
            desks.push_back(std::make_unique<QProcess>());
            desks.back()->start(ZV_PAYMENT_CHILD, {folder, "desk", c.answer});
        }
        for (auto& p : desks) ASSERT_EQ(readLine(*p), "ready");
        for (auto& p : desks) {
            p->write(QByteArray("read ") + c.read + "\n");
            p->waitForBytesWritten(5000);
        }
        for (auto& p : desks) ASSERT_EQ(readLine(*p), "read");
        for (auto& p : desks) {  // all at once
            p->write(QByteArray(c.action) + "\n");
            p->waitForBytesWritten(5000);
        }
        int stored = 0, storedAsked = 0;
        for (auto& p : desks) {
            const QString said = readLine(*p);
            const QString result = said.section('|', 0, 0), asked = said.section('|', 1);
            if (result == "ok") (asked.isEmpty() ? stored : storedAsked)++;
            else EXPECT_EQ(result, c.refusal) << said.toStdString();
            if (!asked.isEmpty() && !c.asked.isEmpty()) {
                EXPECT_EQ(asked.section(';', 0, 0), c.asked);
            }
        }
        for (auto& p : desks) {
            p->closeWriteChannel();
            ASSERT_TRUE(p->waitForFinished(30000));
        }
        Runtime::instance().openDatabases();
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(storedAsked, c.storedAsked);
        const QString table = QString(c.read).startsWith("retcar") ? "retcar" : "routp";
        const QString number = QString(c.read).section(' ', 1);
        EXPECT_EQ(count("rc.rcashin"), c.stored + c.storedAsked);
        EXPECT_EQ(text("SELECT " + money("moneypay") + " FROM rc." + table + " WHERE tradeno = ?", {number}), c.paid);
        EXPECT_EQ(text("SELECT " + money("sum(tpay)") + " FROM rc.rcashtra"), c.paid);
        EXPECT_EQ(count("rc.cash"), c.stored + c.storedAsked);
    }
}
#endif

namespace {

// Receipts numbered without a head character: the payment window and the counter's
// quick windows number the same folder's receipts alike, with no blank in front.
TEST_F(Payment, TheDeskAndThePaymentWindowNumberReceiptsAlike) {
    setting("1", 341, " ");
    setting("1", 291, "0");  // rentals numbered serially, head O
    setting("1", 292, "O");
    openReturn();
    ui->onDialog("retcarpay", [](QDialog& w) {
        type(w, "Text_cashpay", "200");
        press(w, "Okbtn");
        return w.result();
    });
    form->declaredButton("Paybtn")->click();
    QApplication::processEvents();

    db::DataSession desk("countrent", Runtime::instance().database());
    db::Cursor& h = desk.openView("routp_v", {}, false);
    db::Cursor& l = desk.openView("roitem_v", {}, false);
    h.append();
    for (const char* date : {"tradedate", "rentdate", "retdate"}) h.setValue(date, QDate(2024, 5, 20));
    row("rv.ctmr", {{"carno", "CD-5678"}});  // AB-1234 is still out
    h.setValue("carno", "CD-5678");
    h.setValue("ctmno", "C1");
    h.setValue("taxmark", 2);
    h.setValue("tamount", QVariant::fromValue(Decimal(800)));
    counter::DeskSettings s = counter::deskSettings();
    s.totalTyped = true;
    const db::SaveOutcome saved =
        counter::saveQuickRental(*Runtime::instance().database(), h, l, {.cash = 800}, QDate(2024, 5, 20), s);
    ASSERT_TRUE(saved.ok) << saved.message.toStdString() << saved.errors.join(';').toStdString();
    EXPECT_EQ(text("SELECT group_concat('[' || cashino || ']', ' ') FROM (SELECT cashino FROM rc.rcashin ORDER BY _recno)"),
              "[00001] [00002]");
}

}  // namespace

// The figures the window shows and no one types (the model, the total paid) look
// shut beside the amounts typed, from the rental's 收款單 as from the return's; the
// document's number stands left.
TEST_F(Payment, WhatIsOnlyShownLooksShutBesideTheAmountsTyped) {
    const auto groundOf = [](QDialog& w, const char* box) {
        auto* b = w.findChild<QLineEdit*>(box);
        return b->grab().toImage().pixelColor(b->width() / 2, 3);
    };
    fw::StdForm& rental = rentalCaller();
    for (const char* window : {"routppay", "retcarpay"}) {
        SCOPED_TRACE(window);
        bool opened = false;
        ui->onDialog(window, [&](QDialog& w) {
            opened = true;
            w.show();
            EXPECT_NE(groundOf(w, "Text_total"), groundOf(w, "Text_cashpay"));
            EXPECT_EQ(groundOf(w, "Text5"), groundOf(w, "Text_total"));
            EXPECT_EQ(groundOf(w, "Text_checkpay"), groundOf(w, "Text_cashpay"));
            // The document's number stands left, also one of digits alone (serial
            // numbers without a head); the figures right.
            auto* number = w.findChild<QLineEdit*>("Text1");
            for (const QString& shown : {number->text(), QString("00001")}) {
                number->setText(shown);
                EXPECT_TRUE(number->alignment() & Qt::AlignLeft) << shown.toStdString();
            }
            EXPECT_TRUE(w.findChild<QLineEdit*>("Text_total")->alignment() & Qt::AlignRight);
            return 0;
        });
        if (QString(window) == "routppay") rentals::takePayment(rental, window);
        else rentals::takePayment(*openReturn(), window);
        EXPECT_TRUE(opened);
    }
}
