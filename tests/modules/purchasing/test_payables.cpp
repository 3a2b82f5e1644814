// The payable write-off through its window: the supplier's open purchases and
// returns fetched, the discount and the total allocated, the purchases' paid and
// open amounts and the returns' offset marks after a save, an edit and a delete,
// and the cash-book entry posted by the button kept in step with the write-off.
#include "purchasefixture.h"

#include "modules/purchasing/payables.h"
#include "modules/purchasing/purchaseforms.h"

#include "framework/controls/controls.h"

#include <QAbstractButton>
#include <QProcess>

using namespace zv;
using namespace zv::test;
using purchasing::PayableWriteOffForm;

namespace {

class PayableWriteOff : public PurchasingTest<PayableWriteOffForm> {
protected:
    void SetUp() override {
        PurchasingTest::SetUp();
        setting("1", 293, "0");  // serial write-off numbers with head K
        setting("1", 294, "K");
        setting("5", 370, "1");  // the cash book, posted by the button
        setting("5", 369, "2");
        setting("5", 371, "0");
        setting("5", 372, "C");
        setmark("5", 359, 10, "5101      ");
        addRow("rc.costi", {{"itemno", "5101"}, {"itemname", QStringLiteral("進貨付款")}});
        purchase("PA", "S1", 1000, "1306");
        purchase("PB", "S1", 500, "1306");
        purchase("PC", "S1", 300, "1305");
        purchase("PX", "S2", 700, "1306");
        addRow("st.inpback", {{"tradeno", "R1"},
                              {"supno", "S1"},
                              {"tradedate", QDate(2024, 6, 1)},
                              {"tamount", dec(100)},
                              {"amount", dec(100)},
                              {"paymark", 1},
                              {"monthsec", "1306"}});
    }
    void purchase(const QString& no, const QString& supno, int tamount, const QString& month) {
        addRow("st.inp", {{"tradeno", no},
                          {"supno", supno},
                          {"tradedate", QDate(2024, 6, 1)},
                          {"amount", dec(tamount)},
                          {"tamount", dec(tamount)},
                          {"unpay", dec(tamount)},
                          {"clsmark", "N"},
                          {"monthsec", month}});
    }
    void open() {
        openWith(&purchasing::openPayableWriteOffForm, {4, 5});
        form->show();
        QApplication::processEvents();
    }
    // Paid, discount, open and settled mark of the purchases, then the returns' marks.
    QString documents() {
        return text(
                   "SELECT group_concat(tradeno || ' ' || (moneypay / 10000) || '/' || (discount / 10000) || '/' || "
                   "(unpay / 10000) || clsmark, ', ') FROM (SELECT * FROM st.inp WHERE supno = 'S1' ORDER BY tradeno)") +
               " | " + text("SELECT tradeno || ' ' || paymark || ' ' || (moneypay / 10000) FROM st.inpback");
    }
    QString shownLine(int row) {
        db::Cursor& a = form->purchaseLines();
        if (!a.go(row)) return {};
        return a.text("tradeno").trimmed() + " " + plainNumber(a.decimal("tdis")) + "/" + plainNumber(a.decimal("tpay"));
    }
    QString cashBook() {
        return text(
            "SELECT group_concat(c.tradeno || ' ' || c.cashino2 || ' ' || (c.tpriceb / 100) || ' ' || i.itemno || ' ' || "
            "i.rem || ' ' || i.checkno, ', ') FROM rc.cash c JOIN rc.cashi i ON i.tradeno = c.tradeno");
    }
};

TEST_F(PayableWriteOff, SettlesPurchasesAndOffsetsReturnsThroughSaveEditAndDelete) {
    open();
    click(fw::CmdMenu::New);
    EXPECT_EQ(header("cashino"), "K00001");
    typeInto("Fgetkey2", "S1");
    EXPECT_EQ(form->lineEdit("Text3")->text(), QStringLiteral("台北汽材"));
    // Every month's open documents of the supplier, in number order; S2's are not.
    press("Fetchbtn");
    EXPECT_EQ(form->purchaseLines().count(), 3);
    EXPECT_EQ(shownLine(1) + ", " + shownLine(3), "PA 0/0, PC 0/0");
    EXPECT_EQ(form->returnLines().count(), 1);
    typeInto("Text10", "800");
    typeInto("Text12", "100");
    EXPECT_EQ(header("totpay"), "900");
    // The discount first, then the cash, purchase by purchase, until the total is used.
    press("Allocbtn");
    EXPECT_EQ(shownLine(1) + ", " + shownLine(2), "PA 100/900, PB 0/0");
    form->returnLines().goTop();
    form->returnLines().setValue("cashmark", true);
    // The return's amount is typed into the total, which then differs from the lines.
    typeInto("Text14", "100");
    ui->onDialog("cashckot", [](QDialog& d) {
        auto* no = d.findChild<fw::BoundLineEdit*>("Text1");
        no->setText("CK1");
        no->setModified(true);
        no->commit();
        d.findChild<QAbstractButton*>("Command1")->click();
        return int(QDialog::Accepted);
    });
    press("Chkbtn");
    ui->answer(kYes);  // Y 沖帳總計不等於實際沖帳總額,是否繼續存檔
    ui->answer(kNo);   // Y存檔完成,是否繼續
    click(fw::CmdMenu::Save);
    ASSERT_EQ(form->condflag(), fw::kIdle) << messages().join("; ").toStdString();
    EXPECT_EQ(messages().at(messages().size() - 2), QStringLiteral("沖帳總計不等於實際沖帳總額,是否繼續存檔"));
    EXPECT_EQ(text("SELECT group_concat(tradeno || ' ' || (tdis / 10000) || '/' || (tpay / 10000)) FROM st.cashotra"),
              "PA 100/900");
    EXPECT_EQ(documents(), "PA 800/100/100N, PB 0/0/500N, PC 0/0/300N | R1 2 100");

    // Posted by the button: one expense entry of the total, the supplier's name on its line.
    press("Postbtn");
    EXPECT_EQ(messages().last(), QStringLiteral("拋轉成功!"));
    EXPECT_EQ(cashBook(), QStringLiteral("C00001 K00001 1000 5101 台北汽材 CK1"));
    press("Postbtn");
    EXPECT_EQ(messages().last(), QStringLiteral("此沖帳單已拋轉過，請確認"));

    // Edited: PA settled in full with more cash; the entry follows the new total.
    click(fw::CmdMenu::Edit);
    typeInto("Text10", "900");
    form->purchaseLines().goTop();
    form->purchaseLines().setValue("tpay", dec(1000));
    ui->answer(kYes);
    click(fw::CmdMenu::Save);
    ASSERT_EQ(form->condflag(), fw::kIdle);
    EXPECT_EQ(documents(), "PA 900/100/0Y, PB 0/0/500N, PC 0/0/300N | R1 2 100");
    EXPECT_EQ(cashBook(), QStringLiteral("C00001 K00001 1100 5101 台北汽材 CK1"));

    // Saved unchanged: nothing moves.
    click(fw::CmdMenu::Edit);
    ui->answer(kYes);
    click(fw::CmdMenu::Save);
    EXPECT_EQ(documents(), "PA 900/100/0Y, PB 0/0/500N, PC 0/0/300N | R1 2 100");

    // Deleted: the purchases open again, the return is offered again, the entry goes.
    ui->answer(kYes);  // Y確定刪除本筆資料
    click(fw::CmdMenu::Delete);
    EXPECT_EQ(text("SELECT count(*) FROM st.cashout") + text("SELECT count(*) FROM st.cashotra"), "00");
    EXPECT_EQ(documents(), "PA 0/0/1000N, PB 0/0/500N, PC 0/0/300N | R1 1 0");
    EXPECT_EQ(cashBook(), "");
}

TEST_F(PayableWriteOff, APurchaseSettledElsewhereMeanwhileIsAskedAboutBeforeItIsOverpaid) {
    open();
    click(fw::CmdMenu::New);
    typeInto("Fgetkey2", "S1");
    press("Fetchbtn");
    typeInto("Text10", "1000");
    form->purchaseLines().goTop();
    form->purchaseLines().setValue("tpay", dec(1000));
    // Another workstation pays 600 of PA after the fetch showed it open in full.
    Runtime::instance().database()->exec("UPDATE st.inp SET moneypay = 6000000, unpay = 4000000 WHERE tradeno = 'PA'");
    ui->answer(kNo);  // the overpayment question
    click(fw::CmdMenu::Save);
    EXPECT_TRUE(messages().contains(QStringLiteral("付款金額超過未付金額(400),是否繼續存檔?")))
        << messages().join("; ").toStdString();
    EXPECT_NE(form->condflag(), fw::kIdle);
    EXPECT_EQ(text("SELECT count(*) FROM st.cashout") + text("SELECT count(*) FROM st.cashotra"), "00");
    EXPECT_EQ(documents(), "PA 600/0/400N, PB 0/0/500N, PC 0/0/300N | R1 1 0");

    // A yes stores it as typed: the clerk decided.
    ui->answer(kYes);
    ui->answer(kNo);  // Y存檔完成,是否繼續
    click(fw::CmdMenu::Save);
    ASSERT_EQ(form->condflag(), fw::kIdle) << messages().join("; ").toStdString();
    EXPECT_EQ(documents(), "PA 1600/0/-600N, PB 0/0/500N, PC 0/0/300N | R1 1 0");
}

// Eight desks pay one purchase of 1,050 at once, each its whole total, every clerk
// answering no to a question: one pays it without being asked, the others are asked
// about what it owes as stored then (0) and store nothing. The purchase was stored
// with a blank open balance, as purchases were before it was kept: its total less
// what is paid is what counts.
TEST_F(PayableWriteOff, EightDesksPayingOnePurchaseStoreItsTotalOnce) {
    addRow("st.inp", {{"tradeno", "P1050"},
                      {"supno", "S2"},
                      {"tradedate", QDate(2024, 6, 1)},
                      {"amount", dec(1000)},
                      {"tax", dec(50)},
                      {"tamount", dec(1050)}});
    Runtime::instance().closeDatabases();  // the desks open the files themselves
    std::vector<std::unique_ptr<QProcess>> desks;
    auto answer = [](QProcess& p) {
        while (!p.canReadLine())
            if (!p.waitForReadyRead(30000)) return QString("(no answer) ") + p.readAllStandardError();
        return QString::fromUtf8(p.readLine()).trimmed();
    };
    auto tellAll = [&](const QByteArray& line) {
        for (auto& p : desks) {
            p->write(line);
            p->waitForBytesWritten(5000);
        }
    };
    for (int i = 0; i < 8; ++i) {
        desks.push_back(std::make_unique<QProcess>());
        desks.back()->start(ZV_PAYMENT_CHILD, {dir.path(), "desk", "no"});
    }
    for (auto& p : desks) ASSERT_EQ(answer(*p), "ready");
    tellAll("read inp_v P1050\n");
    for (auto& p : desks) ASSERT_EQ(answer(*p), "read");
    tellAll("supplier 1050\n");
    QStringList results;
    for (auto& p : desks) results << answer(*p);
    for (auto& p : desks) {
        p->closeWriteChannel();
        ASSERT_TRUE(p->waitForFinished(30000));
    }
    Runtime::instance().openDatabases();
    EXPECT_EQ(results.count("ok|"), 1) << results.join("\n").toStdString();
    EXPECT_EQ(results.count(QStringLiteral("declined|Y付款金額超過未付金額(0),是否繼續存檔?")), 7)
        << results.join("\n").toStdString();
    EXPECT_EQ(text("SELECT (moneypay / 10000) || ' ' || (unpay / 10000) || ' ' || clsmark FROM st.inp WHERE tradeno = 'P1050'"),
              "1050 0 Y");
    EXPECT_EQ(text("SELECT count(*) FROM st.cashout") + text("SELECT count(*) FROM st.cashotra"), "11");
}

TEST_F(PayableWriteOff, AMonthTypedShortFetchesEveryMonthItBegins) {
    open();
    click(fw::CmdMenu::New);
    typeInto("Fgetkey2", "S1");
    for (const auto& [month, purchases] : {std::pair{"1306", 2}, {"13", 3}, {"1305", 1}, {"1401", 0}}) {
        typeInto("Getkey8", month);
        press("Fetchbtn");
        EXPECT_EQ(form->purchaseLines().count(), purchases) << month;
    }
}

TEST_F(PayableWriteOff, AForeignPaymentIsBookedInTheLocalCurrency) {
    addRow("st.cashout", {{"cashino", "K9"},
                          {"supno", "S1"},
                          {"datadate", QDate(2024, 6, 3)},
                          {"totpay", dec(10)},
                          {"checkpay", dec(4)},
                          {"exrate", dec(30)},
                          {"curtype", "USD"}});
    addRow("st.cashout", {{"cashino", "K8"}, {"supno", "S1"}, {"datadate", QDate(2024, 6, 3)}, {"totpay", dec(10)}});
    for (const auto& [cashino, amount, cheque] : {std::tuple{"K9", 300, 120}, {"K8", 10, 0}}) {
        const auto p = purchasing::supplierPaymentPosting(*Runtime::instance().database(), cashino, "5101",
                                                          cashbook::PostingTrigger::Button);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->amount, Decimal(amount)) << cashino;
        EXPECT_EQ(p->cheque.amount, Decimal(cheque)) << cashino;
        EXPECT_EQ(p->rem, QStringLiteral("台北汽材"));
    }
}

}  // namespace

namespace {

TEST_F(PayableWriteOff, ScreenshotsWhenAsked) {
    const QString out = QString::fromLocal8Bit(qgetenv("ZV_SCREENSHOT_DIR"));
    if (out.isEmpty()) GTEST_SKIP() << "ZV_SCREENSHOT_DIR not set";
    open();
    form->resize(1366, 768);
    click(fw::CmdMenu::New);
    typeInto("Fgetkey2", "S1");
    press("Fetchbtn");
    typeInto("Text10", "800");
    press("Allocbtn");
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    form->grab().save(out + "/cashout.png");
    delete form;
    std::unique_ptr<fw::EntryForm> purchase(qobject_cast<fw::EntryForm*>(purchasing::openPurchaseForm({4, 1})));
    ASSERT_TRUE(purchase);
    purchase->resize(1366, 768);
    purchase->show();
    purchase->bar()->click(fw::CmdMenu::New);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    purchase->grab().save(out + "/input.png");
}

}  // namespace

// The write-off's rules over its cursors with no window: the amount paid is the sum
// of its parts at the amount decimals, and the save keeps only the purchases paid
// and the returns ticked.
TEST_F(PayableWriteOff, TheWriteOffsRulesRunOverItsCursorsWithNoWindow) {
    db::DataSession s{"cashout", Runtime::instance().database()};
    db::Cursor& h = s.openView("cashout_v", {}, false);
    db::Cursor& purchases = s.openView("cashotra_v", {}, false);
    db::Cursor& returns = s.openView("cashotrb_v", {}, false);
    h.append();
    auto money = [](const char* v) { return QVariant::fromValue(Decimal::fromString(v)); };
    struct Case {
        int decimals;
        const char *cash, *cheque, *discount, *prepay, *returned, *total;
    };
    const Case cases[] = {{0, "800", "100", "0", "0", "0", "900"},
                          {0, "10.4", "0", "0.4", "0", "0", "11"},
                          {2, "10.004", "0", "0", "1", "-2", "9"}};
    for (const Case& c : cases) {
        fw::Document d(*Runtime::instance().database(), h, {&purchases, &returns}, purchasing::PayableSettings{c.decimals, {}},
                       fw::kAdding);
        const char* parts[] = {c.cash, c.cheque, c.discount, c.prepay, c.returned};
        const char* fields[] = {"cashpay", "checkpay", "dispay", "prepay", "backpay"};
        for (int i = 0; i < 5; ++i) h.setValue(fields[i], money(parts[i]));
        purchasing::payableTotal(d);
        EXPECT_EQ(h.decimal("totpay"), Decimal::fromString(c.total)) << c.cash;
    }

    fw::Document d(*Runtime::instance().database(), h, {&purchases, &returns}, purchasing::PayableSettings{0, {}}, fw::kAdding);
    for (const char* f : {"checkpay", "dispay", "prepay", "backpay"}) h.setValue(f, money("0"));
    h.setValue("cashpay", money("300"));
    const std::pair<const char*, const char*> paid[] = {{"P1", "300"}, {"P2", "0"}, {"", "50"}};
    for (const auto& [tradeno, tpay] : paid) {
        purchases.append();
        purchases.setValue("tradeno", tradeno);
        purchases.setValue("tpay", money(tpay));
    }
    const std::pair<const char*, int> ticked[] = {{"B1", 1}, {"B2", 0}};
    for (const auto& [tradeno, mark] : ticked) {
        returns.append();
        returns.setValue("tradeno", tradeno);
        returns.setValue("cashmark", mark);
    }
    ui->answer(kYes);  // the lines' 350 differ from the 300 paid: saved all the same
    ASSERT_TRUE(purchasing::preparePayableSave(d));
    QStringList kept;
    for (purchases.goTop(); !purchases.eof(); purchases.skip()) kept << purchases.text("tradeno").trimmed();
    for (returns.goTop(); !returns.eof(); returns.skip()) kept << returns.text("tradeno").trimmed();
    EXPECT_EQ(kept, QStringList({"P1", "B1"}));
}
