// Repair orders over a large workshop: 300,000 orders of 10 lines (3,000,000 lines)
// on 20,000 vehicles and 100,000 goods. The save of an order of 40 lines through the
// repair order window, its postings and the repaint of the window after it (target
// under 50 ms), beside the same rows written and posted by bare statements in one
// transaction, the processor time of each at 1x and 10x the orders showing whether
// a save grows with them (no ANALYZE is run after the fill: a clerk's data never gets
// one). `--rows=N` scales the orders (the lines, vehicles and goods follow).
#include "barelines.h"
#include "saveanchor.h"
#include "windowbench.h"
#include "benchrun.h"

#include <benchmark/benchmark.h>

#include "framework/controls/cmdmenu.h"
#include "modules/repairs/repairform.h"
#include "modules/repairs/windows.h"
#include "services/clock.h"
#include "services/settings.h"

using namespace zv;

namespace {

int orders = 300000;
constexpr int kLines = 10, kSavedLines = 40;

int goodsCount() { return std::max(orders / 3, 100); }
int vehicleCount() { return std::max(orders / 15, 10); }
QString goodsCode(int i) { return QString("G%1").arg(i, 6, 10, QChar('0')); }
QString plate(int i) { return QString("V-%1").arg(i, 5, 10, QChar('0')); }
QString customer(int i) { return QString("C%1").arg(i, 5, 10, QChar('0')); }

void insertAll(db::Statement& s, const QVariantList& values) {
    s.bindAll(values);
    s.step();
    s.reset();
}

void fill(db::Database& db) {
    db::Transaction t(db);
    db::Statement g = db.prepare(
        "INSERT INTO st.goods (goodno, goodname, unit, quantity, listprice, scost) "
        "VALUES (?, ?, 'PC', 100000000, 1200000, 800000)");
    db::Statement d = db.prepare("INSERT INTO st.dgoods (stno, goodno, quantity) VALUES ('W1', ?, 100000000)");
    for (int i = 0; i < goodsCount(); ++i) {
        insertAll(g, {goodsCode(i), QString("Part %1").arg(i)});
        insertAll(d, {goodsCode(i)});
    }
    db::Statement c = db.prepare("INSERT INTO st.ctm (ctmno, ctmname, debtday) VALUES (?, ?, 25)");
    db::Statement v = db.prepare("INSERT INTO rv.ctmr (carno, ctmno, ctmname) VALUES (?, ?, ?)");
    for (int i = 0; i < vehicleCount(); ++i) {
        insertAll(c, {customer(i), QString("Owner %1").arg(i)});
        insertAll(v, {plate(i), customer(i), QString("Owner %1").arg(i)});
    }
    db::Statement h = db.prepare(
        "INSERT INTO rv.outrv (tradeno, tradedate, carno, ctmno, amount, tamount, imaxno) "
        "VALUES (?, ?, ?, ?, 1200000, 1200000, 10)");
    db::Statement l = db.prepare(
        "INSERT INTO rv.orvitem (tradeno, line_no, pkno, tradedate, goodno, stno, ctmno, carno, "
        "tradeqty, saleprice, gamount) VALUES (?, ?, ?, ?, ?, 'W1', ?, ?, 1000, 1200000, 1200000)");
    for (int i = 0; i < orders; ++i) {
        const QString no = QString("A%1").arg(i, 9, 10, QChar('0'));
        const QString date = QDate(2017, 1, 1).addDays(i % 2555).toString(Qt::ISODate);
        const int car = i % vehicleCount();
        insertAll(h, {no, date, plate(car), customer(car)});
        for (int k = 1; k <= kLines; ++k)
            insertAll(l, {no, k * 10, k, date, goodsCode((i * kLines + k) % goodsCount()), customer(car), plate(car)});
    }
    t.commit();
}

void BM_SaveFortyLineRepairOrder(benchmark::State& state) {
    auto* w = bench::openRegister<repairs::RepairOrderForm>(&repairs::openRepairOrderForm, {9, 35});
    w->resize(1366, 768);
    w->show();
    QApplication::processEvents();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w->bar()->click(fw::CmdMenu::New);
        db::Cursor& h = w->order();
        h.setValue("carno", plate(n % vehicleCount()));
        h.setValue("ctmno", customer(n % vehicleCount()));
        h.setValue("taxmark", 1);
        db::Cursor& l = w->lines();
        for (int k = 1; k <= kSavedLines; ++k) {
            l.append();
            l.setValue("line_no", QVariant::fromValue(Decimal(k)));
            l.setValue("goodno", goodsCode((n * kSavedLines + k * 37) % goodsCount()));
            l.setValue("stno", "W1");
            l.setValue("tradeqty", QVariant::fromValue(Decimal(2)));
            l.setValue("saleprice", QVariant::fromValue(Decimal(120)));
            l.setValue("wkprice", QVariant::fromValue(Decimal(50)));
        }
        w->refresh();
        QApplication::processEvents();
        ++n;
        state.ResumeTiming();
        w->bar()->click(fw::CmdMenu::Save);
        w->repaint();
    }
    state.counters["saved"] = n;
    bench::closeWindow(w);
}

// The same save by bare statements in one transaction: the number taken from the
// repair counter; the vehicle (owner's name, telephone, unit, last visit) and the
// customer's credit read; for each of the 40 lines its goods (name, unit, stock,
// last issue) and warehouse row read, the line written and both stocks and the
// goods' date written back; the header, the customer's credit and the vehicle's
// last visit written; then the lines shown in a bare table of the window's size and
// line columns and painted, as the window repaints its grid.
void BM_RawSqliteOrderAnchor(benchmark::State& state) {
    db::Database& db = *Runtime::instance().database();
    db::Statement car = db.prepare("SELECT ctmname, tel1, wayunit, lastin FROM rv.ctmr WHERE carno = ?");
    db::Statement credit = db.prepare("SELECT usecredit FROM st.ctm WHERE ctmno = ?");
    db::Statement h = db.prepare(
        "INSERT INTO rv.outrv (tradeno, tradedate, carno, ctmno, amount, tamount, imaxno) "
        "VALUES (?, '2024-06-03', ?, ?, 1200000, 1200000, 40)");
    db::Statement g = db.prepare("SELECT goodname, unit, quantity, lastout FROM st.goods WHERE goodno = ?");
    db::Statement d = db.prepare("SELECT quantity FROM st.dgoods WHERE stno = 'W1' AND goodno = ?");
    db::Statement l = db.prepare(
        "INSERT INTO rv.orvitem (tradeno, line_no, pkno, tradedate, goodno, stno, ctmno, carno, "
        "tradeqty, saleprice, gamount, unit) VALUES (?, ?, ?, '2024-06-03', ?, 'W1', ?, ?, 2000, 1200000, 2900000, ?)");
    db::Statement gw = db.prepare("UPDATE st.goods SET quantity = ?, lastout = '2024-06-03' WHERE goodno = ?");
    db::Statement dw = db.prepare("UPDATE st.dgoods SET quantity = ? WHERE stno = 'W1' AND goodno = ?");
    db::Statement c = db.prepare("UPDATE st.ctm SET usecredit = ? WHERE ctmno = ?");
    db::Statement v = db.prepare("UPDATE rv.ctmr SET lastin = '2024-06-03' WHERE carno = ?");
    bench::BareLineTable shown(
        {QStringLiteral("項次"), QStringLiteral("維修部門"), QStringLiteral("零件編號"), QStringLiteral("零件名稱"),
         QStringLiteral("單位"), QStringLiteral("數量"), QStringLiteral("單     價"), QStringLiteral("金額小計"),
         QStringLiteral("折扣%"), QStringLiteral("折扣額"), QStringLiteral("工資金額"), QStringLiteral("金額合計"),
         QStringLiteral("庫別代號"), QStringLiteral("維修人員"), QStringLiteral("人員姓名"), QStringLiteral("廠商代號"),
         QStringLiteral("廠商名稱")},
        kSavedLines);
    // The vehicles go on from one repetition to the next.
    static int n = 0;
    for (auto _ : state) {
        const int vehicle = n % vehicleCount();
        QVector<QStringList> rows;
        db::Transaction t(db);
        const QString no = bench::takeSerial(db, "rv.rvseqno", "outseqno", "rv.outrv", "tradeno", "R");
        car.bindAll({plate(vehicle)});
        car.step();
        car.reset();
        credit.bindAll({customer(vehicle)});
        credit.step();
        const qint64 used = credit.columnInt(0);
        credit.reset();
        insertAll(h, {no, plate(vehicle), customer(vehicle)});
        for (int k = 1; k <= kSavedLines; ++k) {
            const QString goods = goodsCode((n * kSavedLines + k * 37) % goodsCount());
            g.bindAll({goods});
            g.step();
            const QString unit = g.columnText(1);
            const qint64 stock = g.columnInt(2);
            rows.push_back({QString::number(k), QString(), goods, g.columnText(0), unit, "2", "120", "240", "0", "0", "50", "290",
                            "W1", QString(), QString(), QString(), QString()});
            g.reset();
            d.bindAll({goods});
            d.step();
            const qint64 here = d.columnInt(0);
            d.reset();
            insertAll(l, {no, k * 10, k, goods, customer(vehicle), plate(vehicle), unit});
            insertAll(gw, {stock - 2000, goods});
            insertAll(dw, {here - 2000, goods});
        }
        insertAll(c, {used + 1218, customer(vehicle)});
        insertAll(v, {plate(vehicle)});
        t.commit();
        for (int k = 0; k < rows.size(); ++k) shown.setRow(k, rows[k]);
        shown.paint();
        ++n;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const QVector<int> sizes = bench::sizesFrom(argc, argv);
    if (argc > 0 && sizes != QVector<int>{10000, 100000}) orders = sizes.last();
    // One table, of the last size: nothing grows from one case to the next, so the
    // save and its anchor take turns.
    bench::casesInOrder() = false;
    return bench::runInProgram(argc, argv, [](bench::WindowProgram& program) {
        Clock::fix(QDateTime(QDate(2024, 6, 3), QTime(9, 0)));
        env().set("_xtoday", QDate(2024, 6, 3));
        setmark("5", 389, 1, "1");
        setmark("5", 390, 1, "0");
        setmark("5", 391, 1, "R");
        setmark("5", 392, 1, "1");
        repairs::registerEntryWindows();
        fill(program.db());
        bench::ratio("BM_SaveFortyLineRepairOrder", "BM_RawSqliteOrderAnchor");
        benchmark::RegisterBenchmark("BM_SaveFortyLineRepairOrder", BM_SaveFortyLineRepairOrder)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(20);
        benchmark::RegisterBenchmark("BM_RawSqliteOrderAnchor", BM_RawSqliteOrderAnchor)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(20);
        // Every new order answers "no" to going on with another.
        for (int i = 0; i < 1000; ++i) program.ui->answer(kNo);
    });
}
