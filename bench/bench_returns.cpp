// The return form and its payment over 1,000,000 rentals, 1,000,000 returns and
// 1,000,000 receipts with their cash-book entries, through the real widgets on the
// offscreen platform: a late return taken over from its rental and saved with two
// charge lines, then paid in cash and by cheque with its cash-book entry in the
// payment window shown (target for the whole: under 50 ms); and each step alone.
// Each step is timed to the form repainted after it; the typing is not timed.
#include "windowbench.h"

#include <benchmark/benchmark.h>

#include "framework/controls/cmdmenu.h"
#include "framework/controls/controls.h"
#include "framework/controls/cursorgrid.h"
#include "framework/controls/xbrowse.h"
#include "modules/receivables/paydetails.h"
#include "modules/rentals/retcar.h"
#include "modules/rentals/returnwindows.h"
#include "services/clock.h"
#include "services/settings.h"

#include <QAbstractButton>

using namespace zv;

namespace {

constexpr int kDocuments = 1000000;
// The last rentals are still out: each iteration returns one of them.
constexpr int kOut = 20000;

std::shared_ptr<ScriptedInteraction> ui;
int nextRental = kDocuments - kOut;

void fill(db::Database& db) {
    db::Transaction t(db);
    db::Statement o = db.prepare(
        "INSERT INTO rc.routp (tradeno, tradedate, ctmno, ctmname, carno, retdate, rettime, amount, tax, tamount, moneypay, "
        "rtradeno, rdate, rtime, addcash) VALUES (?, ?, ?, 'customer', ?, ?, '09:00', 30000000, 1500000, 31500000, 31500000, ?, "
        "?, ?, 0)");
    db::Statement r = db.prepare(
        "INSERT INTO rc.retcar (tradeno, otradeno, tradedate, ttime, ctmno, carno, amount, tax, tamount, moneypay) "
        "VALUES (?, ?, ?, '10:00', ?, ?, 2000000, 100000, 2100000, 2100000)");
    db::Statement c = db.prepare(
        "INSERT INTO rc.rcashin (cashino, datadate, rtradeno, ctmno, cashpay, totpay, tottpay, totamo, carlist, cashno) "
        "VALUES (?, ?, ?, ?, 2100000, 2100000, 2100000, 2100000, ?, ?)");
    db::Statement a = db.prepare("INSERT INTO rc.rcashtra (cashino, rtradeno, tpay) VALUES (?, ?, 2100000)");
    db::Statement h = db.prepare("INSERT INTO rc.cash (tradeno, datadate, tpricea, cashino2) VALUES (?, ?, 21000, ?)");
    db::Statement l = db.prepare(
        "INSERT INTO rc.cashi (tradeno, line_no, itemno, tpricea, datadate, cashino2) VALUES (?, 10, '4101', 21000, ?, ?)");
    for (int i = 0; i < kDocuments; ++i) {
        const QString day = QDate(2020, 1, 1).addDays(i % 1500).toString(Qt::ISODate);
        const QString rental = QString("O%1").arg(i, 7, 10, QChar('0'));
        const QString ret = QString("X%1").arg(i, 7, 10, QChar('0'));
        const QString receipt = QString("Y%1").arg(i, 7, 10, QChar('0'));
        const QString entry = QString("Z%1").arg(i, 7, 10, QChar('0'));
        const QString car = QString("CAR%1").arg(i % 800);
        const bool returned = i < kDocuments - kOut;
        o.bindAll({rental, day, QString("C%1").arg(i % 5000), car, day, returned ? ret : QString(), returned ? day : QString(),
                   returned ? QString("10:00") : QString()});
        o.step();
        o.reset();
        r.bindAll({ret, rental, day, QString("C%1").arg(i % 5000), car});
        r.step();
        r.reset();
        c.bindAll({receipt, day, ret, QString("C%1").arg(i % 5000), car + ",", entry});
        c.step();
        c.reset();
        a.bindAll({receipt, ret});
        a.step();
        a.reset();
        h.bindAll({entry, day, receipt});
        h.step();
        h.reset();
        l.bindAll({entry, day, receipt});
        l.step();
        l.reset();
    }
    db.exec("INSERT INTO rc.costi (itemno, itemname, unit, amount) VALUES ('OVT', 'overtime', 'H', 2000000)");
    db.exec("INSERT INTO rc.costi (itemno, itemname, unit, amount) VALUES ('OIL', 'fuel', 'T', 5000000)");
    db.exec("INSERT INTO st.ctm (ctmno, ctmname) VALUES ('C17', 'customer')");
    db.exec("INSERT INTO rv.ctmr (carno, carbrand, carsize) VALUES ('CAR17', 'TOYOTA', 'ALTIS')");
    t.commit();
}

rentals::ReturnForm* openForm() { return bench::openRegister<rentals::ReturnForm>(rentals::openReturnForm, {2, 2}); }

// A new return with the number of the next rental still out typed.
void newReturn(rentals::ReturnForm* w) {
    w->bar()->click(fw::CmdMenu::New);
    w->storeValue("retcar_v.otradeno", QString("O%1").arg(nextRental++, 7, 10, QChar('0')));
}

// The rental taken over, as the clerk sees it: the form repainted.
void takeOver(rentals::ReturnForm* w) {
    w->takeOverRental();
    w->grab();
}

// Two charge lines typed.
void typeLines(rentals::ReturnForm* w) {
    db::Cursor& l = w->lines();
    fw::CursorGrid* grid = w->lineGrid()->grid1();
    for (const char* item : {"OVT", "OIL"}) {
        if (l.eof() || !l.text("itemno").trimmed().isEmpty()) l.append();
        l.setValue("itemno", item);
        emit grid->valueStored(l.recno(), 2);
        l.setValue("tradeqty", 2);
        emit grid->valueStored(l.recno(), 5);
    }
}

// Saved, and the form repainted with what the save wrote.
void saveReturn(rentals::ReturnForm* w) {
    ui->answer(kNo);  // "Y存檔完成,是否繼續"
    w->bar()->click(fw::CmdMenu::Save);
    w->grab();
}

// The payment window shown and painted, the total in cash but 100 by cheque,
// confirmed, and the form repainted.
void pay(rentals::ReturnForm* w) {
    const Decimal total = w->returnRow().decimal("tamount");
    ui->onDialog("retcarpay", [total](QDialog& d) {
        bench::shownAndPainted(d);
        auto set = [&](const char* box, const Decimal& v) {
            auto* b = d.findChild<fw::BoundLineEdit*>(box);
            b->setText(v.toString(0));
            b->setModified(true);
            b->commit();
        };
        set("Text_cashpay", total - 100);
        set("Text_checkpay", 100);
        d.findChild<QAbstractButton*>("Okbtn")->click();
        return d.result();
    });
    w->declaredButton("Paybtn")->click();
    w->grab();
}

// The steps of a return, in order; a case times the steps it names (the typing is
// never timed) and runs the others untimed, so each return ends paid.
enum Step { TakeOver = 1, Save = 2, Pay = 4 };

void timedSteps(benchmark::State& state, int timed) {
    rentals::ReturnForm* w = openForm();
    auto step = [&](int which, void (*run)(rentals::ReturnForm*)) {
        if (!(timed & which)) state.PauseTiming();
        run(w);
        if (!(timed & which)) state.ResumeTiming();
    };
    for (auto _ : state) {
        step(0, newReturn);
        step(TakeOver, takeOver);
        step(0, typeLines);
        step(Save, saveReturn);
        step(Pay, pay);
    }
    if (w->returnRow().decimal("moneypay") != w->returnRow().decimal("tamount")) state.SkipWithError("not paid");
    bench::closeWindow(w);
}

void ReturnWithPayment(benchmark::State& state) { timedSteps(state, TakeOver | Save | Pay); }
void ReturnTakeOver(benchmark::State& state) { timedSteps(state, TakeOver); }
void ReturnSave(benchmark::State& state) { timedSteps(state, Save); }
void ReturnPayment(benchmark::State& state) { timedSteps(state, Pay); }

BENCHMARK(ReturnWithPayment)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(ReturnTakeOver)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(ReturnSave)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(ReturnPayment)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
    return bench::runInProgram(argc, argv, [](bench::WindowProgram& program) {
        ui = program.ui;
        Clock::fix(QDateTime(QDate(2024, 5, 20), QTime(11, 30)));
        env().set("_xtoday", QDate(2024, 5, 20));
        const struct {
            const char* string;
            int pos;
            const char* value;
        } settings[] = {{"1", 252, "0"},          {"1", 263, "0"}, {"1", 289, "0"}, {"1", 290, "T"},
                        {"1", 340, "0"},          {"1", 341, "I"}, {"5", 370, "1"}, {"5", 369, "1"},
                        {"5", 359, "4101      "}, {"5", 371, "0"}, {"5", 372, "C"}};
        for (const auto& s : settings) setmark(s.string, s.pos, int(qstrlen(s.value)), s.value);
        fill(program.db());
        rentals::registerReturnWindows();
        receivables::registerPaymentDialogs();
    });
}
