// The saves of the counter's quick windows without their windows: the payment's
// receipt and cash-book entry, the refusals that store nothing, and two desks
// renting the last free vehicle at once.
#include "counterfixture.h"
#include "racedesk.h"

#include "modules/counter/quickrent.h"
#include "modules/counter/quickreturn.h"

#include "services/numbering.h"
#include "tests/support/busyholder.h"

#include <QProcess>

using namespace zv;
using namespace zv::test;

namespace {

class QuickSaves : public CounterTest {
protected:
    db::Database& db() { return *Runtime::instance().database(); }
    // A rental of V1 at 800 in the window's cursors, not saved.
    void prepare(db::Cursor& h, const QString& carno = "V1") {
        h.append();
        h.setValue("tradedate", QDate(2024, 5, 20));
        h.setValue("rentdate", QDate(2024, 5, 20));
        h.setValue("retdate", QDate(2024, 5, 20));
        h.setValue("carno", carno);
        h.setValue("ctmno", "C1");
        h.setValue("ctmname", QStringLiteral("大安租車"));
        h.setValue("taxmark", 2);
        h.setValue("tamount", QVariant::fromValue(Decimal(800)));
    }
    counter::DeskSettings typedTotal() {
        counter::DeskSettings s = counter::deskSettings();
        s.totalTyped = true;
        return s;
    }
    void SetUp() override {
        CounterTest::SetUp();
        session = std::make_unique<db::DataSession>("countrent", &db());
        h_ = &session->openView("routp_v", {}, false);
        l_ = &session->openView("roitem_v", {}, false);
    }
    void TearDown() override {
        session.reset();
        CounterTest::TearDown();
    }
    // The rental of prepare() stored unpaid, and in `rs` its return of 300 (retcar_v,
    // with rcitem_v), not saved.
    db::Cursor& returnOfUnpaidRental(db::DataSession& rs) {
        prepare(*h_);
        EXPECT_TRUE(counter::saveQuickRental(db(), *h_, *l_, {}, QDate(2024, 5, 20), typedTotal()).ok);
        db::Cursor& ret = rs.openView("retcar_v", {}, false);
        rs.openView("rcitem_v", {}, false);
        ret.append();
        ret.setValue("tradedate", QDate(2024, 5, 21));
        ret.setValue("otradeno", "O00001");
        ret.setValue("ctmno", "C1");
        ret.setValue("taxmark", 2);
        ret.setValue("amount", QVariant::fromValue(Decimal(300)));
        ret.setValue("tamount", QVariant::fromValue(Decimal(300)));
        return ret;
    }
    // The second desk, started and ready; this one waits for it as long as it takes.
    void startOtherDesk(QProcess& other) {
        setting(370, "0", "5");  // as the other desk has it
        other.start(ZV_COUNTER_RACE_CHILD, {dir.path()});
        ASSERT_EQ(readLine(other), "ready");
        db().setBusyHandler([](int) { return true; });
    }
    static QString readLine(QProcess& p) {
        while (!p.canReadLine())
            if (!p.waitForReadyRead(30000)) return QString("(no answer) ") + p.readAllStandardError();
        return QString::fromUtf8(p.readLine()).trimmed();
    }
    std::unique_ptr<db::DataSession> session;
    db::Cursor* h_ = nullptr;
    db::Cursor* l_ = nullptr;
};

TEST_F(QuickSaves, ThePaymentBecomesOneReceiptAllocatedToTheRental) {
    db::Cursor& h = *h_;
    db::Cursor& l = *l_;
    struct Case {
        const char* name;
        receivables::CounterPayment pay;
        const char *totpay, *othpay, *tdis, *moneypay, *discount;
    };
    const Case cases[] = {
        {"nothing paid", {}, "0", "0", "0", "0", "0"},
        {"change given", {.cash = 1000}, "800", "-200", "0", "800", "0"},
        {"discount", {.cash = 700, .discount = 100}, "800", "0", "100", "700", "100"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.clear();
        l.clear();
        prepare(h, QString("V%1").arg(++n));
        const db::SaveOutcome r = counter::saveQuickRental(db(), h, l, c.pay, QDate(2024, 5, 20), typedTotal());
        ASSERT_TRUE(r.ok) << r.message.toStdString() << r.errors.join(";").toStdString();
        const QVariantList no = {h.text("tradeno")};
        EXPECT_EQ(amount("SELECT totpay FROM rc.rcashin WHERE tradeno = ?", no), c.totpay);
        EXPECT_EQ(amount("SELECT othpay FROM rc.rcashin WHERE tradeno = ?", no), c.othpay);
        EXPECT_EQ(amount("SELECT tdis FROM rc.rcashtra WHERE tradeno = ?", no), c.tdis);
        EXPECT_EQ(amount("SELECT moneypay FROM rc.routp WHERE tradeno = ?", no), c.moneypay);
        EXPECT_EQ(amount("SELECT discount FROM rc.routp WHERE tradeno = ?", no), c.discount);
        // Posting is on: every receipt has its entry, income what it settled.
        EXPECT_EQ(amount("SELECT c.tpricea FROM rc.cash c JOIN rc.rcashin r ON r.cashno = c.tradeno WHERE r.tradeno = ?", no, 2),
                  c.totpay);
    }
}

TEST_F(QuickSaves, ARefusalStoresNothingTakesNoNumberAndKeepsTheTyping) {
    db::Cursor& h = *h_;
    db::Cursor& l = *l_;
    struct Case {
        const char* name;
        std::function<void(counter::DeskSettings&, receivables::CounterPayment&)> arrange;
        QString message;
    };
    const Case cases[] = {
        {"receipts numbered by hand", [](counter::DeskSettings& s, auto&) { s.payment.manualReceiptNumbers = true; },
         QStringLiteral("S收款單號不可為自定，請確認")},
        {"cash book numbered by hand", [](counter::DeskSettings& s, auto&) { s.payment.manualCashNumbers = true; },
         QStringLiteral("S 欲拋轉收支單，請先設定為流水號")},
        {"no cash-book account", [](counter::DeskSettings& s, auto&) { s.payment.account.clear(); },
         QStringLiteral("S沖帳轉收支科目代號未輸入，請確認")},
        {"more prepaid than held", [](auto&, receivables::CounterPayment& p) { p.prepay = Decimal(1); },
         QStringLiteral("S 預收金額大於客戶預收餘額(0),請確認")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.clear();
        prepare(h);
        counter::DeskSettings s = typedTotal();
        receivables::CounterPayment pay{.cash = 800};
        c.arrange(s, pay);
        const db::SaveOutcome r = counter::saveQuickRental(db(), h, l, pay, QDate(2024, 5, 20), s);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(count("rc.routp") + count("rc.rcashin") + count("rc.cash"), 0);
        EXPECT_EQ(h.text("ctmname"), QStringLiteral("大安租車"));
        EXPECT_EQ(h.text("carno"), "V1");
    }
    EXPECT_EQ(documentNumber(DocumentKind::Rental, kPeek, QDate(2024, 5, 20)), "O00001");
}

// A quick save only ever adds: the rental it stored, changed and saved again, is
// refused as a rental without its number, and what is stored stays as it was.
TEST_F(QuickSaves, AStoredRentalSavedAgainIsRefusedAndStaysAsStored) {
    db::Cursor& h = *h_;
    prepare(h);
    ASSERT_TRUE(counter::saveQuickRental(db(), h, *l_, {.cash = 800}, QDate(2024, 5, 20), typedTotal()).ok);
    h.setValue("ctmname", QStringLiteral("別人"));
    const db::SaveOutcome again = counter::saveQuickRental(db(), h, *l_, {.cash = 800}, QDate(2024, 5, 20), typedTotal());
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.message, QStringLiteral("S 租車單號不可為空白"));
    EXPECT_EQ(scalar("SELECT ctmname FROM rc.routp").toString(), QStringLiteral("大安租車"));
    EXPECT_EQ(count("rc.routp"), 1);
    EXPECT_EQ(count("rc.rcashin"), 1);  // no second receipt
}

TEST_F(QuickSaves, AReturnClosesItsRentalOnceAndAReceiptOnlyForWhatIsDue) {
    db::Cursor& h = *h_;
    db::Cursor& l = *l_;
    prepare(h);
    ASSERT_TRUE(counter::saveQuickRental(db(), h, l, {.cash = 800}, QDate(2024, 5, 20), typedTotal()).ok);
    db::DataSession rs{"countret", &db()};
    db::Cursor& ret = rs.openView("retcar_v", {}, false);
    db::Cursor& lines = rs.openView("rcitem_v", {}, false);
    auto prepareReturn = [&] {
        ret.clear();
        ret.append();
        ret.setValue("tradedate", QDate(2024, 5, 20));
        ret.setValue("ttime", "18:00");
        ret.setValue("otradeno", "O00001");
        ret.setValue("ctmno", "C1");
    };
    prepareReturn();
    const counter::DeskSettings s = counter::deskSettings();
    const db::SaveOutcome r = counter::saveQuickReturn(db(), ret, lines, {}, QDate(2024, 5, 20), s);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    // Nothing was due: the rental is closed, no receipt is made.
    EXPECT_EQ(scalar("SELECT rtradeno FROM rc.routp").toString(), "T00001");
    EXPECT_EQ(count("rc.rcashin"), 1);
    // A second return of the same rental is refused.
    prepareReturn();
    const db::SaveOutcome again = counter::saveQuickReturn(db(), ret, lines, {}, QDate(2024, 5, 20), s);
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.message, QStringLiteral("S此出租單已還車(還車單號 T00001)"));
    EXPECT_EQ(count("rc.retcar"), 1);
}

// A rental left unpaid: the desk takes its balance with the overtime, and each
// document is settled with its own part, so neither shows as owed afterwards.
TEST_F(QuickSaves, ThePaymentOfAReturnSettlesTheRentalsBalanceOnTheRental) {
    db::DataSession rs{"countret", &db()};
    db::Cursor& ret = returnOfUnpaidRental(rs);
    db::Cursor& lines = rs.at("rcitem_v");
    const db::SaveOutcome r =
        counter::saveQuickReturn(db(), ret, lines, {.cash = 1200}, QDate(2024, 5, 21), counter::deskSettings());
    ASSERT_TRUE(r.ok) << r.message.toStdString() << r.errors.join(";").toStdString();
    EXPECT_EQ(amount("SELECT totamo FROM rc.rcashin WHERE rtradeno = 'T00001'"), "1100");
    EXPECT_EQ(amount("SELECT othpay FROM rc.rcashin WHERE rtradeno = 'T00001'"), "-100");
    EXPECT_EQ(
        amount("SELECT tpay FROM rc.rcashtra WHERE tradeno = 'O00001' AND cashino <> (SELECT min(cashino) FROM rc.rcashin)"),
        "800");
    EXPECT_EQ(amount("SELECT tpay FROM rc.rcashtra WHERE rtradeno = 'T00001'"), "300");
    EXPECT_EQ(amount("SELECT tamount - moneypay - discount FROM rc.routp WHERE tradeno = 'O00001'"), "0");
    EXPECT_EQ(amount("SELECT tamount - moneypay - discount FROM rc.retcar WHERE tradeno = 'T00001'"), "0");
    EXPECT_EQ(amount("SELECT addcash FROM rc.routp WHERE tradeno = 'O00001'"), "300");
}

// The desk showed 1100 due and took 1100; another desk took 500 of the rental
// meanwhile. The change is then 500, which the clerk must hand back: asked with the
// figures as stored, and stored only after a yes.
TEST_F(QuickSaves, AReturnWhoseDueChangedMeanwhileAsksAboutTheChange) {
    db::DataSession rs{"countret", &db()};
    db::Cursor& ret = returnOfUnpaidRental(rs);
    db::Cursor& lines = rs.at("rcitem_v");
    db().exec("UPDATE rc.routp SET moneypay = moneypay + 5000000 WHERE tradeno = 'O00001'");
    const receivables::CounterPayment pay{.cash = 1100, .shownDue = Decimal(1100)};
    const QString question = QStringLiteral("應收總帳已變更為600(找零金額500),是否繼續存檔?");
    for (const int answer : {kNo, kYes}) {
        ui->answer(answer);
        const size_t before = ui->shown.size();
        const db::SaveOutcome r = counter::saveQuickReturn(db(), ret, lines, pay, QDate(2024, 5, 21), counter::deskSettings());
        ASSERT_EQ(ui->shown.size(), before + 1);
        EXPECT_EQ(ui->shown[before].text, question);
        EXPECT_EQ(r.ok, answer == kYes);
        EXPECT_EQ(count("rc.retcar"), answer == kYes ? 1 : 0);
    }
    EXPECT_EQ(amount("SELECT othpay FROM rc.rcashin WHERE rtradeno = 'T00001'"), "-500");
    EXPECT_EQ(amount("SELECT tamount - moneypay - discount FROM rc.routp WHERE tradeno = 'O00001'"), "0");
    EXPECT_EQ(amount("SELECT tamount - moneypay - discount FROM rc.retcar WHERE tradeno = 'T00001'"), "0");
}

// Two desks each take 300 of a customer's prepaid 500 at the same moment, both
// having read the balance before either writes, five times over: each time one
// stores its rental and the other is told what is left.
TEST_F(QuickSaves, TwoDesksSpendingOnePrepaidBalanceAtOnceNeverOverdrawIt) {
    for (int i = 0; i < 5; ++i)
        for (const char* desk : {"A", "B"}) row("rv.ctmr", {{"carno", QString("P%1%2").arg(i).arg(desk)}});
    QProcess other;
    startOtherDesk(other);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        db().exec("UPDATE st.ctm SET prepay = 5000000 WHERE ctmno = 'C1'");
        DatabasesHeldBusy writesWait(dir.path(), 300);
        ASSERT_TRUE(writesWait.ok()) << writesWait.error().toStdString();
        other.write(QString("P%1B 300\n").arg(i).toUtf8());
        other.waitForBytesWritten(5000);  // on its way before this desk blocks
        const db::SaveOutcome r = rentAtDesk(db(), QString("P%1A").arg(i), "A", Decimal(300));
        const QString theirs = readLine(other);
        EXPECT_NE(r.ok, theirs == "ok") << r.message.toStdString() << " / " << theirs.toStdString();
        EXPECT_EQ(r.ok ? theirs : r.message, QStringLiteral("S 預收金額大於客戶預收餘額(200),請確認"));
        EXPECT_EQ(amount("SELECT prepay FROM st.ctm WHERE ctmno = 'C1'"), "200");
    }
    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(30000));
    EXPECT_EQ(count("rc.routp"), 5);
}

// Two desks rent the same vehicle at the same moment, ten vehicles over: each time
// one stores its rental with its receipt and the other is told and stores nothing.
TEST_F(QuickSaves, TwoDesksRentingTheLastFreeVehicleAtOnceStoreOneRental) {
    const QStringList cars = {"W0", "W1", "W2", "W3", "W4", "W5", "W6", "W7", "W8", "W9"};
    for (const QString& c : cars) row("rv.ctmr", {{"carno", c}});
    QProcess other;
    startOtherDesk(other);
    int mine = 0;
    for (const QString& car : cars) {
        SCOPED_TRACE(car.toStdString());
        other.write((car + "\n").toUtf8());
        other.waitForBytesWritten(5000);  // on its way before this desk saves
        const db::SaveOutcome r = rentAtDesk(db(), car, "A");
        const QString theirs = readLine(other);
        EXPECT_NE(r.ok, theirs == "ok") << r.message.toStdString() << " / " << theirs.toStdString();
        const QString told = r.ok ? theirs : r.message;
        EXPECT_TRUE(told.startsWith(QStringLiteral("S此車輛尚未還車(出租單號 "))) << told.toStdString();
        mine += r.ok;
    }
    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(30000));
    EXPECT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
    EXPECT_EQ(scalar("SELECT count(DISTINCT carno) FROM rc.routp").toInt(), cars.size());
    EXPECT_EQ(count("rc.routp"), cars.size());
    EXPECT_EQ(count("rc.rcashin"), cars.size());
    EXPECT_EQ(scalar("SELECT count(*) FROM rc.routp WHERE ctmname = 'A'").toInt(), mine);
}

}  // namespace

namespace {

// The agreed period's days of a quick window over its rental with no window: by
// dates, or in hours with a zero count said; none without both dates or for a
// return before the rent.
TEST_F(QuickSaves, TheDeskCountsTheAgreedDaysByDateOrByHour) {
    struct Case {
        const char* what;
        bool hours;
        QDate rent;
        const char* rentTime;
        QDate ret;
        const char* retTime;
        std::optional<Decimal> days;
        bool said;
    };
    const QDate d(2024, 5, 20);
    const Case cases[] = {
        {"the same day", false, d, "10:00", d, "10:00", Decimal(1), false},
        {"three days on", false, d, "10:00", d.addDays(3), "09:00", Decimal(4), false},
        {"half a day in hours", true, d, "09:00", d, "21:00", Decimal::fromString("0.5"), false},
        {"a day and an hour in hours", true, d, "09:00", d.addDays(1), "10:00", Decimal(1), false},
        {"a day and three hours in hours", true, d, "09:00", d.addDays(1), "12:00", Decimal::fromString("1.5"), false},
        {"the same moment in hours", true, d, "10:00", d, "10:00", Decimal(0), true},
        {"back before it went out", false, d, "10:00", d.addDays(-2), "10:00", std::nullopt, false},
        {"no return date", false, d, "10:00", QDate(), "", std::nullopt, false},
    };
    prepare(*h_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        counter::DeskSettings s;
        s.hoursMode = c.hours;
        h_->setValue("rentdate", c.rent);
        h_->setValue("renttime", c.rentTime);
        h_->setValue("retdate", c.ret);
        h_->setValue("rettime", c.retTime);
        ui->shown.clear();
        const fw::Document doc(db(), *h_, {l_}, s, fw::kAdding);
        EXPECT_EQ(counter::deskDays(doc), c.days);
        EXPECT_EQ(messages().size(), c.said ? 1 : 0) << messages().join('|').toStdString();
    }
}

}  // namespace
