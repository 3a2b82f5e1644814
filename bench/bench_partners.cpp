// The customer register over 10,000, 100,000 and 1,000,000 customers (or the sizes
// `--rows=` lists), through its real widgets on the offscreen platform: opening the
// register, moving to the last customer, opening the customer picker at a start
// value and a name query with one hit. Each should take well under 100 ms at every
// size. The table grows from one size to the next.

#include "framework/controls/pickers.h"
#include "framework/windows/querywindow.h"
#include "framework/controls/showgrid.h"
#include "modules/partners/ctm.h"
#include "modules/partners/windows.h"
#include "schema/schema.h"
#include "services/env.h"
#include "ui/interaction.h"
#include "services/runtime.h"

#include "tablefill.h"
#include "windowbench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>

#include <cstdio>

using namespace zv;

namespace {

// The scripted hands that answer the pick windows.
std::shared_ptr<ScriptedInteraction> ui;

QString number(int i) { return QString("C%1").arg(i, 7, 10, QChar('0')); }
QString name(int i) { return QString("客戶名稱%1號").arg(i, 7, 10, QChar('0')); }

bench::GrowingTable customers("st.ctm", {"ctmno", "ctmname", "shortname", "tel1", "addressc", "idno"}, [](int i) -> QVariantList {
    return {number(i),
            name(i),
            QString("客戶%1").arg(i % 1000),
            QString("02-%1").arg(i, 8, 10, QChar('0')),
            QString("台北市中正區重慶南路一段%1號").arg(i % 500),
            QString("%1").arg(i, 8, 10, QChar('0'))};
});
// The customer the cases look for: in the middle of the table.
int wanted(benchmark::State& state) {
    customers.growTo(*Runtime::instance().database(), int(state.range(0)));
    return customers.rows() / 2 + 7;
}

partners::CustomerForm* openRegister() { return bench::openRegister<partners::CustomerForm>(partners::openCustomerForm, {7, 2}); }
using bench::closeWindow;

void OpenRegister(benchmark::State& state) {
    wanted(state);
    for (auto _ : state) {
        partners::CustomerForm* w = openRegister();
        state.PauseTiming();
        bench::closeWindow(w);
        state.ResumeTiming();
    }
}

void MoveToLastCustomer(benchmark::State& state) {
    wanted(state);
    partners::CustomerForm* w = openRegister();
    for (auto _ : state) {
        w->navigator()->end();
        state.PauseTiming();
        w->navigator()->top();
        state.ResumeTiming();
    }
    if (w->customer().text("ctmno") != number(0)) state.SkipWithError("not back on the first customer");
    bench::closeWindow(w);
}

void OpenPickerAtStartValue(benchmark::State& state) {
    const QString start = number(wanted(state));
    partners::CustomerForm* w = openRegister();
    for (auto _ : state) {
        ui->onDialog("seekctm", [](QDialog& d) {
            d.findChild<fw::ShowGrid*>()->okButton()->click();
            return d.result();
        });
        const QString key = fw::runPick("seekctm", {start, 5, 20}, w).toString();
        if (key.trimmed() != start) state.SkipWithError("the picker did not start at its value");
    }
    bench::closeWindow(w);
}

void NameQueryWithOneHit(benchmark::State& state) {
    const int one = wanted(state);
    partners::CustomerForm* w = openRegister();
    for (auto _ : state) {
        ui->onDialog("ctmsfmt", [one](QDialog& d) {
            d.findChild<QWidget*>("Getkey3")->findChild<QLineEdit*>("Text1")->setText(name(one));
            d.findChild<QToolButton*>("Command1")->click();
            return d.result();
        });
        env().set("cctmno", QString(10, ' '));
        fw::runQuery("ctmsfmt", w);
        if (env().text("cctmno").trimmed() != number(one)) state.SkipWithError("the query did not find its one customer");
    }
    bench::closeWindow(w);
}

}  // namespace

int main(int argc, char** argv) {
    return bench::runInProgram(argc, argv, [&](bench::WindowProgram& program) {
        ui = program.ui;
        partners::registerWindows();
        const QVector<int> sizes = bench::sizesFrom(argc, argv, {10000, 100000, 1000000});
        customers.growTo(program.db(), sizes.first());
        // The first open in this process, before any picture or layout is cached; the
        // benchmarks below then time the warm ones.
        QElapsedTimer first;
        first.start();
        closeWindow(openRegister());
        std::printf("first register open in a fresh process, %d customers: %.1f ms\n", sizes.first(), first.nsecsElapsed() / 1e6);
        // One size after the other, so the table only grows.
        for (const int n : sizes) {
            benchmark::RegisterBenchmark("OpenRegister", OpenRegister)->Arg(n)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("MoveToLastCustomer", MoveToLastCustomer)->Arg(n)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("OpenPickerAtStartValue", OpenPickerAtStartValue)->Arg(n)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("NameQueryWithOneHit", NameQueryWithOneHit)->Arg(n)->Unit(benchmark::kMillisecond);
        }
    });
}
