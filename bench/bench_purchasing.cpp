// Purchasing over a large register: 100,000 goods, 500,000 purchases of 10 lines
// (5,000,000 lines) from 500 suppliers. The save of a purchase of 50 lines with its
// stock posting and average cost through the purchase window, shown at 1366x768 and
// repainted after the save (target under 50 ms), printed beside its anchor: the same
// number taken, the same rows read and written by plain prepared statements in one
// transaction; and one supplier's detail statement of a month (target under
// 200 ms).
// `--rows=N` scales the purchases (the lines and goods follow).
#include "saveanchor.h"
#include "windowbench.h"

#include <benchmark/benchmark.h>

#include "framework/controls/cmdmenu.h"
#include "modules/purchasing/purchaseforms.h"
#include "modules/purchasing/statements.h"
#include "modules/purchasing/windows.h"
#include "services/clock.h"
#include "services/settings.h"

using namespace zv;

namespace {

int purchases = 500000;
constexpr int kLines = 10, kSuppliers = 500;

QString goodsCode(int i) { return QString("G%1").arg(i, 6, 10, QChar('0')); }
QString supplierCode(int i) { return QString("S%1").arg(i, 4, 10, QChar('0')); }

void fill(db::Database& db) {
    const int goods = std::max(purchases / 5, 100);
    db::Transaction t(db);
    db::Statement g = db.prepare("INSERT INTO st.goods (goodno, goodname, quantity, cost) VALUES (?, ?, 100000, 1000000)");
    db::Statement d = db.prepare("INSERT INTO st.dgoods (stno, goodno, quantity) VALUES ('W1', ?, 100000)");
    for (int i = 0; i < goods; ++i) {
        g.bindAll({goodsCode(i), QString("Goods %1").arg(i)});
        g.step();
        g.reset();
        d.bindAll({goodsCode(i)});
        d.step();
        d.reset();
    }
    db::Statement s = db.prepare("INSERT INTO st.sup (supno, supname, debtday) VALUES (?, ?, 25)");
    for (int i = 0; i < kSuppliers; ++i) {
        s.bindAll({supplierCode(i), QString("Supplier %1").arg(i)});
        s.step();
        s.reset();
    }
    db::Statement h = db.prepare(
        "INSERT INTO st.inp (tradeno, supno, tradedate, monthsec, stno, amount, tamount, unpay, taxmark, exrate, clsmark) "
        "VALUES (?, ?, ?, ?, 'W1', 10000000, 10000000, 10000000, 1, 10000, 'N')");
    db::Statement l = db.prepare(
        "INSERT INTO st.ipitem (tradeno, supno, line_no, tradedate, goodno, saleprice, tradeqty) VALUES (?, ?, ?, ?, ?, 1000000, "
        "1000)");
    for (int i = 0; i < purchases; ++i) {
        const QString no = QString("P%1").arg(i, 9, 10, QChar('0'));
        const QString sup = supplierCode(i % kSuppliers);
        // Spread over 84 months, most of them settled long ago.
        const QDate date = QDate(2017, 1, 1).addDays(i % 2555);
        const QString month =
            QString("%1%2").arg((date.year() - 1911) % 100, 2, 10, QChar('0')).arg(date.month(), 2, 10, QChar('0'));
        h.bindAll({no, sup, date.toString(Qt::ISODate), month});
        h.step();
        h.reset();
        for (int k = 1; k <= kLines; ++k) {
            l.bindAll({no, sup, k * 10, date.toString(Qt::ISODate), goodsCode((i * kLines + k) % goods)});
            l.step();
            l.reset();
        }
    }
    t.commit();
}

void BM_SaveFiftyLinePurchase(benchmark::State& state) {
    auto* w = bench::openRegister<purchasing::PurchaseForm>(&purchasing::openPurchaseForm, {4, 1});
    w->resize(1366, 768);
    w->show();
    QApplication::processEvents();
    const int goods = std::max(purchases / 5, 100);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w->bar()->click(fw::CmdMenu::New);
        db::Cursor& h = w->document();
        h.setValue("supno", supplierCode(7));
        h.setValue("stno", "W1");
        db::Cursor& l = w->lines();
        for (int k = 1; k <= 50; ++k) {
            l.append();
            l.setValue("line_no", QVariant::fromValue(Decimal(k)));
            l.setValue("goodno", goodsCode((n * 50 + k * 37) % goods));
            l.setValue("tradeqty", QVariant::fromValue(Decimal(3)));
            l.setValue("saleprice", QVariant::fromValue(Decimal(120)));
        }
        ++n;
        state.ResumeTiming();
        w->bar()->click(fw::CmdMenu::Save);
        w->repaint();
    }
    state.counters["saved"] = n;
    bench::closeWindow(w);
}
BENCHMARK(BM_SaveFiftyLinePurchase)->Unit(benchmark::kMillisecond)->Iterations(20);

// What the save reads and writes, by bare statements in one transaction: the
// number taken from the purchase counter, the supplier read, the header written;
// for each line its goods (stock, cost, last purchase) and its warehouse row read,
// the line written, the goods' stock, moving average cost and date and the
// warehouse's stock written back.
void BM_PlainFiftyLineSave(benchmark::State& state) {
    db::Database& db = *Runtime::instance().database();
    const int goods = std::max(purchases / 5, 100);
    db::Statement sup = db.prepare("SELECT supname, attention, tel1, tel2, mobtel, debtday FROM st.sup WHERE supno = ?");
    db::Statement h = db.prepare(
        "INSERT INTO st.inp (tradeno, supno, tradedate, stno, amount, tax, tamount, unpay, taxmark, exrate, clsmark) "
        "VALUES (?, ?, '2024-06-03', 'W1', 180000000, 9000000, 189000000, 189000000, 1, 10000, 'N')");
    db::Statement g = db.prepare("SELECT quantity, cost, lastin FROM st.goods WHERE goodno = ?");
    db::Statement d = db.prepare("SELECT quantity FROM st.dgoods WHERE stno = 'W1' AND goodno = ?");
    db::Statement l = db.prepare(
        "INSERT INTO st.ipitem (tradeno, supno, line_no, tradedate, goodno, saleprice, tradeqty, exrate) "
        "VALUES (?, ?, ?, '2024-06-03', ?, 1200000, 3000, 10000)");
    db::Statement gw = db.prepare("UPDATE st.goods SET quantity = ?, cost = ?, lastin = '2024-06-03' WHERE goodno = ?");
    db::Statement dw = db.prepare("UPDATE st.dgoods SET quantity = ? WHERE stno = 'W1' AND goodno = ?");
    int n = 0;
    for (auto _ : state) {
        db::Transaction t(db);
        const QString no = bench::takeSerial(db, "st.stseqno", "inpseqno", "st.inp", "tradeno", "Q");
        sup.bindAll({supplierCode(7)});
        sup.step();
        sup.reset();
        h.bindAll({no, supplierCode(7)});
        h.step();
        h.reset();
        for (int k = 1; k <= 50; ++k) {
            const QString code = goodsCode((n * 50 + k * 37) % goods);
            g.bindAll({code});
            g.step();
            const qint64 stock = g.columnInt(0), cost = g.columnInt(1);
            g.reset();
            d.bindAll({code});
            d.step();
            const qint64 here = d.columnInt(0);
            d.reset();
            l.bindAll({no, supplierCode(7), k * 10, code});
            l.step();
            l.reset();
            const qint64 average = stock + 3000 > 0 ? (stock * cost + qint64(3000) * 1200000) / (stock + 3000) : cost;
            gw.bindAll({stock + 3000, average, code});
            gw.step();
            gw.reset();
            dw.bindAll({here + 3000, code});
            dw.step();
            dw.reset();
        }
        t.commit();
        ++n;
    }
}
BENCHMARK(BM_PlainFiftyLineSave)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SupplierMonthStatement(benchmark::State& state) {
    int rows = 0;
    for (auto _ : state) {
        purchasing::SupplierStatement s =
            purchasing::supplierStatement(purchasing::StatementKind::Detail, "t", supplierCode(7), "1206", 0);
        rows = s.rows->count();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_SupplierMonthStatement)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const QVector<int> sizes = bench::sizesFrom(argc, argv);
    if (argc > 0 && sizes != QVector<int>{10000, 100000}) purchases = sizes.last();
    return bench::runInProgram(argc, argv, [](bench::WindowProgram& program) {
        Clock::fix(QDateTime(QDate(2024, 6, 3), QTime(9, 0)));
        env().set("_xtoday", QDate(2024, 6, 3));
        setmark("1", 272, 1, "0");
        setmark("1", 273, 1, "Q");
        purchasing::registerWindows();
        fill(program.db());
        bench::ratio("BM_SaveFiftyLinePurchase", "BM_PlainFiftyLineSave");
        // Every new purchase answers "no" to going on with another.
        for (int i = 0; i < 1000; ++i) program.ui->answer(kNo);
    });
}
