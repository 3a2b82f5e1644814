/*
 * Turns a touched or scanned goods code into lines of the Order it is handed, reading local tables
 * or the server's. Each of the three touch functions resolves the code to a goods row, takes the
 * customer's level and factor, prices through modePrice with the list price as fallback for zero,
 * and then changes the order. The fromSettings functions build the options beforehand, so a touch
 * itself reads no settings. New lines draw their keys from the order header's counters. In
 * touchGoods the steps build on one another: quantity, break price, components, timed promotion,
 * quantity promotion.
 */
#include "goodstouch.h"

#include "menudata.h"
#include "serverdata.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/settingnames.h"
#include "services/settings.h"

namespace zv::orderentry {

namespace {

// A column that is absent or does not convert reads as a default Decimal, which the code below
// treats as zero, so a missing field and a stored 0 behave alike.
Decimal goodsDecimal(const Row& r, const QString& f) { return r.value(f).value<Decimal>(); }

// A percentage factor: 0 means the full price.
Decimal factor(const Decimal& percent) { return percent.isZero() ? Decimal(1) : percent.divide(100, 6); }

// No sort key is passed, so when several rows match, the one used is whichever the read returns
// first.
std::optional<Row> firstRow(db::Database& db, const QString& table, const QVector<Match>& where) {
    const QVector<Row> rows = readRows(db, table, where, {}, 1, 1);
    if (rows.isEmpty()) return std::nullopt;
    return rows[0];
}

// A goods number wins over a barcode with the same text. The empty check comes first because an
// empty code would otherwise match goods whose gbarcode is blank.
std::optional<Row> findGoods(db::Database& db, const QString& code) {
    if (code.isEmpty()) return std::nullopt;
    if (auto g = firstRow(db, "goods", {{"goodno", code}})) return g;
    return firstRow(db, "goods", {{"gbarcode", code}});
}

// Part `length` of a code from position `start` (from 1); empty outside the code.
QString part(const QString& code, int start, int length) {
    // With start 3 and length 2, "ABCDEF" gives "CD"; a part running past the end comes back
    // shorter. The length test matters because QString::mid takes a negative length as "the rest
    // of the string".
    return start < 1 || length < 1 ? QString() : code.mid(start - 1, length);
}

// Text that is not a number becomes 0, which part() then answers with an empty string.
int markNumber(const QString& suffix, int pos) { return getNmark(suffix, pos, 2).trimmed().toInt(); }

QString dateText(const QDate& d) { return d.isValid() ? d.toString("yyyy/MM/dd") : QString(); }

// Both halves are padded to two digits so that comparing the texts compares the times: 9 and 5
// give "09:05", which sorts before "10:00", while "9:05" would not.
QString hhmm(const Decimal& hour, const Decimal& minute) {
    return QString("%1:%2").arg(hour.toInt64(), 2, 10, QChar('0')).arg(minute.toInt64(), 2, 10, QChar('0'));
}

// Qt counts weekdays from 1 for Monday to 7 for Sunday, which picks the column day1 to day7. Only
// the value 1 marks a day.
bool weekdayMarked(const Row& r, const QDate& d) { return goodsDecimal(r, "day" + QString::number(d.dayOfWeek())) == 1; }

// Tells a promotion bound to weekdays from one without any; callers skip the weekday test for the
// latter unless another rule demands it.
bool anyWeekday(const Row& r) {
    for (int i = 1; i <= 7; ++i)
        if (goodsDecimal(r, "day" + QString::number(i)) != 0) return true;
    return false;
}

}  // namespace

// The hours are a window within each day, not one span from the first day's start to the last
// day's end. A row whose four time fields are all zero runs only during the minute 00:00.
bool promotionRuns(const QVariantMap& r, const QDateTime& at) {
    const QDate from = r.value("begdate").toDate(), to = r.value("enddate").toDate();
    const QDate day = at.date();
    // Both dates must be present: a row with an open start or end does not run at all, unlike a
    // sale stop, which may have an empty first day.
    if (!from.isValid() || !to.isValid() || day < from || day > to) return false;
    const QString begin = hhmm(goodsDecimal(r, "beghour"), goodsDecimal(r, "begmin"));
    const QString end = hhmm(goodsDecimal(r, "endhour"), goodsDecimal(r, "endmin"));
    // Dropping the seconds keeps the last minute inside the window: with an end of 17:30, a touch
    // at 17:30:59 still reads "17:30" and counts.
    const QString now = at.time().toString("HH:mm");
    return begin <= now && now <= end;
}

// The comparisons differ in direction: dealer levels are on for every text but "0", the standard
// cost is on only for "0", and the other switches only for "1".
GoodsTouchOptions GoodsTouchOptions::fromSettings(int qtyDecimals, int priceDecimals) {
    GoodsTouchOptions o;
    const QString mode = sysmark::touchPriceMode();
    o.priceMode = mode.isEmpty() ? QChar('0') : mode[0];
    o.dealerLevels = sysmark::dealerPrices() != "0";
    o.standardCost = sysmark::costOfferedByCost() == "0";
    o.accumulate = sysmark::accumulateTouches() == "1";
    o.combinedBarcode = sysmark::combinedBarcode() == "1";
    // Six numbers stand two positions apart, as start and length pairs for the goods, price and
    // remark parts of a combined barcode. Starts count from 1, as part() expects.
    o.goodsStart = markNumber("5", 207);
    o.goodsLength = markNumber("5", 209);
    o.priceStart = markNumber("5", 211);
    o.priceLength = markNumber("5", 213);
    o.remarkStart = markNumber("5", 215);
    o.remarkLength = markNumber("5", 217);
    o.safetyWarning = sysmark::safetyStockWarning() == "1";
    o.priceBreaks = sysmark::priceBreaks() == "1";
    o.expandAssembled = sysmark::expandAssembled() == "1";
    o.timedPromotion = sysmark::goodsTimedPromotion() == "1";
    o.quantityPromotion = sysmark::goodsQuantityPromotion() == "1";
    o.qtyDecimals = qtyDecimals;
    o.priceDecimals = priceDecimals;
    o.today = env().date("_xtoday");
    // This is a snapshot, so options kept for later touches go on judging promotions by the moment
    // they were built.
    o.now = Clock::now();
    return o;
}

// Scans an optional sign, then digits with at most one point: "12.5kg" gives 12.5 and "1.2.3"
// gives 1.2.
Decimal leadingNumber(const QString& text) {
    const QString t = text.trimmed();
    int end = 0;
    bool digits = false, point = false;
    if (end < t.size() && (t[end] == '-' || t[end] == '+')) ++end;
    for (; end < t.size(); ++end) {
        if (t[end].isDigit()) digits = true;
        else if (t[end] == '.' && !point) point = true;
        else break;
    }
    // A lone sign or point passes the scan without a digit, so it is answered with zero here and
    // never reaches the parser.
    if (!digits) return Decimal();
    return Decimal::parse(t.left(end)).value_or(Decimal());
}

namespace {

// The first running promotion of the goods in a promotion table, in table order.
std::optional<Row> runningPromotion(db::Database& db, const QString& table, const QString& goodno, const QDateTime& at) {
    // Weekdays are not looked at here. The callers test them on the row returned and do not go on
    // to a later row of the same goods.
    for (const Row& r : readRows(db, table, {{"goodno", goodno}}, {}))
        if (promotionRuns(r, at)) return r;
    return std::nullopt;
}

// The lines a touch appended: taken out again when a stop refuses the goods.
struct Appended {
    // Stays -1 when the touch raised an existing line, which is how a stop knows whether to lower
    // a quantity or remove lines.
    int goodsLine = -1;
    QVector<int> components;
};

// The timed promotion on the goods' line: its price inside its weekdays, or, for goods
// sold only under the promotion, a stop outside them. A stop takes back this touch:
// a new line goes with its components, a raised line is lowered again, so earlier
// touches stay. Returns false on a stop.
bool applyTimedPromotion(db::Database& db, Order& order, GoodsTouchResult& result, const Appended& appended,
                         const GoodsTouchOptions& o) {
    OrderLine& line = order.line(result.lineIndex);
    const auto promo = runningPromotion(db, "promotion1", line.goodno, o.now);
    // No promotion inside its dates and hours means no stop either: even goods marked day10 sell
    // at their normal price then.
    if (!promo) return true;
    const bool onlyUnderPromotion = goodsDecimal(*promo, "day10") == 1;
    // A promotion without weekdays runs every day, unless day10 is 1, where today must be marked
    // explicitly; a day10 row with no weekday marked therefore stops the goods on each of its
    // days. Without day10, an unmarked day just leaves the line's price alone.
    if ((anyWeekday(*promo) || onlyUnderPromotion) && !weekdayMarked(*promo, o.now.date())) {
        if (!onlyUnderPromotion) return true;
        result.message = QStringLiteral("S 此商品為限時促銷");
        if (appended.goodsLine < 0) {
            order.raiseQuantity(result.lineIndex, -1);
        } else {
            // The indices were noted while the lines were being added, so this sequence relies on
            // removeLine leaving the other lines at their positions.
            order.removeLine(appended.goodsLine);
            for (int c : appended.components) order.removeLine(c);
        }
        // The line no longer belongs to this touch, so the result must not point at it; touched
        // stays true and the message tells the clerk why.
        result.lineIndex = -1;
        return false;
    }
    // A fixed promotion price takes precedence over the percentage. The percentage applies to the
    // line's current saleprice2, so a quantity-break price set just before is its base: 250 with
    // promdis 90 becomes 225. With both fields zero the line keeps its price and kind.
    const Decimal promprice = goodsDecimal(*promo, "promprice"), promdis = goodsDecimal(*promo, "promdis");
    if (!promprice.isZero()) line.saleprice2 = promprice;
    else if (!promdis.isZero()) line.saleprice2 = (line.saleprice2 * promdis).divide(100, o.priceDecimals);
    else return true;
    line.saleprice = line.saleprice2;
    // This kind also keeps the line out of the quantity that applyQuantityPromotion counts.
    line.okind = QStringLiteral("促");
    return true;
}

bool isOneOf(const QString& kind, std::initializer_list<const char16_t*> kinds) {
    for (const char16_t* k : kinds)
        if (kind.trimmed() == QString::fromUtf16(k)) return true;
    return false;
}

// The quantity promotion: once enough of the goods not yet used by an offer is in
// the order, the add-on dialog offers the add-on goods at the promotion's price; a
// confirmed add-on marks the goods' lines as used and appends the add-on line.
void applyQuantityPromotion(db::Database& db, Order& order, const QString& goodno, const QString& goodname,
                            const GoodsTouchOptions& o, const AddOnAsk& ask) {
    // Works on the goods' total over the whole order, not just the touched line, and changes the
    // order only after the dialog's answer has been accepted.
    const auto promo = runningPromotion(db, "promotion2", goodno, o.now);
    if (!promo || (anyWeekday(*promo) && !weekdayMarked(*promo, o.now.date()))) return;
    AddOnOffer offer;
    offer.lcMgoodname2 = goodname;
    offer.lcRet_goodno = promo->value("goodno2").toString();
    // Without a goods row for the add-on, its name stays empty and its cost and list price are not
    // filled from the table.
    if (auto g = firstRow(db, "goods", {{"goodno", offer.lcRet_goodno}})) {
        offer.lcRet_goodname = g->value("goodname").toString();
        offer.lnRet_gcost = goodsDecimal(*g, "cost");
        offer.lnRet_listprice = goodsDecimal(*g, "listprice");
    }
    offer.lnSelqty = goodsDecimal(*promo, "tradeqty");
    offer.lnSelqty2 = goodsDecimal(*promo, "tradeqty2");
    offer.lnPromprice = goodsDecimal(*promo, "promprice");
    offer.lnPromdis = goodsDecimal(*promo, "promdis");
    const int lastLineNo = order.lastLineNo();
    // Components, discount lines and lines already under a promotion do not earn an offer, nor do
    // lines marked "Y" by an earlier one.
    for (const OrderLine& l : order.lines())
        if (!l.deleted && l.goodno == goodno && !isOneOf(l.okind, {u"附", u"折", u"促"}) && l.gnote15 != "Y")
            offer.lnTot_tsqty += l.tradeqty.round(o.qtyDecimals);
    // What the qualifying quantity earns: whole entitlements times the add-on quantity.
    if (offer.lnSelqty.sign() > 0) {
        // A total of 7 with tradeqty 3 and tradeqty2 2 gives 2.333333, so 2 whole entitlements and
        // at most 4 add-ons. The enclosing sign test keeps a zero tradeqty from becoming a
        // divisor.
        std::int64_t whole = offer.lnTot_tsqty.divide(offer.lnSelqty, 6).toInt64();
        // Division to six places can round a quotient just under a whole number up to it;
        // multiplying back shows that the goods do not cover it, and one entitlement is taken off.
        if (Decimal(static_cast<long long>(whole)) * offer.lnSelqty > offer.lnTot_tsqty) --whole;  // rounded up
        offer.lnMaxqty = Decimal(static_cast<long long>(whole)) * offer.lnSelqty2;
    }
    // Nothing is offered below one full tradeqty. The callback is tested as well, since calling an
    // empty std::function throws.
    if (offer.lnSelqty.sign() <= 0 || offer.lnSelqty > offer.lnTot_tsqty || !ask) return;
    ask(offer);
    if (offer.lnRet_ok != 1 || offer.lnRet_gqty <= 0) return;
    // The key is drawn only once the offer is taken, so a declined dialog leaves the header
    // counter untouched.
    const int pkno = ++order.header().imaxno;
    // The mark takes these lines out of the sum above on later touches, so the same goods do not
    // earn a second offer.
    for (int i = 0; i < order.lines().size(); ++i)
        if (!order.lines()[i].deleted && order.lines()[i].goodno == goodno) order.line(i).gnote15 = "Y";
    OrderLine l;
    l.lineNo = lastLineNo + 1;
    l.pkno = pkno;
    l.goodno = offer.lcRet_goodno;
    l.goodname2 = offer.lcRet_goodname;
    l.tradeqty = offer.lnRet_gqty;
    // A positive promotion price is used as it stands, otherwise a percentage of the add-on's list
    // price: 120 with promdis 50 gives 60. Unlike the timed promotion, both fields at zero give a
    // price of 0.
    l.saleprice =
        offer.lnPromprice.sign() > 0 ? offer.lnPromprice : (offer.lnRet_listprice * offer.lnPromdis).divide(100, o.priceDecimals);
    l.saleprice2 = l.saleprice;
    l.cost = offer.lnRet_gcost;
    l.okind = QStringLiteral("促");
    l.gnote15 = "Y";
    order.putLine(l);
}

// The price of the quantity break that the line's quantity falls in: the first break
// from 1 up whose upper quantity reaches it, else the first from 10 down below it;
// none set: the standard price.
Decimal breakPrice(const Row& g, const Decimal& qty) {
    // Break i is the column pair maxqty<i> and mprice<i>; a zero maxqty means the break is unused
    // and is skipped, so gaps are allowed.
    auto maxqty = [&](int i) { return goodsDecimal(g, "maxqty" + QString::number(i)); };
    auto mprice = [&](int i) { return goodsDecimal(g, "mprice" + QString::number(i)); };
    // With breaks 10 at 100 and 50 at 90, a quantity of 10 costs 100, 11 costs 90, and 60 exceeds
    // both and takes 90 from the second loop. The search goes by column number, so the upper
    // quantities must rise with it.
    for (int i = 1; i <= 10; ++i)
        if (!maxqty(i).isZero() && maxqty(i) >= qty) return mprice(i);
    for (int i = 10; i >= 1; --i)
        if (!maxqty(i).isZero() && maxqty(i) < qty) return mprice(i);
    return goodsDecimal(g, "listprice");
}

// Pads on the left but does not cut: a number longer than the width keeps all its digits.
QString fixedNumber(const Decimal& v, int width, int decimals) { return v.toString(decimals).rightJustified(width, ' '); }

QString safetyWarning(const Row& g, const Decimal& qty, int qtyDecimals) {
    // Compares the stock after this one line with the safety level: stock 12, safety 10 and
    // quantity 2 leave 10 and give no warning, quantity 3 leaves 9 and does. Other lines of the
    // same goods in the order are not counted.
    const Decimal left = goodsDecimal(g, "quantity") - qty;
    if (left >= goodsDecimal(g, "safeqty")) return {};
    return QStringLiteral("S注意!銷售後庫存量: ") + fixedNumber(left, 13, qtyDecimals).trimmed() +
           QStringLiteral(" 將小於安全庫存");
}

Decimal unitCost(const Row& g, bool standard) { return goodsDecimal(g, standard ? "scost" : "cost"); }

// The unit price of a price mode: 0 (and any unknown mode) the list price, 1 the
// dealer price, 2 and 3 the dealer price times the goods' or the customer's factor,
// 4 the customer's price list.
Decimal modePrice(QChar mode, const Row& g, const Decimal& dealer, const Decimal& customerFactor, int priceDecimals,
                  const std::function<Decimal()>& priceList) {
    // Modes 2 and 3 start from the dealer price, not the list price: a dealer price of 200 with
    // discrate 85 gives 170, while discrate 0 leaves 200. A result of 0 means "no price" to the
    // callers, which then take the list price.
    switch (mode.unicode()) {
    case '1': return dealer;
    case '2': return (dealer * factor(goodsDecimal(g, "discrate"))).round(priceDecimals);
    case '3': return (dealer * customerFactor).round(priceDecimals);
    // Passed as a function so that the price list is read only in this mode.
    case '4': return priceList();
    default: return goodsDecimal(g, "listprice");
    }
}

// A price-list row's price while it is valid (no last day, or not before today); else 0.
Decimal priceListPrice(const std::optional<Row>& row, const QDate& today) {
    // An expired or missing row gives 0, and through the callers' zero test the list price.
    const QDate until = row ? row->value("edate").toDate() : QDate();
    return row && (!until.isValid() || until >= today) ? goodsDecimal(*row, "saleprice") : Decimal();
}

// A component line of an assembled product, under the next line key, which is also
// its line number; its cost from the component's goods row (0 without one).
OrderLine componentLine(Order& order, const Row& bitem, const std::optional<Row>& part, bool standardCost) {
    // Building the line already advances the header's counter, so call this only for a line that
    // will be put into the order. The quantity is that for one product, which fits a product line
    // just added with quantity 1.
    OrderLine c;
    c.pkno = c.lineNo = ++order.header().imaxno;
    c.goodno = bitem.value("goodno").toString();
    c.goodname2 = part ? part->value("goodname").toString() : QString();
    c.tradeqty = goodsDecimal(bitem, "bomqty");
    c.cost = part ? unitCost(*part, standardCost) : Decimal();
    c.okind = QStringLiteral("附");
    return c;
}

// The message of a sale stop in force on the day: between its days, an empty first
// day counting as earlier than every date and an empty last day ending no stop.
QString saleStop(const std::optional<Row>& stop, const QDate& today) {
    // A non-zero gmark puts the stop out of force whatever its dates. Callers read an empty text
    // as "no stop".
    if (!stop || !goodsDecimal(*stop, "gmark").isZero()) return {};
    const QDate from = stop->value("besdate").toDate(), to = stop->value("eesdate").toDate();
    if (!((!from.isValid() || from <= today) && to.isValid() && today <= to)) return {};
    return QStringLiteral("S 此商品目前於") + dateText(from) + "~" + dateText(to) + QStringLiteral("停賣狀態,請選擇其它商品");
}

}  // namespace

GoodsTouchResult touchGoods(db::Database& db, Order& order, const QString& rawCode, const QString& customer,
                            const GoodsTouchOptions& o, const AddOnAsk& addOn) {
    GoodsTouchResult result;
    const QString code = rawCode.trimmed();
    if (code.isEmpty()) return result;
    // This lookup serves only the pgmark test and goes by goods number alone, so it is separate
    // from the search below that also tries barcodes.
    const auto marked = firstRow(db, "goods", {{"goodno", code}});
    const bool lineAction = marked && goodsDecimal(*marked, "pgmark") == 1;

    // A stop returns before touched is set and before the order is changed, so the result holds a
    // message with touched still false.
    result.message = saleStop(firstRow(db, "endsales", {{"goodno", code}}), o.today);
    if (!result.message.isEmpty()) return result;
    result.touched = true;

    int level = 0;
    Decimal customerFactor = 1;
    if (auto c = firstRow(db, "ctm", {{"ctmno", customer}}); c && !customer.isEmpty()) {
        level = int(goodsDecimal(*c, "outside").toInt64());
        customerFactor = factor(goodsDecimal(*c, "discrate"));
    }
    // A level outside 0 to 9 falls back to 0, the list price, so that a price column name is
    // formed only for levels 1 to 9.
    if (!o.dealerLevels || level < 0 || level > 9) level = 0;

    std::optional<Row> goods;
    bool combined = false;
    Decimal barcodePrice;
    QString remark;
    // With the goods at 1 for 6 characters and the price at 7 for 5, "20000100045" is read as
    // goods "200001" at price 45. The price counts only if that goods exists.
    if (o.combinedBarcode) {
        barcodePrice = leadingNumber(part(code, o.priceStart, o.priceLength));
        goods = findGoods(db, part(code, o.goodsStart, o.goodsLength).trimmed());
        combined = goods.has_value();
        // The remark belongs to the goods the combined reading found, not to an
        // ordinary goods number that happens to be long enough.
        if (combined) remark = part(code, o.remarkStart, o.remarkLength);
    }
    // When the combined reading finds nothing, the whole code is tried as an ordinary number or
    // barcode and priced by the price mode.
    if (!goods) goods = findGoods(db, code);
    if (!goods) {
        result.message = QStringLiteral("S 無此貨品,請重新輸入");
        return result;
    }
    const Row& g = *goods;
    const QString goodno = g.value("goodno").toString();
    const Decimal list = goodsDecimal(g, "listprice");
    const Decimal dealer = level >= 1 ? goodsDecimal(g, "listprice" + QString::number(level)) : list;
    Decimal price;
    // The order of cases matters: a barcode's own price beats the mode, and a discount item with a
    // negative list price keeps it, so neither dealer level nor factor alters the deduction.
    if (combined) price = barcodePrice;
    else if (list.isNegative() && g.value("kindno").toString().startsWith(QStringLiteral("折扣"))) price = list;
    else
        price = modePrice(o.priceMode, g, dealer, customerFactor, o.priceDecimals, [&] {
            return priceListPrice(firstRow(db, "cgitem", {{"goodno", goodno}, {"ctmno", customer}}), o.today);
        });
    // Zero stands for "no price found", such as an empty dealer column, an expired price list or
    // an unreadable price in the barcode.
    if (price.isZero()) price = list;
    const Decimal cost = unitCost(g, o.standardCost);
    result.photo = g.value("photopath").toString().trimmed();

    if (o.accumulate) {
        // Takes the first matching line and stops. Component lines are passed over because their
        // quantity follows their product. The price worked out above is not written to a raised
        // line.
        const auto& lines = order.lines();
        for (int i = 0; i < lines.size(); ++i)
            if (!lines[i].deleted && lines[i].goodno == goodno && lines[i].okind != QStringLiteral("附")) {
                order.raiseQuantity(i, 1);
                result.lineIndex = i;
                break;
            }
    }
    Appended appended;
    if (result.lineIndex >= 0) {
        const Decimal qty = order.lines()[result.lineIndex].tradeqty;
        if (o.safetyWarning) result.warning = safetyWarning(g, qty, o.qtyDecimals);
        // The product's components follow its quantity.
        for (int i = 0; i < order.lines().size(); ++i) {
            // gnote15 holds the quantity per product, written when the components were added: 2
            // per product and a quantity of 3 give 6. Starting from the stored figure rather than
            // the current tradeqty keeps rounding from piling up.
            OrderLine& c = order.line(i);
            if (!c.deleted && c.prodno == goodno && c.okind == QStringLiteral("附"))
                c.tradeqty = (leadingNumber(c.gnote15) * qty).round(o.qtyDecimals);
        }
    } else {
        NewLine n;
        n.goodno = goodno;
        n.goodname = g.value("goodname").toString();
        n.price = price;
        n.cost = cost;
        n.rem = remark;
        result.lineIndex = appended.goodsLine = order.addGoodsLine(n);
        // Set on the line itself, since the NewLine filled above carries no tax field.
        order.line(result.lineIndex).stax = goodsDecimal(g, "stax");
        if (o.safetyWarning) result.warning = safetyWarning(g, 1, o.qtyDecimals);
    }

    if (o.priceBreaks) {
        OrderLine& l = order.line(result.lineIndex);
        // Runs once the quantity is final and overrides the price found earlier, even one from a
        // combined barcode. It must precede the timed promotion, whose percentage builds on it.
        l.saleprice = l.saleprice2 = breakPrice(g, l.tradeqty);
        l.discrate = 100;
    }
    result.lineAction = lineAction;

    // Only a newly added line is expanded; a raised one had its components adjusted above, and
    // expanding again would double them.
    if (appended.goodsLine >= 0 && o.expandAssembled && goodsDecimal(g, "cobmk") == 1 &&
        firstRow(db, "bom", {{"prodno", goodno}})) {
        for (const Row& b : readRows(db, "bitem", {{"prodno", goodno}}, {"line_no"})) {
            OrderLine c = componentLine(order, b, firstRow(db, "goods", {{"goodno", b.value("goodno")}}), o.standardCost);
            c.prodno = goodno;
            // Kept as text for later touches: leadingNumber reads it back, ignoring the padding,
            // to scale the component with its product.
            c.gnote15 = fixedNumber(goodsDecimal(b, "bomqty"), 13, o.qtyDecimals);
            appended.components << order.putLine(c);
        }
    }

    // The timed promotion comes first because a stop removes or lowers the line, and because the
    // kind it sets decides whether the line counts toward the quantity promotion.
    const bool sold = !o.timedPromotion || applyTimedPromotion(db, order, result, appended, o);
    if (sold && o.quantityPromotion) applyQuantityPromotion(db, order, goodno, g.value("goodname").toString(), o, addOn);
    return result;
}

// The server flag is not set here and stays false; a screen working on server data has to set it
// afterwards.
LocalTouchOptions LocalTouchOptions::fromSettings(bool processButton, int qtyDecimals, int priceDecimals) {
    LocalTouchOptions o;
    o.processButton = processButton;
    const QString mode = getNmark("6", processButton ? 352 : 32, 1);
    o.priceMode = mode.isEmpty() ? QChar('0') : mode[0];
    o.accumulate = getNmark("6", processButton ? 333 : 34, 1) == "1";
    // The two settings have opposite senses: "0" selects the standard cost for the process button,
    // "1" for the plain goods button.
    o.standardCost = processButton ? sysmark::costOfferedByCost() == "0" : sysmark::processStandardCost() == "1";
    o.english = sysmark::englishTexts() == "!";
    o.qtyDecimals = qtyDecimals;
    o.priceDecimals = priceDecimals;
    return o;
}

namespace {

// The product line and one attached line per chosen step, all of one new group,
// then every line of the order numbered again in the order it stands.
int insertProcessProduct(Order& order, const Row& g, const ProcessChoice& c, const Decimal& cost, const LocalTouchOptions& o) {
    // Chosen steps 3 and 7 give "3,7,", with a trailing comma. The product and each of its step
    // lines carry the same list.
    QString list1;
    for (const ProcessStep& s : c.steps)
        if (s.chosen) list1 += QString::number(s.pkno) + ",";
    // The group key comes from bmaxno and each line's own key from imaxno; the two counters must
    // not be mixed, as bpkno is what holds the product and its steps together.
    const int group = ++order.header().bmaxno;
    OrderLine p;
    p.lineNo = order.lastLineNo() + 1;
    p.pkno = ++order.header().imaxno;
    p.bpkno = group;
    p.goodno = g.value("goodno").toString();
    p.goodname2 = g.value("goodname").toString();
    p.tradeqty = c.qty;
    p.saleprice = p.saleprice2 = c.amount;
    p.cost = cost;
    p.stax = goodsDecimal(g, "stax");
    p.pklist1 = list1;
    p.pklist2 = c.pklist2;
    p.pklist3 = c.pklist3;
    const int product = order.appendLine(p);
    for (const ProcessStep& s : c.steps) {
        if (!s.chosen) continue;
        OrderLine l;
        l.lineNo = order.lastLineNo() + 1;
        l.pkno = ++order.header().imaxno;
        l.bpkno = group;
        // A step line has a name but no goodno, so a later touch of any goods does not find and
        // raise it.
        l.goodname2 = "-" + s.mkname.trimmed();
        l.tradeqty = c.qty;
        l.rem = s.mkspec.trimmed();
        l.pklist1 = list1;
        l.okind = o.english ? QStringLiteral("Attach") : QStringLiteral("附");
        order.appendLine(l);
    }
    // Closes the gaps left by deleted lines: numbers 1, 2, 5 become 1, 2, 3. Only lineNo changes,
    // not positions, so the product's index is still right to return.
    int n = 0;
    for (int i = 0; i < order.lines().size(); ++i)
        if (!order.lines()[i].deleted) order.line(i).lineNo = ++n;
    return product;
}

}  // namespace

GoodsTouchResult touchLocalGoods(db::Database& db, Order& order, const QString& rawCode, const QString& customer,
                                 const LocalTouchOptions& o, const ProcessDialog& processDialog) {
    GoodsTouchResult result;
    QString code = rawCode;
    // Removes blanks inside the code too, where the other two touch functions only trim the ends.
    code.remove(' ');
    if (code.isEmpty()) return result;

    const TableSource masters{db, o.server};
    std::optional<Row> goods;
    QString goodno = code;
    int level = 0;
    Decimal customerFactor = 1;
    // All reads that may fail on the server come before the first change to the order, so a
    // failure here leaves it as it was.
    try {
        if (auto c = masters.first("ctm", {{"ctmno", customer}}); c && !customer.isEmpty()) {
            level = int(goodsDecimal(*c, "outside").toInt64());
            customerFactor = factor(goodsDecimal(*c, "discrate"));
        }
        auto found = masters.first("goods", {{"goodno", code}});
        if (!found) found = masters.first("goods", {{"gbarcode", code}});
        if (found) goodno = found->value("goodno").toString();
        // If neither lookup matched, goodno is still the typed code and this read comes back
        // empty, which leads to the "no such goods" message.
        goods = masters.first("goods", {{"goodno", goodno}});
    } catch (const ServerReadError&) {
        result.failed = true;
        result.message = QStringLiteral("S 無法建立通道,請重新進入系統");
        return result;
    }
    if (!goods) {
        result.touched = true;
        result.message =
            o.english ? QStringLiteral("S The absence of such goods, please re-enter") : QStringLiteral("S 無此貨品,請重新輸入");
        return result;
    }
    const Row& g = *goods;
    const Decimal list = goodsDecimal(g, "listprice");
    // Dealer levels 1 to 5 have prices; any other level pays the list price.
    const Decimal dealer = level >= 1 && level <= 5 ? goodsDecimal(g, "listprice" + QString::number(level)) : list;
    // This button has no price-list mode: its mode 4 is the list price.
    Decimal price = modePrice(o.priceMode == '4' ? QChar('0') : o.priceMode, g, dealer, customerFactor, o.priceDecimals,
                              [] { return Decimal(); });
    if (price.isZero()) price = list;
    const Decimal cost = unitCost(g, o.standardCost);
    const QString attached = o.english ? QStringLiteral("Attach") : QStringLiteral("附");

    if (o.processButton && goodsDecimal(g, "prmark") != 0) {
        ProcessChoice choice;
        choice.goodno = goodno;
        choice.qty = 1;
        // The steps and their names come from the local database even when customers and goods are
        // read from the server.
        for (const Row& r : readRows(db, "prbitem", {{"goodno", goodno}}, {})) {
            ProcessStep s;
            s.pkno = int(goodsDecimal(r, "pkno").toInt64());
            s.mkno = r.value("mkno").toString();
            const auto step = firstRow(db, "makei", {{"mkno", s.mkno}});
            s.mkname = step ? step->value("mkname").toString() : QString();
            choice.steps << s;
        }
        if (processDialog) processDialog(choice);
        // Without a dialog callback, confirmed keeps its default of false, so a process product is
        // then not added at all.
        if (!choice.confirmed) return result;
        result.touched = result.process = true;
        // The product is sold at the amount set in the dialog; the price worked out above is not
        // used on this path.
        result.lineIndex = insertProcessProduct(order, g, choice, cost, o);
        return result;
    }

    result.touched = true;
    if (o.accumulate) {
        for (int i = 0; i < order.lines().size(); ++i) {
            const OrderLine& l = order.lines()[i];
            if (!l.deleted && l.goodno == goodno && l.okind.trimmed() != attached) {
                order.raiseQuantity(i, 1);
                result.lineIndex = i;
                break;
            }
        }
    }
    if (result.lineIndex >= 0) {
        const Decimal qty = order.lines()[result.lineIndex].tradeqty;
        // This function adds no lines with a prodno itself, but keeps those already in the order
        // in step with their product.
        for (int i = 0; i < order.lines().size(); ++i) {
            OrderLine& c = order.line(i);
            if (!c.deleted && c.prodno == goodno && c.okind.trimmed() == attached)
                c.tradeqty = (leadingNumber(c.gnote15) * qty).round(o.qtyDecimals);
        }
        return result;
    }
    NewLine n;
    n.goodno = goodno;
    n.goodname = g.value("goodname").toString();
    n.price = price;
    n.cost = cost;
    result.lineIndex = order.addGoodsLine(n);
    // A product without steps still gets a group of its own, so lines added by the process button
    // each carry a group key.
    if (o.processButton) order.line(result.lineIndex).bpkno = ++order.header().bmaxno;
    order.line(result.lineIndex).stax = goodsDecimal(g, "stax");
    return result;
}

ServerTouchOptions ServerTouchOptions::fromSettings(int priceDecimals, int amountDecimals) {
    ServerTouchOptions o;
    const QString mode = sysmark::hostPriceMode();
    o.priceMode = mode.isEmpty() ? QChar('0') : mode[0];
    o.dealerLevels = sysmark::dealerPrices() != "0";
    o.standardCost = sysmark::costOfferedByCost() == "0";
    o.priceDecimals = priceDecimals;
    o.amountDecimals = amountDecimals;
    o.today = env().date("_xtoday");
    return o;
}

namespace {
std::optional<Row> firstServerRow(const QString& table, const QVector<Match>& where, const QStringList& order = {}) {
    const QVector<Row> rows = serverRows(table, where, order, 1);
    if (rows.isEmpty()) return std::nullopt;
    return rows[0];
}
}  // namespace

GoodsTouchResult touchServerGoods(Order& order, const QString& rawCode, const QString& customer, const ServerTouchOptions& o) {
    GoodsTouchResult result;
    const QString code = rawCode.trimmed();
    if (code.isEmpty()) return result;
    try {
        // The stop is read inside the try block as well, so a lost connection is reported the same
        // way from the first read on.
        result.message = saleStop(firstServerRow("endsales", {{"goodno", code}}), o.today);
        if (!result.message.isEmpty()) return result;
        int level = 0;
        Decimal customerFactor = 1;
        if (auto c = firstServerRow("ctm", {{"ctmno", customer}})) {
            level = int(goodsDecimal(*c, "outside").toInt64());
            customerFactor = factor(goodsDecimal(*c, "discrate"));
        }
        if (!o.dealerLevels) level = 0;
        QString goodno = code;
        if (auto g = firstServerRow("goods", {{"goodno", code}})) goodno = g->value("goodno").toString();
        else if (auto b = firstServerRow("goods", {{"gbarcode", code}})) goodno = b->value("goodno").toString();
        result.touched = true;
        const auto goods = firstServerRow("goods", {{"goodno", goodno}});
        if (!goods) {
            result.message = QStringLiteral("S 無此貨品,請重新輸入");
            return result;
        }
        const Row& g = *goods;
        const Decimal list = goodsDecimal(g, "listprice");
        // Levels 1 to 5 have dealer prices on the server; 6 to 9 none.
        const Decimal dealer = level == 0 ? list : level <= 5 ? goodsDecimal(g, "listprice" + QString::number(level)) : Decimal();
        Decimal price = modePrice(o.priceMode, g, dealer, customerFactor, o.priceDecimals, [&] {
            return priceListPrice(firstServerRow("cgitem", {{"goodno", goodno}, {"ctmno", customer}}), o.today);
        });
        // A customer at level 6 to 9 has a dealer price of 0, so modes 1 to 3 also give 0 and end
        // here at the list price.
        if (price.isZero()) price = list;

        NewLine n;
        n.goodno = goodno;
        n.goodname = g.value("goodname").toString();
        n.price = price;
        n.cost = unitCost(g, o.standardCost);
        result.lineIndex = order.addGoodsLine(n);
        order.line(result.lineIndex).stax = goodsDecimal(g, "stax");
        // The line has just been added for one piece, so its amount is the unit price, rounded to
        // the amount's decimals rather than the price's.
        order.line(result.lineIndex).gamount = price.round(o.amountDecimals);
        result.photo = g.value("photopath").toString().trimmed();

        if (goodsDecimal(g, "cobmk") == 1 && firstServerRow("bom", {{"prodno", goodno}})) {
            for (const Row& b : serverRows("bitem", {{"prodno", goodno}}, {"line_no"})) {
                // Unlike in touchGoods, these lines get no prodno or gnote15, so the loops that
                // scale components with their product do not pick them up.
                order.putLine(componentLine(order, b, firstServerRow("goods", {{"goodno", b.value("goodno")}}), o.standardCost));
            }
        }
    } catch (const ServerReadError&) {
        // lineIndex is left alone: if the failure came while reading components, it still points
        // at the goods line already added.
        result.failed = true;
        result.message = QStringLiteral("S 無法建立通道,請重新進入系統");
    }
    return result;
}

}  // namespace zv::orderentry
