// The reservation reports and the closing reports through their windows on the
// offscreen platform, each printed to a PDF file with the program's layouts from the
// print button: the daily closing report over a month of a busy office, and every
// report at 10,000 and 100,000 rows, so its cost can be read as linear or not.
//
// `--rows=10000,100000` picks the sizes (the tables grow from one size to the next).
#include "framework/report/reportwindow.h"
#include "framework/controls/stdforms.h"
#include "framework/controls/windowregistry.h"
#include "modules/rentals/closingreports.h"
#include "modules/reservations/reports.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/formats.h"
#include "ui/printer.h"
#include "services/settings.h"

#include "windowbench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QToolButton>

using namespace zv;

namespace {

// folder and ui are set from the WindowProgram by the two callbacks in main and read by the report
// cases, so both must be set before a case runs. folder only borrows the program's directory,
// while ui shares ownership of its object.
QTemporaryDir* folder = nullptr;
std::shared_ptr<ScriptedInteraction> ui;
// 2024 is a leap year, so the 366 day offsets of day() run from kFirst to kToday inclusive, the
// same range the yearly reports are asked for.
const QDate kToday(2024, 12, 31);
const QDate kFirst(2024, 1, 1);
// High-water marks of the fills. Going from 10,000 to 100,000 inserts only i = 10,000 to 99,999,
// so no document number is repeated.
int reservationsFilled = 0, receiptsFilled = 0, documentsFilled = 0;

// Inserts rows i = from up to but not including to, through one prepared statement in one
// transaction. The table must be known to the global catalog, as the looked-up pointer is
// dereferenced, and values(i) must give its values in the order of fields.
void insertRows(const QString& table, const QStringList& fields, int from, int to,
                const std::function<QVariantList(int)>& values) {
    db::Database& db = *Runtime::instance().database();
    const db::TableDef& t = *db::Catalog::global().table(table);
    QStringList marks;
    for (int k = 0; k < fields.size(); ++k) marks << "?";
    db::Transaction tx(db);
    db::Statement s =
        db.prepare(QString("INSERT INTO %1 (%2) VALUES (%3)").arg(t.qualifiedName(), fields.join(", "), marks.join(", ")));
    for (int i = from; i < to; ++i) {
        s.bindAll(values(i));
        s.step();
        s.reset();
    }
    tx.commit();
}

// Wraps after days offsets: i = 31 gives 2024-02-01 and i = 366 is 2024-01-01 again.
QString day(int i, int days = 366) { return kFirst.addDays(i % days).toString(Qt::ISODate); }
// The modulo sets how many distinct customers, staff and vehicles the rows share: i = 5017 gives
// C00017, S17 and V1017.
QString customer(int i) { return QString("C%1").arg(i % 5000, 5, 10, QChar('0')); }
QString staff(int i) { return QString("S%1").arg(i % 40, 2, 10, QChar('0')); }
QString vehicle(int i) { return QString("V%1").arg(i % 2000, 4, 10, QChar('0')); }

// Reservations over a year, one charge line each.
void reservationsTo(int n) {
    // Reports sharing this fill call it with the same size, so only the first one inserts. A
    // smaller size after a larger one leaves the larger tables in place.
    if (reservationsFilled >= n) return;
    insertRows("rsalc",
               {"rsalcno", "ctmno", "ctmname", "datadate", "rentdate", "salesno", "deptno", "cancelmk", "carno", "tamount"},
               reservationsFilled, n, [](int i) -> QVariantList {
                   // Every tenth row has cancelmk 1. The rent date is three days after datadate
                   // but wraps with the year: i = 363 is dated 2024-12-29 and rented 2024-01-01.
                   return {QString("R%1").arg(i, 9, 10, QChar('0')),
                           customer(i),
                           QString("客戶%1").arg(i % 5000),
                           day(i),
                           day(i + 3),
                           staff(i),
                           "D1",
                           i % 10 == 0 ? 1 : 0,
                           vehicle(i),
                           qint64(1000 + i % 5000) * 10000};
               });
    // The line repeats the number, customer, date and amount formula of its reservation, so header
    // and line agree: i = 7 gives 1007 * 10000 in both.
    insertRows("rsitem", {"rsalcno", "pkno", "itemno", "gamount", "ctmno", "datadate", "salesno", "deptno"}, reservationsFilled,
               n, [](int i) -> QVariantList {
                   return {QString("R%1").arg(i, 9, 10, QChar('0')),
                           1,
                           "RENT",
                           qint64(1000 + i % 5000) * 10000,
                           customer(i),
                           day(i),
                           staff(i),
                           "D1"};
               });
    // Moved only after both tables are filled, since the two inserts start from the same count.
    reservationsFilled = n;
}

// Receipts over a year, a tenth of them prepayments.
void receiptsTo(int n) {
    if (receiptsFilled >= n) return;
    insertRows("rcashin", {"cashino", "datadate", "ctmno", "ctmname", "salesno", "deptno", "carlist", "cashpay", "totpay"},
               receiptsFilled, n, [](int i) -> QVariantList {
                   return {QString("P%1").arg(i, 9, 10, QChar('0')),
                           day(i),
                           customer(i),
                           QString("客戶%1").arg(i % 5000),
                           staff(i),
                           "D1",
                           vehicle(i) + ",",
                           qint64(500 + i % 900) * 10000,
                           qint64(500 + i % 900) * 10000};
               });
    // Dividing both ends by 10 keeps the ranges joined even for sizes that are not multiples of
    // 10: 15 then 25 receipts insert row 0, then row 1. Steps of 7 days share no factor with 366,
    // so the prepayments still reach every day of the year.
    insertRows("preout", {"cashino", "datadate", "ctmno", "cashpay", "preamt"}, receiptsFilled / 10, n / 10,
               [](int i) -> QVariantList {
                   return {QString("Q%1").arg(i, 9, 10, QChar('0')), day(i * 7), customer(i), qint64(3000) * 10000,
                           qint64(3000) * 10000};
               });
    receiptsFilled = n;
}

// Rentals, returns and purchases of 2,000 vehicles: rows of the vehicle report are vehicles.
void documentsTo(int n) {
    if (documentsFilled >= n) return;
    // The 2,000 vehicles match the modulo of vehicle(), so each document finds its vehicle. They
    // go in with the first fill only, as a later one would insert the same numbers again.
    if (documentsFilled == 0) insertRows("ctmr", {"carno"}, 0, 2000, [](int i) -> QVariantList { return {vehicle(i)}; });
    for (const char* table : {"routp", "retcar"})
        insertRows(table, {"tradeno", "carno", "tradedate", "tamount"}, documentsFilled, n, [table](int i) -> QVariantList {
            // The prefix is the second letter of the table name, so row 5 is o000000005 in routp
            // and e000000005 in retcar.
            return {QString("%1%2").arg(table[1]).arg(i, 9, 10, QChar('0')), vehicle(i), day(i), qint64(2000) * 10000};
        });
    // A quarter as many purchases as rentals, 2,500 for n = 10,000. Odd rows carry a kind, even
    // rows a null string.
    insertRows("inp", {"tradeno", "carno", "tradedate", "tkindno", "tamount"}, documentsFilled / 4, n / 4,
               [](int i) -> QVariantList {
                   return {QString("I%1").arg(i, 8, 10, QChar('0')), vehicle(i), day(i),
                           i % 2 ? QStringLiteral("維修") : QString(), qint64(300) * 10000};
               });
    documentsFilled = n;
}

// A month of a busy office the year before: receipts and a tenth as many prepayments.
void DailyClosingMonthToPdf(benchmark::State& state) {
    const int n = int(state.range(0));
    auto date = [](int i) { return QDate(2023, 3, 1).addDays(i % 31).toString(Qt::ISODate); };
    // No count is kept here, so a second call would insert the same M numbers again. The dates of
    // March 2023 and the M and N prefixes keep these rows apart from those of the yearly fills.
    insertRows("rcashin", {"cashino", "datadate", "ctmno", "ctmname", "salesno", "deptno", "carlist", "cashpay", "totpay"}, 0, n,
               [&](int i) -> QVariantList {
                   return {QString("M%1").arg(i, 9, 10, QChar('0')),
                           date(i),
                           customer(i),
                           QString("客戶%1").arg(i % 5000),
                           staff(i),
                           "D1",
                           vehicle(i) + ",",
                           qint64(500 + i % 900) * 10000,
                           qint64(500 + i % 900) * 10000};
               });
    insertRows("preout", {"cashino", "datadate", "ctmno", "cashpay", "preamt"}, 0, n / 10, [&](int i) -> QVariantList {
        return {QString("N%1").arg(i, 9, 10, QChar('0')), date(i), customer(i), qint64(3000) * 10000, qint64(3000) * 10000};
    });
    bench::printReportToPdf(state, *folder, *ui, "pdaypay", {1, 4}, "ldBdatadate", QDate(2023, 3, 1), "ldEdatadate",
                            QDate(2023, 3, 31));
    // Receipts and prepayments together: 3,000 gives 3,300.
    state.counters["rows"] = n + n / 10;
}

// The fill comes before the state is handed on to be looped over, so its inserts are not timed.
// The rate counts n, the size asked of the fill; for pcartot that is documents, not the vehicles
// printed.
void ReportOverYear(benchmark::State& state, const QString& name, const QString& begin, const QString& end,
                    const std::function<void(int)>& fill) {
    const int n = int(state.range(0));
    fill(n);
    bench::printReportToPdf(state, *folder, *ui, name, {1, 4}, begin, kFirst, end, kToday);
    state.counters["rows_per_s"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

int main(int argc, char** argv) {
    return bench::runInProgram(
        argc, argv,
        [&](bench::WindowProgram& program) {
            // The sizes come from the command line, so the cases are registered at run time here
            // and not by the BENCHMARK macro.
            const QVector<int> sizes = bench::sizesFrom(argc, argv);
            ui = program.ui;
            // Today is fixed to the last day of the filled year, so a run does not depend on the
            // machine's date.
            Clock::fix(QDateTime(kToday, QTime(18, 0)));
            env().set("_xtitle", QStringLiteral("測試租車有限公司"));
            reservations::registerReservationReports();
            rentals::registerClosingReports();

            // Registered first, so in the library's normal order it runs before the yearly tables
            // grow. The fixed iteration count also spares the trial calls the library would make
            // to choose one, each of which would insert the month again.
            benchmark::RegisterBenchmark("DailyClosingMonthToPdf", DailyClosingMonthToPdf)
                ->Arg(3000)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
            // One yearly case: the report, its two date boxes and the fill it needs. Its strings
            // are literals, so the copy held by each registered lambda stays valid after the array
            // below is gone.
            struct Report {
                const char *name, *begin, *end;
                std::function<void(int)> fill;
            };
            // Reports with the same fill stand together; the first of them at a new size brings
            // the tables up to it.
            const Report reports[] = {
                {"pdayrsalc", "ldBdatadate", "ldEdatadate", reservationsTo},
                {"pdayrcar", "ldBdatadate", "ldEdatadate", reservationsTo},
                {"pctmcancel", "ldBdatadate", "ldEdatadate", reservationsTo},
                {"prsalcsales", "ldBdatadate", "ldEdatadate", reservationsTo},
                {"ptotrsalc", "ldBdatadate", "ldEdatadate", reservationsTo},
                {"pdaypay", "ldBdatadate", "ldEdatadate", receiptsTo},
                {"pcartot", "ldBdate", "ldEdate", documentsTo},
            };
            // One size after the other, so the tables only grow.
            for (const int n : sizes)
                for (const Report& r : reports)
                    benchmark::RegisterBenchmark(r.name,
                                                 [r](benchmark::State& s) { ReportOverYear(s, r.name, r.begin, r.end, r.fill); })
                        ->Arg(n)
                        ->Unit(benchmark::kMillisecond)
                        ->Iterations(1);
        },
        [](bench::WindowProgram& program) {
            // Points into the program object, which must therefore outlive the cases.
            folder = &program.dir;
            program.installLayouts(QStringLiteral(ZV_SOURCE_DIR "/rpt"));
        });
}
