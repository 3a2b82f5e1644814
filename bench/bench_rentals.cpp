// The rental order over 1,000,000 rentals on file, through its real widgets on the
// offscreen platform: the save of a rental with 10 lines (target under 50 ms),
// opening the form and moving to the last rental (under 50 ms), and the rental
// query with one hit (under 100 ms).
#include "windowbench.h"

#include <benchmark/benchmark.h>

#include "framework/controls/cmdmenu.h"
#include "framework/controls/fpointer.h"
#include "framework/windows/querywindow.h"
#include "modules/rentals/rentalwindows.h"
#include "modules/rentals/routp.h"
#include "modules/reservations/windows.h"
#include "services/env.h"
#include "services/settings.h"

#include <QLineEdit>
#include <QToolButton>

using namespace zv;

namespace {

// Has to stay above 765432, because QueryWithOneHit looks for the customer and trade number of
// that row.
constexpr int kRentals = 1000000;

std::shared_ptr<ScriptedInteraction> ui;

// Runs as one transaction. Names are unique by row while customers, cars, dates and salesmen
// repeat, so a search for one name can give one hit.
void fill(db::Database& db) {
    db::Transaction t(db);
    db::Statement r = db.prepare(
        "INSERT INTO rc.routp (tradeno, tradedate, ctmno, ctmname, carno, rentdate, retdate, salesno) VALUES (?, ?, ?, ?, ?, ?, "
        "?, ?)");
    for (int i = 0; i < kRentals; ++i) {
        const QDate d = QDate(2020, 1, 1).addDays(i % 1500);
        // Row 765432, for example, becomes T000765432 for C432, CUSTOMER 765432, CAR632 and S12,
        // rented 2021-03-08 and due back three days later.
        r.bindAll({QString("T%1").arg(i, 9, 10, QChar('0')), d.toString(Qt::ISODate), QString("C%1").arg(i % 5000),
                   QString("CUSTOMER %1").arg(i), QString("CAR%1").arg(i % 800), d.toString(Qt::ISODate),
                   d.addDays(3).toString(Qt::ISODate), QString("S%1").arg(i % 20)});
        r.step();
        r.reset();
    }
    // The item that the ten lines of SaveWith10Lines refer to.
    db.exec("INSERT INTO rc.costi (itemno, itemname, unit, amount) VALUES ('RENT', 'rent', 'D', 10000000)");
    t.commit();
}

rentals::RentalForm* openForm() { return bench::openRegister<rentals::RentalForm>(rentals::openRentalForm, {2, 1}); }

void SaveWith10Lines(benchmark::State& state) {
    rentals::RentalForm* w = openForm();
    for (auto _ : state) {
        // Filling in the new order is not timed; only the click on Save and the repaint are.
        state.PauseTiming();
        w->bar()->click(fw::CmdMenu::New);
        w->storeValue("routp_v.ctmno", "C17");
        w->storeValue("routp_v.carno", "CAR17");
        db::Cursor& l = w->lines();
        for (int i = 1; i <= 10; ++i) {
            l.append();
            l.setValue("itemno", "RENT");
            l.setValue("tradeqty", i);
            l.setValue("saleprice", QVariant::fromValue(Decimal(100)));
            l.setValue("gamount", QVariant::fromValue(Decimal(100 * i)));
        }
        // Queued before the click, since the question comes up while Save is still running.
        // Answering No leaves the form idle, which the check after the loop relies on.
        ui->answer(7);  // 存檔完成,是否繼續? No
        state.ResumeTiming();
        w->bar()->click(fw::CmdMenu::Save);
        w->grab();  // the form repainted with what the save wrote
    }
    if (w->condflag() != fw::kIdle) state.SkipWithError("not saved");
    bench::closeWindow(w);
}

void OpenAndMoveToLast(benchmark::State& state) {
    for (auto _ : state) {
        rentals::RentalForm* w = openForm();
        w->navigator()->end();
        // Only opening and moving are timed. The check asks for any number at all, as the save
        // case adds rentals to the same table and the last one is not fixed.
        state.PauseTiming();
        if (w->rental().text("tradeno").isEmpty()) state.SkipWithError("no last rental");
        bench::closeWindow(w);
        state.ResumeTiming();
    }
}

void QueryWithOneHit(benchmark::State& state) {
    rentals::RentalForm* w = openForm();
    // Registered once for all iterations: each click on Query opens the dialog, and this handler
    // types the name and presses the button within the timed click.
    ui->onEveryDialog("routpsfmt", [](QDialog& d) {
        d.findChild<QWidget*>("Getkey1")->findChild<QLineEdit*>("Text1")->setText("CUSTOMER 765432");
        d.findChild<QToolButton*>("Command1")->click();
        return d.result();
    });
    for (auto _ : state) w->bar()->click(fw::CmdMenu::Query);
    // Looks at the form after the last iteration only.
    if (w->rental().text("tradeno") != "T000765432") state.SkipWithError("not found");
    bench::closeWindow(w);
}

BENCHMARK(SaveWith10Lines)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenAndMoveToLast)->Unit(benchmark::kMillisecond);
BENCHMARK(QueryWithOneHit)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::runInProgram(argc, argv, [](bench::WindowProgram& program) {
        // The cases reach the scripted dialogs through this pointer, so it has to be set before
        // one of them runs.
        ui = program.ui;
        for (const auto& [pos, value] : {std::pair{291, "0"}, {252, "0"}, {263, "0"}}) setmark("1", pos, 1, value);
        env().set("_xtoday", QDate(2026, 1, 1));
        fill(program.db());
        reservations::registerWindows();
        rentals::registerRentalWindows();
    });
}
