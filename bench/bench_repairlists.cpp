// The repair windows over 300,000 repair orders with 3,000,000 lines (ten years, 20,000
// vehicles) on the offscreen platform: the vehicle register's repair history of one
// vehicle shown and painted (target under 100 ms), beside the bare query of the same
// orders; a month's period reports printed to PDF with the program's layouts (target
// under 1 s), beside the same rows drawn straight into QPdfWriter.
#include "framework/registry/windowregistry.h"
#include "framework/windows/entryform.h"
#include "modules/repairs/listwindows.h"
#include "modules/repairs/prints.h"
#include "modules/vehicles/windows.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/settings.h"
#include "benchrun.h"
#include "windowbench.h"

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>

using namespace zv;

namespace {

constexpr int kOrders = 300000;
constexpr int kLinesPerOrder = 10;
constexpr int kVehicles = 20000;
const QDate kFirstDay(2016, 1, 1);
constexpr int kDays = 3653;   // ten years
const QDate kMonthFrom(2021, 5, 1), kMonthTo(2021, 5, 31);
const QString kPlate = QStringLiteral("CAR01234");

QTemporaryDir* folder = nullptr;
std::shared_ptr<ScriptedInteraction> ui;

QString plate(int i) { return QString("CAR%1").arg(i % kVehicles, 5, 10, QChar('0')); }
QString orderNo(int i) { return QString("R%1").arg(i, 7, 10, QChar('0')); }
// Orders come in date order, about 82 a day.
QString orderDay(int i) { return kFirstDay.addDays(qint64(i) * kDays / kOrders).toString(Qt::ISODate); }

void insertRows(db::Database& db, const char* sql, int n, const std::function<void(sqlite3_stmt*, int)>& bind) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db.handle(), sql, -1, &s, nullptr);
    for (int i = 0; i < n; ++i) {
        bind(s, i);
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
}

void text(sqlite3_stmt* s, int col, const QString& v) {
    const QByteArray b = v.toUtf8();
    sqlite3_bind_text(s, col, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

void fill(db::Database& db) {
    db.exec("PRAGMA rv.cache_size = -800000");
    db::Transaction t(db);
    insertRows(db, "INSERT INTO st.ctm (ctmno, ctmname) VALUES (?, ?)", 5000, [](sqlite3_stmt* s, int i) {
        text(s, 1, QString("C%1").arg(i, 5, 10, QChar('0')));
        text(s, 2, QString("Customer %1").arg(i));
    });
    insertRows(db, "INSERT INTO rv.ctmr (carno, ctmno, ctmname) VALUES (?, ?, ?)", kVehicles, [](sqlite3_stmt* s, int i) {
        text(s, 1, plate(i));
        text(s, 2, QString("C%1").arg(i % 5000, 5, 10, QChar('0')));
        text(s, 3, QStringLiteral("車主%1").arg(i));
    });
    for (int g = 0; g < 200; ++g) db.exec(QString("INSERT INTO st.goods (goodno, goodname, unit) VALUES ('G%1', '零件%1', '個')").arg(g, 4, 10, QChar('0')));
    insertRows(db,
               "INSERT INTO rv.outrv (tradeno, tradedate, carno, ctmno, rvkindno, inmile, psamount, pwamount, amount, tax, "
               "tamount, moneypay, imaxno) VALUES (?, ?, ?, ?, '保養', 12000, 40000000, 10000000, 50000, 2500, 52500, 20000, 10)",
               kOrders, [](sqlite3_stmt* s, int i) {
                   text(s, 1, orderNo(i));
                   text(s, 2, orderDay(i));
                   text(s, 3, plate(i));
                   text(s, 4, QString("C%1").arg(i % 5000, 5, 10, QChar('0')));
               });
    insertRows(db,
               "INSERT INTO rv.orvitem (tradeno, tradedate, carno, ctmno, pkno, line_no, goodno, rvdeptname, tradeqty, saleprice, "
               "gamount) VALUES (?, ?, ?, ?, ?, ?, ?, 'D1', 1000, 4000000, 4000000)",
               kOrders * kLinesPerOrder, [](sqlite3_stmt* s, int i) {
                   const int o = i / kLinesPerOrder, n = i % kLinesPerOrder + 1;
                   text(s, 1, orderNo(o));
                   text(s, 2, orderDay(o));
                   text(s, 3, plate(o));
                   text(s, 4, QString("C%1").arg(o % 5000, 5, 10, QChar('0')));
                   sqlite3_bind_int(s, 5, n);
                   sqlite3_bind_int(s, 6, n * 10);
                   text(s, 7, QString("G%1").arg(i % 200, 4, 10, QChar('0')));
               });
    t.commit();
    db.exec("ANALYZE");
}

// The vehicle register on the vehicle; its repair history button pressed and the
// history shown and painted.
void RepairHistory(benchmark::State& state) {
    auto* w = qobject_cast<fw::EntryForm*>(fw::openWindow("ctmr", {7, 1, kPlate}));
    QApplication::processEvents();
    QAbstractButton* history = w->declaredButton("Historybtn");
    int shown = 0;
    for (auto _ : state) {
        ui->onDialog("lookoutrvhis", [&](QDialog& d) {
            bench::shownAndPainted(d);
            ++shown;
            return 0;
        });
        history->click();
    }
    if (shown != int(state.iterations())) state.SkipWithError("the history did not open");
    bench::closeWindow(w);
}

// The same orders by the bare statement, each with its owner's name.
void HistoryQueryAnchor(benchmark::State& state) {
    sqlite3* db = Runtime::instance().database()->handle();
    int rows = 0;
    for (auto _ : state) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT o.*, (SELECT ctmname FROM rv.ctmr c WHERE c.carno = o.carno LIMIT 1) FROM rv.outrv o "
                               "WHERE o.carno = ? ORDER BY o.tradedate DESC", -1, &s, nullptr);
        text(s, 1, kPlate);
        rows = 0;
        while (sqlite3_step(s) == SQLITE_ROW) ++rows;
        sqlite3_finalize(s);
    }
    state.counters["orders"] = rows;
}

void MonthToPdf(benchmark::State& state, const QString& report, const QVariantList& args) {
    bench::printReportToPdf(state, *folder, *ui, report, args, "ldBtradedate", kMonthFrom, "ldEtradedate", kMonthTo);
}

// The month's orders drawn straight into QPdfWriter: twelve texts a row, 30 rows a
// landscape A4 page, a header line per page.
void MonthPdfWriterAnchor(benchmark::State& state, bool lines) {
    const QString pdf = folder->filePath("anchor.pdf");
    sqlite3* db = Runtime::instance().database()->handle();
    for (auto _ : state) {
        QFile::remove(pdf);
        QPdfWriter writer(pdf);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10)));
        const double mm = writer.resolution() / 25.4;
        QPainter p(&writer);
        QFont f(QStringLiteral("Noto Sans CJK TC"));
        f.setPointSizeF(9);
        p.setFont(f);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db,
                           lines ? "SELECT i.tradeno, i.tradedate, i.carno, i.rvdeptname, i.goodno, g.goodname, g.unit, i.tradeqty, "
                                   "i.saleprice, i.disprice, i.wkprice, i.gamount FROM rv.orvitem i LEFT JOIN st.goods g ON "
                                   "g.goodno = i.goodno WHERE i.tradedate BETWEEN ? AND ? ORDER BY i.tradeno"
                                 : "SELECT tradeno, tradedate, carno, ctmno, rvkindno, inmile, psamount, pwamount, pdamount, tax, "
                                   "tamount, moneypay FROM rv.outrv WHERE tradedate BETWEEN ? AND ? ORDER BY tradedate",
                           -1, &s, nullptr);
        text(s, 1, kMonthFrom.toString(Qt::ISODate));
        text(s, 2, kMonthTo.toString(Qt::ISODate));
        int row = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            if (row == 30) {
                writer.newPage();
                row = 0;
            }
            if (row == 0) p.drawText(QPointF(0, 5 * mm), QStringLiteral("期間維修明細表"));
            for (int c = 0; c < 12; ++c)
                p.drawText(QPointF(c * 23 * mm, (12 + row * 5.5) * mm),
                           QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c))));
            ++row;
        }
        sqlite3_finalize(s);
    }
}

}  // namespace

int main(int argc, char** argv) {
    return bench::runInProgram(
        argc, argv,
        [](bench::WindowProgram& program) {
            ui = program.ui;
            Clock::fix(QDateTime(QDate(2025, 12, 31), QTime(18, 0)));
            env().set("_xtoday", QDate(2025, 12, 31));
            env().set("_xtitle", QStringLiteral("測試汽車修護廠"));
            setmark("1", 252, 1, "2");
            setmark("5", 389, 1, "1");
            fill(program.db());
            vehicles::registerWindows();
            repairs::registerListWindows();
            bench::ratio("RepairHistory", "HistoryQueryAnchor");
            bench::ratio("MonthToPdf/pdayrvo", "MonthPdfWriterAnchor/orders");
            bench::ratio("MonthToPdf/pdayrvp", "MonthPdfWriterAnchor/lines");
            benchmark::RegisterBenchmark("RepairHistory", RepairHistory)->Unit(benchmark::kMillisecond)->Iterations(3);
            benchmark::RegisterBenchmark("HistoryQueryAnchor", HistoryQueryAnchor)->Unit(benchmark::kMillisecond)->Iterations(3);
            for (const auto& [name, bar, lines] : {std::tuple{"pdayrvo", 36, false}, {"pdayrvp", 37, true}}) {
                benchmark::RegisterBenchmark(QString("MonthToPdf/%1").arg(name).toStdString().c_str(),
                                             [name = QString(name), bar](benchmark::State& s) { MonthToPdf(s, name, {9, bar}); })
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(1);
                benchmark::RegisterBenchmark(QString("MonthPdfWriterAnchor/%1").arg(lines ? "lines" : "orders").toStdString().c_str(),
                                             [lines](benchmark::State& s) { MonthPdfWriterAnchor(s, lines); })
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(1);
            }
        },
        [](bench::WindowProgram& program) {
            folder = &program.dir;
            program.installLayouts(QStringLiteral(ZV_SOURCE_DIR "/rpt"));
        });
}
