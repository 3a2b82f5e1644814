// The schedules and the availability lists over 500 vehicles with 10,000, 100,000
// and 1,000,000 rentals and three reservations for every ten rentals (or the
// rental counts `--rows=` lists; the tables grow from one size to the next), through
// their real widgets on the offscreen platform: the vehicle schedule's query for 31
// days (target under 50 ms at every size), the availability picker opened, queried
// and painted (under 50 ms), and the free-vehicles rows of a month.
#include "tablefill.h"
#include "windowbench.h"

#include <benchmark/benchmark.h>

#include "framework/controls/cursorgrid.h"
#include "framework/controls/pickers.h"
#include "framework/controls/windowregistry.h"
#include "modules/reservations/availability.h"
#include "modules/reservations/schedulewindows.h"
#include "modules/reservations/windows.h"
#include "services/clock.h"
#include "services/env.h"

#include <QToolButton>

using namespace zv;

namespace {

constexpr int kVehicles = 500;
constexpr int kDays = 2000;  // the history's days, from kFirst
const QDate kFirst(2020, 1, 1);
const QDate kToday(2025, 6, 1);  // the last of the history's days lies ahead of it

std::shared_ptr<ScriptedInteraction> ui;

QString car(int i) { return QString("CAR%1").arg(i % kVehicles, 4, 10, QChar('0')); }
QString iso(const QDate& d) { return d.toString(Qt::ISODate); }
// Row i's day, scattered over the history so that the first rows of any size cover it all.
QDate dayOf(int i, int stride) { return kFirst.addDays(int((qint64(i) * stride) % kDays)); }

bench::GrowingTable reservationTable("rc.rsalc", {"rsalcno", "carno", "driverno", "rentdate", "retdate", "cancelmk", "obmark"},
                                     [](int i) -> QVariantList {
                                         const QDate d = dayOf(i, 7);
                                         return {QString("R%1").arg(i, 9, 10, QChar('0')),
                                                 car(i),
                                                 QString("D%1").arg(i % 200),
                                                 iso(d),
                                                 iso(d.addDays(i % 4)),
                                                 i % 10 == 0 ? 1 : 0,
                                                 i % 3 == 0 ? 1 : 0};
                                     });
bench::GrowingTable rentalTable(
    "rc.routp", {"tradeno", "carno", "driverno", "rentdate", "retdate", "rtradeno"}, [](int i) -> QVariantList {
        // Whole runs of the fleet on one day; a vehicle's days follow one another by a stride prime to the history's length.
        const QDate d = dayOf(i / kVehicles, 1009);
        return {QString("O%1").arg(i, 9, 10, QChar('0')),      car(i), QString("D%1").arg(i % 200), iso(d), iso(d.addDays(i % 3)),
                d < kToday ? QString("T%1").arg(i) : QString()};
    });

// The rows a case asks for: its rentals and three reservations for every ten.
void grow(benchmark::State& state) {
    db::Database& db = *Runtime::instance().database();
    rentalTable.growTo(db, int(state.range(0)));
    reservationTable.growTo(db, int(state.range(0)) / 10 * 3);
}

void fillVehicles(db::Database& db) {
    bench::insertRows(db, "rv.ctmr", {"carno", "carbrand", "carsize", "ckdname"}, 0, kVehicles, [](int i) -> QVariantList {
        return {car(i), QString("BRAND%1").arg(i % 20), QString("MODEL%1").arg(i % 60), QString("KIND%1").arg(i % 5)};
    });
}

void VehicleScheduleOf31Days(benchmark::State& state) {
    grow(state);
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
    grow(state);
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
    grow(state);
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
        fillVehicles(program.db());
        reservations::registerWindows();
        reservations::registerScheduleWindows();
        // The working date the windows start from, in the busy part of the history.
        Clock::fix(QDateTime(kToday, QTime(9, 0)));
        env().set("_xtoday", kToday);
        // One size after the other, so the tables only grow.
        for (const int n : bench::sizesFrom(argc, argv, {10000, 100000, 1000000})) {
            benchmark::RegisterBenchmark("VehicleScheduleOf31Days", VehicleScheduleOf31Days)
                ->Arg(n)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("AvailabilityPicker", AvailabilityPicker)->Arg(n)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("FreeVehiclesOfAMonth", FreeVehiclesOfAMonth)->Arg(n)->Unit(benchmark::kMillisecond);
        }
    });
}
