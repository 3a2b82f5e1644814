/*
 * Works out which promotion rows apply to a menu item just put on the order, then either reprices
 * its main line or appends add-on lines. applyMenuPromotions drives everything in a fixed order:
 * limited sale, timed, quantity, amount, matching. The first two can refuse the item and end the
 * run. The limited, timed and amount kinds share applyPriceRule, while the quantity and matching
 * kinds open modal dialogs that write the answer back through references. Later kinds see what
 * earlier ones did to the order: the line's price and kind, the lines added, and the "Y" in
 * gnote15 that marks lines already spent on an offer.
 */
#include "menupromotions.h"

#include "goodstouch.h"
#include "menudata.h"
#include "panels.h"
#include "secondscreen.h"
#include "services/interaction.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zv::orderentry {

namespace {

// A field that is missing from the row, or holds no Decimal, reads as zero, which the rules below
// take as "not set".
Decimal promotionDecimal(const Row& r, const QString& f) { return r.value(f).value<Decimal>(); }
int promotionNumber(const Row& r, const QString& f) { return int(promotionDecimal(r, f).toInt64()); }

// The promotion rows of the touched item, in table order.
QVector<Row> rowsOf(const TableSource& src, const QString& table, const MenuTouch& t) {
    // Row order matters to the callers: firstRunning and rowForSize both settle on the first row
    // that fits.
    return src.rows(table, {{"tsmno", t.tsmno}, {"gpkno", t.gpkno}}, {});
}

// The first running row is final: when the caller's day rule then turns it down, later running
// rows are not tried.
std::optional<Row> firstRunning(const QVector<Row>& rows, const QDateTime& now) {
    for (const Row& r : rows)
        if (promotionRuns(r, now)) return r;
    return std::nullopt;
}

// The row that prices a chosen size: the one for that size, none when it has no row;
// without a size the first row.
std::optional<Row> rowForSize(const QVector<Row>& rows, const QString& size) {
    if (rows.isEmpty()) return std::nullopt;
    // A touch without a size takes the first row even if that row names a size.
    if (size.trimmed().isEmpty()) return rows[0];
    for (const Row& r : rows)
        if (r.value("gsize").toString().trimmed() == size.trimmed()) return r;
    return std::nullopt;
}

// A promotion price on the main line; the customer discount given before is replaced.
void applyPriceRule(OrderLine& line, const Row& r, const MenuTouch& t) {
    // A fixed promprice wins over the percentage promdis; with both zero the line keeps its price
    // and its kind. The percentage works on the current saleprice2, so a second kind builds on the
    // first: 80 at promdis 90 gives 72, and another 90 gives 64.8.
    const Decimal promprice = promotionDecimal(r, "promprice"), promdis = promotionDecimal(r, "promdis");
    if (!promprice.isZero()) line.saleprice2 = promprice;
    else if (!promdis.isZero()) line.saleprice2 = (line.saleprice2 * promdis).divide(100, kPriceDecimals);
    else return;
    // Rebuilt from saleprice2, so the option surcharges are added back in full and not discounted:
    // 72 with surcharges of 5 and 10 sells at 87.
    line.saleprice = line.saleprice2 + t.oaddpri + t.paddpri;
    // This kind also takes the line out of countedQuantity, so a main line priced here earns
    // nothing in the quantity and matching steps that follow.
    line.okind = QStringLiteral("促");
}

bool isHoliday(const TableSource& src, const QDate& day) { return src.count("holitem", {{"holdate", day}}) > 0; }

// The quantity of the touched item's lines that can still earn an offer.
Decimal countedQuantity(const Order& order, const MenuTouch& t) {
    // The touched item's main line is already in the order, so its own quantity is included unless
    // a price rule has marked it.
    Decimal sum;
    for (const OrderLine& l : order.lines()) {
        if (l.deleted || l.tsmno.trimmed() != t.tsmno.trimmed() || l.tsgno != t.gpkno) continue;
        // Lines of these kinds never earn an offer, and a "Y" in gnote15 means the line has
        // already been used for one.
        if (QStringList{"附", "刪", "折", "促"}.contains(l.okind.trimmed()) || l.gnote15.trimmed() == "Y") continue;
        sum += l.tradeqty.round(kQtyDecimals);
    }
    return sum;
}

// Spends all of the item's lines at once, including any surplus: if 2 are needed and 3 were
// counted, the third does not carry over to the next offer.
void markCounted(Order& order, const MenuTouch& t) {
    for (int i = 0; i < order.lines().size(); ++i) {
        OrderLine& l = order.line(i);
        if (!l.deleted && l.tsmno.trimmed() == t.tsmno.trimmed() && l.tsgno == t.gpkno) l.gnote15 = "Y";
    }
}

std::optional<Row> menuItem(const TableSource& src, const QString& tsmno, int pkno) {
    const QVector<Row> rows = src.rows("tsmmg", {{"tsmno", tsmno.trimmed()}, {"pkno", pkno}}, {}, 1, 1);
    if (rows.isEmpty()) return std::nullopt;
    return rows[0];
}

// Goods that are not found cost zero; the add-on can still be sold.
Decimal goodsCost(const TableSource& src, const QString& goodno) {
    const QVector<Row> rows = src.rows("goods", {{"goodno", goodno}}, {}, 1, 1);
    return rows.isEmpty() ? Decimal() : promotionDecimal(rows[0], "cost");
}

QString touchedName(const TableSource& src, const MenuTouch& t) {
    const auto item = menuItem(src, t.tsmno, t.gpkno);
    return item ? item->value("goodname2").toString() : QString();
}

// An add-on line with keys of its own.
void appendAddOn(Order& order, const QString& tsmno, int gpkno, const std::optional<Row>& item, const QString& name,
                 const Decimal& qty, const Decimal& price, const Decimal& cost, bool counted) {
    // Raising both header counters gives the line a unique key and a group of its own. Because
    // that group differs from the touch's, amountPromotion includes a quantity add-on from the
    // same touch in its sum.
    OrderLine l;
    l.pkno = ++order.header().imaxno;
    l.bpkno = ++order.header().bmaxno;
    l.goodno = item ? item->value("goodno").toString() : QString();
    l.goodname2 = name;
    l.tradeqty = qty;
    l.saleprice = l.saleprice2 = price;
    l.cost = cost;
    l.tsmno = tsmno;
    l.tskno = item ? promotionNumber(*item, "kpkno") : 0;
    l.tsgno = gpkno;
    l.okind = QStringLiteral("促");
    if (counted) l.gnote15 = "Y";
    order.appendLine(l);
}

// Offers one add-on item for the quantity ordered. Only full multiples count: with 7 counted,
// tradeqty 3 and tradeqty2 2, 7 / 3 is cut to 2 and at most 4 add-ons are offered. The zero test
// on tradeqty there prevents a division by zero, since the limit is computed before the threshold
// is checked.
void quantityPromotion(const TableSource& src, Order& order, const MenuTouch& t, const Row& r, QWidget* parent) {
    AddOnOffer offer;
    offer.lcMgoodname2 = touchedName(src, t);
    const QString tsmno2 = r.value("tsmno2").toString();
    const int gpkno2 = promotionNumber(r, "gpkno2");
    const auto item = menuItem(src, tsmno2, gpkno2);
    offer.lcRet_goodno = item ? item->value("goodno").toString() : QString();
    offer.lcRet_goodname = item ? item->value("goodname2").toString() : QString();
    offer.lnRet_listprice = item ? promotionDecimal(*item, "listprice") : Decimal();
    offer.lnRet_gcost = goodsCost(src, offer.lcRet_goodno);
    offer.lnPromprice = promotionDecimal(r, "promprice");
    offer.lnPromdis = promotionDecimal(r, "promdis");
    offer.lnSelqty = promotionDecimal(r, "tradeqty");
    offer.lnSelqty2 = promotionDecimal(r, "tradeqty2");
    const Decimal count = countedQuantity(order, t);
    offer.lnTot_tsqty = count;
    // Every full `tradeqty` counted earns `tradeqty2` add-ons.
    offer.lnMaxqty =
        count.isZero() || offer.lnSelqty.isZero() ? Decimal() : count.divide(offer.lnSelqty, 6).truncate(0) * offer.lnSelqty2;
    // Opens no dialog until the count reaches a positive tradeqty.
    if (!(offer.lnSelqty > Decimal() && offer.lnSelqty <= count)) return;
    AddOnDialog d(offer, parent);
    Interaction::current().exec(d, "getitemg");
    // lnRet_ok becomes 1 only when the dialog is accepted. After a cancel or a quantity of 0
    // nothing is marked, so the same lines can earn the offer again on a later touch.
    if (offer.lnRet_gqty <= 0 || offer.lnRet_ok != 1) return;
    markCounted(order, t);
    // The percentage applies to the add-on's own list price, not the touched item's: a list price
    // of 50 at promdis 80 gives 40. AddOnDialog computes the price it shows by the same rule, so
    // the two must change together.
    const Decimal price =
        offer.lnPromprice > Decimal() ? offer.lnPromprice : (offer.lnPromdis * offer.lnRet_listprice).divide(100, kPriceDecimals);
    appendAddOn(order, tsmno2, gpkno2, item, offer.lcRet_goodname, offer.lnRet_gqty, price, offer.lnRet_gcost, true);
}

// Offers a set of paired items once the touched item's count reaches tradeqty. Unlike the quantity
// promotion, the offered quantities do not grow with the count.
void matchingPromotion(const TableSource& src, Order& order, const MenuTouch& t, const Row& r, QWidget* parent) {
    const QString name = touchedName(src, t);
    const Decimal count = countedQuantity(order, t);
    const Decimal required = promotionDecimal(r, "tradeqty");
    if (!(required > Decimal() && required <= count && count > Decimal())) return;
    QVector<OfferRow> offer;
    // The running row only identifies the promotion; the offer consists of all rows sharing its
    // promno, each with its own item, quantity and price.
    for (const Row& o : src.rows("promotion5", {{"promno", r.value("promno")}}, {"line_no"})) {
        OfferRow row;
        row.tsmno2 = o.value("tsmno2").toString();
        row.gpkno2 = promotionNumber(o, "gpkno2");
        const auto item = menuItem(src, row.tsmno2, row.gpkno2);
        row.goodname2 = item ? item->value("goodname2").toString() : QString();
        row.mkdname = item ? item->value("mkdname").toString() : QString();
        row.saleprice = item ? promotionDecimal(*item, "listprice") : Decimal();
        row.selqty = promotionDecimal(o, "tradeqty2");
        row.promprice = promotionDecimal(o, "promprice");
        // Without a fixed price the paired item's list price is reduced by promdis: 60 at 50 gives
        // 30.
        if (row.promprice.isZero()) row.promprice = (row.saleprice * promotionDecimal(o, "promdis")).divide(100, kPriceDecimals);
        offer << row;
    }
    OfferDialog d(offer, name, parent);
    // The dialog's result needs no check: chkmark starts false and is set only on accept, so a
    // cancelled dialog leaves nothing to add.
    Interaction::current().exec(d, "gettsmenui2");
    for (const OfferRow& row : offer) {
        if (!row.chkmark) continue;
        // Done only for a ticked row, so declining every item keeps the lines available for a
        // later offer. Repeating it for further ticked rows changes nothing more for lines already
        // marked.
        markCounted(order, t);
        const auto item = menuItem(src, row.tsmno2, row.gpkno2);
        appendAddOn(order, row.tsmno2, row.gpkno2, item, row.goodname2, row.selqty, row.promprice,
                    goodsCost(src, item ? item->value("goodno").toString() : QString()), false);
    }
}

// Reprices the touched item when the rest of the order is worth at least setamo. The touch's own
// group is left out, so the item cannot help itself over the limit: with setamo 500, other lines
// of 480 and an item of 60, nothing changes.
void amountPromotion(Order& order, const MenuTouch& t, const Row& r) {
    Decimal sum;
    for (const OrderLine& l : order.lines())
        if (!l.deleted && l.okind.trimmed() != QStringLiteral("刪") && l.bpkno != t.group) sum += order.lineAmount(l);
    // A zero setamo means no threshold is set, and the rule is then skipped rather than applied to
    // every order.
    const Decimal setamo = promotionDecimal(r, "setamo");
    if (!sum.isZero() && !setamo.isZero() && sum >= setamo) applyPriceRule(order.line(t.mainLine), r, t);
}

}  // namespace

// Keeps a reference to the caller's offer, which must outlive the dialog. The offer is written to
// only in the accept handler.
AddOnDialog::AddOnDialog(AddOnOffer& offer, QWidget* parent) : QDialog(parent), offer_(offer) {
    setObjectName("getitemg");
    setWindowTitle(QStringLiteral("加購"));
    auto* box = new QVBoxLayout(this);
    const Decimal price =
        offer.lnPromprice > Decimal() ? offer.lnPromprice : (offer.lnPromdis * offer.lnRet_listprice).divide(100, 2);
    box->addWidget(new QLabel(offer.lcMgoodname2 + QStringLiteral(" 已點 ") + offer.lnTot_tsqty.toString(0) +
                                  QStringLiteral("，可加購 ") + offer.lcRet_goodname + " $" + price.toString(),
                              this));
    qty_ = new QSpinBox(this);
    qty_->setObjectName("lnRet_gqty");
    // A limit of zero means no limit here, not that nothing may be taken.
    qty_->setRange(0, offer.lnMaxqty > Decimal() ? int(offer.lnMaxqty.toInt64()) : 99999);
    // The preset quantity of 1 is clamped to the limit just set, so the range has to come first.
    qty_->setValue(qMin(offer.lnRet_gqty, qty_->maximum()));
    box->addWidget(qty_);
    auto* buttons = okCancelButtons(this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        offer_.lnRet_gqty = qty_->value();
        offer_.lnRet_ok = 1;
        accept();
    });
    box->addWidget(buttons);
}

// Table row i stands for rows[i] throughout, and the accept handler reads back by that index;
// sorting or removing table rows would tick the wrong items. The vector is held by reference and
// must outlive the dialog without being resized.
OfferDialog::OfferDialog(QVector<OfferRow>& rows, const QString& touchedName, QWidget* parent) : QDialog(parent), rows_(rows) {
    setObjectName("gettsmenui2");
    setWindowTitle(QStringLiteral("搭配優惠"));
    auto* box = new QVBoxLayout(this);
    box->addWidget(new QLabel(touchedName, this));
    table_ = new QTableWidget(int(rows.size()), 4, this);
    table_->setObjectName("offers");
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("選"), QStringLiteral("品名"), QStringLiteral("數量"), QStringLiteral("優惠價")});
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    for (int i = 0; i < rows.size(); ++i) {
        auto* check = new QTableWidgetItem;
        check->setCheckState(Qt::Unchecked);
        table_->setItem(i, 0, check);
        table_->setItem(i, 1, new QTableWidgetItem(rows[i].goodname2));
        auto* qty = new QSpinBox(table_);
        // The promotion's quantity is the ceiling, but at least 1 can be chosen even when that
        // quantity is zero.
        qty->setRange(0, qMax(1, int(rows[i].selqty.toInt64())));
        qty->setValue(int(rows[i].selqty.toInt64()));
        // The accept handler casts the widget of column 2 to QSpinBox without a check, so each row
        // needs one there.
        table_->setCellWidget(i, 2, qty);
        table_->setItem(i, 3, new QTableWidgetItem(rows[i].promprice.toString(2)));
    }
    box->addWidget(table_);
    auto* buttons = okCancelButtons(this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        for (int i = 0; i < rows_.size(); ++i) {
            rows_[i].chkmark = table_->item(i, 0)->checkState() == Qt::Checked;
            rows_[i].selqty = static_cast<QSpinBox*>(table_->cellWidget(i, 2))->value();
        }
        accept();
    });
    box->addWidget(buttons);
}

// A kind runs only when its setting is exactly "1"; an empty or other value leaves it off.
PromotionSwitches PromotionSwitches::fromSettings() {
    PromotionSwitches s;
    s.limitedSale = sysmark::limitedSale() == "1";
    s.timed = sysmark::timedPromotion() == "1";
    s.quantity = sysmark::quantityPromotion() == "1";
    s.amount = sysmark::amountPromotion() == "1";
    s.matching = sysmark::matchingPromotion() == "1";
    s.secondScreenLines = secondScreenDetails();
    return s;
}

// day1 to day7 are Monday to Sunday, as QDate numbers them, and a row with no marks applies every
// day. For example, a timed row with day1 and day9 set applies on Mondays and on any holiday, but
// not on an ordinary Wednesday.
bool dayRuleApplies(const QVariantMap& r, const QDate& day, bool holiday, bool timedKind) {
    // Only timed rows use day9 and day10; for the other kinds those two marks are not read.
    const int flags = timedKind ? 10 : 8;
    bool any = false;
    for (int i = 1; i <= flags; ++i)
        if (promotionDecimal(r, "day" + QString::number(i)) != 0) any = true;
    if (!any) return true;
    // Tested before the weekday, so an excluded holiday wins over a marked weekday.
    if (holiday && promotionDecimal(r, "day8") == 1) return false;
    if (promotionDecimal(r, "day" + QString::number(day.dayOfWeek())) == 1) return true;
    return timedKind && holiday && promotionDecimal(r, "day9") == 1;
}

// Needs t.mainLine to be a valid index in the order. It stays valid throughout because the steps
// here only append lines.
Refusal applyMenuPromotions(const TableSource& src, Order& order, const MenuTouch& t, const PromotionSwitches& on,
                            const QDateTime& now, QWidget* parent) {
    auto refreshMainLine = [&] {
        if (on.secondScreenLines) refreshSecondScreenLine(src.db, order.lines()[t.mainLine], t.goodname);
    };
    // The holiday table is read once and only if a kind with day rules is on; the limited sale has
    // none.
    const bool holiday = (on.timed || on.quantity || on.amount || on.matching) && isHoliday(src, now.date());
    if (on.limitedSale) {
        const QVector<Row> rows = rowsOf(src, "promotion3", t);
        if (!rows.isEmpty()) {
            // Having any limited-sale row restricts the item: outside the first row's period it is
            // refused, while an item without rows sells normally.
            if (!promotionRuns(rows[0], now)) return Refusal::LimitedSale;
            if (const auto priced = rowForSize(rows, t.sizeName)) applyPriceRule(order.line(t.mainLine), *priced, t);
        }
    }
    if (on.timed) {
        // Outside all timed periods the item simply keeps its price; unlike the limited sale, that
        // is no refusal.
        QVector<Row> running;
        for (const Row& r : rowsOf(src, "promotion1", t))
            if (promotionRuns(r, now)) running << r;
        if (!running.isEmpty()) {
            if (dayRuleApplies(running[0], now.date(), holiday, true)) {
                if (const auto priced = rowForSize(running, t.sizeName)) applyPriceRule(order.line(t.mainLine), *priced, t);
            } else if (promotionDecimal(running[0], "day10") == 1) {
                // day10 turns a day mismatch into a refusal; without it the item sells at its
                // current price.
                return Refusal::Timed;
            }
        }
        refreshMainLine();
    }
    // Lines from this index on are the add-ons of this touch, which the loop at the end sends to
    // the second screen.
    const int beforeAddOns = int(order.lines().size());
    if (on.quantity)
        if (const auto r = firstRunning(rowsOf(src, "promotion2", t), now); r && dayRuleApplies(*r, now.date(), holiday, false))
            quantityPromotion(src, order, t, *r, parent);
    if (on.amount) {
        // Filtered by dstype before choosing the first running row, so a row of another type
        // cannot hide the one that counts.
        QVector<Row> lineRows;
        for (const Row& r : rowsOf(src, "promotion4", t))
            if (promotionNumber(r, "dstype") == 2) lineRows << r;
        if (const auto r = firstRunning(lineRows, now); r && dayRuleApplies(*r, now.date(), holiday, false))
            amountPromotion(order, t, *r);
        refreshMainLine();
    }
    if (on.matching)
        if (const auto r = firstRunning(rowsOf(src, "promotion5", t), now); r && dayRuleApplies(*r, now.date(), holiday, false))
            matchingPromotion(src, order, t, *r, parent);
    // Each add-on line shows with its own name and without a kind or note.
    if (on.secondScreenLines)
        for (int i = beforeAddOns; i < order.lines().size(); ++i) {
            // A copy, so that clearing the kind and note affects only the display and not the
            // order's own line.
            OrderLine shown = order.lines()[i];
            shown.okind.clear();
            shown.gnote2.clear();
            appendSecondScreenLine(src.db, shown, shown.goodname2);
        }
    return Refusal::None;
}

}  // namespace zv::orderentry
