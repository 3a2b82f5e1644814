// The cash book over 2,000,000 lines (1,000,000 entries of two lines, twenty years
// of an office) through its windows on the offscreen platform: the income statement
// and the period ledger over a year and a month printed to PDF with the program's
// layouts (target under 2 s each, within 1.5x of the same pages drawn straight into
// QPdfWriter from bare statements, and a month's costing a month), a ledger's opening balance beside the sum of every line
// before it, and the cash-book window opened and moved to its last entry (target
// under 50 ms).
#include "pdfanchor.h"
#include "windowbench.h"

#include <benchmark/benchmark.h>

#include "framework/controls/fpointer.h"
#include "framework/controls/windowregistry.h"
#include "framework/report/reportwindow.h"
#include "modules/cashbook/cashreports.h"
#include "modules/cashbook/cashwindow.h"
#include "modules/cashbook/windows.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/formats.h"
#include "ui/printer.h"
#include "services/settings.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QToolButton>

using namespace zv;

namespace {

constexpr int kEntries = 1000000;
constexpr int kAccounts = 60;
const QDate kFirst(2005, 1, 1);
const QDate kToday(2024, 12, 31);

QTemporaryDir* folder = nullptr;
std::shared_ptr<ScriptedInteraction> ui;

QString entryNo(int i) { return QString("C%1").arg(i, 9, 10, QChar('0')); }
// Entries spread evenly over the twenty years, in date order as an office types them.
QString dateOf(int i) { return kFirst.addDays(qint64(i) * kFirst.daysTo(kToday) / kEntries).toString(Qt::ISODate); }

void fill(db::Database& db) {
    db.exec("PRAGMA rc.cache_size = -1000000");
    db::Transaction t(db);
    db::Statement k = db.prepare("INSERT INTO rc.costi (itemno, itemname) VALUES (?, ?)");
    for (int a = 0; a < kAccounts; ++a) {
        k.bindAll({QString("A%1").arg(a, 3, 10, QChar('0')), QString("科目%1").arg(a)});
        k.step();
        k.reset();
    }
    db::Statement h = db.prepare("INSERT INTO rc.cash (tradeno, datadate, tpricea, tpriceb) VALUES (?, ?, ?, ?)");
    db::Statement l = db.prepare(
        "INSERT INTO rc.cashi (tradeno, line_no, itemno, rem, tpricea, tpriceb, datadate, ctmno) VALUES (?, ?, ?, ?, ?, ?, ?, "
        "?)");
    for (int i = 0; i < kEntries; ++i) {
        const QString no = entryNo(i), date = dateOf(i);
        const qint64 income = qint64(100 + i % 900) * 100, expense = qint64(30 + i % 300) * 100;  // two decimals, scaled
        h.bindAll({no, date, income, expense});
        h.step();
        h.reset();
        l.bindAll({no, 10, QString("A%1").arg(i % kAccounts, 3, 10, QChar('0')), QStringLiteral("收入"), income, 0, date,
                   QString("C%1").arg(i % 5000, 5, 10, QChar('0'))});
        l.step();
        l.reset();
        l.bindAll(
            {no, 20, QString("A%1").arg((i + 7) % kAccounts, 3, 10, QChar('0')), QStringLiteral("支出"), 0, expense, date, ""});
        l.step();
        l.reset();
    }
    t.commit();
}

// A period: the last year, or its last month.
QDate periodStart(bool month) { return month ? QDate(2024, 12, 1) : QDate(2024, 1, 1); }

void printOver(benchmark::State& state, const QString& name, const QString& begin, const QString& end, bool month) {
    const QString pdf = folder->filePath(name + ".pdf");
    const bench::PeakMemory memory;
    for (auto _ : state) {
        QFile::remove(pdf);
        currentPrinter().setOutputFormat(QPrinter::PdfFormat);
        currentPrinter().setOutputFileName(pdf);
        auto* w = qobject_cast<fw::StdForm*>(fw::openWindow(name, {9, 10}));
        QApplication::processEvents();
        qobject_cast<QLineEdit*>(fw::reportWindowControl(w, begin))->setText(dtoc(periodStart(month)));
        qobject_cast<QLineEdit*>(fw::reportWindowControl(w, end))->setText(dtoc(kToday));
        w->findChild<QToolButton*>("prtbtn")->click();
        bench::closeWindow(w);
        if (!QFile::exists(pdf)) state.SkipWithError("no PDF was written");
    }
    state.counters["pdf_kB"] = double(QFileInfo(pdf).size()) / 1024.0;
    memory.report(state);
    bench::keepPdf(pdf, QString("%1-%2.pdf").arg(name, month ? "month" : "year"));
}

void IncomeStatement(benchmark::State& state) { printOver(state, "pcashio", "dBdate", "dEdate", state.range(0) == 1); }
void PeriodLedger(benchmark::State& state) { printOver(state, "pcashlist", "xBeginno", "xEndno", state.range(0) == 1); }

// The cash book's portrait page of ten-point rows, its page number on the criteria line.
bench::AnchorLayout cashPage(const QString& title, const QString& summary) {
    bench::AnchorLayout l;
    l.landscape = false;
    l.points = 10;
    l.rowHeight = 6;
    l.pageNoX = 130;
    l.pageNoY = 15;
    l.company = QStringLiteral("測試租車有限公司");
    l.title = title;
    l.countLabel.clear();
    l.summaryLabel = {summary, 0, 1.5, 40, Qt::AlignLeft, true};
    return l;
}

// The income statement's page drawn straight into QPdfWriter: the period's lines
// found by their date and summed by account as they are read, as the program sums
// them, then the accounts in code order with their names and the running net result.
bench::AnchorLayout statementLayout(bool month, sqlite3* db) {
    using C = bench::AnchorColumn;
    bench::AnchorLayout l = cashPage(QStringLiteral("收支損益表"), QStringLiteral("本期損益"));
    l.params = {periodStart(month).toString(Qt::ISODate), kToday.toString(Qt::ISODate)};
    l.header = {{QStringLiteral("收支期間:"), 0, 15, 18},
                {periodStart(month).toString("yyyy/MM/dd"), 18, 15, 22},
                {QStringLiteral("~"), 40, 15, 4},
                {kToday.toString("yyyy/MM/dd"), 44, 15, 22},
                {QStringLiteral("客戶:"), 70, 15, 12},
                {QStringLiteral("全部"), 82, 15, 60},
                {QStringLiteral("科目代號"), 0, 21, 24, Qt::AlignLeft, true},
                {QStringLiteral("科目名稱"), 25, 21, 55, Qt::AlignLeft, true},
                {QStringLiteral("收入"), 82, 21, 34, Qt::AlignRight, true},
                {QStringLiteral("支出"), 118, 21, 34, Qt::AlignRight, true},
                {QStringLiteral("累計損益"), 154, 21, 36, Qt::AlignRight, true}};
    l.columns = {{0, 0, 24},
                 {1, 25, 55},
                 {2, 82, 34, C::Number, 2, 2, true},
                 {3, 118, 34, C::Number, 2, 2, true},
                 {2, 154, 36, C::Running, 2, 2, true, false, Qt::AlignRight, 3}};
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT itemno, tpricea, tpriceb FROM rc.cashi WHERE datadate >= ?1 AND datadate <= ?2", -1, &s,
                       nullptr);
    for (int i = 0; i < 2; ++i) {
        const QByteArray b = l.params[i].toUtf8();
        sqlite3_bind_text(s, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    QHash<QString, std::pair<qint64, qint64>> sums;
    while (sqlite3_step(s) == SQLITE_ROW) {
        auto& a = sums[QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)))];
        a.first += sqlite3_column_int64(s, 1);
        a.second += sqlite3_column_int64(s, 2);
    }
    sqlite3_finalize(s);
    QStringList values;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        values
            << QString("('%1', %2, %3)").arg(it.key()).arg(it.value().first).arg(it.value().second);  // the benchmark's own codes
    l.sql = QString(
                "WITH g(code, a, b) AS (VALUES %1) SELECT g.code, COALESCE((SELECT k.itemname FROM rc.costi k WHERE k.itemno = "
                "g.code ORDER BY k._recno LIMIT 1), ''), g.a, g.b FROM g ORDER BY g.code")
                .arg(values.join(", "));
    return l;
}

// The ledger's pages: the balance carried forward (the monthly sums before the
// period and its month's lines before it, as the program reads it), then each line
// with the balance after it.
bench::AnchorLayout ledgerLayout(bool month, sqlite3* db) {
    using C = bench::AnchorColumn;
    bench::AnchorLayout l = cashPage(QStringLiteral("期間收支帳"), QStringLiteral("本期合計"));
    const QDate from = periodStart(month);
    l.params = {from.toString(Qt::ISODate), kToday.toString(Qt::ISODate)};
    l.header = {{QStringLiteral("查詢期間:"), 0, 15, 18},
                {from.toString("yyyy/MM/dd"), 18, 15, 22},
                {QStringLiteral("~"), 40, 15, 4},
                {kToday.toString("yyyy/MM/dd"), 44, 15, 22}};
    for (const auto& [t, x, w, right] : {std::tuple{"日期", 0, 22, false},
                                         {"科目名稱", 23, 34, false},
                                         {"摘要說明", 58, 50, false},
                                         {"收入", 109, 26, true},
                                         {"支出", 136, 26, true},
                                         {"餘額", 163, 27, true}})
        l.header.push_back({QString::fromUtf8(t), double(x), 21, double(w), right ? Qt::AlignRight : Qt::AlignLeft, true});
    l.columns = {{0, 0, 22, C::Date},
                 {1, 23, 34},
                 {2, 58, 50},
                 {3, 109, 26, C::Number, 2, 2, true},
                 {4, 136, 26, C::Number, 2, 2, true},
                 {3, 163, 27, C::Running, 2, 0, false, false, Qt::AlignRight, 4}};
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, db::sumsBeforeSql(*db::Catalog::global().table("cashi")).toUtf8().constData(), -1, &s, nullptr);
    const QByteArray day = from.toString(Qt::ISODate).toUtf8();
    sqlite3_bind_text(s, 1, day.constData(), int(day.size()), SQLITE_TRANSIENT);
    l.opening = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) - sqlite3_column_int64(s, 1) : 0;
    sqlite3_finalize(s);
    if (l.opening != 0)
        l.openingRow = {from.addDays(-1).toString("yyyy/MM/dd"),
                        QString(),
                        QStringLiteral("上期結餘"),
                        QStringLiteral("0.00"),
                        QStringLiteral("0.00"),
                        bench::number(l.opening, 2, 0)};
    l.sql =
        "SELECT i.datadate, COALESCE((SELECT k.itemname FROM rc.costi k WHERE k.itemno = i.itemno ORDER BY k._recno LIMIT 1), "
        "''), "
        "i.rem, i.tpricea, i.tpriceb FROM rc.cashi i WHERE i.datadate >= ?1 AND i.datadate <= ?2 "
        "ORDER BY i.datadate, i.tradeno, i.line_no, i._recno";
    return l;
}

// The layouts read their sums and the ledger its balance carried forward each time,
// as the program does.
void anchorOver(benchmark::State& state, bool ledger) {
    const bool month = state.range(0) == 1;
    sqlite3* db = Runtime::instance().database()->handle();
    bench::anchorCase(
        state, db, [&] { return ledger ? ledgerLayout(month, db) : statementLayout(month, db); }, folder->filePath("anchor.pdf"));
}
void IncomeStatementAnchor(benchmark::State& state) { anchorOver(state, false); }
void PeriodLedgerAnchor(benchmark::State& state) { anchorOver(state, true); }

// The ledger's rows alone, read through once without the layout: what the print adds
// is the report engine's.
void PeriodLedgerRowsOverAYear(benchmark::State& state) {
    for (auto _ : state) {
        const std::unique_ptr<db::Cursor> rows = cashbook::periodLedger("_l", QDate(2024, 1, 1), kToday, false);
        int n = 0;
        for (rows->goTop(); !rows->eof(); rows->skip()) ++n;
        benchmark::DoNotOptimize(n);
    }
}

// A ledger's opening balance late in a month of the last year: the monthly sums
// before it and the lines of its own month (about 8,000).
const QDate kOpening(2024, 6, 28);
void OpeningBalance(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(cashbook::balanceBefore(kOpening));
}

// Its anchor: every line before the day summed, as the balance was read before the
// monthly sums; the two must agree.
void OpeningBalanceOverTheWholeHistory(benchmark::State& state) {
    db::Statement st =
        Runtime::instance().database()->prepare("SELECT COALESCE(SUM(tpricea - tpriceb), 0) FROM rc.cashi WHERE datadate < ?1");
    Decimal sum;
    for (auto _ : state) {
        st.bind(1, kOpening.toString(Qt::ISODate));
        sum = st.step() ? st.columnAs(0, db::N("b", 14, 2)).value<Decimal>() : Decimal();
        st.reset();
    }
    if (sum != cashbook::balanceBefore(kOpening))
        state.SkipWithError("the opening balance is not the sum of the lines before it");
}

void OpenAndGoToTheLastEntry(benchmark::State& state) {
    for (auto _ : state) {
        auto* w = bench::openRegister<cashbook::CashForm>(cashbook::openCashForm, {9, 4});
        w->navigator()->end();
        QApplication::processEvents();
        state.PauseTiming();
        if (w->entry().text("tradeno") != entryNo(kEntries - 1)) state.SkipWithError("not at the last entry");
        bench::closeWindow(w);
        state.ResumeTiming();
    }
}

// Argument 0: over the last year; 1: over its last month.
BENCHMARK(IncomeStatement)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(IncomeStatementAnchor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PeriodLedger)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PeriodLedgerAnchor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PeriodLedgerRowsOverAYear)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OpeningBalance)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(OpeningBalanceOverTheWholeHistory)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(OpenAndGoToTheLastEntry)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    return bench::runInProgram(
        argc, argv,
        [](bench::WindowProgram& program) {
            bench::ratio("OpeningBalance", "OpeningBalanceOverTheWholeHistory");
            bench::ratio("IncomeStatement", "IncomeStatementAnchor");
            bench::ratio("PeriodLedger", "PeriodLedgerAnchor");
            ui = program.ui;
            Clock::fix(QDateTime(kToday, QTime(18, 0)));
            for (const auto& [pos, value] : {std::pair{113, "1"}, {252, "2"}}) setmark("1", pos, 1, value);
            for (const auto& [pos, value] : {std::pair{370, "1"}, {371, "0"}, {372, "C"}}) setmark("5", pos, 1, value);
            fill(program.db());
            cashbook::registerWindows();
        },
        [](bench::WindowProgram& program) {
            folder = &program.dir;
            program.installLayouts(QStringLiteral(ZV_SOURCE_DIR "/rpt"));
        });
}
