#include "orderscreen.h"

#include "framework/registry/windowregistry.h"
#include "framework/windows/guard.h"
#include "catalogue.h"
#include "goodstouch.h"
#include "menutouch.h"
#include "tablemap.h"
#include "services/clock.h"
#include "schema/ts/ts.h"
#include "services/messages.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace zv::orderentry {

namespace {

constexpr int kQtyDec = kQtyDecimals;
constexpr int kPriDec = kPriceDecimals;
constexpr int kAmoDec = kAmountDecimals;
// Default back colours of menu, category and goods buttons.
constexpr int kMenuColor = 0xE0C8A8;
constexpr int kKindColor = 0xC8E0F0;
constexpr int kGoodsColor = 0xF8F0E8;

QString padded(const QString& key, int width) { return key.left(width).leftJustified(width, ' '); }

Decimal dec(const Row& r, const QString& f) { return r.value(f).value<Decimal>(); }
int num(const Row& r, const QString& f) { return int(dec(r, f).toInt64()); }

}  // namespace

OrderScreen::OrderScreen(Sizes sizes, QWidget* parent)
    : fw::StdForm("tsorder", QStringLiteral("點餐作業"), false, parent), sizes_(sizes), order_(kAmoDec) {
    order_.header().taxrate = 5;
    QWidget* f = form1();
    auto* root = new QVBoxLayout(f);
    auto* top = new QHBoxLayout;
    root->addLayout(top, 3);
    auto addPanel = [&](const QString& name, const QString& prefix, int count, int columns, bool price) {
        auto* p = new Panel(name, prefix, qMax(2, count), columns, price, f);
        panels_.insert(name, p);
        return p;
    };
    auto* left = new QVBoxLayout;
    top->addLayout(left, 1);
    left->addWidget(addPanel("menuctn", "mbtn", sizes.menus, 1, false));
    left->addWidget(addPanel("kindctn", "kbtn", sizes.kinds, 2, false));
    top->addWidget(addPanel("goodctn", "gbtn", sizes.goods, 5, true), 3);
    // The option panels stand on the option dialogs a goods touch opens, the tables on
    // the table map.

    auto* bottom = new QHBoxLayout;
    root->addLayout(bottom, 2);
    model_ = new OrderModel(order_, kQtyDec, kPriDec);
    grid_ = orderGrid(model_, f);
    bottom->addWidget(grid_, 3);
    auto* totals = new QFormLayout;
    bottom->addLayout(totals, 1);
    auto box = [&](const QString& name, const QString& caption, bool editable = false) {
        auto* e = new QLineEdit(f);
        e->setObjectName(name);
        e->setReadOnly(!editable);
        if (!editable) e->setAlignment(Qt::AlignRight);
        totals->addRow(caption, e);
        boxes_.insert(name, e);
        return e;
    };
    box("fgetkey2", QStringLiteral("客戶"), true);
    QLineEdit* code = box("goodscode", QStringLiteral("貨品編號"), true);
    fw::onAction(code, &QLineEdit::returnPressed, this, [this, code] {
        const QString text = code->text();
        code->clear();
        goodsCodeTouch(text);
    });
    box("getkey11", QStringLiteral("發票"), true)->setText(QStringLiteral("二聯"));
    box("stextbox1", QStringLiteral("品名"))->setAlignment(Qt::AlignLeft);
    box("stextbox10", QStringLiteral("數量"));
    box("stextbox8", QStringLiteral("筆數"));
    box("stextbox5", QStringLiteral("總數量"));
    box("getkey6", QStringLiteral("金額"));
    box("getkey7", QStringLiteral("稅額"));
    box("stextbox3", QStringLiteral("含稅合計"));

    wire(panel("menuctn"), &OrderScreen::menuTap);
    wire(panel("kindctn"), &OrderScreen::categoryTap);
    wire(panel("goodctn"), &OrderScreen::goodsTap);
    const QVector<std::pair<QString, int>> modes = {{"menuctn", 1}, {"kindctn", 2}, {"goodctn", 3}};
    for (const auto& [name, mode] : modes) {
        PagingControl* c = panel(name)->point1;
        c->ppmode = mode;
        fw::onAction(c->backbtn, &QPushButton::clicked, this, [this, c] { pageBack(c->ppmode); });
        fw::onAction(c->nextbtn, &QPushButton::clicked, this, [this, c] { pageNext(c->ppmode); });
    }
    for (Panel* p : panels_) p->clearAll(0);
}

Panel* OrderScreen::panel(const QString& name) const { return panels_.value(name); }

void OrderScreen::wire(Panel* p, void (OrderScreen::*tap)(PanelButton*)) {
    for (int i = 1; i <= p->count(); ++i) {
        PanelButton* b = p->button(i);
        fw::onAction(b, &QPushButton::clicked, this, [this, b, tap] { (this->*tap)(b); });
    }
}

void OrderScreen::formInit() {
    StdForm::formInit();
    schema::ensureOrderEntryTables(database());
    fillMenus();
    showTotals(-1);
}

QString OrderScreen::menuKey() const { return padded(ptsmenuno, 10).trimmed(); }

void OrderScreen::fillMenuButton(PanelButton* b, const Row& r) {
    b->setCaption(r.value("tsmname").toString());
    b->ptsmenuno = r.value("tsmno").toString();
    const int back = num(r, "tsmbcolor");
    b->setColors(num(r, "tsmcolor"), back > 0 ? back : kMenuColor);
    b->setFontText(r.value("tsmfont").toString());
    b->show();
}

void OrderScreen::fillCategoryButton(PanelButton* b, const Row& r) {
    const int back = num(r, "tskbcolor");
    b->setColors(num(r, "tskcolor"), back > 0 ? back : kKindColor);
    b->setFontText(r.value("tskfont").toString());
    b->setCaption(r.value("mkdname").toString());
    b->ptsmenuno = r.value("tsmno").toString();
    b->ptskno = num(r, "pkno");
    b->show();
}

void OrderScreen::fillGoodsButton(PanelButton* b, const Row& r, const CategoryStyle& style, const Decimal& price) {
    b->setCaption(r.value("goodname2").toString());
    b->pgoodname = r.value("goodname2").toString();
    b->pgoodno = r.value("goodno").toString();
    b->ptsmenuno = r.value("tsmno").toString();
    b->ptskno = num(r, "kpkno");
    b->ptsgno = num(r, "pkno");
    // The goods' own colour wins over the category's.
    int text = style.color;
    if (num(r, "tsgcolor") != 0) text = num(r, "tsgcolor");
    const int back = num(r, "tsgbcolor");
    b->setColors(text, back > 0 ? back : kGoodsColor);
    const QString font = r.value("tsgfont").toString();
    b->setFontText(font.trimmed().isEmpty() ? style.font : font);
    b->setPrice(price, kPriDec);
    b->show();
}

OrderScreen::CategoryStyle OrderScreen::categoryStyle() {
    const QVector<Row> rows =
        readRows(database(), "tsmmk", {{"tsmno", menuKey()}, {"pkno", ptskno}}, {"line_no"}, 1, 1);
    if (rows.isEmpty()) return {};
    return {num(rows[0], "tskcolor"), rows[0].value("tskfont").toString()};
}

// The goods master's list price, the menu row's own when the master has none.
Decimal OrderScreen::masterPrice(const Row& menuGoods) {
    const QVector<Row> goods = readRows(database(), "goods", {{"goodno", menuGoods.value("goodno")}}, {}, 1, 1);
    const Decimal master = goods.isEmpty() ? Decimal() : dec(goods[0], "listprice");
    return master.isZero() ? dec(menuGoods, "listprice") : master;
}

OrderScreen::Paged OrderScreen::paged(int ppmode) {
    switch (ppmode) {
        case 1: return {panel("menuctn"), &ptsmpage, &ptsmpagen};
        case 2: return {panel("kindctn"), &ptskpage, &ptskpagen};
        default: return {panel("goodctn"), &ptsgpage, &ptsgpagen};
    }
}

void OrderScreen::turnTo(int ppmode, int page) {
    Paged p = paged(ppmode);
    const int per = rowsPerPage(p.panel->count());
    p.panel->clearAll(ppmode == 1 ? kMenuColor : ppmode == 2 ? kKindColor : kGoodsColor);
    QVector<Row> rows;
    CategoryStyle style;
    if (ppmode == 1) rows = readRows(database(), "tsmenu", {}, {"tsmno"}, page, per);
    if (ppmode == 2) rows = readRows(database(), "tsmmk", {{"tsmno", menuKey()}}, {"line_no"}, page, per);
    if (ppmode == 3) {
        style = categoryStyle();
        rows = readRows(database(), "tsmmg", {{"tsmno", menuKey()}, {"kpkno", ptskno}}, {"line_no"}, page, per);
    }
    for (int k = 0; k < rows.size(); ++k) {
        PanelButton* b = p.panel->button(k + 1);
        if (ppmode == 1) fillMenuButton(b, rows[k]);
        if (ppmode == 2) fillCategoryButton(b, rows[k]);
        // A page turn shows the menu row's own price.
        if (ppmode == 3) fillGoodsButton(b, rows[k], style, dec(rows[k], "listprice"));
    }
    if (!rows.isEmpty()) p.panel->point1->show();
}

void OrderScreen::pageBack(int ppmode) {
    Paged p = paged(ppmode);
    if (*p.current > 1) --*p.current;
    turnTo(ppmode, qMax(1, *p.current));
}

void OrderScreen::pageNext(int ppmode) {
    Paged p = paged(ppmode);
    if (*p.current < *p.last) ++*p.current;
    turnTo(ppmode, qMax(1, *p.current));
}

void OrderScreen::fillMenus() {
    Panel* p = panel("menuctn");
    p->clearAll(kMenuColor);
    ptsmpage = pageCount(countRows(database(), "tsmenu", {}), p->count());
    ptsmpagen = 1;
    const QVector<Row> rows = readRows(database(), "tsmenu", {}, {"tsmno"}, 1, rowsPerPage(p->count()));
    for (int k = 0; k < rows.size(); ++k) fillMenuButton(p->button(k + 1), rows[k]);
    if (ptsmpage > 1) p->point1->show();
}

void OrderScreen::showCategories() {
    Panel* p = panel("kindctn");
    ptskpage = pageCount(countRows(database(), "tsmmk", {{"tsmno", menuKey()}}), p->count());
    ptskpagen = 1;
    const QVector<Row> rows =
        readRows(database(), "tsmmk", {{"tsmno", menuKey()}}, {"line_no"}, 1, rowsPerPage(p->count()));
    if (!rows.isEmpty()) ptskno = num(rows[0], "pkno");
    for (int k = 0; k < rows.size(); ++k) fillCategoryButton(p->button(k + 1), rows[k]);
    if (ptskpage > 1) p->point1->show();
}

void OrderScreen::showGoods(bool withMasterPrice) {
    Panel* p = panel("goodctn");
    const QVector<Match> where = {{"tsmno", menuKey()}, {"kpkno", ptskno}};
    ptsgpage = pageCount(countRows(database(), "tsmmg", where), p->count());
    ptsgpagen = 1;
    const CategoryStyle style = categoryStyle();
    const QVector<Row> rows = readRows(database(), "tsmmg", where, {"line_no"}, 1, rowsPerPage(p->count()));
    if (!rows.isEmpty()) ptsgno = num(rows[0], "pkno");
    for (int k = 0; k < rows.size(); ++k)
        fillGoodsButton(p->button(k + 1), rows[k], style,
                        withMasterPrice ? masterPrice(rows[k]) : dec(rows[k], "listprice"));
    if (ptsgpage > 1) p->point1->show();
}

void OrderScreen::menuTap(PanelButton* b) {
    ptsmenuno = b->ptsmenuno;
    panel("kindctn")->clearAll(kKindColor);
    panel("goodctn")->clearAll(kGoodsColor);
    showCategories();
    showGoods(true);
}

void OrderScreen::categoryTap(PanelButton* b) {
    ptsmenuno = b->ptsmenuno;
    ptskno = b->ptskno;
    panel("goodctn")->clearAll(kGoodsColor);
    showGoods(true);
}

void OrderScreen::goodsTap(PanelButton* b) {
    const MenuTouchResult r = touchMenuGoods(
        database(), order_,
        {b->pgoodno, b->pgoodname, b->pprice, b->ptsmenuno, b->ptskno, b->ptsgno, boxes_["fgetkey2"]->text()},
        Clock::now(), this);
    if (!r.message.isEmpty()) msgbox(r.message);
    showTotals(r.added ? r.lineIndex : -1);
}

void OrderScreen::goodsCodeTouch(const QString& code) {
    const GoodsTouchResult r = touchGoods(database(), order_, code, boxes_["fgetkey2"]->text().trimmed(),
                                          GoodsTouchOptions::fromSettings(kPriDec));
    if (!r.message.isEmpty()) msgbox(r.message);
    if (code.trimmed().isEmpty()) return;
    // Without a line of this goods the boxes show the last line.
    showTotals(r.lineIndex >= 0 ? r.lineIndex : int(order_.lines().size()) - 1);
}

void OrderScreen::showTotals(int lineIndex) {
    model_->reload();
    order_.header().ctmno = boxes_["fgetkey2"]->text().trimmed();
    const Decimal amount = order_.total();
    const Decimal tax = invoiceTax(amount, order_.header().taxrate, boxes_["getkey11"]->text());
    boxes_["getkey6"]->setText(amount.toString(kAmoDec));
    boxes_["getkey7"]->setText(tax.toString(kAmoDec));
    boxes_["stextbox3"]->setText((amount + tax).toString(kAmoDec));
    boxes_["stextbox5"]->setText(order_.itemQuantity().toString(kQtyDec));
    boxes_["stextbox8"]->setText(QString::number(order_.liveLineCount()));
    if (lineIndex < 0) return;
    const OrderLine& l = order_.lines()[lineIndex];
    boxes_["stextbox1"]->setText(l.goodname2);
    boxes_["stextbox10"]->setText(l.tradeqty.toString(kQtyDec));
    const int row = model_->rowOfLine(lineIndex);
    if (row >= 0) grid_->setCurrentIndex(model_->index(row, OrderModel::Name));
}

void registerWindows() {
    registerCatalogueWindows();
    registerTableWindows();
    fw::registerWindowFactory("tsorder", [](const QVariantList& args) -> QWidget* {
        auto* w = new OrderScreen;
        w->open(args);
        return w;
    });
}

}  // namespace zv::orderentry
