// The schedules and the availability lists over 500 vehicles and a history of
// 10,000 and 100,000 rentals (`--rows=` for others, as --rows=10000,100000,1000000)
// with three reservations for every ten rentals, through their real widgets on the
// offscreen platform: the vehicle schedule's query for 31 days (target under 50 ms),
// the availability picker opened, queried and painted (under 50 ms), and the
// free-vehicles rows of a month. The history runs back from the working date, a
// rental a day for each vehicle and 150 bookings a day, so the days the windows show
// are as full at every size.
#include "windowbench.h"

#include <benchmark/benchmark.h>

#include "framework/controls/cursorgrid.h"
#include "framework/registry/pickers.h"
#include "framework/registry/windowregistry.h"
#include "modules/reservations/availability.h"
#include "modules/reservations/schedulewindows.h"
#include "modules/reservations/windows.h"
#include "services/clock.h"
#include "services/env.h"

#include <QToolButton>

using namespace zv;

namespace {

constexpr int kVehicles = 500;
const QDate kToday(2025, 6, 1);

std::shared_ptr<ScriptedInteraction> ui;
int filled = 0;

QString car(int i) { return QString("CAR%1").arg(i % kVehicles, 4, 10, QChar('0')); }
QString iso(const QDate& d) { return d.toString(Qt::ISODate); }

// Grows the history to n rentals and 3n/10 reservations, the vehicles made with the first.
void fillTo(int n) {
    if (filled >= n) return;
    db::Database& db = *Runtime::instance().database();
    db::Transaction t(db);
    if (filled == 0) {
        db::Statement v = db.prepare("INSERT INTO rv.ctmr (carno, carbrand, carsize, ckdname) VALUES (?, ?, ?, ?)");
        for (int i = 0; i < kVehicles; ++i) {
            v.bindAll({car(i), QString("BRAND%1").arg(i % 20), QString("MODEL%1").arg(i % 60), QString("KIND%1").arg(i % 5)});
            v.step();
            v.reset();
        }
    }
    // Bookings from two months ahead back into the past, 150 a day.
    db::Statement r = db.prepare(
        "INSERT INTO rc.rsalc (rsalcno, carno, driverno, rentdate, retdate, cancelmk, obmark) VALUES (?, ?, ?, ?, ?, ?, ?)");
    for (int i = filled * 3 / 10; i < n * 3 / 10; ++i) {
        const QDate d = kToday.addDays(60 - i / 150);
        r.bindAll({QString("R%1").arg(i, 9, 10, QChar('0')), car(i), QString("D%1").arg(i % 200), iso(d), iso(d.addDays(i % 4)),
                   i % 10 == 0 ? 1 : 0, i % 3 == 0 ? 1 : 0});
        r.step();
        r.reset();
    }
    // A rental a day for each vehicle, from five days ahead back into the past; those
    // from today on are still out.
    db::Statement o = db.prepare(
        "INSERT INTO rc.routp (tradeno, carno, driverno, rentdate, retdate, rtradeno) VALUES (?, ?, ?, ?, ?, ?)");
    for (int i = filled; i < n; ++i) {
        const QDate d = kToday.addDays(5 - i / kVehicles);
        o.bindAll({QString("O%1").arg(i, 9, 10, QChar('0')), car(i), QString("D%1").arg(i % 200), iso(d), iso(d.addDays(i % 3)),
                   d < kToday ? QString("T%1").arg(i) : QString()});
        o.step();
        o.reset();
    }
    t.commit();
    filled = n;
}

void VehicleScheduleOf31Days(benchmark::State& state) {
    auto* w = static_cast<reservations::ScheduleForm*>(fw::openWindow("vehisch", {1, 2}));
    w->resize(1200, 700);
    QApplication::processEvents();
    reservations::DayGrid& g = *w->dayGrid();
    for (auto _ : state) {
        g.queryButton()->click();
        QApplication::processEvents();
    }
    if (g.rows().count() != kVehicles) state.SkipWithError("not every vehicle listed");
    bench::closeWindow(w);
}

void AvailabilityPicker(benchmark::State& state) {
    fw::StdForm caller("routp", "rental", true);
    int rows = 0;
    ui->onEveryDialog("rentcar", [&rows](QDialog& d) {
        bench::shownAndPainted(d);
        rows = static_cast<reservations::AvailabilityPicker&>(d).dayGrid()->rows().count();
        return 0;
    });
    for (auto _ : state) fw::runPick("rentcar", {}, &caller);
    if (rows != kVehicles) state.SkipWithError("not every vehicle listed");
}

void FreeVehiclesOfAMonth(benchmark::State& state) {
    db::Database& db = *Runtime::instance().database();
    int rows = 0;
    for (auto _ : state) {
        db::Cursor c("rows", reservations::freeDayFields());
        rows = reservations::fillFreeDays(db, c, {kToday, kToday.addDays(30), kToday});
    }
    state.counters["rows"] = rows;
}

}  // namespace

int main(int argc, char** argv) {
    return bench::runInProgram(argc, argv, [&](bench::WindowProgram& program) {
        ui = program.ui;
        bench::registerBySize(argc, argv, fillTo,
                              {{"VehicleScheduleOf31Days", VehicleScheduleOf31Days},
                               {"AvailabilityPicker", AvailabilityPicker},
                               {"FreeVehiclesOfAMonth", FreeVehiclesOfAMonth}});
        reservations::registerWindows();
        reservations::registerScheduleWindows();
        // The working date the windows start from, in the busy part of the history.
        Clock::fix(QDateTime(kToday, QTime(9, 0)));
        env().set("_xtoday", kToday);
    });
}
