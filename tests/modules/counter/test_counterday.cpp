// A day at the counter through its widgets: a quick reservation, a quick rental
// against it with payment, a walk-in rental, a quick return with overtime and
// payment, a return through the full window, the lists after each step, and the
// customer's rental history afterwards.
#include "counterfixture.h"

#include "modules/counter/counter.h"
#include "modules/counter/counterqueries.h"
#include "modules/counter/quickrent.h"
#include "modules/counter/quickreturn.h"
#include "modules/counter/quickrsalc.h"

#include "framework/controls/cursorgrid.h"
#include "framework/controls/keyfields.h"
#include "framework/controls/windowregistry.h"
#include "tests/support/busyholder.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zv;
using namespace zv::test;
using counter::CounterForm;

namespace {

class CounterDay : public CounterTest {
protected:
    void SetUp() override {
        CounterTest::SetUp();
        // The full windows are other modules' business: here they only record how the
        // counter opened them.
        fw::registerWindowFactory("retcar", [this](const QVariantList& args) -> QWidget* {
            opened << "retcar" + QString::fromUtf8(argsText(args));
            return nullptr;
        });
        form = qobject_cast<CounterForm*>(fw::openWindow("counter", {}));
        ASSERT_TRUE(form);
        form->resize(1280, 740);
        settle();
    }
    void TearDown() override {
        delete form;
        CounterTest::TearDown();
    }
    static QByteArray argsText(const QVariantList& args) {
        QStringList parts;
        for (const QVariant& v : args) parts << v.toString();
        return ("(" + parts.join(",") + ")").toUtf8();
    }
    // Types into a box of the counter's header and leaves it, as the clerk does.
    void type(QWidget* w, const QString& name, const QString& value) {
        QLineEdit* box = w->findChild<QLineEdit*>(name);
        if (!box) box = w->findChild<QWidget*>(name)->findChild<QLineEdit*>();
        ASSERT_TRUE(box) << name.toStdString();
        w->window()->activateWindow();
        QApplication::setActiveWindow(w->window());
        box->setFocus(Qt::OtherFocusReason);
        box->setText(value);
        box->setModified(true);
        form->findChild<QPushButton*>("Clearbtn")->setFocus(Qt::OtherFocusReason);
        QWidget* next =
            w->findChild<QPushButton*>("Okbtn") ? w->findChild<QPushButton*>("Okbtn") : w->findChild<QPushButton*>("Scmdbtn9");
        if (w != form && next) next->setFocus(Qt::OtherFocusReason);
        settle();
    }
    void pay(QWidget* w, const QString& box, const QString& value) {
        QLineEdit* b = w->findChild<QLineEdit*>(box);
        b->setText(value);
        emit b->textEdited(value);
    }
    QStringList column(zv::db::Cursor& c, const QString& field) {
        QStringList out;
        for (c.goTop(); !c.eof(); c.skip()) out << c.value(field).toString();
        c.goTop();
        return out;
    }
    QStringList freeVehicles() {
        db::Cursor& all = *form->session().cursor("unrent_tv");
        return column(all, "carno");
    }
    template <class W>
    W* document() {
        settle();
        return qobject_cast<W*>(form->documentWindow());
    }
    void tick(zv::db::Cursor& rows, const QString& mark, const QString& tradeno, fw::CursorGrid* grid) {
        rows.goTop();
        ASSERT_TRUE(rows.locate([&](const db::Cursor& c) { return c.text("tradeno") == tradeno; }));
        rows.setValue(mark, 1);
        emit grid->valueStored(rows.recno(), 1);
        settle();
    }

    CounterForm* form = nullptr;
    QStringList opened;
};

TEST_F(CounterDay, FromBookingToHistory) {
    // Morning: both vehicles free, nothing out.
    EXPECT_EQ(column(form->groups(), "carbrand"), QStringList({"FORD", "TOYOTA"}));
    EXPECT_EQ(form->unreturned().count(), 0);
    EXPECT_EQ(form->findChild<QLabel*>("Clock")->text(), "09:30:00");
    // A click on a group lists its vehicles; ticking one puts only its number into the header.
    form->grid("Grid1")->activate(1, 2);
    emit form->grid("Grid1")->clicked(form->grid("Grid1")->currentIndex());
    settle();
    EXPECT_EQ(column(form->picked(), "carno"), QStringList{"V2"});
    form->picked().setValue("rentmark", 1);
    emit form->grid("Grid2")->valueStored(1, 1);
    EXPECT_EQ(form->header().text("carno"), "V2");
    EXPECT_EQ(form->header().text("carbrand"), "");
    form->findChild<QPushButton*>("Clearbtn")->click();
    EXPECT_EQ(form->header().text("carno"), "");

    // 1. A quick reservation of V1 for the customer C1, the 20th to the 22nd.
    type(form, "Fgetkey1", "C1");
    EXPECT_EQ(form->header().text("ctmname"), QStringLiteral("大安租車"));
    type(form, "Fgetkey2", "V1");
    EXPECT_EQ(form->header().text("carbrand"), "TOYOTA");
    form->press("Scmdbtn3");
    auto* booking = document<counter::QuickReservationForm>();
    ASSERT_TRUE(booking);
    EXPECT_EQ(booking->reservation().text("ctmname"), QStringLiteral("大安租車"));
    EXPECT_EQ(booking->reservation().text("rsalcno"), "R00001");
    booking->storeValue("rsalc_v.retdate", QDate(2024, 5, 22));
    booking->calculateRent();
    EXPECT_EQ(booking->reservation().decimal("tamount").toString(0), "3000");
    booking->findChild<QPushButton*>("Scmdbtn9")->click();
    settle();
    EXPECT_EQ(lastMessage(), QStringLiteral("存檔完成"));
    EXPECT_FALSE(form->documentWindow());
    EXPECT_EQ(scalar("SELECT chkmark FROM rc.rsalc WHERE rsalcno = 'R00001'").toInt(), 1);
    // V1 is booked today: only V2 is free; the header was cleared.
    EXPECT_EQ(freeVehicles(), QStringList{"V2"});
    EXPECT_EQ(form->header().text("ctmno"), "");
    EXPECT_EQ(env().text("lcCtmno"), "");

    // 2. The customer comes for the booked car: a quick rental against the
    // reservation, paid in cash and by card.
    type(form, "Fgetkey1", "C1");
    type(form, "Fgetkey2", "V1");
    form->press("Scmdbtn1");
    auto* rental = document<counter::QuickRentalForm>();
    ASSERT_TRUE(rental);
    EXPECT_EQ(rental->rental().text("tradeno"), "O00001");
    EXPECT_EQ(rental->rental().text("carbrand"), "TOYOTA");
    rental->storeValue("routp_v.rsalcno", "R00001");
    rental->storeValue("routp_v.retdate", QDate(2024, 5, 22));
    rental->storeValue("routp_v.rettime", "09:30");
    rental->calculateRent();
    EXPECT_EQ(rental->rental().decimal("tamount").toString(0), "3000");
    EXPECT_EQ(rental->rental().decimal("rdayqty").toString(0), "3");
    pay(rental, "Cash", "2000");
    pay(rental, "Card", "1000");
    EXPECT_EQ(rental->payment()->box("Paid")->text(), "3000");
    EXPECT_EQ(rental->payment()->box("Change")->text(), "0");
    rental->findChild<QPushButton*>("Okbtn")->click();
    settle();
    EXPECT_EQ(lastMessage(), QStringLiteral("存檔完成!"));
    EXPECT_EQ(scalar("SELECT obmark FROM rc.rsalc WHERE rsalcno = 'R00001'").toInt(), 1);
    EXPECT_EQ(amount("SELECT moneypay FROM rc.routp WHERE tradeno = 'O00001'"), "3000");
    EXPECT_EQ(scalar("SELECT tradeno FROM rc.rcashin").toString(), "O00001");
    EXPECT_EQ(scalar("SELECT carlist FROM rc.rcashin").toString(), "V1,");
    EXPECT_EQ(amount("SELECT tpay FROM rc.rcashtra WHERE tradeno = 'O00001'"), "3000");
    EXPECT_EQ(scalar("SELECT cashno FROM rc.rcashin").toString(), scalar("SELECT tradeno FROM rc.cash").toString());
    EXPECT_EQ(column(form->unreturned(), "tradeno"), QStringList{"O00001"});
    EXPECT_EQ(freeVehicles(), QStringList{"V2"});

    // 3. A walk-in: no customer code, only a name; pays 1000 in cash for 800.
    type(form, "Text3", QStringLiteral("路人甲"));
    type(form, "Text4", "0988");
    type(form, "Fgetkey2", "V2");
    form->press("Scmdbtn1");
    auto* walkIn = document<counter::QuickRentalForm>();
    ASSERT_TRUE(walkIn);
    EXPECT_EQ(walkIn->rental().text("ctmname"), QStringLiteral("路人甲"));
    EXPECT_EQ(walkIn->rental().text("ctmno"), "");
    walkIn->calculateRent();
    pay(walkIn, "Cash", "1000");
    EXPECT_EQ(walkIn->payment()->box("Change")->text(), "200");
    walkIn->findChild<QPushButton*>("Okbtn")->click();
    settle();
    EXPECT_EQ(amount("SELECT othpay FROM rc.rcashin WHERE tradeno = 'O00002'"), "-200");
    EXPECT_EQ(amount("SELECT totpay FROM rc.rcashin WHERE tradeno = 'O00002'"), "800");
    EXPECT_EQ(amount("SELECT moneypay FROM rc.routp WHERE tradeno = 'O00002'"), "800");
    EXPECT_EQ(freeVehicles(), QStringList{});
    EXPECT_EQ(form->unreturned().count(), 2);

    // 4. Two days later V1 comes back three hours late: the quick return of the
    // ticked rental charges the overtime and takes the payment.
    Clock::fix(QDateTime(QDate(2024, 5, 22), QTime(12, 30)));
    env().set("_xtoday", QDate(2024, 5, 22));
    tick(form->unreturned(), "retmark", "O00001", form->grid("Grid3"));
    form->press("Scmdbtn2");
    auto* ret = document<counter::QuickReturnForm>();
    ASSERT_TRUE(ret);
    EXPECT_EQ(ret->ret().text("otradeno"), "O00001");
    EXPECT_EQ(ret->ret().decimal("overhour").toString(0), "3");
    EXPECT_EQ(ret->reference("Charge")->text(), "300");
    EXPECT_EQ(ret->reference("Ropen")->text(), "0");
    EXPECT_EQ(ret->ret().decimal("tamount").toString(0), "300");
    pay(ret, "Cash", "300");
    ret->findChild<QPushButton*>("Okbtn")->click();
    settle();
    EXPECT_EQ(lastMessage(), QStringLiteral("存檔完成!"));
    EXPECT_EQ(scalar("SELECT rtradeno FROM rc.routp WHERE tradeno = 'O00001'").toString(), "T00001");
    EXPECT_EQ(scalar("SELECT rtime FROM rc.routp WHERE tradeno = 'O00001'").toString(), "12:30");
    EXPECT_EQ(amount("SELECT moneypay FROM rc.retcar WHERE tradeno = 'T00001'"), "300");
    EXPECT_EQ(amount("SELECT tpay FROM rc.rcashtra WHERE rtradeno = 'T00001'"), "300");
    EXPECT_EQ(count("rc.cash"), 3);
    EXPECT_EQ(column(form->unreturned(), "tradeno"), QStringList{"O00002"});

    // The walk-in's V2 was due back on the 20th: on the 22nd it is overdue, not free.
    form->storeValue("counterh.qdate", QDate(2024, 5, 22));
    EXPECT_EQ(form->header().date("qdate"), QDate(2024, 5, 22));
    form->findChild<QPushButton*>("Freebtn")->click();
    EXPECT_FALSE(freeVehicles().contains("V2"));
    EXPECT_EQ(form->grid("Grid3")->cursorModel()->valueAt(0, 7).toString(), QStringLiteral("逾期"));

    // 5. No rental ticked: the return button opens the full return window.
    form->press("Scmdbtn2");
    EXPECT_EQ(opened, QStringList{"retcar(2,2,,1)"});

    // 6. The customer's rental history.
    type(form, "Fgetkey1", "C1");
    form->press("Scmdbtn8");
    settle();
    auto* history = form->findChildren<counter::CounterQueryForm*>().value(0);
    if (!history)
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* q = qobject_cast<counter::CounterQueryForm*>(w)) history = q;
    ASSERT_TRUE(history);
    db::Cursor& rows = history->result();
    ASSERT_EQ(rows.count(), 1);
    EXPECT_EQ(rows.text("tradeno"), "O00001");
    EXPECT_EQ(rows.date("rtradedate"), QDate(2024, 5, 22));
    EXPECT_EQ(rows.decimal("totamo").toString(0), "0");
    EXPECT_EQ(rows.text("debtrem"), QStringLiteral("完全結案"));
    history->release();
    // The desk was told nothing but its saves.
    EXPECT_EQ(messages(), QStringList({QStringLiteral("存檔完成"), QStringLiteral("存檔完成!"), QStringLiteral("存檔完成!"),
                                       QStringLiteral("存檔完成!")}));
}

}  // namespace

namespace {

// Rights under login: character 1 of a button's cell opens its window; a quick
// window, which only adds, also needs character 2. A refused document button
// still clears the header and rebuilds the lists.
TEST_F(CounterDay, RightsOfTheButtonsCellDecide) {
    setting(40, "1");
    struct Case {
        const char* cell;
        const char* button;
        bool opens;
    };
    const Case cases[] = {
        {"0111111111", "Scmdbtn1", false},  // no right to the rentals at all
        {"1011111111", "Scmdbtn1", false},  // may look but not add: no quick rental
        {"1111111111", "Scmdbtn1", true},
        {"0111111111", "Scmdbtn6", false},  // the rentals query reads rentals
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cell) + " " + c.button);
        env().setRight(2, 1, c.cell);
        ui->shown.clear();
        type(form, "Fgetkey2", "V1");
        form->press(c.button);
        settle();
        QWidget* opened = form->documentWindow();
        for (QWidget* t : QApplication::topLevelWidgets())
            if (qobject_cast<counter::CounterQueryForm*>(t) && t->isVisible()) opened = t;
        EXPECT_EQ(opened != nullptr, c.opens);
        if (!c.opens) {
            EXPECT_EQ(lastMessage(), QStringLiteral("使用權限不足,不可使用此功能"));
        }
        // Opened or refused, a document button leaves the header cleared.
        if (QString(c.button) == "Scmdbtn1") {
            EXPECT_EQ(form->header().text("carno"), opened ? "V1" : "");
        }
        if (auto* f = qobject_cast<fw::StdForm*>(opened)) f->release();
        settle();
    }
}

// Before a quick window the desk is warned of numbers typed by hand; the window
// opens all the same.
TEST_F(CounterDay, ManualNumberingIsWarnedOf) {
    setting(267, "1");
    type(form, "Fgetkey2", "V1");
    form->press("Scmdbtn3");
    EXPECT_EQ(messages().value(0), QStringLiteral("預約單號產生方式需設為流水號"));
    auto* booking = document<counter::QuickReservationForm>();
    ASSERT_TRUE(booking);
    // Nothing typed as its number: the save refuses and the reservation stays on screen.
    booking->findChild<QPushButton*>("Scmdbtn9")->click();
    settle();
    EXPECT_EQ(lastMessage(), QStringLiteral("預約單號未輸入"));
    EXPECT_EQ(form->documentWindow(), booking);
    EXPECT_EQ(booking->reservation().text("carno"), "V1");
    EXPECT_EQ(count("rc.rsalc"), 0);
    booking->cancel();
    settle();
    EXPECT_FALSE(form->documentWindow());
}

// The quick windows price by their own rules: the quick rental takes the price-list
// entry whose brand, model and displacement each equal the rental's (an entry with a
// blank displacement is not it); the quick reservation compares brand and model only,
// and tells a day count of zero in the desk's words.
TEST_F(CounterDay, TheQuickWindowsPriceByTheirOwnRules) {
    setting(265, "1");  // the price list
    auto entry = [&](const QString& no, const QString& carcap, int dayprice) {
        row("rv.carcharge", {{"chargeno", no},
                             {"carbrand", "TOYOTA"},
                             {"carsize", "ALTIS"},
                             {"carcap", carcap},
                             {"dayprice", QVariant::fromValue(Decimal(dayprice))}});
    };
    auto rent = [&](QWidget* w, const char* button) {
        ui->shown.clear();
        w->findChild<QPushButton*>(button)->click();
        settle();
    };
    entry("P1", "", 500);
    type(form, "Fgetkey2", "V1");  // TOYOTA ALTIS 1800
    form->press("Scmdbtn1");
    auto* rental = document<counter::QuickRentalForm>();
    ASSERT_TRUE(rental);
    rental->storeValue("routp_v.retdate", QDate(2024, 5, 22));
    rent(rental, "Rentbtn");
    EXPECT_EQ(lastMessage().trimmed(), QStringLiteral("查無資料，請確認租車價目中是否有設定"));
    EXPECT_TRUE(rental->rental().decimal("tamount").isZero());
    entry("P2", "1800", 600);
    rent(rental, "Rentbtn");
    EXPECT_EQ(rental->rental().decimal("tamount").toString(0), "1800");  // three days of P2's
    rental->cancel();
    settle();

    type(form, "Fgetkey2", "V1");
    form->press("Scmdbtn3");
    auto* booking = document<counter::QuickReservationForm>();
    ASSERT_TRUE(booking);
    booking->storeValue("rsalc_v.retdate", QDate(2024, 5, 22));
    rent(booking, "Scmdbtn6");
    EXPECT_EQ(booking->reservation().decimal("tamount").toString(0), "1500");  // P1, the first of the model
    setting(365, "1");                                                         // by hours: the same moment gives no time at all
    booking->storeValue("rsalc_v.retdate", QDate(2024, 5, 20));
    booking->storeValue("rsalc_v.renttime", "10:00");
    booking->storeValue("rsalc_v.rettime", "10:00");
    rent(booking, "Scmdbtn6");
    EXPECT_EQ(lastMessage(), QStringLiteral("租用天數為零，請確認"));
    booking->cancel();
    settle();
}

// With the databases held by another workstation, each thing the clerk does at the
// counter says so under its own caption, opens nothing and leaves the counter
// taking input as before.
TEST_F(CounterDay, ABusyDatabaseIsToldUnderTheCaptionOfWhatWasDone) {
    auto answers = cancelRetriesFromNow(ui);
    type(form, "Fgetkey2", "V1");
    const struct {
        const char* caption;
        std::function<void()> act;
    } cases[] = {
        {"出租單", [&] { form->press("Scmdbtn1"); }},
        {"出租查詢", [&] { form->press("Scmdbtn6"); }},
        {"可租明細", [&] { form->findChild<QPushButton*>("Freebtn")->click(); }},
        {"未還明細", [&] { form->findChild<QPushButton*>("Unretbtn")->click(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        const size_t before = ui->shown.size();
        {
            DatabasesHeldBusy busy(dir.path());
            ASSERT_TRUE(busy.ok()) << busy.error().toStdString();
            c.act();
            settle();
        }
        const QStringList stops = answers->stops(before);
        // A window that could not open says so first under its own name; the counter's
        // rebuild after it under the button's caption.
        ASSERT_FALSE(stops.isEmpty());
        EXPECT_EQ(stops.last(), QStringLiteral("目前檔案被鎖定,作業未完成(%1)").arg(QString::fromUtf8(c.caption)));
        EXPECT_FALSE(stops.join('|').contains("Scmdbtn")) << stops.join('|').toStdString();
        EXPECT_FALSE(form->documentWindow());
        EXPECT_EQ(form->condflag(), fw::kEditing);
        EXPECT_FALSE(Runtime::instance().database()->inTransaction());
    }
}

}  // namespace

// A picture of the counter as a clerk sees it, written when a test run asks for it
// (ZV_SCREENSHOT_DIR).
TEST_F(CounterDay, PictureWhenAsked) {
    const QString out = QString::fromLocal8Bit(qgetenv("ZV_SCREENSHOT_DIR"));
    if (out.isEmpty()) GTEST_SKIP() << "ZV_SCREENSHOT_DIR not set";
    form->resize(1366, 740);
    form->show();
    type(form, "Fgetkey1", "C1");
    type(form, "Fgetkey2", "V1");
    form->findChild<QLineEdit*>("Text2")->setFocus(Qt::OtherFocusReason);
    settle();
    form->grab().save(out + "/counter.png");
}
