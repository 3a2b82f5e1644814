// The reservation form over 200,000 reservations and a price list of 2,000 entries
// with 50,000 special prices, through its real widgets on the offscreen platform:
// the rent of a 30-day booking (target under 5 ms), the save of a reservation with
// 20 lines (under 30 ms), opening the form and moving to the last reservation
// (under 50 ms).
#include "windowbench.h"

#include <benchmark/benchmark.h>

#include "framework/controls/cmdmenu.h"
#include "modules/reservations/rsalc.h"
#include "modules/reservations/windows.h"
#include "services/env.h"
#include "services/settings.h"

using namespace zv;

namespace {

// These sizes also shape the data: 50,000 specials over 2,000 entries make 25 for each entry.
constexpr int kReservations = 200000;
constexpr int kEntries = 2000;
constexpr int kSpecials = 50000;

std::shared_ptr<ScriptedInteraction> ui;

// Fills all tables in one transaction, so the rows are committed together at the end and not one
// by one.
void fill(db::Database& db) {
    db::Transaction t(db);
    db::Statement r =
        db.prepare("INSERT INTO rc.rsalc (rsalcno, datadate, ctmno, carno, rentdate, retdate) VALUES (?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < kReservations; ++i) {
        // Offsets 0 to 1499 end at 2024-02-08, so with three days added every filled reservation
        // is over before the booking of March 2024 begins.
        const QDate d = QDate(2020, 1, 1).addDays(i % 1500);
        r.bindAll({QString("R%1").arg(i, 9, 10, QChar('0')), d.toString(Qt::ISODate), QString("C%1").arg(i % 5000),
                   QString("CAR%1").arg(i % 800), d.toString(Qt::ISODate), d.addDays(3).toString(Qt::ISODate)});
        r.step();
        r.reset();
    }
    db::Statement e = db.prepare(
        "INSERT INTO rv.carcharge (chargeno, carbrand, carsize, carcap, dayprice, holidaymk, muldmk, dmk, damount1, damount2, "
        "ddcharge1, ddcharge2) VALUES (?, ?, ?, '', 8000000, 1, 1, 1, 1, 7, 7000000, 6000000)");
    // Each entry has its own carsize, while 40 share a brand: i = 1017 gives P001017, BRAND17 and
    // MODEL1017, the one newBooking asks for.
    for (int i = 0; i < kEntries; ++i) {
        e.bindAll({QString("P%1").arg(i, 6, 10, QChar('0')), QString("BRAND%1").arg(i % 50), QString("MODEL%1").arg(i)});
        e.step();
        e.reset();
    }
    db::Statement s =
        db.prepare("INSERT INTO rv.carchargei (chargeno, begindate, enddate, ctmno, dcharge) VALUES (?, ?, ?, ?, 5000000)");
    for (int i = 0; i < kSpecials; ++i) {
        // Entry, customer and date cycle separately. P001017 and C17 meet at i = 5017, 15017,
        // 25017, 35017 and 45017, whose three-day periods start on January 18, April 27 or August
        // 5, outside the booking's days.
        const QDate d = QDate(2024, 1, 1).addDays(i % 300);
        s.bindAll({QString("P%1").arg(i % kEntries, 6, 10, QChar('0')), d.toString(Qt::ISODate),
                   d.addDays(2).toString(Qt::ISODate), QString("C%1").arg(i % 5000)});
        s.step();
        s.reset();
    }
    db.exec("INSERT INTO rc.costi (itemno, itemname, unit) VALUES ('RENT', 'rent', 'D')");
    t.commit();
}

reservations::ReservationForm* openForm() {
    return bench::openRegister<reservations::ReservationForm>(reservations::openReservationForm, {1, 1});
}

// New is clicked before the values are stored, as they belong to the new record. March 1 to 30
// makes 30 days when both ends are counted.
void newBooking(reservations::ReservationForm* w) {
    w->bar()->click(fw::CmdMenu::New);
    w->storeValue("rsalc_v.ctmno", "C17");
    w->storeValue("rsalc_v.carbrand", "BRAND17");
    w->storeValue("rsalc_v.carsize", "MODEL1017");
    w->storeValue("rsalc_v.rentdate", QDate(2024, 3, 1));
    w->storeValue("rsalc_v.retdate", QDate(2024, 3, 30));
}

void RentOfA30DayBooking(benchmark::State& state) {
    reservations::ReservationForm* w = openForm();
    newBooking(w);
    for (auto _ : state) w->calculateRent();
    // The rent is calculated many times on one booking, so exactly one line also shows that the
    // runs did not pile up lines.
    if (w->lines().count() != 1) state.SkipWithError("no rent line");
    // Drops the unsaved booking before the window is closed.
    w->bar()->click(fw::CmdMenu::Undo);
    bench::closeWindow(w);
}

void SaveWith20Lines(benchmark::State& state) {
    reservations::ReservationForm* w = openForm();
    for (auto _ : state) {
        // Typing the booking and its lines is kept out of the time; only the click on Save is
        // measured.
        state.PauseTiming();
        newBooking(w);
        db::Cursor& l = w->lines();
        for (int i = 1; i <= 20; ++i) {
            l.append();
            l.setValue("itemno", "RENT");
            l.setValue("tradeqty", i);
            l.setValue("saleprice", QVariant::fromValue(Decimal(100)));
        }
        state.ResumeTiming();
        w->bar()->click(fw::CmdMenu::Save);
    }
    // A save that went through leaves the form idle. This is read once, after the last iteration.
    if (w->condflag() != fw::kIdle) state.SkipWithError("not saved");
    bench::closeWindow(w);
}

void OpenAndMoveToLast(benchmark::State& state) {
    for (auto _ : state) {
        reservations::ReservationForm* w = openForm();
        w->navigator()->end();
        // Closing is not timed, but each iteration needs a new window, so it happens inside the
        // loop.
        state.PauseTiming();
        bench::closeWindow(w);
        state.ResumeTiming();
    }
}

// With no fixed iteration count the library may call a case several times, so each one opens and
// closes its own form.
BENCHMARK(RentOfA30DayBooking)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveWith20Lines)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenAndMoveToLast)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::runInProgram(argc, argv, [](bench::WindowProgram& program) {
        ui = program.ui;
        for (const auto& [pos, value] : {std::pair{113, "1"}, {265, "2"}, {365, "0"}, {267, "0"}, {252, "0"}})
            setmark("1", pos, 1, value);
        // Must name the item that fill() puts into costi.
        setmark("1", 279, 10, "RENT");
        fill(program.db());
        reservations::registerWindows();
    });
}
