// The goods register over 10,000, 100,000 and 1,000,000 goods (or the sizes
// `--rows=` lists) with a supplier for every five, through its real widgets on the
// offscreen platform: opening the register, moving to the last goods, the goods
// picker at a start value and a name query with one hit (each well under 50 ms at
// every size); and 1,000 goods labels into a PDF file (under 2 s). The tables grow
// from one size to the next.
#include "framework/controls/fpointer.h"
#include "framework/controls/pickers.h"
#include "framework/windows/querywindow.h"
#include "framework/controls/showgrid.h"
#include "modules/partners/goods.h"
#include "modules/partners/windows.h"
#include "schema/schema.h"
#include "services/env.h"
#include "ui/interaction.h"
#include "services/report/engine.h"
#include "services/report/layout.h"
#include "ui/report/output.h"
#include "services/runtime.h"

#include "tablefill.h"
#include "windowbench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>

using namespace zv;

namespace {

// The program's scripted interaction, set in main before a case runs. The picker and query cases
// hand it the handler that answers their next dialog.
std::shared_ptr<ScriptedInteraction> ui;
// Set in main from the source tree's path, so the label layout is found whatever folder the
// program is started in.
QString layoutFolder;

// Seven digits with leading zeros, 42 giving G0000042, so text order is number order up to
// 10,000,000 goods.
QString goodsNumber(int i) { return QString("G%1").arg(i, 7, 10, QChar('0')); }
// The padded number closed by a last character keeps one name from being part of another, which
// the query with one hit relies on.
QString goodsName(int i) { return QString("貨品名稱%1號").arg(i, 7, 10, QChar('0')); }
QString supplierNumber(int i) { return QString("S%1").arg(i, 6, 10, QChar('0')); }
constexpr int kGoodsPerSupplier = 5;

// Each row is made from its index alone, so growing the table adds rows that agree with those
// already there.
bench::GrowingTable suppliers("st.sup", {"supno", "supname"}, [](int i) -> QVariantList {
    return {supplierNumber(i), QString("廠商%1").arg(i)};
});
bench::GrowingTable goods("st.goods", {"goodno", "goodname", "spec", "unit", "supno"}, [](int i) -> QVariantList {
    return {goodsNumber(i), goodsName(i), QString("規格%1").arg(i % 100), "PCS", supplierNumber(i / kGoodsPerSupplier)};
});
// The goods the cases look for: in the middle of the register.
int wanted(benchmark::State& state) {
    // Called before a case's timed loop, so the filling stays out of the measurement.
    db::Database& db = *Runtime::instance().database();
    const int n = int(state.range(0));
    // Rounded up so that the last goods has its supplier too: 10,001 goods need 2,001 suppliers,
    // as goods 10,000 names supplier 2,000.
    suppliers.growTo(db, (n + kGoodsPerSupplier - 1) / kGoodsPerSupplier);
    goods.growTo(db, n);
    // With 10,000 rows this is goods 5,007, number G0005007 of supplier S001001. The index lies
    // within the table from 15 rows up.
    return goods.rows() / 2 + 7;
}

partners::GoodsForm* openRegister() { return bench::openRegister<partners::GoodsForm>(partners::openGoodsForm, {7, 6}); }
using bench::closeWindow;

void OpenGoodsRegister(benchmark::State& state) {
    wanted(state);
    for (auto _ : state) {
        partners::GoodsForm* w = openRegister();
        // Only the opening is measured; the window is closed off the clock so that windows don't
        // pile up over the iterations.
        state.PauseTiming();
        closeWindow(w);
        state.ResumeTiming();
    }
}

void MoveToLastGoods(benchmark::State& state) {
    wanted(state);
    partners::GoodsForm* w = openRegister();
    for (auto _ : state) {
        w->navigator()->button(fw::FPointer::End)->click();
        state.PauseTiming();
        // Back to the first goods off the clock, or the next End would start where it already
        // stands.
        w->navigator()->button(fw::FPointer::Top)->click();
        state.ResumeTiming();
    }
    closeWindow(w);
}

void GoodsPickerAtStartValue(benchmark::State& state) {
    const QString start = goodsNumber(wanted(state));
    partners::GoodsForm* w = openRegister();
    for (auto _ : state) {
        // The handler must be in place before the pick, which returns only once its dialog is
        // answered. It presses OK without moving, so the key returned is the row the grid started
        // on.
        ui->onDialog("seekgood", [](QDialog& d) {
            d.findChild<fw::ShowGrid*>()->okButton()->click();
            return d.result();
        });
        const QString key = fw::runPick("seekgood", {start, 5, 20}, w).toString();
        if (key.trimmed() != start) state.SkipWithError("the picker did not start at its value");
    }
    closeWindow(w);
}

void GoodsNameQueryWithOneHit(benchmark::State& state) {
    const int one = wanted(state);
    partners::GoodsForm* w = openRegister();
    for (auto _ : state) {
        // Types the full name of the wanted goods and runs the query by its button, as a user
        // would.
        ui->onDialog("goodsfmt", [one](QDialog& d) {
            d.findChild<QWidget*>("Getkey1")->findChild<QLineEdit*>("Text1")->setText(goodsName(one));
            d.findChild<QToolButton*>("Command1")->click();
            return d.result();
        });
        // Blanked before each query, so a number left by the iteration before can't pass the check
        // below.
        env().set("cGoodno", QString(20, ' '));
        fw::runQuery("goodsfmt", w);
        if (env().text("cGoodno").trimmed() != goodsNumber(one)) state.SkipWithError("the query did not find its one goods");
    }
    closeWindow(w);
}

void ThousandGoodsLabelsToPdf(benchmark::State& state) {
    const report::Report layout(report::loadLayout(QDir(layoutFolder).filePath("lplabelg.rpt")));
    // The labels are built in a cursor with the goods table's fields, not read from the database,
    // so this case doesn't depend on how far the tables have grown.
    db::Cursor labels("labels", db::Catalog::global().table("goods")->fields);
    for (int i = 0; i < 1000; ++i) {
        labels.append();
        labels.setValue("goodno", goodsNumber(i));
        labels.setValue("goodname", goodsName(i));
    }
    QTemporaryDir out;
    for (auto _ : state) {
        // Every run prints from the first label, wherever the appends or the run before left the
        // cursor.
        labels.goTop();
        const report::RenderResult r = report::writePdf(layout, labels, out.filePath("labels.pdf"), {});
        if (!r.ok) state.SkipWithError(r.error.toStdString().c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    layoutFolder = QStringLiteral(ZV_SOURCE_DIR "/rpt");
    return bench::runInProgram(argc, argv, [&](bench::WindowProgram& program) {
        // The cases are plain functions without access to this callback's program, so they reach
        // its interaction through the global.
        ui = program.ui;
        partners::registerWindows();
        // One size after the other, so the tables only grow.
        for (const int n : bench::sizesFrom(argc, argv, {10000, 100000, 1000000})) {
            benchmark::RegisterBenchmark("OpenGoodsRegister", OpenGoodsRegister)->Arg(n)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("MoveToLastGoods", MoveToLastGoods)->Arg(n)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("GoodsPickerAtStartValue", GoodsPickerAtStartValue)
                ->Arg(n)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("GoodsNameQueryWithOneHit", GoodsNameQueryWithOneHit)
                ->Arg(n)
                ->Unit(benchmark::kMillisecond);
        }
        // Registered once, outside the loop over sizes, as its thousand labels are the same at
        // every size.
        benchmark::RegisterBenchmark("ThousandGoodsLabelsToPdf", ThousandGoodsLabelsToPdf)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2);
    });
}
