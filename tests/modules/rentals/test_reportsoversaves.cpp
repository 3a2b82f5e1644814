// The schedules, the free-vehicles rows and the reports over one office's documents
// made by the real saves: reservations typed into the reservation form and saved
// from its bar, rentals and returns with their payments saved by the counter's
// saves, a driver picked on two reservations. What each schedule and report shows
// is checked against what the test saved.
#include "tests/support/sourcefile.h"
#include "modules/counter/quickrent.h"
#include "modules/counter/quickreturn.h"
#include "modules/receivables/statements.h"
#include "modules/reservations/availability.h"
#include "modules/rentals/closingreports.h"
#include "modules/reservations/rent.h"
#include "modules/reservations/reports.h"
#include "modules/reservations/rsalc.h"
#include "modules/reservations/schedulewindows.h"
#include "modules/reservations/windows.h"

#include "framework/report/reportwindow.h"
#include "framework/controls/windowregistry.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/formats.h"
#include "tests/support/documentformtest.h"
#include "tests/support/reporttext.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

using namespace zv;
using namespace zv::test;

namespace {

const QDate kReportDay(2024, 5, 20);
// Days counted from today: day 1 is today, day 0 yesterday.
QDate day(int n) { return kReportDay.addDays(n - 1); }
QString shownAmount(const Decimal& d) { return QLocale(QLocale::English).toString(d.toDouble(), 'f', 2); }
QVariant moneyOf(int v) { return QVariant::fromValue(Decimal(v)); }

struct Vehicle {
    const char* carno;
    int dayprice;
};
const Vehicle kVehicles[] = {{"V1", 1000}, {"V2", 800}, {"V3", 1200}, {"V4", 900}, {"V5", 700}, {"V6", 600}};
int dayPrice(const QString& carno) {
    for (const Vehicle& v : kVehicles)
        if (carno == v.carno) return v.dayprice;
    return 0;
}

// A reservation as the clerk types it: the default insurance line of 100 and the
// rent the form calculates from the vehicle's price.
struct Reservation {
    const char *ctmno, *carno;
    int from, to;  // days
    QDate booked;
    bool cancelled;
    bool overlapsAnother;  // the save asks whether to keep it
    const char* driverno = "";
    int tamount() const { return (to - from + 1) * dayPrice(carno) + 100; }
};
const Reservation kReservations[] = {
    {"C1", "V1", 2, 4, kReportDay, false, true, "DR1"},    // overlaps the rental of V1 on day 2
    {"C2", "V2", 3, 5, kReportDay, false, false, "DR1"},   // the day after the rental of V2 ends
    {"C1", "V3", 10, 12, day(-4), false, false},           // wholly inside the schedule's days
    {"C2", "V4", 33, 35, day(-1), false, false},           // after them
    {"C1", "V5", 20, 21, kReportDay, true, false, "DR2"},  // cancelled
    {"C1", "V6", 1, 3, day(-3), false, false},             // taken over by a rental at the counter
};

// A payment at the desk: the cash and card handed over, and on which day.
struct PaymentMade {
    int cash = 0, card = 0;
    QDate on;
};
// A rental priced by the rent calculation, paid at the desk, and its return (if
// any) with an extra charge and the payment then.
struct RentalMade {
    const char *ctmno, *ctmname, *carno;
    int from, to;   // the agreed days
    int takesOver;  // the reservation it takes over (index), or -1
    PaymentMade paid;
    bool returned;
    int extra;  // the return's own charge
    PaymentMade atReturn;
    int tamount() const { return (to - from + 1) * dayPrice(carno); }
};
const RentalMade kRentalsMade[] = {
    {"C1", "大安租車", "V1", -1, 2, -1, {.card = 4000, .on = day(-1)}, true, 300, {.cash = 500, .on = kReportDay}},
    {"C2", "北投貨運", "V2", -2, 2, -1, {.cash = 1000, .on = day(-2)}, false, 0, {}},
    // Its return's own charge is left partly open: 150 of the 200.
    {"C1", "大安租車", "V4", -9, 0, -1, {.cash = 9000, .on = day(-9)}, true, 200, {.cash = 50, .on = day(0)}},
    // Out since April and past its agreed return: still open, still out.
    {"C2", "北投貨運", "V5", -24, -23, -1, {.cash = 500, .on = day(-24)}, false, 0, {}},
    // Takes over the reservation of V6; 200 of the cash handed back as change.
    {"C1", "大安租車", "V6", 1, 3, 5, {.cash = 2000, .on = kReportDay}, false, 0, {}},
};

// The receipts the desk made, as the payments and the amounts due give them.
struct ReceiptMade {
    QString carno;
    QDate on;
    int cash, settled;
};
std::vector<ReceiptMade> receiptsMade() {
    std::vector<ReceiptMade> out;
    for (const RentalMade& r : kRentalsMade) {
        const int tendered = r.paid.cash + r.paid.card;
        out.push_back({r.carno, r.paid.on, r.paid.cash, std::min(tendered, r.tamount())});
        if (!r.returned) continue;
        const int due = r.tamount() - std::min(tendered, r.tamount()) + r.extra;
        out.push_back({r.carno, r.atReturn.on, r.atReturn.cash, std::min(r.atReturn.cash + r.atReturn.card, due)});
    }
    return out;
}

class ReportsOverSaves : public DocumentFormTest<reservations::ReservationForm> {
protected:
    ReportsOverSaves() : DocumentFormTest("rsalc_v") {}
    void SetUp() override {
        DocumentFormTest::SetUp();
        reservations::registerWindows();
        reservations::registerScheduleWindows();
        reservations::registerReservationReports();
        rentals::registerClosingReports();
        receivables::registerReceivableReports();
        QDir().mkpath(dir.filePath("rpt"));
        const QDir layouts(zv::test::sourceFile(__FILE__).dir().absoluteFilePath("../../../rpt"));
        for (const QFileInfo& f : layouts.entryInfoList({"*.rpt"}, QDir::Files))
            QFile::copy(f.filePath(), dir.filePath("rpt/" + f.fileName()));
        Clock::fix(QDateTime(kReportDay, QTime(9, 30)));
        env().set("_xtoday", kReportDay);
        // No "continue?" after a save, whole amounts, tax included, the vehicle's own
        // prices by calendar days; reservations R, rentals O, returns T and receipts I
        // numbered in sequence.
        for (const auto& [pos, v] : {std::pair{113, "1"},
                                     {251, "0"},
                                     {252, "0"},
                                     {263, "1"},
                                     {265, "0"},
                                     {365, "0"},
                                     {279, "RENT"},
                                     {267, "0"},
                                     {268, "R"},
                                     {291, "0"},
                                     {292, "O"},
                                     {289, "0"},
                                     {290, "T"},
                                     {340, "0"},
                                     {341, "I"}})
            setting(pos, v);
        // Receipts post the cash book at the save.
        for (const auto& [pos, v] : {std::pair{370, "1"}, {369, "1"}, {371, "0"}, {372, "K"}, {359, "CASHIN"}})
            setmark("5", pos, text::big5Width(v), v);
        row("rc.costi", {{"itemno", "INS"},
                         {"itemname", QStringLiteral("保險")},
                         {"amount", moneyOf(100)},
                         {"unit", QStringLiteral("次")},
                         {"bmark", 1}});
        row("rc.costi", {{"itemno", "RENT"}, {"itemname", QStringLiteral("租金")}, {"unit", QStringLiteral("天")}});
        row("rc.costi", {{"itemno", "CASHIN"}, {"itemname", QStringLiteral("收款")}});  // the cash book's account
        row("st.ctm", {{"ctmno", "C1"}, {"ctmname", QStringLiteral("大安租車")}, {"tel1", "02-1234"}});
        row("st.ctm", {{"ctmno", "C2"}, {"ctmname", QStringLiteral("北投貨運")}, {"tel1", "02-5678"}});
        for (const Vehicle& v : kVehicles)
            row("rv.ctmr", {{"carno", v.carno},
                            {"carbrand", "TOYOTA"},
                            {"carsize", "ALTIS"},
                            {"ckdname", QStringLiteral("轎車")},
                            {"dayprice", moneyOf(v.dayprice)}});
        row("st.driver", {{"driverno", "DR1"}, {"drname", QStringLiteral("王大明")}});
        row("st.driver", {{"driverno", "DR2"}, {"drname", QStringLiteral("李小華")}});
        // The rentals before the reservations that meet them, the take-over after its reservation.
        saveRentals(false);
        saveReservations();
        saveRentals(true);
    }
    void TearDown() override {
        if (report_) report_->release();
        delete schedule_;
        Clock::release();
        DocumentFormTest::TearDown();
    }

    // Each rental (those taking over a reservation, or the others) through the
    // counter's save with its payment, then its return.
    void saveRentals(bool takingOver) {
        db::Database& db = *Runtime::instance().database();
        const counter::DeskSettings desk = counter::deskSettings();
        for (const RentalMade& r : kRentalsMade) {
            if ((r.takesOver >= 0) != takingOver) continue;
            SCOPED_TRACE(r.carno);
            db::DataSession rent("countrent", &db);
            db::Cursor& h = rent.openView("routp_v", {}, false);
            db::Cursor& lines = rent.openView("roitem_v", {}, false);
            h.append();
            h.setValue("tradedate", day(r.from));
            h.setValue("rentdate", day(r.from));
            h.setValue("retdate", day(r.to));
            h.setValue("carno", r.carno);
            h.setValue("ctmno", r.ctmno);
            h.setValue("ctmname", QString::fromUtf8(r.ctmname));
            h.setValue("taxmark", 2);
            if (r.takesOver >= 0) h.setValue("rsalcno", reservationNumbers.at(r.takesOver));
            const reservations::RentOutcome priced = reservations::calculateRent(db, reservations::RentDocument::Rental, h, lines,
                                                                                 reservations::rentSettings(), desk.charges);
            ASSERT_TRUE(priced.ok) << priced.message.toStdString();
            const db::SaveOutcome saved =
                counter::saveQuickRental(db, h, lines, {.cash = r.paid.cash, .card = r.paid.card}, r.paid.on, desk);
            ASSERT_TRUE(saved.ok) << saved.message.toStdString() << saved.errors.join(";").toStdString();
            ASSERT_EQ(h.decimal("tamount"), Decimal(r.tamount()));
            if (!r.returned) continue;
            db::DataSession back("countret", &db);
            db::Cursor& ret = back.openView("retcar_v", {}, false);
            db::Cursor& none = back.openView("rcitem_v", {}, false);
            ret.append();
            ret.setValue("tradedate", r.atReturn.on);
            ret.setValue("ttime", "18:00");
            ret.setValue("otradeno", h.text("tradeno"));
            // What the return window takes over from the rental.
            ret.setValue("ctmno", r.ctmno);
            ret.setValue("ctmname", QString::fromUtf8(r.ctmname));
            ret.setValue("carno", r.carno);
            ret.setValue("retdate", day(r.to));
            ret.setValue("taxmark", 2);
            ret.setValue("amount", moneyOf(r.extra));
            ret.setValue("tamount", moneyOf(r.extra));
            const db::SaveOutcome closed =
                counter::saveQuickReturn(db, ret, none, {.cash = r.atReturn.cash, .card = r.atReturn.card}, r.atReturn.on, desk);
            ASSERT_TRUE(closed.ok) << closed.message.toStdString() << closed.errors.join(";").toStdString();
        }
    }

    // Each reservation typed into the form and saved from its bar.
    void saveReservations() {
        openWith(&reservations::openReservationForm, {1, 1});
        for (const Reservation& r : kReservations) {
            SCOPED_TRACE(r.carno);
            click(fw::CmdMenu::New);
            typeInto("Fgetkey2", r.ctmno);
            typeInto("Fgetkey5", r.carno);
            if (*r.driverno) typeInto("Fgetkey6", r.driverno);
            put("datadate", r.booked);
            put("rentdate", day(r.from));
            put("retdate", day(r.to));
            if (r.cancelled) put("cancelmk", 1);
            form->calculateRent();
            if (r.overlapsAnother) ui->answer(6);  // keep it all the same
            click(fw::CmdMenu::Save);
            ASSERT_EQ(form->condflag(), fw::kIdle) << messages().join("|").toStdString();
            EXPECT_EQ(ui->pendingAnswers(), 0u);
            EXPECT_EQ(form->reservation().decimal("tamount"), Decimal(r.tamount()));
            reservationNumbers << form->reservation().text("rsalcno");
        }
    }

    // A report window opened as the menu opens it, `setup` filling its criteria,
    // printed to PDF and read back.
    QString report(const QString& name, const std::function<void()>& setup = {}, const QVariantList& args = {1, 4}) {
        if (report_) report_->release();
        report_ = qobject_cast<fw::StdForm*>(fw::openWindow(name, args));
        if (!report_) return {};
        if (setup) setup();
        ui->shown.clear();
        return printedText(report_, dir.filePath(name + ".pdf"));
    }
    QLineEdit* box(const QString& variable) { return qobject_cast<QLineEdit*>(fw::reportWindowControl(report_, variable)); }
    // Whether a line of `text` starts with `head` and ends with `amount`.
    static bool lineEndsWith(const QString& text, const QString& head, const Decimal& amount) {
        return text.contains(QRegularExpression(
            QRegularExpression::escape(head) + ".*\\s" + QRegularExpression::escape(shownAmount(amount)) + "\\s*$",
            QRegularExpression::MultilineOption));
    }

    QStringList reservationNumbers;  // in the order of kReservations
    fw::StdForm* report_ = nullptr;
    reservations::ScheduleForm* schedule_ = nullptr;
};

const QString R = QStringLiteral("☆"), O = QStringLiteral("★");
QString dots(int n) { return QString(n, '.'); }
// The 31 day cells of a schedule row as shown, "." for a blank one.
QString dayCells(const QAbstractItemModel* m, int row, int firstDayColumn) {
    QString out;
    for (int n = 0; n < 31; ++n) {
        const QString c = m->data(m->index(row, firstDayColumn + n)).toString().trimmed();
        out += c.isEmpty() ? QString(".") : c;
    }
    return out;
}

// The day cells of each vehicle and driver over the 31 days from today, and the
// free days the free-vehicles rows give for the first six: a day is free where the
// vehicle schedule shows nothing, except for a vehicle still out past its agreed
// return.
TEST_F(ReportsOverSaves, TheSchedulesAndTheFreeDaysShowWhatWasSaved) {
    const struct {
        const char* what;
        const char* carno;
        QString cells;
        bool stillOut;
    } cases[] = {
        {"overlapping: the rental wins the shared day", "V1", O + O + R + R + dots(27), false},
        {"adjacent: the reservation the day after the rental", "V2", O + O + R + R + R + dots(26), false},
        {"inside", "V3", dots(9) + R + R + R + dots(19), false},
        {"outside: a rental ended yesterday, a booking after day 31", "V4", dots(31), false},
        {"cancelled, and a rental from April not yet back", "V5", dots(31), true},
        {"taken over: the rental alone", "V6", O + O + O + dots(28), false},
    };
    schedule_ = qobject_cast<reservations::ScheduleForm*>(fw::openWindow("vehisch", {1, 2}));
    ASSERT_NE(schedule_, nullptr);
    schedule_->resize(1200, 700);
    reservations::DayGrid& grid = *schedule_->dayGrid();
    grid.queryButton()->click();
    const QAbstractItemModel* m = grid.grid()->model();
    ASSERT_EQ(m->rowCount(), int(std::size(cases)));
    QStringList wantFree;
    for (int row = 0; row < m->rowCount(); ++row) {
        SCOPED_TRACE(cases[row].what);
        EXPECT_EQ(m->data(m->index(row, 0)).toString().trimmed(), cases[row].carno);
        EXPECT_EQ(dayCells(m, row, 1), cases[row].cells);
    }
    for (int n = 1; n <= 6; ++n)
        for (const auto& c : cases)
            if (!c.stillOut && c.cells[n - 1] == '.') wantFree << QString("%1 %2").arg(n).arg(c.carno);

    // The driver of both reservations is taken from the first one's start to the
    // second one's end; the cancelled booking's driver is free.
    delete schedule_;
    schedule_ = qobject_cast<reservations::ScheduleForm*>(fw::openWindow("drvsch", {1, 3}));
    ASSERT_NE(schedule_, nullptr);
    schedule_->dayGrid()->queryButton()->click();
    const QAbstractItemModel* drivers = schedule_->dayGrid()->grid()->model();
    ASSERT_EQ(drivers->rowCount(), 2);
    EXPECT_EQ(dayCells(drivers, 0, 2), "." + R + R + R + R + dots(26));
    EXPECT_EQ(dayCells(drivers, 1, 2), dots(31));

    db::Cursor rows("rows", reservations::freeDayFields());
    reservations::fillFreeDays(*Runtime::instance().database(), rows, {day(1), day(6), kReportDay});
    QStringList free;
    for (rows.goTop(); !rows.eof(); rows.skip())
        free << QString("%1 %2").arg(kReportDay.daysTo(rows.date("datadate")) + 1).arg(rows.text("carno"));
    EXPECT_EQ(free, wantFree);
}

// The daily closing over the receipts the desk made, and the reservations report
// over the bookings: each total the sum of what was saved.
TEST_F(ReportsOverSaves, TheClosingAndReservationTotalsAreTheSumsOfWhatWasSaved) {
    const std::vector<ReceiptMade> receipts = receiptsMade();
    struct Case {
        const char* what;
        QDate from, to;
        QString carno;
    };
    const Case cases[] = {
        {"today: the return's payment less the change", kReportDay, kReportDay, {}},
        {"the month so far", {2024, 5, 1}, kReportDay, {}},
        {"one vehicle: its rental's receipt and its return's", {2024, 5, 1}, kReportDay, "V1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int count = 0;
        Decimal cash, settled;
        for (const ReceiptMade& r : receipts)
            if (r.on >= c.from && r.on <= c.to && (c.carno.isEmpty() || r.carno == c.carno))
                ++count, cash += r.cash, settled += r.settled;
        const QString text = report("pdaypay", [&] {
            box("ldBdatadate")->setText(dtoc(c.from));
            box("ldEdatadate")->setText(dtoc(c.to));
            box("lcCarno")->setText(c.carno);
        });
        ASSERT_GT(count, 0);
        EXPECT_TRUE(text.contains(
            QRegularExpression(QStringLiteral("收款小計:\\s+") + QRegularExpression::escape(shownAmount(cash)) + "\\s")))
            << text.toStdString();
        EXPECT_TRUE(lineEndsWith(text, QStringLiteral("收款小計:"), settled)) << text.toStdString();
        EXPECT_TRUE(lineEndsWith(text, QStringLiteral("合計: %1 筆").arg(count), settled)) << text.toStdString();
    }

    // Booked up to today and not cancelled, whichever day they are for.
    int booked = 0;
    Decimal total;
    for (const Reservation& r : kReservations)
        if (!r.cancelled && r.booked <= kReportDay) ++booked, total += Decimal(r.tamount());
    const QString text = report("pdayrsalc");
    EXPECT_EQ(ReportWindowTest::matches(text, "\\b(R\\d{5})\\b").size(), booked) << text.toStdString();
    EXPECT_TRUE(lineEndsWith(text, QStringLiteral("合計: %1 筆").arg(booked), total)) << text.toStdString();
    // Picked up today: the reservation the counter's rental took over, marked so.
    const QString pickups = report("pdayrcar");
    EXPECT_EQ(ReportWindowTest::matches(pickups, "\\b(R\\d{5})\\b"), QStringList{reservationNumbers.at(5)})
        << pickups.toStdString();
    EXPECT_TRUE(pickups.contains(QRegularExpression(reservationNumbers.at(5) + QStringLiteral("\\s.*已出車"))))
        << pickups.toStdString();
}

// The statement of a customer whose April rental is still partly open: carried as
// the balance before May, then May's open rental line by line.
TEST_F(ReportsOverSaves, TheStatementCarriesWhatWasLeftOpenBeforeTheMonth) {
    Decimal before, within;
    for (const RentalMade& r : kRentalsMade) {
        if (QString(r.ctmno) != "C2") continue;
        const Decimal open = Decimal(r.tamount() - std::min(r.paid.cash + r.paid.card, r.tamount()));
        (day(r.from) < QDate(2024, 5, 1) ? before : within) += open;
    }
    ASSERT_FALSE(before.isZero());
    const QString text = report("pctmde",
                                [&] {
                                    box("lcBctmno")->setText("C2");
                                    box("lcEctmno")->setText("C2");
                                },
                                {3, 1});
    EXPECT_TRUE(text.contains(
        QRegularExpression(QStringLiteral("^\\s*上期未收\\s+") + QRegularExpression::escape(shownAmount(before)) + "\\s*$",
                           QRegularExpression::MultilineOption)))
        << text.toStdString() << ui->shown.size();
    EXPECT_TRUE(text.contains(QStringLiteral("上期未收: %1").arg(shownAmount(before)))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("本期應收: %1").arg(shownAmount(within)))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("應收合計: %1").arg(shownAmount(before + within)))) << text.toStdString();
    // May's rental of V2 by its rent line.
    EXPECT_TRUE(text.contains(QRegularExpression("RENT\\s.*" + QRegularExpression::escape(shownAmount(Decimal(5 * 800))))))
        << text.toStdString();
}

// The counter's quick return saves no lines: its open charge still stands as a row
// of the statement that lists lines, so the rows add up to what is due.
TEST_F(ReportsOverSaves, AReturnWithoutLinesStandsOnTheStatementAsOneRow) {
    db::Statement q = Runtime::instance().database()->prepare(
        "SELECT r.tradeno FROM rc.retcar r JOIN rc.routp o ON o.tradeno = r.otradeno "
        "WHERE o.carno = 'V4' AND r.moneypay + r.discount < r.tamount");
    ASSERT_TRUE(q.step()) << "the return of V4 is still partly open";
    const QString returnNo = q.columnText(0);
    const QString text = report("pctmde",
                                [&] {
                                    box("lcBctmno")->setText("C1");
                                    box("lcEctmno")->setText("C1");
                                },
                                {3, 1});
    EXPECT_TRUE(text.contains(QRegularExpression(QRegularExpression::escape(returnNo) + "\\s.*" +
                                                 QRegularExpression::escape(shownAmount(Decimal(200))))))
        << text.toStdString();
}

}  // namespace
