// Purchasing over a large register: 100,000 goods, 500,000 purchases of 10 lines
// (5,000,000 lines) from 500 suppliers. The save of a purchase of 50 lines with its
// stock posting and average cost through the purchase window, shown at 1366x768 and
// repainted after the save (target under 50 ms), printed beside its anchor: the same
// number taken, the same rows read and written by plain prepared statements in one
// transaction; and one supplier's detail statement of a month (target under
// 200 ms).
// `--rows=N` scales the purchases (the lines and goods follow).
#include "barelines.h"
#include "saveanchor.h"
#include "windowbench.h"

#include <benchmark/benchmark.h>

#include "framework/controls/cmdmenu.h"
#include "framework/report/prtseter.h"
#include "framework/report/reportwindow.h"
#include "framework/controls/windowregistry.h"
#include "framework/controls/stdforms.h"
#include "modules/purchasing/purchaseforms.h"
#include "modules/purchasing/statements.h"
#include "modules/purchasing/windows.h"
#include "services/clock.h"
#include "ui/printer.h"
#include "services/settings.h"
#include "pdfanchor.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>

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
        db::Cursor& h = w->stockDocument();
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
// warehouse's stock written back; then the fifty lines shown in a bare table of the
// window's size and line columns and painted, as the window repaints its grid.
void BM_PlainFiftyLineSave(benchmark::State& state) {
    db::Database& db = *Runtime::instance().database();
    const int goods = std::max(purchases / 5, 100);
    db::Statement sup = db.prepare("SELECT supname, attention, tel1, tel2, mobtel, debtday FROM st.sup WHERE supno = ?");
    db::Statement h = db.prepare(
        "INSERT INTO st.inp (tradeno, supno, tradedate, stno, amount, tax, tamount, unpay, taxmark, exrate, clsmark) "
        "VALUES (?, ?, '2024-06-03', 'W1', 180000000, 9000000, 189000000, 189000000, 1, 10000, 'N')");
    db::Statement g = db.prepare("SELECT quantity, cost, lastin, goodname, unit FROM st.goods WHERE goodno = ?");
    db::Statement d = db.prepare("SELECT quantity FROM st.dgoods WHERE stno = 'W1' AND goodno = ?");
    db::Statement l = db.prepare(
        "INSERT INTO st.ipitem (tradeno, supno, line_no, tradedate, goodno, saleprice, tradeqty, exrate) "
        "VALUES (?, ?, ?, '2024-06-03', ?, 1200000, 3000, 10000)");
    db::Statement gw = db.prepare("UPDATE st.goods SET quantity = ?, cost = ?, lastin = '2024-06-03' WHERE goodno = ?");
    db::Statement dw = db.prepare("UPDATE st.dgoods SET quantity = ? WHERE stno = 'W1' AND goodno = ?");
    bench::BareLineTable shown(
        {QStringLiteral("項次"), QStringLiteral("貨品代號"), QStringLiteral("貨品名稱"), QStringLiteral("進貨數量 "),
         QStringLiteral("單位"), QStringLiteral("進貨單價"), QStringLiteral("小計")},
        50);
    int n = 0;
    for (auto _ : state) {
        db::Transaction t(db);
        QVector<QStringList> rows;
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
            rows.push_back({QString::number(k), code, g.columnText(3), "3", g.columnText(4), "120", "360"});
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
        for (int k = 0; k < rows.size(); ++k) shown.setRow(k, rows[k]);
        shown.paint();
        ++n;
    }
}
BENCHMARK(BM_PlainFiftyLineSave)->Unit(benchmark::kMillisecond)->Iterations(20);

QTemporaryDir* folder = nullptr;
std::shared_ptr<ScriptedInteraction> ui;
const QString kMonth = QStringLiteral("1206");

// A supplier's statement of a month printed to PDF from its window's print button:
// its open purchases and returns of earlier months summed for the balance carried
// forward, the lines of the month's open purchases with their goods' names.
void SupplierStatementToPdf(benchmark::State& state) {
    const QString pdf = folder->filePath("psupde.pdf");
    const bench::PeakMemory memory;
    for (auto _ : state) {
        QFile::remove(pdf);
        currentPrinter().setOutputFormat(QPrinter::PdfFormat);
        currentPrinter().setOutputFileName(pdf);
        auto* w = qobject_cast<fw::StdForm*>(fw::openWindow("psupde", {4, 20}));
        QApplication::processEvents();
        for (const char* box : {"lcBsupno", "lcEsupno"})
            qobject_cast<QLineEdit*>(fw::reportWindowControl(w, box))->setText(supplierCode(7));
        qobject_cast<QLineEdit*>(fw::reportWindowControl(w, "lcMonthsec"))->setText(kMonth);
        w->findChild<fw::Prtseter*>()->click(fw::Prtseter::Print);
        bench::closeWindow(w);
        if (!QFile::exists(pdf)) state.SkipWithError("no PDF was written");
    }
    state.counters["pdf_kB"] = double(QFileInfo(pdf).size()) / 1024.0;
    memory.report(state);
}

// Stored amounts (four decimals) of a document in the local currency, whole.
qint64 local(qint64 stored, qint64 exrate) { return std::llround(double(stored) * double(exrate) / 1e8); }

// The same statement drawn straight into QPdfWriter from bare statements: the
// supplier's row, the open purchases and the returns not offset of earlier months
// summed for the balance carried forward, the month's documents summed, then the
// lines of the month's open purchases with their goods' names, the row carried
// forward first; the page header with the supplier, rules and captions, a line a
// row, the summary's three figures.
bench::AnchorLayout statementLayout(sqlite3* db) {
    using C = bench::AnchorColumn;
    const QString supno = supplierCode(7);
    const QByteArray sup = supno.toUtf8(), month = kMonth.toUtf8();
    auto prepared = [&](const char* sql) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        sqlite3_bind_text(s, 1, sup.constData(), int(sup.size()), SQLITE_STATIC);
        sqlite3_bind_text(s, 2, month.constData(), int(month.size()), SQLITE_STATIC);
        return s;
    };
    auto text = [](sqlite3_stmt* s, int c) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c))).trimmed();
    };
    QStringList supplier(4);
    sqlite3_stmt* s = prepared("SELECT supname, tel1, fax1, addresss FROM st.sup WHERE supno = ?1 ORDER BY _recno LIMIT 1");
    if (sqlite3_step(s) == SQLITE_ROW)
        for (int c = 0; c < 4; ++c) supplier[c] = text(s, c);
    sqlite3_finalize(s);
    qint64 predebt = 0, predebtu = 0, predent = 0, predent1 = 0;
    s = prepared(
        "SELECT tamount - moneypay - discount, exrate FROM st.inp WHERE supno = ?1 AND monthsec < ?2 AND "
        "tamount - moneypay - discount <> 0");
    while (sqlite3_step(s) == SQLITE_ROW) predebt += local(sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1));
    sqlite3_finalize(s);
    s = prepared("SELECT tamount, exrate FROM st.inpback WHERE supno = ?1 AND monthsec < ?2 AND paymark = 1");
    while (sqlite3_step(s) == SQLITE_ROW) predebtu -= local(sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1));
    sqlite3_finalize(s);
    predebt += predebtu;
    s = prepared("SELECT tamount - moneypay - discount, exrate FROM st.inp WHERE supno = ?1 AND monthsec = ?2");
    while (sqlite3_step(s) == SQLITE_ROW) predent += local(sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1));
    sqlite3_finalize(s);
    s = prepared("SELECT tamount, exrate FROM st.inpback WHERE supno = ?1 AND monthsec = ?2 AND paymark = 1");
    while (sqlite3_step(s) == SQLITE_ROW) predent1 += local(sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1));
    sqlite3_finalize(s);

    bench::AnchorLayout l;
    l.landscape = false;
    l.headerHeight = 39;
    l.summaryHeight = 20;
    l.rules = {32.5, 38.5};
    l.dateSeparator = '.';
    l.title = QStringLiteral("廠商應付對帳明細單");
    l.pageNoX = 130;
    l.pageNoY = 15;
    l.params = {supno, kMonth};
    l.header = {{QStringLiteral("對帳月份: ") + kMonth, 0, 15, 60},
                {QStringLiteral("廠商: %1 %2").arg(supno, supplier[0]), 0, 21, 190},
                {QStringLiteral("電話: %1   傳真: %2   地址: %3").arg(supplier[1], supplier[2], supplier[3]), 0, 27, 190}};
    for (const auto& [t, x, w, right] :
         std::initializer_list<std::tuple<const char*, double, double, bool>>{{"日期", 0, 19, false},
                                                                              {"單號", 20, 22, false},
                                                                              {"貨品代號", 43, 28, false},
                                                                              {"貨品名稱", 72, 40, false},
                                                                              {"數量", 113, 18, true},
                                                                              {"單價", 132, 20, true},
                                                                              {"金額", 153, 20, true},
                                                                              {"類別", 174, 16, false}})
        l.header.push_back({QString::fromUtf8(t), x, 33, w, right ? Qt::AlignRight : Qt::AlignLeft, true});
    l.columns = {{0, 0, 19, C::Date},
                 {1, 20, 22},
                 {2, 43, 28},
                 {3, 72, 40},
                 {4, 113, 18, C::Number, 3, 3},
                 {5, 132, 20, C::Number, 4, 4},
                 {6, 153, 20, C::Number, 7, 2, false, true},
                 {7, 174, 16}};
    l.openingRow = {QString(),
                    QStringLiteral("上期未付"),
                    QString(),
                    QString(),
                    QString(),
                    QString(),
                    QString::number(predebt),
                    QStringLiteral("上期")};
    l.countLabel.clear();
    l.summary = {{QStringLiteral("上期未付: %1  (退貨 %2)").arg(predebt).arg(predebtu), 0, 2, 95},
                 {QStringLiteral("本期進貨未付: %1  本期退貨: %2").arg(predent).arg(predent1), 95, 2, 95},
                 {QStringLiteral("應付合計: %1").arg(predebt + predent - predent1), 0, 8, 190, Qt::AlignRight, true}};
    l.sql =
        "SELECT i.tradedate, i.tradeno, i.goodno, COALESCE(g.goodname, ''), i.tradeqty, i.saleprice, i.tradeqty * i.saleprice, "
        "'進貨' FROM st.inp h JOIN st.ipitem i ON i.tradeno = h.tradeno LEFT JOIN st.goods g ON g._recno = "
        "(SELECT MIN(_recno) FROM st.goods WHERE goodno = i.goodno) WHERE h.supno = ?1 AND h.monthsec = ?2 AND "
        "h.tamount - h.moneypay - h.discount <> 0 ORDER BY h.tradedate, h.tradeno, i.line_no, i._recno";
    return l;
}

void StatementAnchor(benchmark::State& state) {
    sqlite3* db = Runtime::instance().database()->handle();
    bench::anchorCase(
        state, db, [db] { return statementLayout(db); }, folder->filePath("anchor.pdf"));
}

}  // namespace

int main(int argc, char** argv) {
    const QVector<int> sizes = bench::sizesFrom(argc, argv);
    if (argc > 0 && sizes != QVector<int>{10000, 100000}) purchases = sizes.last();
    // One table, of the last size: nothing grows from one case to the next, so the
    // save and its anchor take turns.
    bench::casesInOrder() = false;
    return bench::runInProgram(
        argc, argv,
        [](bench::WindowProgram& program) {
            Clock::fix(QDateTime(QDate(2024, 6, 3), QTime(9, 0)));
            env().set("_xtoday", QDate(2024, 6, 3));
            setmark("1", 272, 1, "0");
            setmark("1", 273, 1, "Q");
            purchasing::registerWindows();
            fill(program.db());
            bench::ratio("BM_SaveFiftyLinePurchase", "BM_PlainFiftyLineSave");
            ui = program.ui;
            benchmark::RegisterBenchmark("SupplierStatementToPdf", SupplierStatementToPdf)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
            benchmark::RegisterBenchmark("StatementAnchor", StatementAnchor)->Unit(benchmark::kMillisecond)->Iterations(1);
            bench::ratio("SupplierStatementToPdf", "StatementAnchor");
            // Every new purchase answers "no" to going on with another.
            for (int i = 0; i < 1000; ++i) program.ui->answer(kNo);
        },
        [](bench::WindowProgram& program) {
            folder = &program.dir;
            program.installLayouts(QStringLiteral(ZV_SOURCE_DIR "/rpt"));
        });
}
