// The receivable write-off over 100,000 customers and 1,000,000 open rentals and
// returns, through its real widgets on the offscreen platform: "代入未沖" for a
// customer with 500 open documents (target under 100 ms) and the save of a
// write-off of 500 lines with its cash-book posting (under 200 ms).
#include "windowbench.h"

#include <benchmark/benchmark.h>

#include "framework/controls/cmdmenu.h"
#include "modules/receivables/rcashin.h"
#include "modules/receivables/windows.h"
#include "services/env.h"
#include "services/settings.h"

using namespace zv;

namespace {

constexpr int kCustomers = 100000;
constexpr int kRentals = 800000;
constexpr int kReturns = 200000;
constexpr int kOwnRentals = 400;  // of the customer fetched, among the documents above
constexpr int kOwnReturns = 100;
const QString kCustomer = QStringLiteral("C9999999");

std::shared_ptr<ScriptedInteraction> ui;

// The documents of the customer fetched come first; the others go eight or two to a
// customer, in customer order.
QString customerOf(int i, int own, int perCustomer) {
    return i < own ? kCustomer : QString("C%1").arg(i / perCustomer % kCustomers, 7, 10, QChar('0'));
}

void fill(db::Database& db) {
    // A cache that holds the indexes while they are filled.
    db.exec("PRAGMA rc.cache_size = -1000000");
    db.exec("PRAGMA st.cache_size = -200000");
    db::Transaction t(db);
    db::Statement c = db.prepare("INSERT INTO st.ctm (ctmno, ctmname, prepay) VALUES (?, ?, 0)");
    for (int i = 0; i < kCustomers; ++i) {
        c.bindAll({QString("C%1").arg(i, 7, 10, QChar('0')), QString("Customer %1").arg(i)});
        c.step();
        c.reset();
    }
    // Each document owes 1,000,000 (scaled by 10,000 as stored), spread over the customers.
    db::Statement r = db.prepare(
        "INSERT INTO rc.routp (tradeno, ctmno, carno, tradedate, amount, tamount) VALUES (?, ?, ?, ?, 10000000000, 10000000000)");
    for (int i = 0; i < kRentals; ++i) {
        r.bindAll({QString("O%1").arg(i, 9, 10, QChar('0')), customerOf(i, kOwnRentals, kRentals / kCustomers),
                   QString("CAR%1").arg(i % 3000), QDate(2020, 1, 1).addDays(i % 1500).toString(Qt::ISODate)});
        r.step();
        r.reset();
    }
    db::Statement b = db.prepare(
        "INSERT INTO rc.retcar (tradeno, otradeno, ctmno, carno, tradedate, amount, tamount) "
        "VALUES (?, ?, ?, ?, ?, 10000000000, 10000000000)");
    for (int i = 0; i < kReturns; ++i) {
        b.bindAll({QString("T%1").arg(i, 9, 10, QChar('0')), QString("O%1").arg(i, 9, 10, QChar('0')),
                   customerOf(i, kOwnReturns, kReturns / kCustomers), QString("CAR%1").arg(i % 3000),
                   QDate(2020, 1, 1).addDays(i % 1500).toString(Qt::ISODate)});
        b.step();
        b.reset();
    }
    t.commit();
}

receivables::WriteOffForm* openForm() {
    return bench::openRegister<receivables::WriteOffForm>(receivables::openWriteOffForm, {3, 3});
}

void newReceipt(receivables::WriteOffForm* w) {
    w->bar()->click(fw::CmdMenu::New);
    w->storeValue("rcashin_v.ctmno", kCustomer);
}

void FetchOf500OpenDocuments(benchmark::State& state) {
    receivables::WriteOffForm* w = openForm();
    newReceipt(w);
    for (auto _ : state) {
        state.PauseTiming();
        ui->answer(kYes);  // the lines of the previous run are replaced
        state.ResumeTiming();
        w->fetchOpenDocuments();
        w->grab();  // the lines shown
    }
    if (w->lines().count() != kOwnRentals + kOwnReturns) state.SkipWithError("not every open document fetched");
    w->bar()->click(fw::CmdMenu::Undo);
    bench::closeWindow(w);
}

void SaveWith500Lines(benchmark::State& state) {
    receivables::WriteOffForm* w = openForm();
    for (auto _ : state) {
        state.PauseTiming();
        newReceipt(w);
        w->fetchOpenDocuments();
        db::Cursor& l = w->lines();
        for (l.goTop(); !l.eof(); l.skip()) l.setValue("tpay", QVariant::fromValue(Decimal(1)));
        w->storeValue("rcashin_v.cashpay", QVariant::fromValue(Decimal(kOwnRentals + kOwnReturns)));
        state.ResumeTiming();
        w->bar()->click(fw::CmdMenu::Save);
        w->grab();  // the form repainted with what the save wrote
    }
    if (w->condflag() != fw::kIdle) state.SkipWithError("not saved");
    bench::closeWindow(w);
}

BENCHMARK(FetchOf500OpenDocuments)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveWith500Lines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::runInProgram(argc, argv, [](bench::WindowProgram& program) {
        ui = program.ui;
        for (const auto& [pos, value] : {std::pair{113, "1"}, {252, "0"}, {340, "0"}, {341, "I"}}) setmark("1", pos, 1, value);
        for (const auto& [pos, value] : {std::pair{370, "1"}, {369, "1"}, {371, "0"}, {372, "C"}}) setmark("5", pos, 1, value);
        setmark("5", 359, 10, "4101      ");
        fill(program.db());
        receivables::registerWindows();
    });
}
