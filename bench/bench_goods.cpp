// The goods register over 10,000 and 100,000 goods (`--rows=` for others) and 20,000
// suppliers, through its real widgets on the offscreen platform: opening the
// register, moving to the last goods, the goods picker at a start value and a name
// query with one hit (each well under 50 ms at any size); and 1,000 goods labels
// into a PDF file (under 2 s).
#include "framework/controls/fpointer.h"
#include "framework/registry/pickers.h"
#include "framework/windows/querywindow.h"
#include "framework/controls/showgrid.h"
#include "modules/partners/goods.h"
#include "modules/partners/windows.h"
#include "schema/schema.h"
#include "services/env.h"
#include "services/interaction.h"
#include "services/report/engine.h"
#include "services/report/layout.h"
#include "services/report/output.h"
#include "services/runtime.h"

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

constexpr int kSuppliers = 20000;

std::shared_ptr<ScriptedInteraction> ui;
QString layoutFolder;
int filled = 0;

QString goodsNumber(int i) { return QString("G%1").arg(i, 7, 10, QChar('0')); }
QString goodsName(int i) { return QString("貨品名稱%1號").arg(i, 7, 10, QChar('0')); }
QString supplierNumber(int i) { return QString("S%1").arg(i, 6, 10, QChar('0')); }
// The goods the picker and the query look for among n.
int wanted(int n) { return n * 7 / 9; }

// Grows the goods to n, the suppliers made with the first.
void fillTo(int n) {
    if (filled >= n) return;
    db::Database& db = *Runtime::instance().database();
    db::Transaction t(db);
    if (filled == 0) {
        db::Statement s = db.prepare("INSERT INTO st.sup (supno, supname) VALUES (?, ?)");
        for (int i = 0; i < kSuppliers; ++i) {
            s.bindAll({supplierNumber(i), QString("廠商%1").arg(i)});
            s.step();
            s.reset();
        }
    }
    db::Statement g = db.prepare("INSERT INTO st.goods (goodno, goodname, spec, unit, supno) VALUES (?, ?, ?, ?, ?)");
    for (int i = filled; i < n; ++i) {
        g.bindAll({goodsNumber(i), goodsName(i), QString("規格%1").arg(i % 100), "PCS", supplierNumber(i % kSuppliers)});
        g.step();
        g.reset();
    }
    t.commit();
    filled = n;
}

partners::GoodsForm* openRegister() { return bench::openRegister<partners::GoodsForm>(partners::openGoodsForm, {7, 6}); }
using bench::closeWindow;

void OpenGoodsRegister(benchmark::State& state) {
    for (auto _ : state) {
        partners::GoodsForm* w = openRegister();
        state.PauseTiming();
        closeWindow(w);
        state.ResumeTiming();
    }
}

void MoveToLastGoods(benchmark::State& state) {
    partners::GoodsForm* w = openRegister();
    for (auto _ : state) {
        w->navigator()->button(fw::FPointer::End)->click();
        state.PauseTiming();
        w->navigator()->button(fw::FPointer::Top)->click();
        state.ResumeTiming();
    }
    closeWindow(w);
}

void GoodsPickerAtStartValue(benchmark::State& state) {
    partners::GoodsForm* w = openRegister();
    const QString start = goodsNumber(wanted(int(state.range(0))));
    for (auto _ : state) {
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
    partners::GoodsForm* w = openRegister();
    const int one = wanted(int(state.range(0)));
    for (auto _ : state) {
        ui->onDialog("goodsfmt", [one](QDialog& d) {
            d.findChild<QWidget*>("Getkey1")->findChild<QLineEdit*>("Text1")->setText(goodsName(one));
            d.findChild<QToolButton*>("Command1")->click();
            return d.result();
        });
        env().set("cGoodno", QString(20, ' '));
        fw::runQuery("goodsfmt", w);
        if (env().text("cGoodno").trimmed() != goodsNumber(one)) state.SkipWithError("the query did not find its one goods");
    }
    closeWindow(w);
}

void ThousandGoodsLabelsToPdf(benchmark::State& state) {
    const report::Report layout(report::loadLayout(QDir(layoutFolder).filePath("lplabelg.rpt")));
    db::Cursor labels("labels", db::Catalog::global().table("goods")->fields);
    for (int i = 0; i < 1000; ++i) {
        labels.append();
        labels.setValue("goodno", goodsNumber(i));
        labels.setValue("goodname", QString("貨品名稱%1號").arg(i));
    }
    QTemporaryDir out;
    for (auto _ : state) {
        labels.goTop();
        const report::RenderResult r = report::writePdf(layout, labels, out.filePath("labels.pdf"), {});
        if (!r.ok) state.SkipWithError(r.error.toStdString().c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    layoutFolder = QFileInfo(QStringLiteral(__FILE__)).dir().absoluteFilePath("../rpt");
    return bench::runInProgram(argc, argv, [&](bench::WindowProgram& program) {
        ui = program.ui;
        partners::registerWindows();
        bench::registerBySize(argc, argv, fillTo,
                              {{"OpenGoodsRegister", OpenGoodsRegister},
                               {"MoveToLastGoods", MoveToLastGoods},
                               {"GoodsPickerAtStartValue", GoodsPickerAtStartValue},
                               {"GoodsNameQueryWithOneHit", GoodsNameQueryWithOneHit},
                               {"ThousandGoodsLabelsToPdf", ThousandGoodsLabelsToPdf, 2}});
    });
}
