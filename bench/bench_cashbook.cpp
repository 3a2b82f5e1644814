// The cash book over 2,000,000 lines (1,000,000 entries of two lines, twenty years
// of an office) through its windows on the offscreen platform: the income statement
// and the period ledger over a year printed to PDF with the program's layouts
// (target under 2 s each), a ledger's opening balance beside the sum of every line
// before it, and the cash-book window opened and moved to its last entry (target
// under 50 ms).
#include "windowbench.h"

#include <benchmark/benchmark.h>

#include "framework/controls/fpointer.h"
#include "framework/registry/windowregistry.h"
#include "framework/report/reportwindow.h"
#include "modules/cashbook/cashreports.h"
#include "modules/cashbook/cashwindow.h"
#include "modules/cashbook/windows.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/formats.h"
#include "services/printer.h"
#include "services/settings.h"

#include <QFileInfo>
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
        "INSERT INTO rc.cashi (tradeno, line_no, itemno, rem, tpricea, tpriceb, datadate, ctmno) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < kEntries; ++i) {
        const QString no = entryNo(i), date = dateOf(i);
        const qint64 income = qint64(100 + i % 900) * 100, expense = qint64(30 + i % 300) * 100;   // two decimals, scaled
        h.bindAll({no, date, income, expense});
        h.step();
        h.reset();
        l.bindAll({no, 10, QString("A%1").arg(i % kAccounts, 3, 10, QChar('0')), QStringLiteral("收入"), income, 0, date,
                   QString("C%1").arg(i % 5000, 5, 10, QChar('0'))});
        l.step();
        l.reset();
        l.bindAll({no, 20, QString("A%1").arg((i + 7) % kAccounts, 3, 10, QChar('0')), QStringLiteral("支出"), 0, expense, date, ""});
        l.step();
        l.reset();
    }
    t.commit();
}

void printOverLastYear(benchmark::State& state, const QString& name, const QString& begin, const QString& end) {
    const QString pdf = folder->filePath(name + ".pdf");
    for (auto _ : state) {
        QFile::remove(pdf);
        currentPrinter().setOutputFormat(QPrinter::PdfFormat);
        currentPrinter().setOutputFileName(pdf);
        auto* w = qobject_cast<fw::StdForm*>(fw::openWindow(name, {9, 10}));
        QApplication::processEvents();
        qobject_cast<QLineEdit*>(fw::reportWindowControl(w, begin))->setText(dtoc(QDate(2024, 1, 1)));
        qobject_cast<QLineEdit*>(fw::reportWindowControl(w, end))->setText(dtoc(kToday));
        w->findChild<QToolButton*>("prtbtn")->click();
        bench::closeWindow(w);
        if (!QFile::exists(pdf)) state.SkipWithError("no PDF was written");
    }
    state.counters["pdf_kB"] = double(QFileInfo(pdf).size()) / 1024.0;
}

void IncomeStatementOverAYear(benchmark::State& state) { printOverLastYear(state, "pcashio", "dBdate", "dEdate"); }
void PeriodLedgerOverAYear(benchmark::State& state) { printOverLastYear(state, "pcashlist", "xBeginno", "xEndno"); }

// The ledger's rows alone, without the layout: what the print adds is the report engine's.
void PeriodLedgerRowsOverAYear(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(cashbook::periodLedger("_l", QDate(2024, 1, 1), kToday, false)->count());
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
    db::Statement st = Runtime::instance().database()->prepare("SELECT COALESCE(SUM(tpricea - tpriceb), 0) FROM rc.cashi WHERE datadate < ?1");
    Decimal sum;
    for (auto _ : state) {
        st.bind(1, kOpening.toString(Qt::ISODate));
        sum = st.step() ? st.columnAs(0, db::N("b", 14, 2)).value<Decimal>() : Decimal();
        st.reset();
    }
    if (sum != cashbook::balanceBefore(kOpening)) state.SkipWithError("the opening balance is not the sum of the lines before it");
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

BENCHMARK(IncomeStatementOverAYear)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PeriodLedgerOverAYear)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PeriodLedgerRowsOverAYear)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OpeningBalance)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(OpeningBalanceOverTheWholeHistory)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(OpenAndGoToTheLastEntry)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    // The opening balance and its anchor run in turn, repetition by repetition.
    std::vector<char*> args;
    bench::interleaveByDefault(argc, argv, args);
    return bench::runInProgram(
        argc, argv,
        [](bench::WindowProgram& program) {
            bench::ratio("OpeningBalance", "OpeningBalanceOverTheWholeHistory");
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
