// The touch order-entry screen over 10,000 goods and 1,000 promotions, through its
// real widgets on the offscreen platform: a touch on a goods button to its line
// current in the painted order grid, and a page turn of a panel of 200 menu goods
// buttons with what it changed painted (each well under one frame, 16 ms), to pages
// shown before and to names not shown before.
// Beside each, its anchor: a bare grid taking one row, and 200 bare buttons of the
// same sizes given the same names and prices.
#include "modules/orderentry/orderscreen.h"
#include "schema/ts/ts.h"
#include "services/runtime.h"
#include "services/settings.h"

#include "windowbench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

#include <functional>

// Under callgrind started with --collect-atstart=no, only the timed turns are counted.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define ZV_COUNT_TOGGLE() CALLGRIND_TOGGLE_COLLECT
#else
#define ZV_COUNT_TOGGLE()
#endif

using namespace zv;

namespace {

constexpr int kGoods = 10000;
constexpr int kPromotions = 1000;
constexpr int kMenuGoods = 2000;
constexpr int kLinesPerOrder = 40;  // a long order, then a new one

QString goodsNumber(int i) { return QString("G%1").arg(i, 6, 10, QChar('0')); }

void fill(db::Database& db) {
    schema::ensureOrderEntryTables(db);
    db::Transaction t(db);
    db::Statement g = db.prepare("INSERT INTO st.goods (goodno, goodname, listprice, cost) VALUES (?, ?, ?, ?)");
    for (int i = 0; i < kGoods; ++i) {
        g.bindAll({goodsNumber(i), QString("餐點%1").arg(i), 1250000 + i, 400000});
        g.step();
        g.reset();
    }
    // Promotions of other goods, and the goods on the first panel page priced by a
    // timed promotion all day and offering an add-on from a quantity of 1000.
    db::Statement p1 = db.prepare(
        "INSERT INTO st.promotion1 (goodno, begdate, enddate, beghour, begmin, endhour, endmin, promdis) "
        "VALUES (?, '2000-01-01', '2099-12-31', 0, 0, 23, 59, 900000)");
    db::Statement p2 = db.prepare(
        "INSERT INTO st.promotion2 (goodno, begdate, enddate, beghour, begmin, endhour, endmin, goodno2, tradeqty, tradeqty2) "
        "VALUES (?, '2000-01-01', '2099-12-31', 0, 0, 23, 59, ?, 1000000, 1000)");
    for (int i = 0; i < kPromotions / 2; ++i) {
        const QString goods = goodsNumber((i * 17) % kGoods);
        p1.bindAll({goods});
        p1.step();
        p1.reset();
        p2.bindAll({goods, goodsNumber(kGoods - 1)});
        p2.step();
        p2.reset();
    }
    db.exec("INSERT INTO st.tsmenu (tsmno, tsmname) VALUES ('M1', '午餐')");
    db.exec("INSERT INTO st.tsmmk (tsmno, pkno, line_no, mkdname) VALUES ('M1', 1, 1, '主餐')");
    db::Statement m = db.prepare(
        "INSERT INTO st.tsmmg (tsmno, kpkno, pkno, line_no, goodno, goodname2, listprice) VALUES ('M1', 1, ?, ?, ?, ?, ?)");
    for (int i = 1; i <= kMenuGoods; ++i) {
        m.bindAll({i, i, goodsNumber(i), QString("套餐%1號").arg(i), 800000});
        m.step();
        m.reset();
    }
    t.commit();
    setmark("9", 299, 1, "1");
    setmark("9", 300, 1, "1");
    setmark("5", 394, 1, "!");
}

void press(QWidget* surface) {
    const QPointF at(5, 5);
    QMouseEvent down(QEvent::MouseButtonPress, at, surface->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent up(QEvent::MouseButtonRelease, at, surface->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &down);
    QApplication::sendEvent(surface, &up);
}

void GoodsTouchToItsGridLine(benchmark::State& state) {
    orderentry::OrderScreen screen;
    screen.resize(1366, 768);
    screen.open();
    screen.show();
    QApplication::processEvents();
    int touches = 0;
    for (auto _ : state) {
        press(screen.goodsButton(1 + touches % 19)->Shape3);
        screen.grid()->viewport()->repaint();
        if (++touches % kLinesPerOrder == 0) {
            state.PauseTiming();
            screen.newOrder();
            state.ResumeTiming();
        }
    }
    if (screen.order().liveLineCount() != touches % kLinesPerOrder) state.SkipWithError("a touch added no line");
}

void GridTakesOneRow(benchmark::State& state) {
    QStandardItemModel model(0, 6);
    QTableView grid;
    grid.setModel(&model);
    grid.resize(900, 300);
    grid.show();
    QApplication::processEvents();
    int rows = 0;
    for (auto _ : state) {
        model.appendRow({new QStandardItem(QString::number(rows + 1)), new QStandardItem("餐點"), new QStandardItem("1"),
                         new QStandardItem("125.00"), new QStandardItem("125"), new QStandardItem()});
        grid.setCurrentIndex(model.index(model.rowCount() - 1, 1));
        grid.viewport()->repaint();
        if (++rows % kLinesPerOrder == 0) {
            state.PauseTiming();
            model.removeRows(0, model.rowCount());
            state.ResumeTiming();
        }
    }
}

// The goods panel's buttons as the screen shows them: where each lies on the screen,
// its name and its price.
struct ShownButton {
    QRect at;
    QString name, price;
    QString text(const QString& suffix = {}) const { return price.isEmpty() ? name + suffix : name + suffix + "\n" + price; }
};
QVector<ShownButton> shownButtons(const orderentry::OrderScreen& screen) {
    QVector<ShownButton> out;
    orderentry::Panel* goods = screen.panel("goodctn");
    for (int i = 1; i <= goods->count(); ++i) {
        const orderentry::PanelButton* b = goods->button(i);
        if (b->isHidden()) continue;
        const QRect at(b->mapTo(&screen, QPoint(0, 0)), b->size());
        out.push_back({at, b->caption(), b->priceText()});
    }
    return out;
}

// The screen shown at 1366x768 on the first menu's goods.
void showFirstMenu(orderentry::OrderScreen& screen) {
    screen.resize(1366, 768);
    screen.open();
    screen.show();
    screen.menuTap(screen.panel("menuctn")->button(1));
    QApplication::processEvents();
}

// What the window system paints next: the region the widgets marked changed,
// painted and put on the screen at once.
void paintPending(QWidget* window) {
    QEvent request(QEvent::UpdateRequest);
    QApplication::sendEvent(window, &request);
}

// Counts the widgets painted while it watches that are neither `inside` nor in it,
// nor one of the widgets it lies on (those paint what lies under its buttons).
struct PaintedOutside : QObject {
    explicit PaintedOutside(QWidget* inside) : inside(inside) { qApp->installEventFilter(this); }
    ~PaintedOutside() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Paint) return false;
        auto* w = static_cast<QWidget*>(o);
        if (w != inside && !inside->isAncestorOf(w) && !w->isAncestorOf(inside)) ++seen;
        return false;
    }
    QWidget* inside;
    int seen = 0;
};

// The menu goods renamed, each name with the number of the turn after it.
void renameMenuGoods(int turn) {
    Runtime::instance().database()->exec("UPDATE st.tsmmg SET goodname2 = '套餐' || line_no || '號' || ?",
                                         {QString::number(turn)});
}

// A page turn of the goods panel: the page's rows read, the buttons filled, and what
// the turn changed painted. A first turn, untimed, shows that it paints the goods
// panel and nothing else of the screen, as the anchor paints only its buttons.
// `before` runs untimed before each turn.
void timeTurns(benchmark::State& state, orderentry::OrderScreen& screen, const std::function<void()>& before) {
    bool forward = true;
    auto turn = [&] {
        if (forward) screen.pageNext(3);
        else screen.pageBack(3);
        forward = !forward;
        paintPending(&screen);
    };
    {
        PaintedOutside outside(screen.panel("goodctn"));
        before();
        turn();
        if (outside.seen > 0) state.SkipWithError("a page turn repaints more of the screen than the goods panel");
    }
    for (auto _ : state) {
        state.PauseTiming();
        before();
        state.ResumeTiming();
        ZV_COUNT_TOGGLE();
        turn();
        ZV_COUNT_TOGGLE();
    }
}

// Pages of the goods panel turned back and forth.
void PageTurnOfTwoHundredButtons(benchmark::State& state) {
    orderentry::OrderScreen screen({.goods = 200});
    showFirstMenu(screen);
    timeTurns(state, screen, [] {});
    if (screen.panel("goodctn")->button(199)->isHidden()) state.SkipWithError("the page is not full");
}

// The same page turns to names the screen has not shown since it started: before
// each turn (untimed) the goods are renamed, so every name of the page is laid out
// afresh, as on the first visit to a page.
void PageTurnToNamesNotShownBefore(benchmark::State& state) {
    orderentry::OrderScreen screen({.goods = 200});
    showFirstMenu(screen);
    int turn = 0;
    timeTurns(state, screen, [&] { renameMenuGoods(++turn); });
    if (!screen.panel("goodctn")->button(1)->caption().endsWith(QString::number(turn))) state.SkipWithError("not renamed");
}

// 200 bare buttons where the screen has its goods buttons, of their sizes, given the
// texts (name and price) of the two pages in turn, and what changed painted; with
// `renamed`, each name with the number of the turn after it, as the program's goods
// are renamed before each turn to names not shown before; the goods are renamed
// before each of these turns too (untimed, as the program's), so that what the
// renaming leaves behind (a write to the disk, the processor's caches) weighs on
// both sides alike.
void bareButtonsRenamed(benchmark::State& state, bool renamed) {
    QVector<QVector<ShownButton>> pages(2);
    QSize screenSize(1366, 768);
    {
        orderentry::OrderScreen screen({.goods = 200});
        showFirstMenu(screen);
        pages[0] = shownButtons(screen);
        screen.pageNext(3);
        QApplication::processEvents();
        pages[1] = shownButtons(screen);
    }
    QWidget panel;
    panel.resize(screenSize);
    QVector<QPushButton*> buttons;
    for (const ShownButton& b : pages[0]) {
        buttons << new QPushButton(&panel);
        buttons.back()->setGeometry(b.at);
    }
    panel.show();
    QApplication::processEvents();
    int page = 0, turn = 0;
    QStringList texts(buttons.size());
    for (auto _ : state) {
        page = 1 - page;
        state.PauseTiming();
        if (renamed) renameMenuGoods(turn + 1);
        const QString suffix = renamed ? QString::number(++turn) : QString();
        for (int i = 0; i < buttons.size() && i < pages[page].size(); ++i) texts[i] = pages[page][i].text(suffix);
        state.ResumeTiming();
        ZV_COUNT_TOGGLE();
        for (int i = 0; i < buttons.size() && i < pages[page].size(); ++i) buttons[i]->setText(texts[i]);
        paintPending(&panel);
        ZV_COUNT_TOGGLE();
    }
    if (buttons.size() < 199) state.SkipWithError("the page is not full");
}
void TwoHundredBareButtonsRenamed(benchmark::State& state) { bareButtonsRenamed(state, false); }
void TwoHundredBareButtonsGivenNewNames(benchmark::State& state) { bareButtonsRenamed(state, true); }

BENCHMARK(GoodsTouchToItsGridLine)->Unit(benchmark::kMillisecond);
BENCHMARK(GridTakesOneRow)->Unit(benchmark::kMillisecond);
BENCHMARK(PageTurnOfTwoHundredButtons)->Unit(benchmark::kMillisecond);
BENCHMARK(PageTurnToNamesNotShownBefore)->Unit(benchmark::kMillisecond);
BENCHMARK(TwoHundredBareButtonsRenamed)->Unit(benchmark::kMillisecond);
BENCHMARK(TwoHundredBareButtonsGivenNewNames)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    bench::ratio("GoodsTouchToItsGridLine", "GridTakesOneRow");
    bench::ratio("PageTurnOfTwoHundredButtons", "TwoHundredBareButtonsRenamed");
    bench::ratio("PageTurnToNamesNotShownBefore", "TwoHundredBareButtonsGivenNewNames");
    return bench::runInProgram(argc, argv, [](bench::WindowProgram& program) {
        fill(program.db());
        orderentry::registerWindows();
    });
}
