// The claim, ticket and prepayment windows over 200,000 claims (with two lines
// each), 200,000 tickets and 100,000 prepayments on the offscreen platform: each
// form opened and moved to its last record (target under 50 ms), and each period
// report over a year printed to PDF with the program's layouts (under 2 s).
#include "framework/controls/cmdmenu.h"
#include "framework/controls/fpointer.h"
#include "framework/report/reportwindow.h"
#include "framework/registry/windowregistry.h"
#include "framework/windows/entryform.h"
#include "modules/receivables/windows.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/formats.h"
#include "services/printer.h"
#include "windowbench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QToolButton>

using namespace zv;

namespace {

constexpr int kClaims = 200000;
constexpr int kTickets = 200000;
constexpr int kPrepayments = 100000;
const QDate kToday(2024, 12, 31);
QTemporaryDir* folder = nullptr;
std::shared_ptr<ScriptedInteraction> ui;

QString day(int i) { return QDate(2020, 1, 1).addDays(i % 1827).toString(Qt::ISODate); }

void insertRows(db::Database& db, const QString& sql, int n, const std::function<QVariantList(int)>& values) {
    db::Statement s = db.prepare(sql);
    for (int i = 0; i < n; ++i) {
        s.bindAll(values(i));
        s.step();
        s.reset();
    }
}

void fill(db::Database& db) {
    db.exec("PRAGMA rc.cache_size = -500000");
    db::Transaction t(db);
    insertRows(db, "INSERT INTO st.ctm (ctmno, ctmname) VALUES (?, ?)", 10000,
               [](int i) -> QVariantList { return {QString("C%1").arg(i, 5, 10, QChar('0')), QString("Customer %1").arg(i)}; });
    auto customer = [](int i) { return QString("C%1").arg(i % 10000, 5, 10, QChar('0')); };
    auto car = [](int i) { return QString("CAR%1").arg(i % 3000); };
    insertRows(db, "INSERT INTO rc.rcdebt (tradeno, datadate, ctmno, ctmname, carno, tamount, imaxno) VALUES (?, ?, ?, ?, ?, ?, 2)",
               kClaims, [&](int i) -> QVariantList {
                   return {QString("D%1").arg(i, 8, 10, QChar('0')), day(i), customer(i), QString("Customer %1").arg(i % 10000),
                           car(i), qint64(3000) * 10000};
               });
    insertRows(db, "INSERT INTO rc.rcditem (tradeno, line_no, pkno, itkno, tradeqty, saleprice, gamount) VALUES (?, ?, ?, ?, 10000, ?, ?)",
               kClaims * 2, [](int i) -> QVariantList {
                   return {QString("D%1").arg(i / 2, 8, 10, QChar('0')), (i % 2 + 1) * 10, i % 2 + 1, QStringLiteral("鈑金"),
                           qint64(1500) * 10000, qint64(1500) * 10000};
               });
    insertRows(db, "INSERT INTO rc.rpunish (tradeno, datadate, pundate, ctmno, ctmname, carno, punamo) VALUES (?, ?, ?, ?, ?, ?, ?)",
               kTickets, [&](int i) -> QVariantList {
                   return {QString("P%1").arg(i, 8, 10, QChar('0')), day(i), day(i + 3), customer(i),
                           QString("Customer %1").arg(i % 10000), car(i), qint64(1800) * 10000};
               });
    insertRows(db, "INSERT INTO st.preout (cashino, datadate, ctmno, cashpay, preamt, exrate) VALUES (?, ?, ?, ?, ?, 10000)",
               kPrepayments, [&](int i) -> QVariantList {
                   return {QString("R%1").arg(i, 8, 10, QChar('0')), day(i), customer(i), qint64(5000) * 10000, qint64(5000) * 10000};
               });
    t.commit();
}

// Opens the form as the menu does and goes to its last record.
void OpenAndGoToLast(benchmark::State& state, const QString& name, const QVariantList& args) {
    for (auto _ : state) {
        auto* w = qobject_cast<fw::EntryForm*>(fw::openWindow(name, args));
        QApplication::processEvents();
        w->navigator()->button(fw::FPointer::End)->click();
        QApplication::processEvents();
        state.PauseTiming();
        if (w->headerCursor().eof()) state.SkipWithError("no last record");
        bench::closeWindow(w);
        state.ResumeTiming();
    }
}

}  // namespace

int main(int argc, char** argv) {
    return bench::runInProgram(
        argc, argv,
        [](bench::WindowProgram& program) {
            ui = program.ui;
            Clock::fix(QDateTime(kToday, QTime(18, 0)));
            env().set("_xtoday", kToday);
            env().set("_xtitle", QStringLiteral("測試租車有限公司"));
            fill(program.db());
            receivables::registerWindows();
            for (const auto& [name, pad, bar] : {std::tuple{"rcdebt", 5, 1}, {"rpunish", 5, 4}, {"preout", 9, 31}})
                benchmark::RegisterBenchmark(QString("OpenAndGoToLast/%1").arg(name).toStdString().c_str(),
                                             [name = QString(name), pad, bar](benchmark::State& s) { OpenAndGoToLast(s, name, {pad, bar}); })
                    ->Unit(benchmark::kMillisecond);
            for (const auto& [name, pad, bar] : {std::tuple{"pdrcdebt", 5, 2}, {"ptrcdebt", 5, 3}, {"pdrpunish", 5, 5},
                                                 {"ptrpunish", 5, 6}, {"pdpreout", 9, 32}})
                benchmark::RegisterBenchmark(QString("YearToPdf/%1").arg(name).toStdString().c_str(),
                                             [name = QString(name), pad, bar](benchmark::State& s) {
                                                 bench::printReportToPdf(s, *folder, *ui, name, {pad, bar}, "ldBdate",
                                                                         QDate(2024, 1, 1), "ldEdate", kToday);
                                             })
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(1);
        },
        [](bench::WindowProgram& program) {
            folder = &program.dir;
            program.installLayouts(QStringLiteral(ZV_SOURCE_DIR "/rpt"));
        });
}
