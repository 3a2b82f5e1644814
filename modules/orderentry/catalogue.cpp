/*
 * Keeps one order_ and shows it through model_ and grid_, beside button panels filled a page at a
 * time from the tables. formInit loads the catalogues and tastes; items wait until catalogueTap
 * sets ptsmenuno, which fillItems and its paging read. itemTap and tasteTap both change order_
 * first, then call showTotals to rewrite the boxes, then makeCurrent to reload the model and
 * choose the line. A line's tastes live in omemo as ten-character codes, each led by a comma, and
 * both the button marks and the taste prices are worked out from that string.
 */
#include "catalogue.h"

#include "framework/controls/windowregistry.h"
#include "framework/controls/guard.h"
#include "menudata.h"
#include "poledisplay.h"
#include "schema/ts/ts.h"
#include "services/clock.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace zv::orderentry {

namespace {

constexpr int kCatalogueColor = 0xC8E0F0;
constexpr int kItemColor = 0xF8F0E8;
constexpr int kTasteColor = 0xE8F0D8;

// A field that holds no value gives a default Decimal, so a missing number reads as 0 here and in
// num.
Decimal dec(const Row& r, const QString& f) { return r.value(f).value<Decimal>(); }
int num(const Row& r, const QString& f) { return int(dec(r, f).toInt64()); }
// Cuts or pads a code to exactly ten characters. The fixed width keeps a search in omemo exact:
// "1" padded with nine blanks is not found inside the padded "10". Table lookups trim the result
// again.
QString code10(const QString& c) { return c.left(10).leftJustified(10, ' '); }
bool english() { return sysmark::englishTexts() == "!"; }
QString attachedKind() { return KindWords::fromSettings().attached; }

}  // namespace

TasteButton::TasteButton(const QString& name, QWidget* parent) : PanelButton(name, true, parent) { setCheckable(true); }

// The emptied ptasteno matters beyond the look of the button: markTastes leaves a button without a
// code unmarked.
void TasteButton::clear(int backColor) {
    PanelButton::clear(backColor);
    ptasteno.clear();
    pshowname.clear();
    paddprice = Decimal();
    pselect = false;
    setChecked(false);
}

// Draws the button from its fields. A click on a checkable button flips its checked state by
// itself, so this call is also what brings the state back in line with pselect.
void TasteButton::refresh() {
    setCaption(pshowname);
    setPriceText(paddprice.isZero() ? QString() : "+" + paddprice.toString(kPriceDecimals));
    setChecked(pselect);  // sunken while the current line has the taste
}

CatalogueScreen::CatalogueScreen(Sizes sizes, QWidget* parent)
    : OrderHost("tscatalog", QStringLiteral("目錄點餐"), false, parent), order_(kAmountDecimals) {
    pfillscreen = true;
    order_.header().taxrate = 5;
    zvmscom_ = newPolePort(this);
    QWidget* f = form1();
    auto* root = new QVBoxLayout(f);
    auto* top = new QHBoxLayout;
    root->addLayout(top, 3);
    auto add = [&](const QString& name, const QString& prefix, int count, int columns, const Panel::ButtonMaker& m) {
        // Each panel gets at least two buttons, even when a smaller count is asked for.
        auto* p = new Panel(name, prefix, qMax(2, count), columns, m, f);
        panels_.insert(name, p);
        return p;
    };
    auto plain = [](bool price) {
        return [price](const QString& n, QWidget* p) -> PanelButton* { return new PanelButton(n, price, p); };
    };
    top->addWidget(add("kindctn", "kbtn", sizes.catalogues, 1, plain(false)), 1);
    top->addWidget(add("goodctn", "gbtn", sizes.items, 4, plain(true)), 3);
    top->addWidget(add("menuctn", "mbtn", sizes.tastes, 2,
                       [](const QString& n, QWidget* p) -> PanelButton* { return new TasteButton(n, p); }),
                   2);

    auto* bottom = new QHBoxLayout;
    root->addLayout(bottom, 2);
    model_ = new OrderModel(order_, kQtyDecimals, kPriceDecimals);
    grid_ = orderGrid(model_, f);
    bottom->addWidget(grid_, 3);
    // The taste marks follow the line the clerk moves to.
    fw::onAction(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { markTastes(); });
    auto* totals = new QFormLayout;
    bottom->addLayout(totals, 1);
    for (const auto& [name, caption, editable] : {std::tuple{"fgetkey2", "客戶", true},
                                                  {"getkey11", "發票", true},
                                                  {"stextbox1", "品名", false},
                                                  {"stextbox10", "數量", false},
                                                  {"stextbox5", "總數量", false},
                                                  {"stextbox4", "附加金額", false},
                                                  {"getkey6", "金額", false},
                                                  {"getkey7", "稅額", false},
                                                  {"stextbox3", "含稅合計", false}}) {
        auto* e = new QLineEdit(f);
        e->setObjectName(name);
        e->setReadOnly(!editable);
        if (!editable) e->setAlignment(Qt::AlignRight);
        totals->addRow(QString::fromUtf8(caption), e);
        boxes_.insert(name, e);
    }
    boxes_["getkey11"]->setText(QStringLiteral("二聯"));
    // The buttons on a row of their own below everything, always in sight.
    addActionRow(root, f);

    for (int i = 1; i <= panel("kindctn")->count(); ++i) {
        PanelButton* b = panel("kindctn")->button(i);
        fw::onAction(b, &QPushButton::clicked, this, [this, b] { endingOnFailedRead([&] { catalogueTap(b); }); });
    }
    for (int i = 1; i <= panel("goodctn")->count(); ++i) {
        PanelButton* b = panel("goodctn")->button(i);
        fw::onAction(b, &QPushButton::clicked, this, [this, b] { endingOnFailedRead([&] { itemTap(b); }); });
    }
    for (int i = 1; i <= panel("menuctn")->count(); ++i) {
        auto* b = panel("menuctn")->buttonAs<TasteButton>(i);
        fw::onAction(b, &QPushButton::clicked, this, [this, b] { endingOnFailedRead([&] { tasteTap(b); }); });
    }
    // ppmode tells pageBack and pageNext which panel to page: 1 for catalogues, 2 for items. The
    // item panel gets its 2 in fillItems, when there is more than one page.
    panel("kindctn")->point1->ppmode = 1;
    for (const char* name : {"kindctn", "goodctn"}) {
        PagingControl* c = panel(name)->point1;
        fw::onAction(c->backbtn, &QPushButton::clicked, this, [this, c] { endingOnFailedRead([&] { pageBack(c->ppmode); }); });
        fw::onAction(c->nextbtn, &QPushButton::clicked, this, [this, c] { endingOnFailedRead([&] { pageNext(c->ppmode); }); });
    }
    // The taste panel pages through tastePage and needs no ppmode.
    PagingControl* tastes = panel("menuctn")->point1;
    fw::onAction(tastes->backbtn, &QPushButton::clicked, this, [this] { endingOnFailedRead([&] { tastePage(false); }); });
    fw::onAction(tastes->nextbtn, &QPushButton::clicked, this, [this] { endingOnFailedRead([&] { tastePage(true); }); });
    // English texts are shown in Arial, the paging captions bold.
    if (english())
        for (Panel* p : panels_) {
            p->point1->backbtn->setText("PgUp");
            p->point1->nextbtn->setText("PgDn");
            for (QPushButton* c : {p->point1->backbtn, p->point1->nextbtn}) {
                QFont f = c->font();
                f.setFamily("Arial");
                f.setBold(true);
                c->setFont(f);
            }
            for (int i = 1; i <= p->count(); ++i) p->button(i)->setTextFamily("Arial");
        }
    panel("kindctn")->clearAll(kCatalogueColor);
    panel("goodctn")->clearAll(kItemColor);
    panel("menuctn")->clearAll(kTasteColor);
}

Panel* CatalogueScreen::panel(const QString& name) const { return panels_.value(name); }

void CatalogueScreen::takeHeaderFromBoxes(OrderHeader& h) {
    // The tax as the totals show it: worked out for an invoice that shows it apart,
    // else as typed.
    const Decimal withTax = showTotals("");
    h.ctmno = boxes_["fgetkey2"]->text().trimmed();
    h.amount = order_.total();
    // showTotals returns only the sum with tax, so the tax is recovered by taking the amount off
    // again.
    h.tax = withTax - h.amount;
}

// Starts over with a fresh Order, which also replaces the header, so the tax rate has to be set
// again. The customer box is not cleared here, and showTotals copies its text into the new header.
void CatalogueScreen::newOrder() {
    order_ = Order(kAmountDecimals);
    order_.header().taxrate = 5;
    model_->reload();
    for (const char* name : {"stextbox1", "stextbox10", "stextbox4"}) boxes_[name]->clear();
    showTotals("");
    markTastes();
}

TableSource CatalogueScreen::source() { return {database(), psqlquery}; }

// The tables are ensured before the first read. Each page count is set before its fill, because
// fillCatalogues and fillTastes decide from it whether the paging control is shown.
void CatalogueScreen::formInit() {
    StdForm::formInit();
    schema::ensureOrderEntryTables(database());
    ptskpage = pageCount(source().count("tsmenu", {{"showmk", 1}}), panel("kindctn")->count());
    ptskpagen = 1;
    fillCatalogues(1);
    ptsmpage = pageCount(source().count("taste", {}), panel("menuctn")->count());
    ptsmpagen = 1;
    fillTastes(1);
    showTotals("");
}

// Shows one page of the catalogues marked with showmk 1, ordered by code. The page size comes from
// the same button count that formInit gave to pageCount, so the two must change together. Buttons
// are numbered from 1 and rows from 0, hence k + 1.
void CatalogueScreen::fillCatalogues(int page) {
    Panel* p = panel("kindctn");
    p->clearAll(kCatalogueColor);
    const QVector<Row> rows = source().rows("tsmenu", {{"showmk", 1}}, {"tsmno"}, page, rowsPerPage(p->count()));
    for (int k = 0; k < rows.size(); ++k) {
        PanelButton* b = p->button(k + 1);
        b->setCaption(rows[k].value("tsmname").toString());
        b->ptsmenuno = rows[k].value("tsmno").toString();
        b->show();
    }
    if (!rows.isEmpty() && ptskpage > 1) p->point1->show();
}

// Shows one page of the items of catalogue ptsmenuno, ordered by name. ptsmenuno and ptsgpage must
// be set before the call, as catalogueTap does. Each button keeps the catalogue code and pkno with
// which itemTap finds the item again.
void CatalogueScreen::fillItems(int page) {
    Panel* p = panel("goodctn");
    p->clearAll(kItemColor);
    const QString prefix = sysmark::priceCurrencyOwn() == "!" ? "$" : "NT$";
    const QVector<Row> rows =
        source().rows("tsmenui", {{"tsmno", code10(ptsmenuno).trimmed()}}, {"goodname"}, page, rowsPerPage(p->count()));
    for (int k = 0; k < rows.size(); ++k) {
        PanelButton* b = p->button(k + 1);
        b->setCaption(rows[k].value("goodname").toString());
        b->pgoodname = rows[k].value("goodname").toString();
        b->ptsmenuno = rows[k].value("tsmno").toString();
        b->ptsgno = num(rows[k], "pkno");
        b->pprice = dec(rows[k], "saleprice");
        // A price of 0 leaves the price text empty instead of showing a zero.
        b->setPriceText(b->pprice.isZero() ? QString() : prefix + b->pprice.toString(kPriceDecimals));
        b->show();
    }
    if (!rows.isEmpty() && ptsgpage > 1) {
        p->point1->ppmode = 2;
        p->point1->show();
    }
}

// Switches the item panel to the tapped catalogue. The code is stored first because the count, the
// first-item lookup and fillItems all use it; the page count must also be ready before fillItems
// tests it.
void CatalogueScreen::catalogueTap(PanelButton* b) {
    ptsmenuno = b->ptsmenuno;
    ptsgpage = pageCount(source().count("tsmenui", {{"tsmno", code10(ptsmenuno).trimmed()}}), panel("goodctn")->count());
    ptsgpagen = 1;
    const QVector<Row> first = source().rows("tsmenui", {{"tsmno", code10(ptsmenuno).trimmed()}}, {"goodname"}, 1, 1);
    if (!first.isEmpty()) ptsgno = num(first[0], "pkno");
    fillItems(1);
}

// Steps back one page in the panel that ppmode names and stops at page 1, where a further tap just
// reads the same page again. Other modes change nothing.
void CatalogueScreen::pageBack(int ppmode) {
    int& current = ppmode == 1 ? ptskpagen : ptsgpagen;
    if (ppmode != 1 && ppmode != 2) return;
    if (current > 1) --current;
    ppmode == 1 ? fillCatalogues(qMax(1, current)) : fillItems(qMax(1, current));
}

void CatalogueScreen::pageNext(int ppmode) {
    if (ppmode != 1 && ppmode != 2) return;
    int& current = ppmode == 1 ? ptskpagen : ptsgpagen;
    const int last = ppmode == 1 ? ptskpage : ptsgpage;
    // With 3 pages, a tap on page 3 stays on 3 and refills it. When the page count is 0, the qMax
    // below still asks for page 1.
    if (current < last) ++current;
    ppmode == 1 ? fillCatalogues(qMax(1, current)) : fillItems(qMax(1, current));
}

// Adds the tapped item to the order, with its detail lines if it is a set meal. The item is read
// again by catalogue code and pkno, so the price comes from the table and not from the button. All
// table reads are done before the first appendLine.
void CatalogueScreen::itemTap(PanelButton* b) {
    // A button without an item has no name, and a tap on it does nothing.
    if (b->pgoodname.trimmed().isEmpty()) return;
    const TableSource src = source();
    const QString code = code10(b->ptsmenuno).trimmed();
    const int pkno = b->ptsgno;
    auto catalogueName = [&](const QString& tsmno) {
        const QVector<Row> r = src.rows("tsmenu", {{"tsmno", tsmno.trimmed()}}, {}, 1, 1);
        return r.isEmpty() ? QString() : r[0].value("tsmname").toString();
    };
    const QVector<Row> items = src.rows("tsmenui", {{"tsmno", code}, {"pkno", pkno}}, {}, 1, 1);
    const Row item = items.value(0);
    QVector<OrderLine> details;
    // For goodtype 2 the details come from tststg under the same two keys. A detail's price goes
    // into listprice, its saleprice is left unset, and okind marks it as attached; tasteTap tells
    // details from the main line by that mark.
    if (num(item, "goodtype") == 2)
        for (const Row& r : src.rows("tststg", {{"tsmno", code}, {"pkno", pkno}}, {})) {
            OrderLine l;
            l.goodname2 = "-" + r.value("goodname").toString().trimmed();
            l.tradeqty = 1;
            l.listprice = dec(r, "saleprice");
            l.okind = attachedKind();
            l.mkdname = catalogueName(r.value("tsmno").toString());
            details << l;
        }
    OrderLine main;
    main.pkno = ++order_.header().imaxno;
    // bpkno ties a set together: the details below take the same number, and tasteTap finds the
    // main line through it.
    main.bpkno = ++order_.header().bmaxno;
    main.goodname2 = b->pgoodname.trimmed();
    main.tradeqty = 1;
    // saleprice2 holds the price without tastes and saleprice the price charged. They start equal;
    // tasteTap later rebuilds saleprice from saleprice2.
    main.saleprice = main.saleprice2 = dec(item, "saleprice");
    main.cost = dec(item, "cost");
    main.tsmno = code;
    main.tsgno = pkno;
    main.notdis = num(item, "nodismk") == 1;
    main.mkdname = catalogueName(code);
    // A promotion period including today prices the item, both days included.
    const QDate from = item.value("probdate").toDate(), to = item.value("proedate").toDate();
    const QDate today = Clock::today();
    // Both prices are replaced, otherwise the first taste tap would bring the normal price back. A
    // period that starts and ends today applies today; if either date is missing there is no
    // promotion.
    if (from.isValid() && to.isValid() && from <= today && today <= to) main.saleprice = main.saleprice2 = dec(item, "proprice");
    int last = order_.appendLine(main);
    // Each detail is copied so that the set's number and item keys can be filled in. last ends on
    // the last line added, so after a set meal the grid stands on its last detail and a taste tap
    // applies to that.
    for (OrderLine l : details) {
        l.bpkno = main.bpkno;
        l.tsmno = code;
        l.tsgno = pkno;
        last = order_.appendLine(l);
    }
    boxes_["stextbox1"]->setText(main.goodname2);
    boxes_["stextbox10"]->setText(Decimal(1).toString(kQtyDecimals));
    const Decimal total = showTotals(KindWords::fromSettings().discount);
    makeCurrent(last);
    writePoleDisplay(order_.lines()[last], total);
}

// Fills one page of tastes and marks those the current line has. Without a current line the code
// string is empty and no button is marked.
void CatalogueScreen::fillTastes(int page) {
    Panel* p = panel("menuctn");
    p->clearAll(kTasteColor);
    const QVector<Row> rows = source().rows("taste", {}, {"tasteno"}, page, rowsPerPage(p->count()));
    const int line = currentLine();
    const QString codes = line >= 0 ? order_.lines()[line].omemo : QString();
    for (int k = 0; k < rows.size(); ++k) {
        auto* b = p->buttonAs<TasteButton>(k + 1);
        b->ptasteno = rows[k].value("tasteno").toString();
        b->pshowname = rows[k].value("taname").toString();
        b->paddprice = dec(rows[k], "taprice");
        b->pselect = !codes.trimmed().isEmpty() && codes.contains(code10(b->ptasteno));
        b->refresh();
        b->show();
    }
    if (!rows.isEmpty()) p->point1->show();
    if (ptsmpage <= 1) p->point1->hide();
}

// Moves within 1 to ptsmpage and refills the panel, also when the page did not change.
void CatalogueScreen::tastePage(bool next) {
    if (next && ptsmpagen < ptsmpage) ++ptsmpagen;
    if (!next && ptsmpagen > 1) --ptsmpagen;
    fillTastes(qMax(1, ptsmpagen));
}

// Grid rows and order line indexes are different numbers: this maps row to line, and makeCurrent
// maps back with rowOfLine. Callers must test for a negative result before using it as an index.
int CatalogueScreen::currentLine() const { return model_->lineOfRow(grid_->currentIndex().row()); }

// The model is reloaded first so that the row is looked up in the changed order. markTastes is
// called directly because currentRowChanged is not emitted when the row stays the same, though its
// tastes may have changed.
void CatalogueScreen::makeCurrent(int lineIndex) {
    model_->reload();
    const int row = model_->rowOfLine(lineIndex);
    if (row >= 0) grid_->setCurrentIndex(model_->index(row, OrderModel::Name));
    markTastes();
}

// Each taste button shows whether the current line has its taste.
void CatalogueScreen::markTastes() {
    const int line = currentLine();
    const QString codes = line >= 0 ? order_.lines()[line].omemo : QString();
    Panel* p = panel("menuctn");
    for (int i = 1; i <= p->count(); ++i) {
        auto* b = p->buttonAs<TasteButton>(i);
        // An empty ptasteno is ruled out first, since code10 would turn it into ten blanks and
        // search for those.
        b->pselect = !codes.trimmed().isEmpty() && !b->ptasteno.isEmpty() && codes.contains(code10(b->ptasteno));
        b->refresh();
    }
}

// Switches one taste on the current line, then rebuilds the taste names, add-on and price from the
// complete code list instead of adding or taking off a difference.
void CatalogueScreen::tasteTap(TasteButton* b) {
    const int index = currentLine();
    if (index < 0) {
        // With no line to change, this undoes the flip that the click itself made.
        b->refresh();
        return;
    }
    OrderLine& line = order_.line(index);
    const QString code = code10(b->ptasteno);
    QString codes = line.omemo;
    // The comma goes in and out with its code. An empty omemo becomes a comma and the padded code
    // on the first tap and is empty again after the second.
    if (!codes.contains(code)) codes += "," + code;
    else codes.remove("," + code);
    QString names;
    Decimal add;
    // Goes through the whole taste table, not the visible buttons, because a line may have tastes
    // from other panel pages. Names come out in tasteno order, whatever the order of the taps. A
    // code without a row in the table adds neither name nor price.
    for (const Row& t : source().rows("taste", {}, {"tasteno"}))
        if (codes.contains(code10(t.value("tasteno").toString()))) {
            names += "," + t.value("taname").toString().trimmed();
            add += dec(t, "taprice");
        }
    // Drops the leading comma.
    line.rem = names.size() > 1 ? names.mid(1) : names;
    line.oaddpri = add;
    line.omemo = codes;
    int show = index;
    if (line.okind.trimmed() != attachedKind()) {
        // Starting from saleprice2 keeps repeated taps from piling up: a base of 60 with tastes of
        // 5 and 10 gives 75, and 65 once the 10 is taken off, when paddpri is 0.
        line.saleprice = line.saleprice2 + line.oaddpri + line.paddpri;
    } else {
        // A set meal's detail line: its tastes are charged on the set's main line.
        Decimal sum;
        int main = -1;
        // Adds up the tastes of all undeleted details with this bpkno, the current one included
        // since its oaddpri is already set, and takes the first other line as the main line.
        // Details with tastes of 5 and 10 raise a main line of 120 to 135, when paddpri is 0.
        for (int i = 0; i < order_.lines().size(); ++i) {
            const OrderLine& l = order_.lines()[i];
            if (l.deleted || l.bpkno != line.bpkno) continue;
            if (l.okind.trimmed() == attachedKind()) sum += l.oaddpri;
            else if (main < 0) main = i;
        }
        if (main >= 0) {
            OrderLine& m = order_.line(main);
            m.oaddpri = sum;
            m.saleprice = m.saleprice2 + m.oaddpri + m.paddpri;
            // The grid moves to the main line, where the price changed.
            show = main;
        }
    }
    showTotals(attachedKind());
    makeCurrent(show);
}

// The order's totals; `kindBox` names the kind whose amount stextbox4 shows.
Decimal CatalogueScreen::showTotals(const QString& kindBox) {
    order_.header().ctmno = boxes_["fgetkey2"]->text().trimmed();
    const Decimal amount = order_.total();
    const QString kind = boxes_["getkey11"]->text();
    // Invoice kinds that show tax apart get a computed tax. For the others the text of getkey7
    // counts, and text that is no number counts as 0.
    const Decimal tax = showsTaxApart(kind) ? invoiceTax(amount, order_.header().taxrate, kind)
                                            : Decimal::parse(boxes_["getkey7"]->text()).value_or(Decimal());
    boxes_["getkey6"]->setText(amount.toString(kAmountDecimals));
    boxes_["stextbox3"]->setText((amount + tax).toString(kAmountDecimals));
    boxes_["stextbox5"]->setText(order_.itemQuantity(KindWords::fromSettings()).toString(kQtyDecimals));
    // An empty kindBox leaves stextbox4 as it was.
    if (!kindBox.isEmpty()) boxes_["stextbox4"]->setText(order_.totalOfKind(kindBox).toString(kAmountDecimals));
    return amount + tax;
}

// The line and the total on the pole display when items are shown there (1/300),
// in the full-width name form (1/387 "0") or the price form; a port that does not
// open leaves the display dark without a message.
void CatalogueScreen::writePoleDisplay(const OrderLine& line, const Decimal& total) {
    // The setting is tested before the port, so the port is not tried when items are not shown on
    // the pole.
    if (sysmark::localGoodsPole() != "1") return;
    const QString device = poleDevice(pdispport, pdispdevice);
    if (!testOpenPole(*zvmscom_, device)) return;
    PoleLayout lay;
    lay.layout = '1';
    lay.priceForm = sysmark::catalogueItemPole() != "0";
    lay.width = lay.priceForm ? 20 : 30;
    lay.qtyDecimals = kQtyDecimals;
    lay.amountDecimals = kAmountDecimals;
    writePole(*zvmscom_, device,
              poleRows(PoleWriter::Catalogue, {line.goodname2, line.tradeqty, order_.lineAmount(line), total}, lay));
}

// Registers the screen under its window name. The factory makes it with the default 6, 16 and 10
// buttons, opens it with the caller's arguments and returns it without a parent.
void registerCatalogueWindows() {
    fw::registerWindowFactory("tscatalog", [](const QVariantList& args) -> QWidget* {
        auto* w = new CatalogueScreen;
        w->open(args);
        return w;
    });
}

}  // namespace zv::orderentry
