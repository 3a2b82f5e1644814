// The prepayment form through its widgets: a prepayment in a foreign currency posted
// to the cash book at save, spent in part by a receipt, edited (the balance and the
// cash book follow), refused an edit or a delete that would take back money already
// spent, then deleted; the period report's rows.
#include "modules/receivables/preout.h"
#include "modules/receivables/receipts.h"
#include "tests/modules/receivables/formfixture.h"
#include "tests/support/otherdesk.h"

#include "framework/controls/windowregistry.h"
#include "ui/printer.h"

#include <QProcess>
#include <QTest>
#include <QRadioButton>
#include <QToolButton>

using namespace zv;
using namespace zv::test;

namespace {

class Prepayment : public ReceivableForm<receivables::PrepaymentForm> {
protected:
    Prepayment() : ReceivableForm("preout_v") {}
    void SetUp() override {
        ReceivableForm::SetUp();
        setting(335, "USD");
        setmark("5", 387, 1, "0");  // serial prepayment numbers, head P
        setmark("5", 388, 1, "P");
        setmark("5", 370, 1, "1");  // the cash book, prepayments posted at save to 2201
        setmark("5", 145, 1, "1");
        setmark("5", 135, 10, "2201      ");
        row("rc.costi", {{"itemno", "2201"}, {"itemname", QStringLiteral("預收款")}});
        setmark("5", 371, 1, "0");
        setmark("5", 372, 1, "C");
    }
    // A receipt of C1 that uses (or, deleted, gives back) prepaid money, as the
    // write-off's save moves the balance.
    void spend(int amount) {
        db::Database& db = *Runtime::instance().database();
        db::Transaction t(db);
        if (amount > 0) receivables::settlePrepaid(db, {}, 0, "C1", Decimal(amount));
        else receivables::settlePrepaid(db, "C1", Decimal(-amount), {}, 0);
        t.commit();
    }
    int prepaid() { return text("SELECT prepay / 10000 FROM st.ctm WHERE ctmno = 'C1'").toInt(); }
    // The window opened and a prepayment of C1's 100 in cash saved.
    void saveCashPrepayment() {
        openWith(&receivables::openPrepaymentForm, {9, 31});
        form->show();
        click(fw::CmdMenu::New);
        typeInto("Fgetkey2", "C1");
        typeInto("Text3", "100");
        ui->answer(kNo);
        click(fw::CmdMenu::Save);
    }
    QString cashBook() {
        return text(
            "SELECT group_concat(c.tradeno || ' ' || c.cashino || ' ' || (c.tpricea / 100) || ' ' || i.itemno || ' ' || "
            "(i.tpricea / 100) || ' ' || i.checkno, ', ') FROM rc.cash c JOIN rc.cashi i ON i.tradeno = c.tradeno");
    }
};

}  // namespace

TEST_F(Prepayment, AForeignPrepaymentIsPostedSpentEditedAndDeleted) {
    openWith(&receivables::openPrepaymentForm, {9, 31});
    form->show();
    click(fw::CmdMenu::New);
    db::Cursor& h = form->prepayment();
    EXPECT_EQ(h.text("cashino"), "P00001");
    EXPECT_EQ(h.text("curtype"), "USD");
    typeInto("Fgetkey2", "C1");
    typeInto("Text3", "100");  // cash
    typeInto("Text8", "10");   // bonus
    ui->onDialog("preoutckin", [&](QDialog&) {
        h.setValue("checkno", "CK1");
        h.setValue("chkpay", dec("50"));
        return 1;
    });
    press("Chkbtn");
    EXPECT_EQ(h.decimal("preamt"), Decimal(160));
    put("exrate", dec("30.5"));  // 160 US dollars at 30.5: 4880 on the balance
    typeInto("Text7", "4111222233334444");
    ui->answer(kNo);  // Y存檔完成,是否繼續
    click(fw::CmdMenu::Save);
    ASSERT_EQ(form->condflag(), fw::kIdle) << messages().join("|").toStdString();
    EXPECT_EQ(prepaid(), 4880);
    // Posted unconverted, dated the working day; the card kept masked.
    EXPECT_EQ(cashBook(), "C00001 P00001 160 2201 160 CK1");
    EXPECT_EQ(text("SELECT cashno || ' ' || crdno FROM st.preout"), "C00001 ************4444");
    EXPECT_EQ(h.text("cashno"), "C00001");

    // A receipt spends 4000 of it.
    spend(4000);
    // Lowered to 120 dollars (3660): more than is left would be taken back, so refused.
    click(fw::CmdMenu::Edit);
    typeInto("Text3", "60");
    ui->answer(kOk);
    click(fw::CmdMenu::Save);
    EXPECT_EQ(form->condflag(), fw::kEditing);
    EXPECT_EQ(messages().last(), QStringLiteral("客戶預收餘額(880)不足,已被沖帳使用,請確認"));
    EXPECT_EQ(prepaid(), 880);
    // Raised to 200 dollars instead: the balance and the cash book follow.
    typeInto("Text3", "140");
    click(fw::CmdMenu::Save);
    ASSERT_EQ(form->condflag(), fw::kIdle) << messages().join("|").toStdString();
    EXPECT_EQ(prepaid(), 880 + 1220);
    EXPECT_EQ(cashBook(), "C00001 P00001 200 2201 200 CK1");

    // Deleting would take back 6100 of a 2100 balance: refused, nothing moves.
    ui->answer(kYes);
    ui->answer(kOk);
    click(fw::CmdMenu::Delete);
    EXPECT_EQ(text("SELECT count(*) FROM st.preout"), "1");
    EXPECT_EQ(prepaid(), 2100);
    // Once the receipt is gone, the delete takes the balance and the entry with it.
    spend(-4000);
    ui->answer(kYes);
    click(fw::CmdMenu::Delete);
    EXPECT_EQ(text("SELECT count(*) FROM st.preout"), "0");
    EXPECT_EQ(prepaid(), 0);
    EXPECT_EQ(cashBook(), "");
}

// A prepayment takes money in: a negative amount is refused at its box, and at the
// save when it got there another way; nothing is stored, no balance or cash book moves.
// The cash book deletes the entry a prepayment posted while the prepayment stays
// on screen: its next save posts it again, by the link as stored, not as shown.
TEST_F(Prepayment, AnEntryTheCashBookDeletedMeanwhileIsPostedAgainAtTheNextSave) {
    saveCashPrepayment();
    ASSERT_EQ(cashBook(), "C00001 P00001 100 2201 100 ");
    {
        db::Database& db = *Runtime::instance().database();
        db::Transaction t(db);
        cashbook::clearBackLink(db, "C00001");
        cashbook::deleteCashEntry(db, "C00001");
        t.commit();
    }
    click(fw::CmdMenu::Edit);
    typeInto("Text3", "120");
    click(fw::CmdMenu::Save);
    ASSERT_EQ(form->condflag(), fw::kIdle) << messages().join("|").toStdString();
    EXPECT_EQ(cashBook(), "C00002 P00001 120 2201 120 ");
    EXPECT_EQ(text("SELECT cashno FROM st.preout"), "C00002");
    EXPECT_EQ(form->prepayment().text("cashno"), "C00002");
}

// Enter in the last box of the cheque dialog, the days to clear, closes it as the
// clerk expects; the expected clearing date still follows the days.
TEST_F(Prepayment, TheChequesClearingDateFollowsItsDaysWhenEnterClosesTheDialog) {
    openWith(&receivables::openPrepaymentForm, {9, 31});
    form->show();
    click(fw::CmdMenu::New);
    typeInto("Fgetkey2", "C1");
    const auto enterInto = [](QDialog& d, const char* name, const QString& typed) {
        auto* box = d.findChild<QLineEdit*>(name);
        box->setFocus(Qt::TabFocusReason);
        box->setText(typed);
        box->setModified(true);
        QTest::keyClick(box, Qt::Key_Return);
    };
    ui->onDialog("preoutckin", [&](QDialog& d) {
        d.show();
        QApplication::processEvents();
        enterInto(d, "Text2", "2024.06.10");
        enterInto(d, "Text3", "50");
        // The dialog ends with this Enter, before anything else runs.
        enterInto(d, "Text6", "7");
        EXPECT_FALSE(d.isVisible());
        return d.result();
    });
    press("Chkbtn");
    db::Cursor& h = form->prepayment();
    EXPECT_EQ(h.decimal("cashday"), Decimal(7));
    EXPECT_EQ(h.date("pcashdate"), QDate(2024, 6, 17));
    EXPECT_EQ(h.decimal("preamt"), Decimal(50));
}

TEST_F(Prepayment, ANegativeAmountIsRefusedAtTheBoxAndAtTheSave) {
    openWith(&receivables::openPrepaymentForm, {9, 31});
    form->show();
    click(fw::CmdMenu::New);
    db::Cursor& h = form->prepayment();
    typeInto("Fgetkey2", "C1");
    ui->answer(kOk);
    typeInto("Text3", "-500");
    ASSERT_FALSE(messages().isEmpty());
    EXPECT_TRUE(messages().last().contains(QStringLiteral("預收金額不可為負數"))) << messages().last().toStdString();
    EXPECT_EQ(h.decimal("cashpay"), Decimal(0));
    EXPECT_EQ(h.decimal("preamt"), Decimal(0));
    for (const char* field : {"cashpay", "subpay"}) {
        put(field, dec("-500"));
        const qsizetype before = messages().size();
        ui->answer(kOk);
        click(fw::CmdMenu::Save);
        EXPECT_EQ(form->condflag(), fw::kAdding) << field;
        ASSERT_GT(messages().size(), before) << field;
        EXPECT_TRUE(messages().last().contains(QStringLiteral("預收金額不可為負數"))) << messages().last().toStdString();
        put(field, dec("0"));
    }
    EXPECT_EQ(text("SELECT count(*) FROM st.preout"), "0");
    EXPECT_EQ(prepaid(), 0);
    EXPECT_EQ(cashBook(), "");
}

// A prepayment another workstation saved since this one read it is not overwritten:
// the edit is refused, its typing stays, the balance and the cash book stand.
TEST_F(Prepayment, AnEditOverWhatAnotherDeskSavedIsRefused) {
    saveCashPrepayment();
    ASSERT_EQ(form->condflag(), fw::kIdle) << messages().join("|").toStdString();
    click(fw::CmdMenu::Edit);
    typeInto("Text3", "300");
    ASSERT_TRUE(otherDeskSaves(dir.path(), "preout_v", "P00001", [](db::Cursor& c) { c.setValue("remark", "other"); }).ok);
    const qsizetype before = messages().size();
    click(fw::CmdMenu::Save);
    ASSERT_GT(messages().size(), before);
    EXPECT_TRUE(messages().last().endsWith(kChangedElsewhere)) << messages().last().toStdString();
    EXPECT_EQ(form->condflag(), fw::kEditing);
    EXPECT_EQ(form->prepayment().decimal("cashpay"), Decimal(300));
    EXPECT_EQ(text("SELECT (preamt / 10000) || ' ' || remark FROM st.preout"), "100 other");
    EXPECT_EQ(prepaid(), 100);
    EXPECT_EQ(cashBook(), "C00001 P00001 100 2201 100 ");
}

TEST_F(Prepayment, PeriodReportByCustomer) {
    row("st.ctm", {{"ctmno", "C2"}, {"ctmname", QStringLiteral("信義")}});
    row("st.preout", {{"cashino", "P3"}, {"ctmno", "C2"}, {"datadate", QDate(2024, 5, 1)}, {"preamt", dec("30")}});
    row("st.preout", {{"cashino", "P1"}, {"ctmno", "C1"}, {"datadate", QDate(2024, 5, 2)}, {"preamt", dec("10")}});
    row("st.preout", {{"cashino", "P2"}, {"ctmno", "C1"}, {"datadate", QDate(2024, 7, 1)}, {"preamt", dec("20")}});
    auto rows = receivables::periodPrepayments("r", "C1", "C2", QDate(), QDate(2024, 6, 30));
    QStringList got;
    for (rows->goTop(); !rows->eof(); rows->skip())
        got << rows->text("cashino").trimmed() + " " + rows->text("ctmname").trimmed();
    EXPECT_EQ(got, (QStringList{QStringLiteral("P1 大安租車"), QStringLiteral("P3 信義")}));
}

// The three entry forms as a clerk sees them at 1366x768, when asked for.
TEST_F(Prepayment, ScreenshotsWhenAsked) {
    const QString out = QString::fromLocal8Bit(qgetenv("ZV_SCREENSHOT_DIR"));
    if (out.isEmpty()) GTEST_SKIP() << "ZV_SCREENSHOT_DIR not set";
    row("rc.rcdebt", {{"tradeno", "D00001"},
                      {"otradeno", "O00001"},
                      {"datadate", QDate(2024, 6, 3)},
                      {"ctmno", "C1"},
                      {"ctmname", QStringLiteral("大安租車")},
                      {"carno", "AB-1234"},
                      {"debtrem", QStringLiteral("右前保險桿刮傷")},
                      {"tamount", dec("3800")}});
    row("rc.rcditem", {{"tradeno", "D00001"},
                       {"line_no", 1},
                       {"pkno", 1},
                       {"itkno", QStringLiteral("鈑金")},
                       {"tradeqty", dec("1")},
                       {"saleprice", dec("3800")},
                       {"gamount", dec("3800")}});
    row("rc.rpunish", {{"tradeno", "P00001"},
                       {"otradeno", "O00001"},
                       {"datadate", QDate(2024, 6, 3)},
                       {"ctmno", "C1"},
                       {"ctmname", QStringLiteral("大安租車")},
                       {"carno", "AB-1234"},
                       {"punamo", dec("1800")},
                       {"punaddr", QStringLiteral("台北市信義路五段")}});
    row("st.preout", {{"cashino", "P00001"},
                      {"datadate", QDate(2024, 6, 3)},
                      {"ctmno", "C1"},
                      {"cashpay", dec("5000")},
                      {"preamt", dec("5000")},
                      {"exrate", dec("1")}});
    for (const auto& [name, pad, bar] : {std::tuple{"rcdebt", 5, 1}, {"rpunish", 5, 4}, {"preout", 9, 31}}) {
        QWidget* w = fw::openWindow(name, {pad, bar});
        ASSERT_TRUE(w) << name;
        w->show();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        w->resize(1366, 740);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        w->grab().save(out + "/" + name + ".png");
        delete w;
    }
}

// The print of the prepayment shown, in either layout, and the claim's print, each to
// a PDF file read back.
TEST_F(Prepayment, PrintsOfAPrepaymentInBothLayoutsAndOfAClaim) {
    for (const char* layout : {"rppreout.rpt", "rppreout2.rpt", "rprcdebt.rpt"}) installLayout(layout);
    env().set("_xtitle", QStringLiteral("測試租車有限公司"));
    row("st.preout", {{"cashino", "P00001"},
                      {"datadate", QDate(2024, 6, 3)},
                      {"ctmno", "C1"},
                      {"cashpay", dec("5000")},
                      {"preamt", dec("5000")},
                      {"exrate", dec("1")},
                      {"crdno", "************4444"}});
    row("rc.rcdebt", {{"tradeno", "D00001"},
                      {"ctmno", "C1"},
                      {"ctmname", QStringLiteral("大安租車")},
                      {"carno", "AB-1"},
                      {"debtrem", QStringLiteral("右前保險桿刮傷")},
                      {"tamount", dec("3800")}});
    row("rc.rcditem", {{"tradeno", "D00001"},
                       {"line_no", 1},
                       {"pkno", 1},
                       {"itkno", QStringLiteral("鈑金")},
                       {"tradeqty", dec("1")},
                       {"saleprice", dec("3800")},
                       {"gamount", dec("3800")}});
    row("rv.ctmr", {{"carno", "AB-1"}, {"carbrand", "TOYOTA"}});
    int printed = 0;
    auto printToPdf = [&](QDialog& d) {
        const QString pdf = dir.filePath(QString("print%1.pdf").arg(++printed));
        currentPrinter().setOutputFormat(QPrinter::PdfFormat);
        currentPrinter().setOutputFileName(pdf);
        d.findChild<QToolButton*>("prtbtn")->click();
        QProcess p;
        p.start("pdftotext", {"-layout", pdf, "-"});
        p.waitForFinished();
        return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC).simplified();
    };
    QString a4, twoPart, claim;
    ui->onDialog("ppreout", [&](QDialog& d) {
        a4 = printToPdf(d);
        d.findChild<QRadioButton*>("Option2")->setChecked(true);  // 二聯式
        twoPart = printToPdf(d);
        return 0;
    });
    openWith(&receivables::openPrepaymentForm, {9, 31});
    click(fw::CmdMenu::Print);
    EXPECT_TRUE(a4.contains(QStringLiteral("預收款單 預收單號: P00001"))) << a4.toStdString();
    EXPECT_TRUE(a4.contains(QStringLiteral("C1 大安租車")));
    EXPECT_TRUE(a4.contains("************4444"));
    EXPECT_EQ(a4.count("P00001"), 1);
    EXPECT_EQ(twoPart.count("P00001"), 2) << twoPart.toStdString();
    EXPECT_TRUE(twoPart.contains(QStringLiteral("第二聯")));

    ui->onDialog("prcdebt", [&](QDialog& d) {
        claim = printToPdf(d);
        return 0;
    });
    QWidget* claims = fw::openWindow("rcdebt", {5, 1});
    qobject_cast<fw::EntryForm*>(claims)->bar()->click(fw::CmdMenu::Print);
    delete claims;
    EXPECT_TRUE(claim.contains("AB-1 TOYOTA")) << claim.toStdString();
    EXPECT_TRUE(claim.contains(QStringLiteral("右前保險桿刮傷")));
    EXPECT_TRUE(claim.contains(QStringLiteral("鈑金")));
}
