// The schedules and the availability lists over 500 vehicles, 300,000 reservations
// and 1,000,000 rentals, through their real widgets on the offscreen platform: the
// vehicle schedule's query for 31 days (target under 200 ms), the availability
// picker opened, queried and painted (under 200 ms), and the free-vehicles rows of
// a month.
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
constexpr int kReservations = 300000;
constexpr int kRentals = 1000000;
const QDate kFirst(2020, 1, 1);
const QDate kToday(2025, 6, 1);   // the last of the history's days lies ahead of it

std::shared_ptr<ScriptedInteraction> ui;

QString car(int i) { return QString("CAR%1").arg(i % kVehicles, 4, 10, QChar('0')); }
QString iso(const QDate& d) { return d.toString(Qt::ISODate); }

void fill(db::Database& db) {
    db::Transaction t(db);
    db::Statement v = db.prepare("INSERT INTO rv.ctmr (carno, carbrand, carsize, ckdname) VALUES (?, ?, ?, ?)");
    for (int i = 0; i < kVehicles; ++i) {
        v.bindAll({car(i), QString("BRAND%1").arg(i % 20), QString("MODEL%1").arg(i % 60), QString("KIND%1").arg(i % 5)});
        v.step();
        v.reset();
    }
    // Bookings spread over 2,000 days: about one rental a day for each vehicle.
    db::Statement r = db.prepare(
        "INSERT INTO rc.rsalc (rsalcno, carno, driverno, rentdate, retdate, cancelmk, obmark) VALUES (?, ?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < kReservations; ++i) {
        const QDate d = kFirst.addDays((i * 7) % 2000);
        r.bindAll({QString("R%1").arg(i, 9, 10, QChar('0')), car(i), QString("D%1").arg(i % 200), iso(d), iso(d.addDays(i % 4)),
                   i % 10 == 0 ? 1 : 0, i % 3 == 0 ? 1 : 0});
        r.step();
        r.reset();
    }
    db::Statement o = db.prepare(
        "INSERT INTO rc.routp (tradeno, carno, driverno, rentdate, retdate, rtradeno) VALUES (?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < kRentals; ++i) {
        const QDate d = kFirst.addDays(i / kVehicles);
        o.bindAll({QString("O%1").arg(i, 9, 10, QChar('0')), car(i), QString("D%1").arg(i % 200), iso(d), iso(d.addDays(i % 3)),
                   d < kToday ? QString("T%1").arg(i) : QString()});
        o.step();
        o.reset();
    }
    t.commit();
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

BENCHMARK(VehicleScheduleOf31Days)->Unit(benchmark::kMillisecond);
BENCHMARK(AvailabilityPicker)->Unit(benchmark::kMillisecond);
BENCHMARK(FreeVehiclesOfAMonth)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::runInProgram(argc, argv, [](bench::WindowProgram& program) {
        ui = program.ui;
        fill(program.db());
        reservations::registerWindows();
        reservations::registerScheduleWindows();
        // The working date the windows start from, in the busy part of the history.
        Clock::fix(QDateTime(kToday, QTime(9, 0)));
        env().set("_xtoday", kToday);
    });
}
