// The vehicle windows over 10,000, 100,000 and 1,000,000 vehicles (or the sizes
// `--rows=` lists; the table grows from one size to the next), 2,000 price-list
// entries and 50,000 special prices, through their real widgets on the offscreen
// platform: opening each window, moving to the last record, the vehicle and
// price-list pickers at a start value, and the save of an entry with 50 special
// prices. Each should take well under 50 ms at every size.
#include "framework/controls/cmdmenu.h"
#include "framework/controls/fpointer.h"
#include "framework/controls/pickers.h"
#include "framework/controls/showgrid.h"
#include "modules/partners/windows.h"
#include "modules/vehicles/carchargeform.h"
#include "modules/vehicles/carmodelform.h"
#include "modules/vehicles/ctmrform.h"
#include "modules/vehicles/windows.h"
#include "schema/schema.h"
#include "ui/interaction.h"
#include "services/runtime.h"
#include "services/settings.h"

#include "tablefill.h"
#include "windowbench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

using namespace zv;

namespace {

constexpr int kEntries = 2000;
constexpr int kSpecialsPerEntry = 25;  // about 50,000 in all; the first entry has 50

std::shared_ptr<ScriptedInteraction> ui;

QString plate(int i) { return QString("AB-%1").arg(i, 7, 10, QChar('0')); }
QString entryNo(int i) { return QString("A%1").arg(i, 5, 10, QChar('0')); }

bench::GrowingTable vehicleTable("rv.ctmr", {"carno", "carbrand", "carsize", "ctmname"}, [](int i) -> QVariantList {
    return {plate(i), QString("BRAND%1").arg(i % 40), QString("MODEL%1").arg(i % 200), QString("車主%1").arg(i)};
});
// The vehicles a case asks for, the first ones made now.
void vehicles(benchmark::State& state) { vehicleTable.growTo(*Runtime::instance().database(), int(state.range(0))); }

// The price lists and the vehicle models.
void fill(db::Database& db) {
    db::Transaction t(db);
    db::Statement e =
        db.prepare("INSERT INTO rv.carcharge (chargeno, carbrand, carsize, dayprice, imaxno) VALUES (?, ?, ?, ?, ?)");
    db::Statement s = db.prepare(
        "INSERT INTO rv.carchargei (chargeno, line_no, pkno, begindate, enddate, ctmno) VALUES (?, ?, ?, '2024-01-01', "
        "'2024-12-31', 'C1')");
    for (int i = 1; i <= kEntries; ++i) {
        const int lines = i == 1 ? 2 * kSpecialsPerEntry : kSpecialsPerEntry;
        // Prices are stored as scaled integers of four decimals.
        e.bindAll(
            {entryNo(i), QString("BRAND%1").arg(i % 40), QString("MODEL%1").arg(i % 200), qint64(800 + i % 100) * 10000, lines});
        e.step();
        e.reset();
        for (int k = 1; k <= lines; ++k) {
            s.bindAll({entryNo(i), k * 10, k});  // line_no N(5,1)
            s.step();
            s.reset();
        }
    }
    db::Statement b = db.prepare("INSERT INTO rv.carmodel (mtradeno, carbrand) VALUES (?, ?)");
    for (int i = 0; i < 40; ++i) {
        b.bindAll({QString("B%1").arg(i, 3, 10, QChar('0')), QString("BRAND%1").arg(i)});
        b.step();
        b.reset();
    }
    t.commit();
}

fw::EntryForm* open(QWidget* (*opener)(const QVariantList&), const QVariantList& args) {
    return bench::openRegister<fw::EntryForm>(opener, args);
}
void close(fw::StdForm* w) { bench::closeWindow(w); }

void OpenWindow(benchmark::State& state, QWidget* (*opener)(const QVariantList&), QVariantList args) {
    if (state.range(0) > 0) vehicles(state);
    for (auto _ : state) {
        fw::EntryForm* w = open(opener, args);
        state.PauseTiming();
        close(w);
        state.ResumeTiming();
    }
}

void LastRecord(benchmark::State& state, QWidget* (*opener)(const QVariantList&), QVariantList args) {
    if (state.range(0) > 0) vehicles(state);
    fw::EntryForm* w = open(opener, args);
    for (auto _ : state) {
        w->navigator()->end();
        state.PauseTiming();
        w->navigator()->top();
        state.ResumeTiming();
    }
    close(w);
}

void PickerAtStartValue(benchmark::State& state, const char* picker, QString start) {
    if (state.range(0) > 0) {
        vehicles(state);
        start = plate(int(state.range(0)) / 2 + 7);
    }
    fw::EntryForm* w = open(&vehicles::openCtmrForm, {7, 1});
    for (auto _ : state) {
        ui->onDialog(picker, [](QDialog& d) {
            d.findChild<fw::ShowGrid*>()->okButton()->click();
            return d.result();
        });
        const QString key = fw::runPick(picker, {start, 5, 20}, w).toString();
        if (key.trimmed() != start) state.SkipWithError("the picker did not start at its value");
    }
    close(w);
}

void SaveEntryWith50SpecialPrices(benchmark::State& state) {
    auto* w = static_cast<vehicles::CarChargeForm*>(open(&vehicles::openCarChargeForm, {7, 3}));
    w->showRecord(entryNo(1));
    int price = 900;
    for (auto _ : state) {
        state.PauseTiming();
        w->bar()->click(fw::CmdMenu::Edit);
        w->storeValue("carcharge_v.dayprice", ++price);
        state.ResumeTiming();
        w->bar()->click(fw::CmdMenu::Save);
    }
    if (w->specials().count() != 2 * kSpecialsPerEntry) state.SkipWithError("the special prices were not all kept");
    close(w);
}

// The cases of the vehicle register, at `n` vehicles.
void registerVehicleCases(int n) {
    const auto opens = &vehicles::openCtmrForm;
    benchmark::RegisterBenchmark("OpenWindow/Vehicles",
                                 [=](benchmark::State& s) {
                                     OpenWindow(s, opens, {7, 1});
                                 })
        ->Arg(n)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LastRecord/Vehicles",
                                 [=](benchmark::State& s) {
                                     LastRecord(s, opens, {7, 1});
                                 })
        ->Arg(n)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PickerAtStartValue/Vehicles",
                                 [](benchmark::State& s) { PickerAtStartValue(s, "seekctmr", {}); })
        ->Arg(n)
        ->Unit(benchmark::kMillisecond);
}

// The cases of the price lists and models, over the price lists of fill() (0: no vehicles added).
void registerPriceListCases() {
    const auto prices = &vehicles::openCarChargeForm;
    benchmark::RegisterBenchmark("OpenWindow/CarModels",
                                 [](benchmark::State& s) {
                                     OpenWindow(s, &vehicles::openCarModelForm, {8, 2});
                                 })
        ->Arg(0)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OpenWindow/PriceList",
                                 [=](benchmark::State& s) {
                                     OpenWindow(s, prices, {7, 3});
                                 })
        ->Arg(0)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LastRecord/PriceList",
                                 [=](benchmark::State& s) {
                                     LastRecord(s, prices, {7, 3});
                                 })
        ->Arg(0)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PickerAtStartValue/PriceList",
                                 [](benchmark::State& s) { PickerAtStartValue(s, "seekcarcharge", entryNo(1500)); })
        ->Arg(0)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SaveEntryWith50SpecialPrices", SaveEntryWith50SpecialPrices)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    return bench::runInProgram(argc, argv, [&](bench::WindowProgram& program) {
        ui = program.ui;
        setmark("1", 113, 1, "1");  // no "continue?" after a save
        fill(program.db());
        partners::registerWindows();
        vehicles::registerWindows();
        registerPriceListCases();
        // One size after the other, so the vehicle table only grows.
        for (const int n : bench::sizesFrom(argc, argv, {10000, 100000, 1000000})) registerVehicleCases(n);
    });
}
