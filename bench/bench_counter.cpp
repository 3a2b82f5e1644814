// The counter over 500 vehicles, 300,000 reservations and 1,000,000 rentals (of
// which 200 are still out), through its real widgets on the offscreen platform:
// opening the counter with its lists (target under 300 ms), rebuilding the lists
// after an action (under 150 ms) and a quick rental saved with its payment (under
// 50 ms).
#include "windowbench.h"

#include <benchmark/benchmark.h>

#include "modules/counter/counter.h"
#include "modules/counter/quickrent.h"
#include "modules/counter/windows.h"
#include "services/env.h"
#include "services/settings.h"
#include "services/text.h"

using namespace zv;

namespace {

constexpr int kVehicles = 500;
constexpr int kReservations = 300000;
constexpr int kRentals = 1000000;
constexpr int kOut = 200;

bench::WindowProgram* program = nullptr;
const QDate kToday(2024, 6, 1);

void set(const QString& s, int pos, const QString& v) { setmark(s, pos, text::big5Width(v), v); }

void fill(db::Database& db) {
    db::Transaction t(db);
    db::Statement v = db.prepare("INSERT INTO rv.ctmr (carno, carbrand, carsize, ckdname, carcap, colorname, dayprice) "
                                 "VALUES (?, ?, ?, 'SEDAN', '1800', 'WHITE', 10000000)");
    for (int i = 0; i < kVehicles; ++i) {
        v.bindAll({QString("CAR%1").arg(i, 4, 10, QChar('0')), QString("BRAND%1").arg(i % 10), QString("MODEL%1").arg(i % 40)});
        v.step();
        v.reset();
    }
    // Rentals over the years before today, all returned but the last kOut.
    db::Statement r = db.prepare("INSERT INTO rc.routp (tradeno, tradedate, ctmname, carno, rentdate, retdate, rtradeno) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < kRentals; ++i) {
        const bool out = i >= kRentals - kOut;
        const QDate d = out ? kToday.addDays(-(i % 5)) : kToday.addDays(-4000 + (i * 4000LL) / kRentals);
        const QString iso = d.toString(Qt::ISODate);
        r.bindAll({QString("O%1").arg(i, 9, 10, QChar('0')), iso, QString("N%1").arg(i % 9000),
                   QString("CAR%1").arg(out ? (i % kOut) : (i % kVehicles), 4, 10, QChar('0')), iso,
                   d.addDays(2).toString(Qt::ISODate), out ? QString("") : QString("T%1").arg(i)});
        r.step();
        r.reset();
    }
    db::Statement s = db.prepare("INSERT INTO rc.rsalc (rsalcno, datadate, carno, rentdate, retdate, obmark) VALUES (?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < kReservations; ++i) {
        const QDate d = kToday.addDays(-1500 + (i * 1600LL) / kReservations);
        const QString iso = d.toString(Qt::ISODate);
        s.bindAll({QString("R%1").arg(i, 9, 10, QChar('0')), iso, QString("CAR%1").arg(i % kVehicles, 4, 10, QChar('0')), iso,
                   d.addDays(3).toString(Qt::ISODate), d < kToday ? 1 : 0});
        s.step();
        s.reset();
    }
    t.commit();
}

void BM_OpenCounter(benchmark::State& state) {
    for (auto _ : state) {
        auto* w = bench::openRegister<counter::CounterForm>(&counter::openCounter, {});
        benchmark::DoNotOptimize(w->groups().count());
        state.PauseTiming();
        bench::closeWindow(w);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenCounter)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RebuildAfterAction(benchmark::State& state) {
    auto* w = bench::openRegister<counter::CounterForm>(&counter::openCounter, {});
    for (auto _ : state) {
        w->rebuildFree();
        w->clearHeader();
        w->rebuildUnreturned();
        QApplication::processEvents();
    }
    benchmark::DoNotOptimize(w->unreturned().count());
    bench::closeWindow(w);
}
BENCHMARK(BM_RebuildAfterAction)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_QuickRentalWithPayment(benchmark::State& state) {
    db::Database& db = program->db();
    const counter::DeskSettings s = counter::deskSettings();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        db::DataSession session("countrent", &db);
        db::Cursor& h = session.openView("routp_v", {}, false);
        db::Cursor& l = session.openView("roitem_v", {}, false);
        h.append();
        h.setValue("tradedate", kToday);
        h.setValue("rentdate", kToday);
        h.setValue("retdate", kToday.addDays(2));
        h.setValue("carno", QString("CAR%1").arg(kOut + (n++ % (kVehicles - kOut)), 4, 10, QChar('0')));
        h.setValue("ctmname", "WALK-IN");
        h.setValue("taxmark", 2);
        l.append();
        l.setValue("itemno", "RENT");
        l.setValue("tradeqty", 3);
        l.setValue("saleprice", QVariant::fromValue(Decimal(1000)));
        l.setValue("gamount", QVariant::fromValue(Decimal(3000)));
        state.ResumeTiming();
        const db::SaveOutcome r = counter::saveQuickRental(db, h, l, {.cash = Decimal(3000)}, kToday, s);
        if (!r.ok) state.SkipWithError((r.message + r.errors.join(";")).toUtf8().constData());
        state.PauseTiming();
        // Return it again so that the next rental finds the vehicle free.
        db.scalar("UPDATE rc.routp SET rtradeno = 'X' WHERE tradeno = ?", {h.text("tradeno")});
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QuickRentalWithPayment)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
    return bench::runInProgram(argc, argv, [](bench::WindowProgram& p) {
        program = &p;
        counter::registerWindows();
        env().set("_xtoday", kToday);
        set("1", 291, "0");
        set("1", 292, "O");
        set("1", 340, "0");
        set("1", 341, "I");
        set("1", 252, "0");
        set("5", 370, "1");
        set("5", 369, "1");
        set("5", 371, "0");
        set("5", 372, "K");
        set("5", 359, "CASHIN");
        fill(p.db());
    });
}
