#include "goodstouch.h"

#include "menudata.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/settings.h"

namespace zv::orderentry {

namespace {

Decimal dec(const Row& r, const QString& f) { return r.value(f).value<Decimal>(); }

// A percentage factor: 0 means the full price.
Decimal factor(const Decimal& percent) { return percent.isZero() ? Decimal(1) : percent.divide(100, 6); }

std::optional<Row> firstRow(db::Database& db, const QString& table, const QVector<Match>& where) {
    const QVector<Row> rows = readRows(db, table, where, {}, 1, 1);
    if (rows.isEmpty()) return std::nullopt;
    return rows[0];
}

std::optional<Row> findGoods(db::Database& db, const QString& code) {
    if (code.isEmpty()) return std::nullopt;
    if (auto g = firstRow(db, "goods", {{"goodno", code}})) return g;
    return firstRow(db, "goods", {{"gbarcode", code}});
}

// Part `length` of a code from position `start` (from 1); empty outside the code.
QString part(const QString& code, int start, int length) {
    return start < 1 || length < 1 ? QString() : code.mid(start - 1, length);
}

int markNumber(const QString& suffix, int pos) { return getNmark(suffix, pos, 2).trimmed().toInt(); }

QString dateText(const QDate& d) { return d.isValid() ? d.toString("yyyy/MM/dd") : QString(); }

QString hhmm(const Decimal& hour, const Decimal& minute) {
    return QString("%1:%2").arg(hour.toInt64(), 2, 10, QChar('0')).arg(minute.toInt64(), 2, 10, QChar('0'));
}

bool weekdayMarked(const Row& r, const QDate& d) { return dec(r, "day" + QString::number(d.dayOfWeek())) == 1; }

bool anyWeekday(const Row& r) {
    for (int i = 1; i <= 7; ++i)
        if (dec(r, "day" + QString::number(i)) != 0) return true;
    return false;
}

// The first running timed promotion of the goods, in table order.
std::optional<Row> timedPromotion(db::Database& db, const QString& goodno, const QDateTime& at) {
    for (const Row& r : readRows(db, "promotion1", {{"goodno", goodno}}, {}))
        if (promotionRuns(r, at)) return r;
    return std::nullopt;
}

}  // namespace

bool promotionRuns(const QVariantMap& r, const QDateTime& at) {
    const QDate from = r.value("begdate").toDate(), to = r.value("enddate").toDate();
    const QDate day = at.date();
    if (!from.isValid() || !to.isValid() || day < from || day > to) return false;
    const QString begin = hhmm(dec(r, "beghour"), dec(r, "begmin"));
    const QString end = hhmm(dec(r, "endhour"), dec(r, "endmin"));
    const QString now = at.time().toString("HH:mm");
    return begin <= now && now <= end;
}

GoodsTouchOptions GoodsTouchOptions::fromSettings(int priceDecimals) {
    GoodsTouchOptions o;
    const QString mode = getNmark("3", 133, 1);
    o.priceMode = mode.isEmpty() ? QChar('0') : mode[0];
    o.dealerLevels = getmark(274, 1) != "0";
    o.standardCost = getmark(328, 1) == "0";
    o.accumulate = getNmark("9", 393, 1) == "1";
    o.combinedBarcode = getNmark("5", 206, 1) == "1";
    o.goodsStart = markNumber("5", 207);
    o.goodsLength = markNumber("5", 209);
    o.priceStart = markNumber("5", 211);
    o.priceLength = markNumber("5", 213);
    o.remarkStart = markNumber("5", 215);
    o.remarkLength = markNumber("5", 217);
    o.timedPromotion = getNmark("9", 299, 1) == "1";
    o.priceDecimals = priceDecimals;
    o.today = env().date("_xtoday");
    o.now = Clock::now();
    return o;
}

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
    if (!digits) return Decimal();
    return Decimal::parse(t.left(end)).value_or(Decimal());
}

namespace {

// The timed promotion on the goods' line: its price inside its weekdays, or, for goods
// sold only under the promotion, a stop outside them. A stop takes back this touch:
// a new line goes, a raised line is lowered again, so earlier touches stay.
void applyTimedPromotion(db::Database& db, Order& order, GoodsTouchResult& result, bool raised,
                         const GoodsTouchOptions& o) {
    OrderLine& line = order.line(result.lineIndex);
    const auto promo = timedPromotion(db, line.goodno, o.now);
    if (!promo) return;
    const bool onlyUnderPromotion = dec(*promo, "day10") == 1;
    if (anyWeekday(*promo) || onlyUnderPromotion) {
        if (!weekdayMarked(*promo, o.now.date())) {
            if (!onlyUnderPromotion) return;
            result.message = QStringLiteral("S 此商品為限時促銷");
            if (raised) order.raiseQuantity(result.lineIndex, -1);
            else order.removeLine(result.lineIndex);
            result.lineIndex = -1;
            return;
        }
    }
    const Decimal promprice = dec(*promo, "promprice"), promdis = dec(*promo, "promdis");
    if (!promprice.isZero()) line.saleprice2 = promprice;
    else if (!promdis.isZero()) line.saleprice2 = (line.saleprice2 * promdis).divide(100, o.priceDecimals);
    else return;
    line.saleprice = line.saleprice2;
    line.okind = QStringLiteral("促");
}

}  // namespace

GoodsTouchResult touchGoods(db::Database& db, Order& order, const QString& rawCode, const QString& customer,
                            const GoodsTouchOptions& o) {
    GoodsTouchResult result;
    const QString code = rawCode.trimmed();
    if (code.isEmpty()) return result;

    // A sale stop in force between its days (an empty first day counts as earlier than
    // every date, an empty last day never ends a stop).
    if (auto stop = firstRow(db, "endsales", {{"goodno", code}}); stop && dec(*stop, "gmark").isZero()) {
        const QDate from = stop->value("besdate").toDate(), to = stop->value("eesdate").toDate();
        if ((!from.isValid() || from <= o.today) && to.isValid() && o.today <= to) {
            result.message = QStringLiteral("S 此商品目前於") + dateText(from) + "~" + dateText(to) +
                             QStringLiteral("停賣狀態,請選擇其它商品");
            return result;
        }
    }

    int level = 0;
    Decimal customerFactor = 1;
    if (auto c = firstRow(db, "ctm", {{"ctmno", customer}}); c && !customer.isEmpty()) {
        level = int(dec(*c, "outside").toInt64());
        customerFactor = factor(dec(*c, "discrate"));
    }
    if (!o.dealerLevels) level = 0;

    std::optional<Row> goods;
    bool combined = false;
    Decimal barcodePrice;
    QString remark;
    if (o.combinedBarcode) {
        barcodePrice = leadingNumber(part(code, o.priceStart, o.priceLength));
        goods = findGoods(db, part(code, o.goodsStart, o.goodsLength).trimmed());
        combined = goods.has_value();
        // The remark belongs to the goods the combined reading found, not to an
        // ordinary goods number that happens to be long enough.
        if (combined) remark = part(code, o.remarkStart, o.remarkLength);
    }
    if (!goods) goods = findGoods(db, code);
    if (!goods) {
        result.message = QStringLiteral("S 無此貨品,請重新輸入");
        return result;
    }
    const Row& g = *goods;
    const QString goodno = g.value("goodno").toString();
    const Decimal list = dec(g, "listprice");
    const Decimal dealer = level >= 1 && level <= 5 ? dec(g, "listprice" + QString::number(level)) : list;
    Decimal price;
    if (combined) price = barcodePrice;
    else if (list.isNegative() && g.value("kindno").toString().startsWith(QStringLiteral("折扣"))) price = list;
    else if (o.priceMode == '1') price = dealer;
    else if (o.priceMode == '2') price = (dealer * factor(dec(g, "discrate"))).round(o.priceDecimals);
    else if (o.priceMode == '3') price = (dealer * customerFactor).round(o.priceDecimals);
    else if (o.priceMode == '4') {
        const auto row = firstRow(db, "cgitem", {{"goodno", goodno}, {"ctmno", customer}});
        const QDate until = row ? row->value("edate").toDate() : QDate();
        if (row && (!until.isValid() || until >= o.today)) price = dec(*row, "saleprice");
    } else price = list;
    if (price.isZero()) price = list;
    const Decimal cost = o.standardCost ? dec(g, "scost") : dec(g, "cost");

    if (o.accumulate) {
        const auto& lines = order.lines();
        for (int i = 0; i < lines.size(); ++i)
            if (!lines[i].deleted && lines[i].goodno == goodno && lines[i].okind != QStringLiteral("附")) {
                order.raiseQuantity(i, 1);
                result.lineIndex = i;
                break;
            }
    }
    const bool raised = result.lineIndex >= 0;
    if (!raised) {
        NewLine n;
        n.goodno = goodno;
        n.goodname = g.value("goodname").toString();
        n.price = price;
        n.cost = cost;
        n.rem = remark;
        result.lineIndex = order.addGoodsLine(n);
    }
    if (o.timedPromotion) applyTimedPromotion(db, order, result, raised, o);
    return result;
}

}  // namespace zv::orderentry
