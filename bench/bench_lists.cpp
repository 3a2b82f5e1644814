// What a clerk waits for over a large customer register, through the real windows
// on the offscreen platform, each window shown and painted: the list print of the
// customers to PDF (nine columns, landscape), the customer browse opening, and the
// name query finding its one customer. Every customer fills every field of the
// table, so rows are as wide as a real office's.
//
// The print is timed against its anchor, the same rows and texts drawn straight into
// QPdfWriter, and the opening of the print window on its own.
//
// The sizes are 10,000 and 100,000 customers; `--rows=10000,100000,1000000` picks
// others (the table grows from one size to the next). Each case runs five times and
// shows its median unless `--benchmark_repetitions=N` says otherwise; with one size
// the cases run in turn, repetition by repetition.
#include "app/panel.h"
#include "framework/windows/browsewindow.h"
#include "framework/windows/querywindow.h"
#include "framework/controls/cursorgrid.h"
#include "framework/controls/showgrid.h"
#include "framework/controls/windowregistry.h"
#include "modules/partners/ctm.h"
#include "modules/partners/windows.h"
#include "schema/schema.h"
#include "services/env.h"
#include "ui/interaction.h"
#include "ui/printer.h"
#include "services/report/searchablefont.h"
#include "services/runtime.h"

#include "interleaved.h"
#include "pdfanchor.h"
#include "windowbench.h"

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <functional>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QAction>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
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
    if (f.name == "addressc")
        return (i % 10 == 0 ? QStringLiteral("台北市中山路%1號") : QStringLiteral("高雄市中正路%1號")).arg(i % 977);
    switch (f.type) {
    case db::FieldType::Char: return QString("%1%2").arg(f.name).arg(i % 977).left(f.width);
    case db::FieldType::Memo: return QString("備註 %1").arg(i);
    case db::FieldType::Numeric:
        return f.decimals ? qint64((i % 1000) * 1000) : qint64(i % std::min(999999, int(std::pow(10, std::min(f.width, 6)) - 1)));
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
    db::Statement s = db.prepare(
        QString("INSERT INTO %1 (%2) VALUES (%3)").arg(t.qualifiedName(), t.fieldNames().join(", "), marks.join(", ")));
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
// file `pdf`; `prepare` sets up what the button's run asks for, noting in `memory`
// where a window it answers holds the most.
void listToPdf(benchmark::State& state, const QString& pdf, const char* button,
               const std::function<void(const bench::PeakMemory& memory)>& prepare) {
    const int n = int(state.range(0));
    fillTo(n);
    const bench::PeakMemory memory;
    for (auto _ : state) {
        QFile::remove(pdf);
        prepare(memory);
        ui->onDialog("pctm", [button, &memory](QDialog& d) {
            shownAndPainted(d);
            d.findChild<QToolButton*>(button)->click();
            memory.mark();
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
    memory.report(state);
    state.counters["pdf_MB"] = double(QFileInfo(pdf).size()) / (1024.0 * 1024.0);
}

// Printed from the print button to a PDF printer.
void ListPrintToPdf(benchmark::State& state) {
    const QString pdf = folder->filePath("list.pdf");
    listToPdf(state, pdf, "prtbtn", [pdf](const bench::PeakMemory&) {
        currentPrinter().setOutputFormat(QPrinter::PdfFormat);
        currentPrinter().setOutputFileName(pdf);
    });
}

using bench::AnchorFont;
using bench::grouped;

// The anchor of the print: the customer list's page (landscape A4, its header,
// captions, lines, the nine fields of each row and its total) drawn straight into
// QPdfWriter from the rows read in key order with SQLite's own statements; the page
// total from the row count.
void PdfWriterAnchor(benchmark::State& state) {
    const int n = int(state.range(0));
    fillTo(n);
    const QString pdf = folder->filePath("anchor.pdf");
    const bench::PeakMemory memory;
    sqlite3* db = Runtime::instance().database()->handle();
    for (auto _ : state) {
        QFile::remove(pdf);
        QPdfWriter writer(pdf);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
        writer.setTitle("rpctm");
        writer.setCreator("zvrental");
        const double dpi = writer.resolution(), mm = dpi / 25.4;
        AnchorFont body(9, false, dpi), bold(9, true, dpi), title(13, true, dpi), subtitle(12, true, dpi);
        QPainter p(&writer);
        p.setPen(Qt::black);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM st.ctm", -1, &s, nullptr);
        const qint64 rows = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
        sqlite3_finalize(s);
        const int perPage = int((190 - 27) / 5.5);
        const qint64 pages = std::max<qint64>(1, (rows + perPage - 1) / perPage + ((rows % perPage) * 5.5 + 8 > 163 ? 1 : 0));
        sqlite3_prepare_v2(
            db, "SELECT ctmno, ctmname, shortname, tel1, fax1, mobtel, attention, idno, credit FROM st.ctm ORDER BY ctmno", -1,
            &s, nullptr);
        const double left = 10 * mm, top = 10 * mm;
        const double columns[][2] = {{0, 20},   {21, 62},  {84, 20},  {105, 30}, {136, 30},
                                     {167, 28}, {196, 30}, {227, 18}, {246, 31}};
        const char* captions[] = {"客戶代號", "客戶名稱", "簡稱", "電話", "傳真", "行動電話", "聯絡人", "統一編號", "信用額度"};
        const QString today = QDate::currentDate().toString("yyyy/MM/dd");
        auto flush = [&] {
            for (AnchorFont* f : {&title, &subtitle, &bold, &body}) f->flush(p);
        };
        qint64 page = 0, printed = 0;
        double y = 0;
        auto header = [&] {
            ++page;
            title.add(QStringLiteral("測試租車有限公司"), left, top, 277 * mm, Qt::AlignHCenter);
            subtitle.add(QStringLiteral("客戶基本資料表"), left, top + 7 * mm, 277 * mm, Qt::AlignHCenter);
            body.add(QStringLiteral("客戶代號: ~ "), left, top + 15 * mm, 165 * mm);
            body.add(QStringLiteral("列印日期:"), left + 167 * mm, top + 15 * mm, 20 * mm);
            body.add(today, left + 187 * mm, top + 15 * mm, 30 * mm);
            body.add(QStringLiteral("第 %1 頁 / 共 %2 頁").arg(page).arg(pages), left + 217 * mm, top + 15 * mm, 60 * mm,
                     Qt::AlignRight);
            p.drawLine(QPointF(left, top + 20.5 * mm), QPointF(left + 277 * mm, top + 20.5 * mm));
            for (int c = 0; c < 9; ++c)
                bold.add(QString::fromUtf8(captions[c]), left + columns[c][0] * mm, top + 21 * mm, columns[c][1] * mm,
                         c == 8 ? Qt::AlignRight : Qt::AlignLeft);
            p.drawLine(QPointF(left, top + 26.5 * mm), QPointF(left + 277 * mm, top + 26.5 * mm));
            y = top + 27 * mm;
        };
        header();
        while (sqlite3_step(s) == SQLITE_ROW) {
            if (printed > 0 && printed % perPage == 0) {
                flush();
                writer.newPage();
                header();
            }
            for (int c = 0; c < 8; ++c) {
                const auto* t = reinterpret_cast<const char16_t*>(sqlite3_column_text16(s, c));
                const int bytes = sqlite3_column_bytes16(s, c);
                QString v = QString::fromUtf16(t, bytes / 2);
                while (!v.isEmpty() && v.back() == ' ') v.chop(1);
                body.add(v, left + columns[c][0] * mm, y, columns[c][1] * mm);
            }
            body.add(grouped(sqlite3_column_int64(s, 8)), left + columns[8][0] * mm, y, columns[8][1] * mm, Qt::AlignRight);
            y += 5.5 * mm;
            ++printed;
        }
        sqlite3_finalize(s);
        if (y + 8 * mm > top + 190 * mm) {
            flush();
            writer.newPage();
            header();
        }
        p.drawLine(QPointF(left, y + 0.5 * mm), QPointF(left + 277 * mm, y + 0.5 * mm));
        body.add(QStringLiteral("合計: %1 筆").arg(printed), left, y + 1.5 * mm, 80 * mm);
        flush();
        p.end();
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
    memory.report(state);
    state.counters["pdf_MB"] = double(QFileInfo(pdf).size()) / (1024.0 * 1024.0);
}

// The print window opened, shown and painted, and closed.
void OpenListPrint(benchmark::State& state) {
    fillTo(int(state.range(0)));
    const bench::PeakMemory memory;
    for (auto _ : state) {
        ui->onDialog("pctm", [&memory](QDialog& d) {
            shownAndPainted(d);
            memory.mark();
            d.findChild<QToolButton*>("exitbtn")->click();
            return d.result();
        });
        fw::openWindow("pctm", {});
    }
    memory.report(state);
}

// Converted from the conversion button: the preview window opens over the whole
// list, shows its first page, and writes every page into the file.
void PreviewAndConvertToPdf(benchmark::State& state) {
    const QString pdf = folder->filePath("converted.PDF");
    listToPdf(state, pdf, "trsbtn", [pdf](const bench::PeakMemory& memory) {
        ui->onDialog("frmoptions", [pdf](QDialog& d) {
            d.findChild<QLineEdit*>("Text1")->setText(pdf);
            d.findChild<QPushButton*>("Command1")->click();
            return d.result();
        });
        ui->onDialog("reportpreview", [&memory](QDialog& d) {
            shownAndPainted(d);
            memory.mark();
            for (QAction* a : d.findChildren<QAction*>())
                if (a->objectName() == "cmdPdf") a->trigger();
            memory.mark();
            return int(QDialog::Accepted);
        });
    });
}

// The customer browse of the register opened, shown and painted, and closed.
void OpenBrowse(benchmark::State& state) {
    const int n = int(state.range(0));
    fillTo(n);
    const bench::PeakMemory memory;
    partners::CustomerForm* w = openRegister();
    for (auto _ : state) {
        ui->onDialog("lookctmbrs", [](QDialog& d) {
            shownAndPainted(d);
            d.reject();
            return d.result();
        });
        fw::runBrowse("lookctmbrs", *w);
    }
    closeWindow(w);
    memory.report(state);
}

// The register's query window finding one customer by a part of its name.
void NameQueryWithOneHit(benchmark::State& state) {
    const int n = int(state.range(0));
    fillTo(n);
    partners::CustomerForm* w = openRegister();
    const int wanted = n / 2 + 7;
    const QString part = name(wanted).mid(2);  // "名稱0050007號"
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
    const bench::PeakMemory memory;
    partners::CustomerForm* w = openRegister();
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
        if (env().text("cctmno").trimmed() != number(0))
            state.SkipWithError("the query did not answer the first customer of the city");
    }
    closeWindow(w);
    state.counters["rows_listed"] = listed;
    memory.report(state);
}

}  // namespace

int main(int argc, char** argv) {
    // One size: its cases run in turn, repetition by repetition, so the print and its
    // anchor see the same minutes of the machine (over several sizes the table grows
    // from one to the next, so their cases run size by size).
    std::vector<char*> args;
    if (bench::sizesAsked(argc, argv).size() == 1) bench::interleaveByDefault(argc, argv, args);
    return bench::runInProgram(
        argc, argv,
        [&](bench::WindowProgram& program) {
            const QVector<int> sizes = bench::sizesFrom(argc, argv);
            bench::ratio("ListPrintToPdf", "PdfWriterAnchor");
            bench::ratio("PreviewAndConvertToPdf", "PdfWriterAnchor");
            ui = program.ui;
            env().set("_xtitle", QStringLiteral("測試租車有限公司"));
            partners::registerWindows();
            // The program's home screen shown and painted, as it stands behind every
            // window the clerk opens: a case's memory is then what it adds to the
            // program as the clerk has it, not what the first window painted in a
            // process costs (the interface font's pages, the drawing code first run).
            auto* home = new app::MainPanel;  // up until the process ends
            home->openPanel();
            home->resize(1366, 768);
            bench::shownAndPainted(*home);
            // One size after the other, so the table only grows.
            for (const int n : sizes) {
                // The first print of the process also loads the fonts: its memory is the max.
                benchmark::RegisterBenchmark("ListPrintToPdf", ListPrintToPdf)
                    ->Arg(n)
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(1)
                    ->ComputeStatistics("max", bench::largest);
                benchmark::RegisterBenchmark("PdfWriterAnchor", PdfWriterAnchor)
                    ->Arg(n)
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(1);
                benchmark::RegisterBenchmark("OpenListPrint", OpenListPrint)
                    ->Arg(n)
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(3);
                benchmark::RegisterBenchmark("PreviewAndConvertToPdf", PreviewAndConvertToPdf)
                    ->Arg(n)
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(1)
                    ->ComputeStatistics("max", bench::largest);
                benchmark::RegisterBenchmark("OpenBrowse", OpenBrowse)
                    ->Arg(n)
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(n >= 1000000 ? 1 : 3);
                benchmark::RegisterBenchmark("NameQueryWithOneHit", NameQueryWithOneHit)
                    ->Arg(n)
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(5);
                benchmark::RegisterBenchmark("AddressQueryWithATenthHit", AddressQueryWithATenthHit)
                    ->Arg(n)
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(5);
            }
        },
        [](bench::WindowProgram& program) {
            folder = &program.dir;
            program.installLayouts(QStringLiteral(ZV_SOURCE_DIR "/rpt"));
        });
}
