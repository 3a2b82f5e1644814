// What a clerk waits for over a large customer register, through the real windows
// on the offscreen platform, each window shown and painted: the list print of the
// customers to PDF (nine columns, landscape), the customer browse opening, and the
// name query finding its one customer. Every customer fills every field of the
// table, so rows are as wide as a real office's.
//
// The sizes are 10,000 and 100,000 customers; `--rows=10000,100000,1000000` picks
// others (the table grows from one size to the next). Run with
// `--benchmark_repetitions=5` for medians.
#include "framework/windows/browsewindow.h"
#include "framework/windows/querywindow.h"
#include "framework/controls/cursorgrid.h"
#include "framework/controls/showgrid.h"
#include "framework/registry/windowregistry.h"
#include "modules/partners/ctm.h"
#include "modules/partners/windows.h"
#include "schema/schema.h"
#include "services/env.h"
#include "services/interaction.h"
#include "services/printer.h"
#include "services/runtime.h"

#include "interleaved.h"
#include "windowbench.h"

#include <benchmark/benchmark.h>

#include <functional>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QPrinter>
#include <QTemporaryDir>
#include <QToolButton>

using namespace zv;

namespace {

std::shared_ptr<ScriptedInteraction> ui;
QTemporaryDir* folder = nullptr;
int filled = 0;

QString number(int i) { return QString("C%1").arg(i, 7, 10, QChar('0')); }
QString name(int i) { return QString("客戶名稱%1號").arg(i, 7, 10, QChar('0')); }

// A value for every field of the customer table, as wide as the field allows.
QVariant valueOf(const db::FieldDef& f, int i) {
    if (f.name == "ctmno") return number(i);
    if (f.name == "ctmname") return name(i);
    if (f.name == "tel1") return QString("02-%1").arg(i, 8, 10, QChar('0'));
    // One customer in ten in the city the many-hits query asks for.
    if (f.name == "addressc") return (i % 10 == 0 ? QStringLiteral("台北市中山路%1號") : QStringLiteral("高雄市中正路%1號")).arg(i % 977);
    switch (f.type) {
    case db::FieldType::Char: return QString("%1%2").arg(f.name).arg(i % 977).left(f.width);
    case db::FieldType::Memo: return QString("備註 %1").arg(i);
    case db::FieldType::Numeric: return f.decimals ? qint64((i % 1000) * 1000) : qint64(i % std::min(999999, int(std::pow(10, std::min(f.width, 6)) - 1)));
    case db::FieldType::Integer: return qint64(i % 2);
    case db::FieldType::Date: return QDate(2020, 1, 1).addDays(i % 1500).toString(Qt::ISODate);
    case db::FieldType::Logical: return qint64(i % 2);
    }
    return {};
}

// Grows the customer table to `n` customers.
void fillTo(int n) {
    if (filled >= n) return;
    db::Database& db = *Runtime::instance().database();
    const db::TableDef& t = *db::Catalog::global().table("ctm");
    QStringList marks;
    for (int k = 0; k < t.fields.size(); ++k) marks << "?";
    db::Transaction tx(db);
    db::Statement s = db.prepare(QString("INSERT INTO %1 (%2) VALUES (%3)").arg(t.qualifiedName(), t.fieldNames().join(", "), marks.join(", ")));
    for (int i = filled; i < n; ++i) {
        QVariantList row;
        for (const db::FieldDef& f : t.fields) row << valueOf(f, i);
        s.bindAll(row);
        s.step();
        s.reset();
    }
    tx.commit();
    filled = n;
}

using bench::closeWindow;
using bench::shownAndPainted;
partners::CustomerForm* openRegister() { return bench::openRegister<partners::CustomerForm>(partners::openCustomerForm, {7, 2}); }

// The customer list ("一 般") run from a button of its print window into the PDF
// file `pdf`; `prepare` sets up what the button's run asks for.
void listToPdf(benchmark::State& state, const QString& pdf, const char* button, const std::function<void()>& prepare) {
    const int n = int(state.range(0));
    fillTo(n);
    bench::resetPeakMemory();
    for (auto _ : state) {
        QFile::remove(pdf);
        prepare();
        ui->onDialog("pctm", [button](QDialog& d) {
            shownAndPainted(d);
            d.findChild<QToolButton*>(button)->click();
            d.findChild<QToolButton*>("exitbtn")->click();
            return d.result();
        });
        fw::openWindow("pctm", {});
        if (!QFile::exists(pdf)) {
            const QString said = ui->shown.empty() ? QString() : ui->shown.back().text;
            state.SkipWithError(("no PDF was written: " + said).toStdString().c_str());
        }
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_MB"] = bench::peakMemoryMb();
    state.counters["pdf_MB"] = double(QFileInfo(pdf).size()) / (1024.0 * 1024.0);
}

// Printed from the print button to a PDF printer.
void ListPrintToPdf(benchmark::State& state) {
    const QString pdf = folder->filePath("list.pdf");
    listToPdf(state, pdf, "prtbtn", [pdf] {
        currentPrinter().setOutputFormat(QPrinter::PdfFormat);
        currentPrinter().setOutputFileName(pdf);
    });
}

// Converted from the conversion button: the preview window opens over the whole
// list, shows its first page, and writes every page into the file.
void PreviewAndConvertToPdf(benchmark::State& state) {
    const QString pdf = folder->filePath("converted.PDF");
    listToPdf(state, pdf, "trsbtn", [pdf] {
        ui->onDialog("frmoptions", [pdf](QDialog& d) {
            d.findChild<QLineEdit*>("Text1")->setText(pdf);
            d.findChild<QPushButton*>("Command1")->click();
            return d.result();
        });
        ui->onDialog("reportpreview", [](QDialog& d) {
            shownAndPainted(d);
            for (QAction* a : d.findChildren<QAction*>())
                if (a->objectName() == "cmdPdf") a->trigger();
            return int(QDialog::Accepted);
        });
    });
}

// The customer browse of the register opened, shown and painted, and closed.
void OpenBrowse(benchmark::State& state) {
    const int n = int(state.range(0));
    fillTo(n);
    partners::CustomerForm* w = openRegister();
    bench::resetPeakMemory();
    for (auto _ : state) {
        ui->onDialog("lookctmbrs", [](QDialog& d) {
            shownAndPainted(d);
            d.reject();
            return d.result();
        });
        fw::runBrowse("lookctmbrs", *w);
    }
    closeWindow(w);
    state.counters["peak_MB"] = bench::peakMemoryMb();
}

// The register's query window finding one customer by a part of its name.
void NameQueryWithOneHit(benchmark::State& state) {
    const int n = int(state.range(0));
    fillTo(n);
    partners::CustomerForm* w = openRegister();
    const int wanted = n / 2 + 7;
    const QString part = name(wanted).mid(2);   // "名稱0050007號"
    for (auto _ : state) {
        ui->onDialog("ctmsfmt", [&](QDialog& d) {
            shownAndPainted(d);
            d.findChild<QWidget*>("Getkey3")->findChild<QLineEdit*>("Text1")->setText(part);
            d.findChild<QToolButton*>("Command1")->click();
            return d.result();
        });
        env().set("cctmno", QString(10, ' '));
        fw::runQuery("ctmsfmt", w);
        if (env().text("cctmno").trimmed() != number(wanted)) state.SkipWithError("the query did not find its one customer");
    }
    closeWindow(w);
}

// The register's query window asked for the customers of one city, one in ten of
// the table: the result list opens on its first rows, shown and painted, and the
// clerk takes the first.
void AddressQueryWithATenthHit(benchmark::State& state) {
    const int n = int(state.range(0));
    fillTo(n);
    partners::CustomerForm* w = openRegister();
    bench::resetPeakMemory();
    int listed = 0;
    for (auto _ : state) {
        ui->onDialog("ctmsfmt", [&](QDialog& d) {
            shownAndPainted(d);
            d.findChild<QWidget*>("Getkey4")->findChild<QLineEdit*>("Text1")->setText(QStringLiteral("台北市"));
            d.findChild<QToolButton*>("Command1")->click();
            return d.result();
        });
        ui->onDialog("lookctm", [&](QDialog& d) {
            shownAndPainted(d);
            auto* grid = d.findChild<fw::CursorGrid*>();
            listed = grid ? grid->cursorModel()->rowCount() : 0;
            d.findChild<QToolButton*>("Command1")->click();
            return d.result();
        });
        env().set("cctmno", QString(10, ' '));
        fw::runQuery("ctmsfmt", w);
        if (env().text("cctmno").trimmed() != number(0)) state.SkipWithError("the query did not answer the first customer of the city");
    }
    closeWindow(w);
    state.counters["rows_listed"] = listed;
    state.counters["peak_MB"] = bench::peakMemoryMb();
}

}  // namespace

int main(int argc, char** argv) {
    return bench::runInProgram(
        argc, argv,
        [&](bench::WindowProgram& program) {
            const QVector<int> sizes = bench::sizesFrom(argc, argv);
            ui = program.ui;
            env().set("_xtitle", QStringLiteral("測試租車有限公司"));
            partners::registerWindows();
            // One size after the other, so the table only grows.
            for (const int n : sizes) {
                benchmark::RegisterBenchmark("ListPrintToPdf", ListPrintToPdf)->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(1);
                benchmark::RegisterBenchmark("PreviewAndConvertToPdf", PreviewAndConvertToPdf)->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(1);
                benchmark::RegisterBenchmark("OpenBrowse", OpenBrowse)->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(n >= 1000000 ? 1 : 3);
                benchmark::RegisterBenchmark("NameQueryWithOneHit", NameQueryWithOneHit)->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(5);
                benchmark::RegisterBenchmark("AddressQueryWithATenthHit", AddressQueryWithATenthHit)->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(5);
            }
        },
        [](bench::WindowProgram& program) {
            folder = &program.dir;
            program.installLayouts(QStringLiteral(ZV_SOURCE_DIR "/rpt"));
        });
}
