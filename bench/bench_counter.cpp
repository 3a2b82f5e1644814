// The counter over 500 vehicles, 300,000 reservations and 1,000,000 rentals (of
// which 200 are still out), through its real widgets on the offscreen platform:
// opening the counter with its lists (target under 300 ms), rebuilding the lists
// as their refresh buttons do (under 150 ms) and a quick rental made in its window:
// the total and the cash typed, OK pressed, the rental saved with its payment, the
// window gone and the counter's lists brought up to date (the rented vehicle out of
// the free list, its rental into the unreturned one) and painted again. Its anchor
// is the same save called on the same rows without a window; their ratio is
// printed at the end.
#include "tablefill.h"
#include "windowbench.h"

#include <benchmark/benchmark.h>

#include "modules/counter/counter.h"
#include "modules/counter/quickrent.h"
#include "modules/counter/windows.h"
#include "services/db/changewatch.h"
#include "services/env.h"
#include "services/settings.h"
#include "services/text.h"

#include <QPushButton>
#include <QTest>

using namespace zv;

namespace {

constexpr int kVehicles = 500;
constexpr int kReservations = 300000;
constexpr int kRentals = 1000000;
constexpr int kOut = 200;

bench::WindowProgram* program = nullptr;
const QDate kToday(2024, 6, 1);

// The vehicles not out on a rental, in turn.
QString freeCar(int n) { return QString("CAR%1").arg(kOut + n % (kVehicles - kOut), 4, 10, QChar('0')); }
// The rentals of `carno` returned again, so that the vehicle is free for the next one.
void giveBack(const QString& carno) {
    program->db().exec("UPDATE rc.routp SET rtradeno = 'X' WHERE carno = ? AND trim(rtradeno) = ''", {carno});
}

void set(const QString& s, int pos, const QString& v) { setmark(s, pos, text::big5Width(v), v); }

void fill(db::Database& db) {
    // The rental's cash goes to the cash book under this account, which must be on file.
    db.exec("INSERT INTO rc.costi (itemno, itemname) VALUES ('CASHIN', '現金收入')");
    bench::insertRows(db, "rv.ctmr", {"carno", "carbrand", "carsize", "ckdname", "carcap", "colorname", "dayprice"}, 0, kVehicles,
                      [](int i) -> QVariantList {
                          return {QString("CAR%1").arg(i, 4, 10, QChar('0')),
                                  QString("BRAND%1").arg(i % 10),
                                  QString("MODEL%1").arg(i % 40),
                                  "SEDAN",
                                  "1800",
                                  "WHITE",
                                  10000000};
                      });
    // Rentals over the years before today, all returned but the last kOut.
    bench::insertRows(db, "rc.routp", {"tradeno", "tradedate", "ctmname", "carno", "rentdate", "retdate", "rtradeno"}, 0,
                      kRentals, [](int i) -> QVariantList {
                          const bool out = i >= kRentals - kOut;
                          const QDate d = out ? kToday.addDays(-(i % 5)) : kToday.addDays(-4000 + (i * 4000LL) / kRentals);
                          const QString iso = d.toString(Qt::ISODate);
                          return {QString("O%1").arg(i, 9, 10, QChar('0')),
                                  iso,
                                  QString("N%1").arg(i % 9000),
                                  QString("CAR%1").arg(out ? (i % kOut) : (i % kVehicles), 4, 10, QChar('0')),
                                  iso,
                                  d.addDays(2).toString(Qt::ISODate),
                                  out ? QString("") : QString("T%1").arg(i)};
                      });
    bench::insertRows(db, "rc.rsalc", {"rsalcno", "datadate", "carno", "rentdate", "retdate", "obmark"}, 0, kReservations,
                      [](int i) -> QVariantList {
                          const QDate d = kToday.addDays(-1500 + (i * 1600LL) / kReservations);
                          const QString iso = d.toString(Qt::ISODate);
                          return {QString("R%1").arg(i, 9, 10, QChar('0')),
                                  iso,
                                  QString("CAR%1").arg(i % kVehicles, 4, 10, QChar('0')),
                                  iso,
                                  d.addDays(3).toString(Qt::ISODate),
                                  d < kToday ? 1 : 0};
                      });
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

// What the counter does after a document instead of the rebuild above: the lists
// brought up to date for the one vehicle and the one rental the document wrote
// (here a rental of the last vehicle out, written again as its save would).
void BM_UpdateAfterAction(benchmark::State& state) {
    auto* w = bench::openRegister<counter::CounterForm>(&counter::openCounter, {});
    const QString last = QString("O%1").arg(kRentals - 1, 9, 10, QChar('0'));
    for (auto _ : state) {
        state.PauseTiming();
        db::ChangeWatch written(program->db(), {{"rc", "routp", {"carno", "tradeno"}}});
        program->db().exec("UPDATE rc.routp SET retdate = retdate WHERE tradeno = ?", {last});
        state.ResumeTiming();
        w->clearHeader();
        w->updateAfter(written);
        QApplication::processEvents();
    }
    benchmark::DoNotOptimize(w->unreturned().count());
    bench::closeWindow(w);
}
BENCHMARK(BM_UpdateAfterAction)->Unit(benchmark::kMillisecond)->Iterations(10);

// The anchor: the quick rental's save with its payment, on a rental filled in the
// window's cursors without the window.
void QuickRentalSaveOnly(benchmark::State& state) {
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
        h.setValue("carno", freeCar(n++));
        h.setValue("ctmname", "WALK-IN");
        h.setValue("taxmark", 2);
        h.setValue("tamount", QVariant::fromValue(Decimal(3000)));
        state.ResumeTiming();
        const db::SaveOutcome r = counter::saveQuickRental(db, h, l, {.cash = Decimal(3000)}, kToday, s);
        if (!r.ok) {
            state.SkipWithError((r.message + r.errors.join(";")).toUtf8().constData());
            break;
        }
        state.PauseTiming();
        giveBack(h.text("carno"));
        state.ResumeTiming();
    }
}

// The clerk's quick rental at the counter: the vehicle in the counter's header, the
// rental button opening the quick window; then, timed, the total and the cash typed
// into their boxes, OK pressed, and everything up to the counter painted again
// after it updated its lists (the events handled paint it once; a grab would paint
// it a second time, which the clerk does not wait for).
void QuickRentalThroughItsWindow(benchmark::State& state) {
    auto* counterForm = bench::openRegister<counter::CounterForm>(&counter::openCounter, {});
    counterForm->grab();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString car = freeCar(n++);
        counterForm->header().setValue("carno", car);
        counterForm->header().setValue("ctmname", "WALK-IN");
        counterForm->press("Scmdbtn1");
        QApplication::processEvents();
        QPointer<counter::QuickRentalForm> rent = qobject_cast<counter::QuickRentalForm*>(counterForm->documentWindow());
        if (!rent) {
            state.SkipWithError("the rental button opened no quick rental");
            break;
        }
        rent->grab();
        QLineEdit* total = rent->lineEdit("Text17");
        QLineEdit* cash = rent->payment()->box("Cash");
        auto* ok = rent->findChild<QPushButton*>("Okbtn");
        state.ResumeTiming();
        total->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(total, "3000");
        cash->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(cash, "3000");
        QTest::mouseClick(ok, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        state.PauseTiming();
        if (rent) {
            const QString said = program->ui->shown.empty() ? QString() : program->ui->shown.back().text;
            state.SkipWithError(("the rental was not saved: " + said).toUtf8().constData());
            rent->discardInput();
            rent->release();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            break;
        }
        giveBack(car);
        state.ResumeTiming();
    }
    bench::closeWindow(counterForm);
}
BENCHMARK(QuickRentalSaveOnly)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(QuickRentalThroughItsWindow)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    // The window's save and its anchor run in turn, repetition by repetition.
    std::vector<char*> args;
    bench::interleaveByDefault(argc, argv, args);
    return bench::runInProgram(argc, argv, [](bench::WindowProgram& p) {
        program = &p;
        bench::ratio("QuickRentalThroughItsWindow", "QuickRentalSaveOnly");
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
        set("1", 344, "1");  // the counter opens its quick windows
        set("2", 346, "1");  // the total is typed on the quick window
        fill(p.db());
    });
}
