// The repair windows over 300,000 repair orders with 3,000,000 lines (ten years, 20,000
// vehicles) on the offscreen platform: the vehicle register's repair history of one
// vehicle shown and painted (target under 100 ms), beside the same orders read by a
// bare statement into a bare table shown and painted; a month's period reports
// printed to PDF with the program's layouts (target under 1 s), beside the same
// rows, header, rules, page numbers and summary drawn straight into QPdfWriter.
// The tables get no statistics: a clerk's data never does.
#include "framework/controls/windowregistry.h"
#include "framework/document/entryform.h"
#include "modules/repairs/listwindows.h"
#include "modules/repairs/prints.h"
#include "modules/vehicles/windows.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/settings.h"
#include "benchrun.h"
#include "pdfanchor.h"
#include "windowbench.h"

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace zv;

namespace {

// Spread over the vehicles this gives 300,000 / 20,000 = 15 orders each, which is the length of
// the history shown.
constexpr int kOrders = 300000;
constexpr int kLinesPerOrder = 10;
constexpr int kVehicles = 20000;
const QDate kFirstDay(2016, 1, 1);
// Counts the leap days of 2016, 2020 and 2024, so the last order, 299,999, falls 3652 days after
// the first day, on 2025-12-31.
constexpr int kDays = 3653;  // ten years
// At about 82 orders a day, these 31 days hold some 2,550 orders and 25,500 lines.
const QDate kMonthFrom(2021, 5, 1), kMonthTo(2021, 5, 31);
const QString kPlate = QStringLiteral("CAR01234");

// Points into the running WindowProgram and is not owned here; main sets it before the PDF cases
// use it.
QTemporaryDir* folder = nullptr;
std::shared_ptr<ScriptedInteraction> ui;

// Wraps round after the last vehicle: orders 1234, 21234, 41234 and so on all belong to CAR01234.
QString plate(int i) { return QString("CAR%1").arg(i % kVehicles, 5, 10, QChar('0')); }
// Padded to seven digits so that sorting the numbers as text keeps them in the order of i, which
// the line report's ORDER BY tradeno depends on.
QString orderNo(int i) { return QString("R%1").arg(i, 7, 10, QChar('0')); }
// Orders come in date order, about 82 a day.
QString orderDay(int i) { return kFirstDay.addDays(qint64(i) * kDays / kOrders).toString(Qt::ISODate); }

// Prepares the statement once and runs it n times on the connection's own handle, so the rows
// belong to the transaction that fill has open. The callback gets the row index and has to bind
// every placeholder, because a reset keeps the values of the row before.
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
    // SQLITE_TRANSIENT makes SQLite take its own copy; the byte array is gone when this function
    // returns, before the statement is stepped. Columns count from 1 here.
    sqlite3_bind_text(s, col, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

void fill(db::Database& db) {
    // A negative size is in KiB, so this allows the repair database roughly 800 MB of pages while
    // its rows and indexes are written.
    db.exec("PRAGMA rv.cache_size = -800000");
    db::Transaction t(db);
    insertRows(db, "INSERT INTO st.ctm (ctmno, ctmname) VALUES (?, ?)", 5000, [](sqlite3_stmt* s, int i) {
        text(s, 1, QString("C%1").arg(i, 5, 10, QChar('0')));
        text(s, 2, QString("Customer %1").arg(i));
    });
    // One row per plate, four vehicles to a customer. As 20,000 is a multiple of 5,000, the owner
    // found by vehicle and the customer written on an order agree: order 21234 is for vehicle
    // 1234, and both lead to C01234.
    insertRows(db, "INSERT INTO rv.ctmr (carno, ctmno, ctmname) VALUES (?, ?, ?)", kVehicles, [](sqlite3_stmt* s, int i) {
        text(s, 1, plate(i));
        text(s, 2, QString("C%1").arg(i % 5000, 5, 10, QChar('0')));
        text(s, 3, QStringLiteral("車主%1").arg(i));
    });
    // Codes run from G0000 to G0199. The lines pick from these by i % 200, and the anchor's page
    // header prints the last one, so the three change together. The single arg fills both places
    // marked %1.
    for (int g = 0; g < 200; ++g)
        db.exec(
            QString("INSERT INTO st.goods (goodno, goodname, unit) VALUES ('G%1', '零件%1', '個')").arg(g, 4, 10, QChar('0')));
    // The fixed sums fit the lines written next: ten lines of 4000000 make the psamount of
    // 40000000, and imaxno is the highest pkno of an order.
    insertRows(db,
               "INSERT INTO rv.outrv (tradeno, tradedate, carno, ctmno, rvkindno, inmile, psamount, pwamount, amount, tax, "
               "tamount, moneypay, imaxno) VALUES (?, ?, ?, ?, '保養', 12000, 40000000, 10000000, 50000, 2500, 52500, 20000, 10)",
               kOrders, [](sqlite3_stmt* s, int i) {
                   text(s, 1, orderNo(i));
                   text(s, 2, orderDay(i));
                   text(s, 3, plate(i));
                   text(s, 4, QString("C%1").arg(i % 5000, 5, 10, QChar('0')));
               });
    insertRows(
        db,
        "INSERT INTO rv.orvitem (tradeno, tradedate, carno, ctmno, pkno, line_no, goodno, rvdeptname, tradeqty, saleprice, "
        "gamount) VALUES (?, ?, ?, ?, ?, ?, ?, 'D1', 1000, 4000000, 4000000)",
        kOrders * kLinesPerOrder, [](sqlite3_stmt* s, int i) {
            // Line index 212345 becomes order 21234, pkno 6, line_no 60 and goods G0145. Plate,
            // day and customer come from the order index, so they repeat what the order's header
            // holds.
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
}

// The vehicle register on the vehicle; its repair history button pressed and the
// history shown and painted.
void RepairHistory(benchmark::State& state) {
    auto* w = qobject_cast<fw::EntryForm*>(fw::openWindow("ctmr", {7, 1, kPlate}));
    // Lets the window finish opening before the loop, so that the timing covers the history alone.
    QApplication::processEvents();
    QAbstractButton* history = w->declaredButton("Historybtn");
    int shown = 0;
    for (auto _ : state) {
        // Set before the click because the dialog opens inside it; showing and painting therefore
        // count in the time of the click.
        ui->onDialog("lookoutrvhis", [&](QDialog& d) {
            bench::shownAndPainted(d);
            ++shown;
            return 0;
        });
        history->click();
    }
    // A click that opened nothing would otherwise pass as a very fast run.
    if (shown != int(state.iterations())) state.SkipWithError("the history did not open");
    bench::closeWindow(w);
}

// The same orders by a bare statement, each with its owner's name and open balance,
// into a bare table of the window's fourteen columns over an empty table of its line
// columns and its three buttons, in a bare dialog of the window's size, shown and
// painted.
void HistoryAnchor(benchmark::State& state) {
    sqlite3* db = Runtime::instance().database()->handle();
    const QStringList orderCaptions{"進廠單號", "進廠日期", "進廠時間", "車牌號碼", "里程數",   "車主名稱", "維修類別",
                                    "應收金額", "保養目的", "目前未收", "零件金額", "工資金額", "折扣金額", "稅金金額"};
    const QStringList lineCaptions{"項次",      "維修部門", "零件編號", "零件名稱",    "單位",     "數量",
                                   "單     價", "金額小計", "折扣%",    "折扣額",      "工資金額", "金額合計",
                                   "庫別代號",  "維修人員", "廠商代號", "單位進價成本"};
    int rows = 0;
    for (auto _ : state) {
        // Built anew in each iteration, within the timing, as the window's dialog is. Tables and
        // buttons are its children and go with it at the end of the iteration.
        QDialog d;
        auto* layout = new QVBoxLayout(&d);
        auto* orders = new QTableWidget(&d);
        auto* lines = new QTableWidget(&d);
        layout->addWidget(orders, 3);
        layout->addWidget(lines, 2);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        for (const char* caption : {"查看維修明細", "取回進廠單號", "結束查詢作業"})
            buttons->addWidget(new QPushButton(QString::fromUtf8(caption), &d));
        layout->addLayout(buttons);
        // Gets its headings but no rows.
        lines->setColumnCount(int(lineCaptions.size()));
        lines->setHorizontalHeaderLabels(lineCaptions);
        d.resize(1200, 620);
        sqlite3_stmt* s = nullptr;
        // Prepared inside the loop, so parsing is part of the time. The subquery takes the first
        // owner record of the plate, which keeps one row per order even if the plate is on file
        // twice.
        sqlite3_prepare_v2(db,
                           "SELECT o.tradeno, o.tradedate, o.intime, o.carno, o.inmile, "
                           "(SELECT ctmname FROM rv.ctmr c WHERE c.carno = o.carno ORDER BY c._recno LIMIT 1), o.rvkindno, "
                           "o.tamount, o.rvdest, o.tamount - o.moneypay - o.discount, o.psamount, o.pwamount, o.pdamount, "
                           "o.tax FROM rv.outrv o WHERE o.carno = ? ORDER BY o.tradedate DESC, o._recno",
                           -1, &s, nullptr);
        text(s, 1, kPlate);
        const int columns = sqlite3_column_count(s);
        orders->setColumnCount(columns);
        orders->setHorizontalHeaderLabels(orderCaptions);
        // Starts again for each iteration, so the counter reports the rows of one history, 15 for
        // kPlate, and not a running total.
        rows = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            // The row has to exist before setItem can place a cell in it. The table then owns the
            // items, and a NULL column ends up as an empty text.
            orders->setRowCount(rows + 1);
            for (int c = 0; c < columns; ++c)
                orders->setItem(
                    rows, c, new QTableWidgetItem(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)))));
            ++rows;
        }
        sqlite3_finalize(s);
        bench::shownAndPainted(d);
    }
    state.counters["orders"] = rows;
}

void MonthToPdf(benchmark::State& state, const QString& report, const QVariantList& args) {
    // The two dates go to the report's fields of these names, the same period that monthLayout
    // gives its query.
    bench::printReportToPdf(state, *folder, *ui, report, args, "ldBtradedate", kMonthFrom, "ldEtradedate", kMonthTo);
    // Comes after the printing, since it picks the report's file up from the folder.
    bench::keepPdf(folder->filePath(report + ".pdf"), report + ".pdf");
}

// The month's orders or lines drawn straight into QPdfWriter as their layouts lay
// them out: the page header with the period and "第 n 頁 / 共 m 頁", rules, captions,
// a row a line, the count and the sums at the end.
bench::AnchorLayout monthLayout(bool lines) {
    using C = bench::AnchorColumn;
    bench::AnchorLayout l;
    l.company = QStringLiteral("測試汽車修護廠");
    // Bound as ?1 and ?2. ISO dates compare as text in date order, and both ends are included.
    l.params = {kMonthFrom.toString(Qt::ISODate), kMonthTo.toString(Qt::ISODate)};
    // Each entry gives text, x, y and width, and the pieces join without gaps: 0 + 18 = 18, 18 +
    // 20 = 38, 38 + 4 = 42, and 42 + 24 = 66, where the range of the chosen report begins.
    l.header = {{QStringLiteral("進廠期間:"), 0, 15, 18},
                {kMonthFrom.toString("yyyy/MM/dd"), 18, 15, 20},
                {QStringLiteral("~"), 38, 15, 4},
                {kMonthTo.toString("yyyy/MM/dd"), 42, 15, 24}};
    // Appends the column headings at y 21, below the period line at 15. Numeric columns are set
    // right so that they stand over their figures.
    auto captions = [&](std::initializer_list<std::tuple<const char*, double, double, bool>> list) {
        for (const auto& [t, x, w, right] : list)
            l.header.push_back({QString::fromUtf8(t), x, 21, w, right ? Qt::AlignRight : Qt::AlignLeft, true});
    };
    if (lines) {
        l.title = QStringLiteral("期間車輛零件維修明細表");
        l.header.push_back({QStringLiteral("零件代號:"), 66, 15, 16});
        // The highest goods code that fill writes; the query itself has no goods condition, as the
        // range takes in all of them.
        l.header.push_back({QStringLiteral(" ~ G0199"), 82, 15, 70});
        captions({{"進廠單號", 0, 21, false},
                  {"進廠日期", 22, 19, false},
                  {"車牌號碼", 42, 19, false},
                  {"維修部門", 62, 20, false},
                  {"零件編號", 83, 30, false},
                  {"零件名稱", 114, 50, false},
                  {"單位", 165, 9, false},
                  {"數量", 175, 16, true},
                  {"單價", 192, 20, true},
                  {"折扣額", 213, 18, true},
                  {"工資", 232, 18, true},
                  {"金額合計", 251, 26, true}});
        // The leading numbers follow the SELECT below, 0 for tradeno to 11 for gamount, and the
        // next two repeat x and width of the heading. A column added or moved in one of the three
        // lists has to be changed in the others.
        l.columns = {{0, 0, 21},
                     {1, 22, 19, C::Date},
                     {2, 42, 19},
                     {3, 62, 20},
                     {4, 83, 30},
                     {5, 114, 50},
                     {6, 165, 9},
                     {7, 175, 16, C::Number, 3, 3, false, true},
                     {8, 192, 20, C::Number, 4},
                     {9, 213, 18, C::Number, 4, 2, true},
                     {10, 232, 18, C::Number, 4, 2, true},
                     {11, 251, 26, C::Number, 4, 2, true}};
        // Joining on the lowest _recno of a goodno keeps a line from appearing twice when the code
        // is on file twice. A line with an unknown code stays in, with empty name and unit.
        l.sql =
            "SELECT i.tradeno, i.tradedate, i.carno, i.rvdeptname, i.goodno, COALESCE(g.goodname, ''), COALESCE(g.unit, ''), "
            "i.tradeqty, i.saleprice, i.disprice, i.wkprice, i.gamount FROM rv.orvitem i LEFT JOIN st.goods g ON g._recno = "
            "(SELECT MIN(_recno) FROM st.goods WHERE goodno = i.goodno) WHERE i.tradedate >= ?1 AND i.tradedate <= ?2 "
            "ORDER BY i.tradeno, i._recno";
    } else {
        l.title = QStringLiteral("期間維修明細表");
        l.header.push_back({QStringLiteral("車主代號:"), 66, 15, 16});
        // The last of the 5,000 customers written by fill.
        l.header.push_back({QStringLiteral(" ~ C04999"), 82, 15, 50});
        captions({{"進廠單號", 0, 22, false},
                  {"進廠日期", 23, 19, false},
                  {"車牌號碼", 43, 20, false},
                  {"車主代號", 64, 20, false},
                  {"維修類別", 85, 26, false},
                  {"里程", 112, 17, true},
                  {"零件", 130, 23, true},
                  {"工資", 154, 23, true},
                  {"折扣", 178, 20, true},
                  {"稅金", 199, 16, true},
                  {"應收總計", 216, 30, true},
                  {"已收金額", 247, 30, true}});
        // Numbered by the SELECT below in the same way, from tradeno at 0 to moneypay at 11; here
        // too the last column ends at 247 + 30 = 277.
        l.columns = {{0, 0, 22},
                     {1, 23, 19, C::Date},
                     {2, 43, 20},
                     {3, 64, 20},
                     {4, 85, 26},
                     {5, 112, 17, C::Number, 0, 0},
                     {6, 130, 23, C::Number, 4, 2, true},
                     {7, 154, 23, C::Number, 4, 2, true},
                     {8, 178, 20, C::Number, 4, 2, true},
                     {9, 199, 16, C::Number, 0, 0, true},
                     {10, 216, 30, C::Number, 3, 2, true},
                     {11, 247, 30, C::Number, 3, 2, true}};
        // Sorted by day and then by entry, whereas the line report goes by order number.
        l.sql =
            "SELECT tradeno, tradedate, carno, ctmno, rvkindno, inmile, psamount, pwamount, pdamount, tax, tamount, moneypay "
            "FROM rv.outrv WHERE tradedate >= ?1 AND tradedate <= ?2 ORDER BY tradedate, _recno";
    }
    return l;
}

void MonthPdfWriterAnchor(benchmark::State& state, bool lines) {
    // Made once outside the measured case; the lambda only hands out copies of it.
    const bench::AnchorLayout layout = monthLayout(lines);
    bench::anchorCase(
        state, Runtime::instance().database()->handle(), [&] { return layout; }, folder->filePath("anchor.pdf"));
}

}  // namespace

int main(int argc, char** argv) {
    return bench::runInProgram(
        argc, argv,
        [](bench::WindowProgram& program) {
            ui = program.ui;
            // The last day that has orders, so the whole history lies in the past or on the
            // current day.
            Clock::fix(QDateTime(QDate(2025, 12, 31), QTime(18, 0)));
            env().set("_xtoday", QDate(2025, 12, 31));
            // The same name as the company in monthLayout, so both PDFs carry the same heading.
            env().set("_xtitle", QStringLiteral("測試汽車修護廠"));
            setmark("1", 252, 1, "2");
            setmark("5", 389, 1, "1");
            fill(program.db());
            vehicles::registerWindows();
            repairs::registerListWindows();
            // Pairs cases by name, so these strings have to match the names registered below; the
            // last part, orders or lines, comes from the flag in the loop.
            bench::ratio("RepairHistory", "HistoryAnchor");
            bench::ratio("MonthToPdf/pdayrvo", "MonthPdfWriterAnchor/orders");
            bench::ratio("MonthToPdf/pdayrvp", "MonthPdfWriterAnchor/lines");
            benchmark::RegisterBenchmark("RepairHistory", RepairHistory)->Unit(benchmark::kMillisecond)->Iterations(3);
            benchmark::RegisterBenchmark("HistoryAnchor", HistoryAnchor)->Unit(benchmark::kMillisecond)->Iterations(3);
            // Each report goes with its anchor: pdayrvo with the orders layout, pdayrvp with the
            // lines layout.
            for (const auto& [name, bar, lines] : {std::tuple{"pdayrvo", 36, false}, {"pdayrvp", 37, true}}) {
                benchmark::RegisterBenchmark(QString("MonthToPdf/%1").arg(name).toStdString().c_str(),
                                             [name = QString(name), bar](benchmark::State& s) {
                                                 MonthToPdf(s, name, {9, bar});
                                             })
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(1);
                benchmark::RegisterBenchmark(
                    QString("MonthPdfWriterAnchor/%1").arg(lines ? "lines" : "orders").toStdString().c_str(),
                    [lines](benchmark::State& s) { MonthPdfWriterAnchor(s, lines); })
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(1);
            }
        },
        [](bench::WindowProgram& program) {
            // Only the address is kept, so the program object has to outlive the cases.
            folder = &program.dir;
            // The layouts are read from the source tree, whose path is fixed when the benchmark is
            // built.
            program.installLayouts(QStringLiteral(ZV_SOURCE_DIR "/rpt"));
        });
}
