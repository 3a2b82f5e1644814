// A month's customer statements for 1,000 customers printed into one PDF file through
// the statement window's print button (target under 5 s): each customer with an open
// balance from before the month and three rentals of two lines and a return in it.
#include "windowbench.h"

#include <benchmark/benchmark.h>

#include "framework/report/prtseter.h"
#include "framework/controls/stdforms.h"
#include "framework/controls/windowregistry.h"
#include "modules/receivables/statements.h"
#include "services/clock.h"
#include "ui/printer.h"
#include "services/settings.h"
#include "ui/screen.h"

#include <QDir>
#include <QFile>
#include <QPrinter>

using namespace zv;

namespace {

constexpr int kCustomers = 1000;
const QDate kToday(2024, 5, 20);

// Adds 15 rows for each customer: the customer, four rentals with two lines apiece, and a return
// with one line. All 15,000 inserts share one transaction, so they are committed together at the
// end.
void fill(db::Database& db) {
    db::Transaction t(db);
    db::Statement c = db.prepare("INSERT INTO st.ctm (ctmno, ctmname, tel1, addresss) VALUES (?, ?, '02-1234', 'Taipei')");
    db::Statement r = db.prepare(
        "INSERT INTO rc.routp (tradeno, ctmno, ctmname, tradedate, amount, tamount, moneypay) VALUES (?, ?, ?, ?, ?, ?, ?)");
    db::Statement l = db.prepare(
        "INSERT INTO rc.roitem (tradeno, pkno, line_no, itemno, tradeqty, saleprice, gamount, ctmno, tradedate) "
        "VALUES (?, ?, ?, ?, 10000, ?, ?, ?, ?)");
    db::Statement ret =
        db.prepare("INSERT INTO rc.retcar (tradeno, ctmno, ctmname, tradedate, amount, tamount) VALUES (?, ?, ?, ?, ?, ?)");
    db::Statement rl = db.prepare(
        "INSERT INTO rc.rcitem (tradeno, pkno, line_no, itemno, tradeqty, saleprice, gamount, ctmno, tradedate) "
        "VALUES (?, 1, 10, 'OVT', 10000, ?, ?, ?, ?)");
    // Runs on across customers so that rental numbers stay unique: the first customer gets
    // R00000001 to R00000004, the second starts at R00000005.
    int n = 0;
    for (int i = 0; i < kCustomers; ++i) {
        const QString ctmno = QString("C%1").arg(i, 5, 10, QChar('0')), name = QString("Customer %1").arg(i);
        c.bindAll({ctmno, name});
        c.step();
        c.reset();
        // One open rental of April, three of May.
        for (int k = 0; k < 4; ++k) {
            const QString no = QString("R%1").arg(++n, 8, 10, QChar('0'));
            // k = 0 falls on 20 April, before the statement month; k = 1, 2 and 3 give 10, 17 and
            // 24 May.
            const QString date = (k == 0 ? QDate(2024, 4, 20) : QDate(2024, 5, 3 + 7 * k)).toString(Qt::ISODate);
            // The amount must equal the sum of the two lines below, 10000000 + 5000000. Only the
            // rental of 10 May has a payment, a third of its amount.
            r.bindAll({no, ctmno, name, date, 15000000, 15000000, k == 1 ? 5000000 : 0});
            r.step();
            r.reset();
            for (int j = 1; j <= 2; ++j) {
                l.bindAll({no, j, j * 10, j == 1 ? "RENT" : "INS", j == 1 ? 10000000 : 5000000, j == 1 ? 10000000 : 5000000,
                           ctmno, date});
                l.step();
                l.reset();
            }
        }
        const QString no = QString("T%1").arg(i, 8, 10, QChar('0'));
        const QString date = QDate(2024, 5, 25).toString(Qt::ISODate);
        ret.bindAll({no, ctmno, name, date, 1200000, 1200000});
        ret.step();
        ret.reset();
        // The return's single line carries its whole amount, so header and line agree.
        rl.bindAll({no, 1200000, 1200000, ctmno, date});
        rl.step();
        rl.reset();
    }
    t.commit();
}

// Counts the statements printed (one wait message each).
class CountsJobs : public ScriptedInteraction {
public:
    void wait(const QString& text, bool untilInput) override {
        // Counts first, then hands the message on, so the scripted behaviour stays as it was.
        ++jobs;
        ScriptedInteraction::wait(text, untilInput);
    }
    int jobs = 0;
};

void BM_MonthOfStatementsToPdf(benchmark::State& state) {
    bench::WindowProgram program;
    if (!program.start()) {
        state.SkipWithError("start-up failed");
        return;
    }
    Clock::fix(QDateTime(kToday, QTime(9, 0)));
    env().set("_xtoday", kToday);
    setmark("1", 252, 1, "0");
    receivables::registerReceivableReports();
    fill(program.db());
    // QFile::copy does not create missing folders, so rpt has to exist before the form is copied
    // into it.
    QDir().mkpath(program.dir.filePath("rpt"));
    QFile::copy(QStringLiteral(ZV_SOURCE_DIR "/rpt/rpctmdel.rpt"), program.dir.filePath("rpt/rpctmdel.rpt"));
    auto ui = std::make_shared<CountsJobs>();
    Interaction::install(ui);
    currentPrinter().setOutputFormat(QPrinter::PdfFormat);
    currentPrinter().setOutputFileName(program.dir.filePath("statements.pdf"));
    int jobs = 0;
    // Nothing pauses the timer here, so the figure covers opening the window, printing and closing
    // it; the fill above stays outside.
    for (auto _ : state) {
        auto* w = qobject_cast<fw::StdForm*>(fw::openWindow("pctmde", {3, 1}));
        QApplication::processEvents();
        // Drops any waits counted while the window opened, leaving only those of the print run.
        ui->jobs = 0;
        w->findChild<fw::Prtseter*>()->click(fw::Prtseter::Print);
        jobs = ui->jobs;
        bench::closeWindow(w);
    }
    state.counters["statements"] = jobs;
    Clock::release();
}
// One iteration is one whole print run. Each repetition calls the function again, with a newly
// started program and newly filled tables.
BENCHMARK(BM_MonthOfStatementsToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // Must precede the QApplication, which chooses its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zv::ui::installWindows();
    return bench::runBenchmarks(argc, argv);
}
