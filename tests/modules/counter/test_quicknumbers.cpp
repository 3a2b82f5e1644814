// A document is numbered the same way at the counter's desk as in its own window:
// the rental, the reservation and the return, each through its quick window and
// through its full window. A blank number is refused with the focus in the number
// box and nothing stored; a date mode shows the number of the document's date and
// the save takes that number; two desks taking numbers on one folder at once never
// take the same one.
#include "counterfixture.h"
#include "racedesk.h"

#include "modules/counter/counter.h"
#include "modules/counter/quickrent.h"
#include "modules/counter/quickreturn.h"
#include "modules/counter/quickrsalc.h"
#include "modules/rentals/retcar.h"
#include "modules/rentals/returnwindows.h"
#include "modules/rentals/rentalwindows.h"
#include "modules/rentals/routp.h"
#include "modules/reservations/rsalc.h"
#include "tests/support/busyholder.h"
#include "tests/support/documentformtest.h"

#include "services/numbering.h"

#include <QAbstractButton>
#include <QProcess>
#include <QPushButton>

using namespace zv;
using namespace zv::test;

namespace {

struct Window {
    const char* name;
    QWidget* (*open)(const QVariantList&);
    bool quick;  // opened from the counter: the New is made as it opens, OK saves
    DocumentKind kind;
    int modeSetting;  // string 1
    const fw::NumberSpec& number;
    const char* table;
    const char* okButton;                         // the quick window's OK
    std::function<void(fw::DocumentForm&)> fill;  // what the full window's save needs besides the number
};

class QuickNumbers : public CounterTest, protected FormSteps<fw::DocumentForm> {
protected:
    void SetUp() override {
        CounterTest::SetUp();
        counter::handover::declare();
        rentals::registerRentalWindows();
        rentals::registerReturnWindows();
        row("rc.routp", {{"tradeno", "O00009"},
                         {"ctmno", "C1"},
                         {"carno", "V2"},
                         {"rentdate", QDate(2024, 5, 18)},
                         {"retdate", QDate(2024, 5, 19)},
                         {"rettime", "09:30"}});
        row("rc.routp", {{"tradeno", "O00008"}, {"ctmno", "C1"}, {"carno", "V9"}, {"rentdate", QDate(2024, 5, 18)}});
    }
    void TearDown() override {
        delete form;
        CounterTest::TearDown();
    }
    static const std::vector<Window>& windows() {
        static const std::vector<Window> w = {
            {"quick rental",
             &counter::openQuickRental,
             true,
             DocumentKind::Rental,
             291,
             counter::rentalNumber(),
             "rc.routp",
             "Okbtn",
             {}},
            {"rental order",
             &rentals::openRentalForm,
             false,
             DocumentKind::Rental,
             291,
             counter::rentalNumber(),
             "rc.routp",
             nullptr,
             {}},
            {"quick reservation",
             &counter::openQuickReservation,
             true,
             DocumentKind::Reservation,
             267,
             counter::reservationNumber(),
             "rc.rsalc",
             "Scmdbtn9",
             {}},
            {"reservation", &reservations::openReservationForm, false, DocumentKind::Reservation, 267,
             counter::reservationNumber(), "rc.rsalc", nullptr,
             [](fw::DocumentForm& f) { f.storeValue("rsalc_v.ctmname", QStringLiteral("路人甲")); }},
            {"quick return",
             &counter::openQuickReturn,
             true,
             DocumentKind::Return,
             289,
             counter::returnNumber(),
             "rc.retcar",
             "Okbtn",
             {}},
            {"return", &rentals::openReturnForm, false, DocumentKind::Return, 289, counter::returnNumber(), "rc.retcar", nullptr,
             [](fw::DocumentForm& f) {
                 f.storeValue("retcar_v.otradeno", "O00008");  // the quick return closed O00009
                 f.declaredButton("Loadbtn")->click();
             }},
        };
        return w;
    }
    // The window with a new document on screen, as a clerk starts it.
    void start(const Window& w) {
        env().set("lcTradeno", "O00009");
        env().set("lcCtmname", w.quick ? QStringLiteral("路人甲") : QString());
        env().set("lcCarno", w.quick ? QStringLiteral("V1") : QString());
        openWith(w.open, {2, 1, ""});
        form->activateWindow();
        settle();
        if (!w.quick) click(fw::CmdMenu::New);
        settle();
        ASSERT_EQ(form->condflag(), fw::kAdding) << messages().join('|').toStdString();
    }
    void save(const Window& w) {
        if (w.quick) {
            form->findChild<QPushButton*>(w.okButton)->click();
        } else {
            if (w.fill) w.fill(*form);
            ui->answer(kNo);  // not another one
            click(fw::CmdMenu::Save);
        }
        settle();
    }
    void mode(const Window& w, const char* digit) { setting(w.modeSetting, digit); }
};

TEST_F(QuickNumbers, ABlankNumberIsRefusedWithTheFocusInTheNumberBox) {
    for (const Window& w : windows()) {
        SCOPED_TRACE(w.name);
        mode(w, "1");  // typed by hand
        const int before = count(w.table);
        start(w);
        ASSERT_TRUE(form);
        QLineEdit* number = form->lineEdit("Fgetkey1");
        ASSERT_TRUE(number);
        EXPECT_FALSE(number->isReadOnly());
        EXPECT_EQ(form->headerCursor().text(w.number.keyField).trimmed(), "");
        ui->shown.clear();
        save(w);
        ASSERT_TRUE(form);
        EXPECT_EQ(messages().value(0), w.number.blankNumber.mid(1).trimmed()) << messages().join('|').toStdString();
        EXPECT_EQ(QApplication::focusWidget(), number);
        EXPECT_EQ(form->condflag(), fw::kAdding);
        EXPECT_EQ(count(w.table), before);
        form->discardInput();
        form->release();
        settle();
    }
}

TEST_F(QuickNumbers, ADateModeShowsTheNumberOfItsDateAndTheSaveTakesIt) {
    for (const Window& w : windows()) {
        SCOPED_TRACE(w.name);
        mode(w, "2");  // by day
        start(w);
        ASSERT_TRUE(form);
        const db::Cursor& h = form->headerCursor();
        const QDate date = h.date(w.number.dateField);
        ASSERT_TRUE(date.isValid());
        const QString peeked = h.text(w.number.keyField).trimmed();
        EXPECT_EQ(peeked, documentNumber(w.kind, kPeek, date));
        EXPECT_TRUE(peeked.contains(date.toString("MMdd"))) << peeked.toStdString();
        ui->shown.clear();
        save(w);
        EXPECT_EQ(scalar(QString("SELECT count(*) FROM %1 WHERE %2 = ?").arg(w.table, w.number.keyField), {peeked}).toInt(), 1)
            << messages().join('|').toStdString();
        // The next one of the day follows it.
        EXPECT_NE(documentNumber(w.kind, kPeek, date), peeked);
        if (form) {
            form->discardInput();
            form->release();
        }
        settle();
    }
}

// Two desks on one folder rent out at the same moment, numbered by day, ten times
// over: every rental is stored under a number of its own.
TEST_F(QuickNumbers, TwoDesksNumberingByDayAtOnceNeverTakeTheSameNumber) {
    setting(291, "2");
    setting(370, "0", "5");  // as the other desk has it
    for (int i = 0; i < 10; ++i)
        for (const char* desk : {"A", "B"}) row("rv.ctmr", {{"carno", QString("N%1%2").arg(i).arg(desk)}});
    QProcess other;
    other.start(ZV_COUNTER_RACE_CHILD, {dir.path(), "2"});
    ASSERT_TRUE(other.waitForReadyRead(30000));
    ASSERT_EQ(QString::fromUtf8(other.readLine()).trimmed(), "ready");
    db::Database& db = *Runtime::instance().database();
    db.setBusyHandler([](int) { return true; });
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        other.write(QString("N%1B\n").arg(i).toUtf8());
        other.waitForBytesWritten(5000);  // on its way before this desk saves
        const db::SaveOutcome r = rentAtDesk(db, QString("N%1A").arg(i), "A");
        EXPECT_TRUE(r.ok) << r.message.toStdString();
        while (!other.canReadLine()) ASSERT_TRUE(other.waitForReadyRead(30000));
        EXPECT_EQ(QString::fromUtf8(other.readLine()).trimmed(), "ok");
    }
    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(30000));
    EXPECT_EQ(count("rc.routp"), 22);  // with the two of the fixture
    EXPECT_EQ(scalar("SELECT count(DISTINCT tradeno) FROM rc.routp").toInt(), 22);
    EXPECT_EQ(scalar("SELECT count(*) FROM rc.routp WHERE tradeno LIKE '%0520%'").toInt(), 20);
}

}  // namespace
