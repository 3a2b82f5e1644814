// The claim, ticket and prepayment windows over 200,000 claims (with two lines
// each), 200,000 tickets and 100,000 prepayments on the offscreen platform: each
// form opened and moved to its last record (target under 50 ms), and each period
// report over a year printed to PDF with the program's layouts (under 2 s), each
// beside its rows, header, rules, page numbers and summary drawn straight into
// QPdfWriter (within 1.5x).
#include "framework/controls/cmdmenu.h"
#include "framework/controls/fpointer.h"
#include "framework/report/reportwindow.h"
#include "framework/controls/windowregistry.h"
#include "framework/document/entryform.h"
#include "modules/receivables/windows.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/formats.h"
#include "ui/printer.h"
#include "services/runtime.h"
#include "pdfanchor.h"
#include "windowbench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QToolButton>

using namespace zv;

namespace {

// The counts here decide how much a period report reads. Dates cycle through 1827 days, so 200,000
// claims make 109 whole cycles and a rest that ends in 2022. The year 2024 therefore holds 109 *
// 366 = 39,894 claims, as many tickets, and 54 * 366 = 19,764 prepayments.
constexpr int kClaims = 200000;
constexpr int kTickets = 200000;
constexpr int kPrepayments = 100000;
constexpr int kVehicles = 3000;
// The last date that day() can give, the upper bound of every period here and the day the
// program's clock is fixed to. Moving it without the 1827 in day() leaves the reported year partly
// empty or cuts rows off.
const QDate kToday(2024, 12, 31);
// Borrowed, not owned: main points it at the program's own directory. The benchmark bodies read it
// when they run, not when they are registered, so it must be set before the first of them starts.
QTemporaryDir* folder = nullptr;
std::shared_ptr<ScriptedInteraction> ui;

// 1827 is the number of days from 2020-01-01 through 2024-12-31 (366 + 3 * 365 + 366), so i = 1826
// gives 2024-12-31 and i = 1827 starts again at 2020-01-01. The ISO text sorts as the dates do,
// which the reports' comparisons in SQL rely on.
QString day(int i) { return QDate(2020, 1, 1).addDays(i % 1827).toString(Qt::ISODate); }

// Prepares the statement once and runs it n times. values(i) must return one value for each
// placeholder, in their order. It opens no transaction of its own; fill() holds one around all its
// calls.
void insertRows(db::Database& db, const QString& sql, int n, const std::function<QVariantList(int)>& values) {
    db::Statement s = db.prepare(sql);
    for (int i = 0; i < n; ++i) {
        s.bindAll(values(i));
        s.step();
        // The statement has to be reset before the next round can bind new values to it.
        s.reset();
    }
}

// Fills every table inside one transaction, since a commit for each of the several hundred
// thousand rows would make the setup far slower. The keys are computed from the row number, so the
// tables agree with each other without being read back.
void fill(db::Database& db) {
    // A negative cache size counts in KiB, so this allows about 500 MB for the rc schema, which
    // holds the claims, their lines and the tickets.
    db.exec("PRAGMA rc.cache_size = -500000");
    db::Transaction t(db);
    insertRows(db, "INSERT INTO st.ctm (ctmno, ctmname) VALUES (?, ?)", 10000, [](int i) -> QVariantList {
        return {QString("C%1").arg(i, 5, 10, QChar('0')), QString("Customer %1").arg(i)};
    });
    // Wraps at the 10,000 customers inserted above, so each claim, ticket and prepayment names an
    // existing one: row 12,345 belongs to C02345.
    auto customer = [](int i) { return QString("C%1").arg(i % 10000, 5, 10, QChar('0')); };
    // Used for the vehicles themselves and for the rows that refer to them, so every plate on a
    // claim or ticket has exactly one vehicle: claim 3,001 carries CAR1.
    auto car = [](int i) { return QString("CAR%1").arg(i % kVehicles); };
    insertRows(db, "INSERT INTO rv.ctmr (carno, carbrand, carsize, carcap) VALUES (?, ?, ?, ?)", kVehicles,
               [&](int i) -> QVariantList {
                   // % and * bind equally and from the left, so this is 1200 + (i % 9) * 200, from
                   // 1200cc to 2800cc.
                   return {car(i), QStringLiteral("廠牌%1").arg(i % 40), QStringLiteral("車型%1").arg(i % 120),
                           QString("%1cc").arg(1200 + i % 9 * 200)};
               });
    // Amounts are stored times 10,000, so 3000 is written as 30,000,000. The constant 2 in imaxno
    // and the amount both match the two lines of 1500 inserted for each claim below; change them
    // together.
    insertRows(db,
               "INSERT INTO rc.rcdebt (tradeno, datadate, ctmno, ctmname, carno, tamount, imaxno) VALUES (?, ?, ?, ?, ?, ?, 2)",
               kClaims, [&](int i) -> QVariantList {
                   return {QString("D%1").arg(i, 8, 10, QChar('0')), day(i), customer(i),
                           QString("Customer %1").arg(i % 10000),    car(i), qint64(3000) * 10000};
               });
    insertRows(
        db,
        "INSERT INTO rc.rcditem (tradeno, line_no, pkno, itkno, tradeqty, saleprice, gamount) VALUES (?, ?, ?, ?, 10000, ?, ?)",
        kClaims * 2, [](int i) -> QVariantList {
            // Two consecutive rows share a claim: i = 6 and i = 7 both give D00000003, with
            // line_no 10 and 20 and pkno 1 and 2.
            return {QString("D%1").arg(i / 2, 8, 10, QChar('0')),
                    (i % 2 + 1) * 10,
                    i % 2 + 1,
                    QStringLiteral("鈑金"),
                    qint64(1500) * 10000,
                    qint64(1500) * 10000};
        });
    insertRows(db,
               "INSERT INTO rc.rpunish (tradeno, datadate, pundate, ctmno, ctmname, carno, punamo) VALUES (?, ?, ?, ?, ?, ?, ?)",
               kTickets, [&](int i) -> QVariantList {
                   return {QString("P%1").arg(i, 8, 10, QChar('0')), day(i), day(i + 3),          customer(i),
                           QString("Customer %1").arg(i % 10000),    car(i), qint64(1800) * 10000};
               });
    // The whole prepayment is in cash, so cashpay and preamt must stay equal. The other kinds of
    // payment that the report prints are not set here.
    insertRows(
        db, "INSERT INTO st.preout (cashino, datadate, ctmno, cashpay, preamt, exrate) VALUES (?, ?, ?, ?, ?, 10000)",
        kPrepayments, [&](int i) -> QVariantList {
            return {QString("R%1").arg(i, 8, 10, QChar('0')), day(i), customer(i), qint64(5000) * 10000, qint64(5000) * 10000};
        });
    t.commit();
}

// Opens the form as the menu does and goes to its last record.
void OpenAndGoToLast(benchmark::State& state, const QString& name, const QVariantList& args) {
    for (auto _ : state) {
        auto* w = qobject_cast<fw::EntryForm*>(fw::openWindow(name, args));
        // Lets the events queued by the opening run inside the timed part, before the click; the
        // second call does the same for the move to the last record.
        QApplication::processEvents();
        w->navigator()->button(fw::FPointer::End)->click();
        QApplication::processEvents();
        // The check and the closing are kept out of the measured time. Closing the window here
        // makes the next round open a new one instead of meeting the one left from this round.
        state.PauseTiming();
        if (w->headerCursor().eof()) state.SkipWithError("no last record");
        bench::closeWindow(w);
        state.ResumeTiming();
    }
}

// A period list of the year (claims, tickets or prepayments) as its layout lays it
// out, drawn straight into QPdfWriter from a bare statement: the program's
// conditions and order, the fields the layout prints.
bench::AnchorLayout yearLayout(const QString& report) {
    using C = bench::AnchorColumn;
    bench::AnchorLayout l;
    l.company = QStringLiteral("測試租車有限公司");
    // These are ?1 and ?2 of the statements below, in that order; the prepayments append ?3 and
    // ?4.
    l.params = {QStringLiteral("2024-01-01"), kToday.toString(Qt::ISODate)};
    // Each tuple is the text, the left edge, the width and whether it is right-aligned. Edge and
    // width repeat those of the column below the caption, so a column that is moved has to be
    // changed in both lists.
    auto captions = [&](std::initializer_list<std::tuple<const char*, double, double, bool>> list) {
        for (const auto& [t, x, w, right] : list)
            l.header.push_back({QString::fromUtf8(t), x, 21, w, right ? Qt::AlignRight : Qt::AlignLeft, true});
    };
    if (report == "pdrpunish") {
        l.title = QStringLiteral("期間租車罰單明細報表");
        captions({{"罰單單號", 0, 27, false},
                  {"接單日期", 28, 21, false},
                  {"租車單號", 50, 27, false},
                  {"客戶名稱", 78, 40, false},
                  {"車牌號碼", 119, 21, false},
                  {"違規日期", 141, 21, false},
                  {"違規地點", 163, 55, false},
                  {"駕駛人", 219, 25, false},
                  {"結案", 245, 10, false},
                  {"違規金額", 256, 21, true}});
        // The first number of each entry is the position of the field in the SELECT below, counted
        // from 0: 9 is punamo, printed at 256 with a width of 21. Reordering the SELECT without
        // these numbers prints fields under the wrong captions.
        l.columns = {{0, 0, 27},
                     {1, 28, 21, C::Date},
                     {2, 50, 27},
                     {3, 78, 40},
                     {4, 119, 21},
                     {5, 141, 21, C::Date},
                     {6, 163, 55},
                     {7, 219, 25},
                     {8, 245, 10, C::Flag},
                     {9, 256, 21, C::Number, 4, 2, true}};
        // Both bounds are inclusive. _recno settles the order of tickets with the same date, about
        // 109 a day, so the rows come out the same way on each run.
        l.sql =
            "SELECT tradeno, datadate, otradeno, ctmname, carno, pundate, punaddr, drname, okmark, punamo FROM rc.rpunish "
            "WHERE datadate >= ?1 AND datadate <= ?2 ORDER BY datadate, _recno";
    } else if (report == "pdpreout") {
        // By customer over the whole register of customers, the first and last code
        // the window offers; a code that begins with the last one still counts.
        l.title = QStringLiteral("期間預收明細報表");
        l.dateSeparator = '.';
        // ?3 and ?4, C00000 and C09999, span every customer that fill() inserts, so only the dates
        // narrow the result.
        l.params << QStringLiteral("C00000") << QString("C%1").arg(9999, 5, 10, QChar('0'));
        captions({{"客戶代號", 0, 20, false},
                  {"客戶名稱", 21, 45, false},
                  {"預收單號", 67, 22, false},
                  {"收款日期", 90, 21, false},
                  {"現金", 112, 25, true},
                  {"期票", 138, 25, true},
                  {"匯款", 164, 25, true},
                  {"刷卡", 190, 25, true},
                  {"贈送", 216, 25, true},
                  {"合計預收", 242, 35, true}});
        l.columns = {{0, 0, 20},
                     {1, 21, 45},
                     {2, 67, 22},
                     {3, 90, 21, C::Date},
                     {4, 112, 25, C::Number, 4, 2},
                     {5, 138, 25, C::Number, 4, 2},
                     {6, 164, 25, C::Number, 4, 2},
                     {7, 190, 25, C::Number, 4, 2},
                     {8, 216, 25, C::Number, 4, 2},
                     {9, 242, 35, C::Number, 4, 2, true}};
        // The name comes from a subquery limited to the first customer record rather than a join,
        // so a prepayment is listed exactly once, with an empty name if no customer matches. The
        // substr test adds codes such as C099991, which sort after C09999 but begin with it.
        l.sql =
            "SELECT p.ctmno, COALESCE((SELECT c.ctmname FROM st.ctm c WHERE c.ctmno = p.ctmno ORDER BY c._recno LIMIT 1), ''), "
            "p.cashino, p.datadate, p.cashpay, p.chkpay, p.ttpay, p.crdpay, p.subpay, p.preamt FROM st.preout p "
            "WHERE p.ctmno >= ?3 AND (p.ctmno <= ?4 OR substr(p.ctmno, 1, length(?4)) = ?4) "
            "AND p.datadate >= ?1 AND p.datadate <= ?2 ORDER BY p.ctmno, p._recno";
    } else {
        // Reached for any report name other than the two tested above; the claims list pdrcdebt
        // relies on this.
        l.title = QStringLiteral("期間租車索賠明細報表");
        captions({{"索賠單號", 0, 27, false},
                  {"建檔日期", 28, 21, false},
                  {"租車單號", 50, 27, false},
                  {"客戶名稱", 78, 45, false},
                  {"車牌號碼", 124, 21, false},
                  {"索賠原因", 146, 60, false},
                  {"結案", 207, 12, false},
                  {"已收金額", 220, 27, true},
                  {"合計金額", 248, 29, true}});
        l.columns = {{0, 0, 27},
                     {1, 28, 21, C::Date},
                     {2, 50, 27},
                     {3, 78, 45},
                     {4, 124, 21},
                     {5, 146, 60},
                     {6, 207, 12, C::Flag},
                     {7, 220, 27, C::Number, 4, 2, true},
                     {8, 248, 29, C::Number, 4, 2, true}};
        l.sql =
            "SELECT tradeno, datadate, otradeno, ctmname, carno, debtrem, clsmark, moneypay, tamount FROM rc.rcdebt "
            "WHERE datadate >= ?1 AND datadate <= ?2 ORDER BY datadate, _recno";
    }
    return l;
}

// The claims or tickets of the year counted and summed by vehicle, as the statistics
// lay them out: the database groups the year's rows by plate, each group's first row
// joined for its plate with the vehicle's brand, size and engine looked up, in plate
// order; a row a vehicle, the count and the sum at the end.
bench::AnchorLayout perVehicleLayout(bool tickets) {
    using C = bench::AnchorColumn;
    bench::AnchorLayout l;
    // The columns end at 155 + 35 = 190 here, against 277 in the year lists, so they fit the
    // upright page.
    l.landscape = false;
    l.points = 10;
    l.company = QStringLiteral("測試租車有限公司");
    l.title = tickets ? QStringLiteral("期間租車罰單統計表") : QStringLiteral("期間租車索賠統計表");
    l.pageNoX = 130;
    l.pageNoY = 14;
    l.params = {QStringLiteral("2024-01-01"), kToday.toString(Qt::ISODate)};
    for (const auto& [t, x, w, right] :
         std::initializer_list<std::tuple<const char*, double, double, bool>>{{"車牌號碼", 0, 25, false},
                                                                              {"廠牌", 26, 40, false},
                                                                              {"車型", 67, 40, false},
                                                                              {"排氣量", 108, 20, false},
                                                                              {"件數", 129, 25, true},
                                                                              {"合計金額", 155, 35, true}})
        l.header.push_back({QString::fromUtf8(t), x, 21, w, right ? Qt::AlignRight : Qt::AlignLeft, true});
    l.columns = {{0, 0, 25},
                 {1, 26, 40},
                 {2, 67, 40},
                 {3, 108, 20},
                 {4, 129, 25, C::Number, 0, 0, true},
                 {5, 155, 35, C::Number, 4, 2, true}};
    l.countLabel.clear();
    l.summaryLabel = {QStringLiteral("合計"), 0, 1.5, 30};
    // Table and column names cannot be bound as parameters, so they are put into the text; they
    // come only from these constants.
    const QString table = tickets ? "rpunish" : "rcdebt", amount = tickets ? "punamo" : "tamount";
    // Builds the lookup of one vehicle field: the first record with the plate, or an empty text if
    // there is none, so a group without a vehicle still gets its row.
    auto vehicle = [](const char* field) {
        return QString("COALESCE((SELECT v.%1 FROM rv.ctmr v WHERE v.carno = r.carno ORDER BY v._recno LIMIT 1), '')").arg(field);
    };
    // The inner query yields one row for each plate, ignoring trailing spaces, with its count, its
    // sum and its lowest _recno; the join on that _recno fetches the plate as written. With the
    // filled data that is at most 3,000 rows. The multi-argument arg() fills both places of %5
    // with the same table.
    l.sql = QString(
                "SELECT r.carno, %1, %2, %3, g.n, g.total FROM (SELECT MIN(_recno) AS first, count(*) AS n, "
                "SUM(%4) AS total FROM rc.%5 WHERE datadate >= ?1 AND datadate <= ?2 GROUP BY rtrim(carno)) g "
                "JOIN rc.%5 r ON r._recno = g.first ORDER BY r.carno")
                .arg(vehicle("carbrand"), vehicle("carsize"), vehicle("carcap"), amount, table);
    return l;
}

void PerVehicleAnchor(benchmark::State& state, bool tickets) {
    // Built before the benchmark case starts, so the lambda only hands over a copy.
    const bench::AnchorLayout layout = perVehicleLayout(tickets);
    bench::anchorCase(
        state, Runtime::instance().database()->handle(), [&] { return layout; }, folder->filePath("anchor.pdf"));
}

void YearAnchor(benchmark::State& state, const QString& report) {
    const bench::AnchorLayout layout = yearLayout(report);
    bench::anchorCase(
        state, Runtime::instance().database()->handle(), [&] { return layout; }, folder->filePath("anchor.pdf"));
}

}  // namespace

int main(int argc, char** argv) {
    return bench::runInProgram(
        argc, argv,
        [](bench::WindowProgram& program) {
            ui = program.ui;
            // Fixes the time before any window is opened, so that what depends on today falls on
            // the last day of the filled data on every run.
            Clock::fix(QDateTime(kToday, QTime(18, 0)));
            env().set("_xtoday", kToday);
            env().set("_xtitle", QStringLiteral("測試租車有限公司"));
            fill(program.db());
            receivables::registerWindows();
            // The window name is copied into a QString held by the lambda, because the benchmark
            // runs after this loop has ended. The two numbers are passed on as the arguments the
            // window is opened with.
            for (const auto& [name, pad, bar] : {std::tuple{"rcdebt", 5, 1}, {"rpunish", 5, 4}, {"preout", 9, 31}})
                benchmark::RegisterBenchmark(QString("OpenAndGoToLast/%1").arg(name).toStdString().c_str(),
                                             [name = QString(name), pad, bar](benchmark::State& s) {
                                                 OpenAndGoToLast(s, name, {pad, bar});
                                             })
                    ->Unit(benchmark::kMillisecond);
            for (const auto& [name, pad, bar] : {std::tuple{"pdrcdebt", 5, 2},
                                                 {"ptrcdebt", 5, 3},
                                                 {"pdrpunish", 5, 5},
                                                 {"ptrpunish", 5, 6},
                                                 {"pdpreout", 9, 32}})
                benchmark::RegisterBenchmark(QString("YearToPdf/%1").arg(name).toStdString().c_str(),
                                             [name = QString(name), pad, bar](benchmark::State& s) {
                                                 // The period must stay the one that yearLayout() and
                                                 // perVehicleLayout() bind as ?1 and ?2; otherwise
                                                 // the report and its anchor cover different rows and
                                                 // their ratio means nothing.
                                                 bench::printReportToPdf(s, *folder, *ui, name, {pad, bar}, "ldBdate",
                                                                         QDate(2024, 1, 1), "ldEdate", kToday);
                                                 s.counters["pages"] = bench::pdfPages(folder->filePath(name + ".pdf"));
                                             })
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(1);
            // The name does three jobs: it picks the branch in yearLayout(), labels the anchor,
            // and pairs it with the YearToPdf benchmark registered above, so it must be spelled
            // the same in both lists.
            for (const char* name : {"pdrcdebt", "pdrpunish", "pdpreout"}) {
                benchmark::RegisterBenchmark(QString("YearAnchor/%1").arg(name).toStdString().c_str(),
                                             [name = QString(name)](benchmark::State& s) { YearAnchor(s, name); })
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(1);
                bench::ratio(QString("YearToPdf/%1").arg(name).toStdString(), QString("YearAnchor/%1").arg(name).toStdString());
            }
            // The flag chooses the table: false sums the claims, true the tickets. It has to agree
            // with the report named beside it, whose time is set against this anchor.
            for (const auto& [name, tickets] : {std::pair{"ptrcdebt", false}, {"ptrpunish", true}}) {
                benchmark::RegisterBenchmark(QString("PerVehicleAnchor/%1").arg(name).toStdString().c_str(),
                                             [tickets = tickets](benchmark::State& s) { PerVehicleAnchor(s, tickets); })
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(1);
                bench::ratio(QString("YearToPdf/%1").arg(name).toStdString(),
                             QString("PerVehicleAnchor/%1").arg(name).toStdString());
            }
        },
        [](bench::WindowProgram& program) {
            // Keeps the address only, so the program object has to outlive the benchmarks that
            // write their PDF files there.
            folder = &program.dir;
            program.installLayouts(QStringLiteral(ZV_SOURCE_DIR "/rpt"));
        });
}
