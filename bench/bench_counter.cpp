// The counter over 500 vehicles, 300,000 reservations and 1,000,000 rentals (of
// which 200 are still out), through its real widgets on the offscreen platform:
// opening the counter with its lists (target under 300 ms), rebuilding the lists
// after an action (under 150 ms) and a quick rental saved with its payment through
// its window, to the counter repainted (under 50 ms).
#include "windowbench.h"

#include <benchmark/benchmark.h>

#include "modules/counter/counter.h"
#include "modules/counter/quickrent.h"
#include "modules/counter/windows.h"
#include "services/env.h"
#include "services/settings.h"
#include "services/text.h"

#include <QLineEdit>
#include <QPushButton>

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

// Types into a box of a window and leaves it, as the clerk does.
void type(QWidget* w, const QString& name, const QString& value) {
    QLineEdit* box = w->findChild<QLineEdit*>(name);
    if (!box) box = w->findChild<QWidget*>(name)->findChild<QLineEdit*>();
    QApplication::setActiveWindow(w->window());
    box->setFocus(Qt::OtherFocusReason);
    box->setText(value);
    box->setModified(true);
    w->findChild<QPushButton*>(w->findChild<QPushButton*>("Okbtn") ? "Okbtn" : "Clearbtn")->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
}

// A walk-in's quick rental from the counter: the name and the vehicle typed into the
// counter, the quick rental window opened over them, the rent worked out and paid in
// cash (not timed); then its OK, timed until the counter is repainted with its
// lists rebuilt after the save.
void BM_QuickRentalWithPayment(benchmark::State& state) {
    auto* counterForm = bench::openRegister<counter::CounterForm>(&counter::openCounter, {});
    counterForm->resize(1280, 740);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        type(counterForm, "Text3", QStringLiteral("路人甲"));
        type(counterForm, "Fgetkey2", QString("CAR%1").arg(kOut + (n++ % (kVehicles - kOut)), 4, 10, QChar('0')));
        counterForm->press("Scmdbtn1");
        QApplication::processEvents();
        auto* rental = qobject_cast<counter::QuickRentalForm*>(counterForm->documentWindow());
        if (!rental) {
            const QString said = program->ui->shown.empty() ? QString() : program->ui->shown.back().text;
            state.SkipWithError(("the quick rental window did not open: " + said).toStdString().c_str());
            break;
        }
        rental->calculateRent();
        QLineEdit* cash = rental->payment()->box("Cash");
        cash->setText(rental->rental().decimal("tamount").toString(0));
        emit cash->textEdited(cash->text());
        const QString tradeno = rental->rental().text("tradeno");
        rental->grab();
        state.ResumeTiming();
        rental->findChild<QPushButton*>("Okbtn")->click();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        counterForm->grab();
        state.PauseTiming();
        if (counterForm->documentWindow()) {
            const QString said = program->ui->shown.empty() ? QString() : program->ui->shown.back().text;
            state.SkipWithError(("the quick rental was not saved: " + said).toStdString().c_str());
        }
        // Returned again so that a later rental finds the vehicle free.
        program->db().scalar("UPDATE rc.routp SET rtradeno = 'X' WHERE tradeno = ?", {tradeno});
        state.ResumeTiming();
    }
    bench::closeWindow(counterForm);
}
BENCHMARK(BM_QuickRentalWithPayment)->Unit(benchmark::kMillisecond)->Iterations(20);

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
        // The counter opens its quick windows; the rent is the vehicle's own price by calendar days, tax included.
        set("1", 344, "1");
        set("1", 279, "RENT");
        set("1", 263, "1");
        set("1", 265, "0");
        set("1", 365, "0");
        set("5", 370, "1");
        set("5", 369, "1");
        set("5", 371, "0");
        set("5", 372, "K");
        set("5", 359, "CASHIN");
        fill(p.db());
    });
}
