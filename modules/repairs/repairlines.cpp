/*
 * Fills the prices, costs, discounts and totals of repair order lines from the goods and customer
 * tables under two system settings. The goods' six prices are read first, then the price setting
 * picks one of them, both for a single typed line and for a batch of ticked goods. Functions given
 * a line cursor walk it from top to bottom, write each row in place and leave it on the first row,
 * so the caller's position is lost. The rest reads stored repair lines or converts the rate
 * dialogs' answer to and from fixed-width text.
 */
#include "repairlines.h"

#include "repairorder.h"

#include "framework/document/docparts.h"
#include "framework/controls/pickparts.h"

#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"

namespace zv::repairs {

namespace {

QVariant lineDecimal(const Decimal& d) { return QVariant::fromValue(d); }
const Decimal kPercent = Decimal::fromUnits(1, 2);  // 0.01

// A value that is not a Decimal is read as a whole number, and an invalid variant gives 0, which
// is what an empty price list turns into.
Decimal number(const QVariant& v) {
    return v.userType() == qMetaTypeId<Decimal>() ? v.value<Decimal>() : Decimal(v.toLongLong());
}

// The tier price of the customer (ctm.outside 0 to 5), the list price when it is 0.
Decimal tierPrice(db::Database& db, const QVariantList& prices, const QString& ctmno) {
    const QVariantList owner = fw::recordFields(db, "ctm", {"ctmno"}, {ctmno}, {"outside"});
    const int tier = owner.isEmpty() ? 0 : int(number(owner[0]).toInt64());
    // A tier outside the list counts as price 0 and so ends at the list price too. With outside 2
    // and listprice2 90 the result is 90; with listprice2 0 it is listprice.
    const Decimal price = tier >= 0 && tier < prices.size() ? number(prices[tier]) : Decimal(0);
    return price.isZero() ? number(prices.value(0)) : price;
}

QVariantList goodsPrices(db::Database& db, const QString& goodno) {
    // The order matters: a customer's tier is used directly as the index into this list.
    const QStringList fields{"listprice", "listprice1", "listprice2", "listprice3", "listprice4", "listprice5"};
    const QVariantList v = fw::recordFields(db, "goods", {"goodno"}, {goodno}, fields);
    // Six zeros stand in for goods not on file, so callers can index the result without checking
    // it.
    return v.isEmpty() ? QVariantList(fields.size(), lineDecimal(Decimal(0))) : v;
}

// No value means the setting gives no price, which differs from a price of 0; callers decide what
// to do with it.
std::optional<Decimal> defaultPrice(db::Database& db, const QVariantList& prices, const QString& ctmno) {
    const QString rule = sysmark::repairDealerPrice();
    if (rule == "0") return number(prices[0]);
    if (rule == "1") return tierPrice(db, prices, ctmno);
    return std::nullopt;
}

}  // namespace

LinePrices linePrices(db::Database& db, const QString& goodno, const QString& ctmno, int priceDecimals) {
    LinePrices out;
    // The field order matches the cost setting: "0" takes index 0, scost, and "1" takes index 1,
    // cost.
    const QVariantList costs = fw::recordFields(db, "goods", {"goodno"}, {goodno}, {"scost", "cost"});
    const QString costRule = sysmark::repairCostRule();
    if (costRule == "0" || costRule == "1")
        out.cost = (costs.isEmpty() ? Decimal(0) : number(costs[costRule == "0" ? 0 : 1])).round(priceDecimals);
    out.price = defaultPrice(db, goodsPrices(db, goodno), ctmno);
    return out;
}

std::unique_ptr<db::Cursor> priceHistory(const QString& goodno, const QString& ctmno) {
    return fw::selectRows(
        tempfile("C"), {"orvitem",
                        {"tradeno", "tradedate", "ctmno", "saleprice"},
                        {fw::lookedUpField(db::C("ctmname", 50), "ctmno", "SELECT ctmname FROM st.ctm WHERE ctmno = ? LIMIT 1")},
                        {{fw::Match::Equals, "goodno", goodno}, {fw::Match::Equals, "ctmno", ctmno}},
                        {"tradedate"}});
}

void applyDiscountRate(db::Cursor& lines, const Decimal& rate, int a) {
    for (lines.goTop(); !lines.eof(); lines.skip()) {
        // The discount covers parts only, not wkprice. Price 120 × quantity 3 gives 360, and a
        // rate of 10 gives a discount of 36. It must be stored before lineTotal reads disprice
        // back.
        const Decimal parts = (lines.decimal("saleprice") * lines.decimal("tradeqty")).round(a);
        lines.setValue("disprice", lineDecimal((parts * rate * kPercent).round(a)));
        lines.setValue("discrate", lineDecimal(rate));
        lines.setValue("gamount", lineDecimal(lineTotal(lines.decimal("tradeqty"), lines.decimal("saleprice"),
                                                        lines.decimal("disprice"), lines.decimal("wkprice"), a)));
    }
    lines.goTop();
}

void appendChosenGoods(db::Database& db, db::Cursor& chosen, db::Cursor& lines, const QString& ctmno, int p, int a) {
    // Skips only past a kept row: the loop counts on deleteRow leaving the cursor on the row that
    // follows.
    for (lines.goTop(); !lines.eof();) {
        if (lines.text("goodno").trimmed().isEmpty() || lines.decimal("tradeqty").isZero()) lines.deleteRow();
        else lines.skip();
    }
    const bool standardCost = sysmark::repairCostRule() == "0";
    for (chosen.goTop(); !chosen.eof(); chosen.skip()) {
        if (chosen.integer("chktype") != 1) continue;
        const QString goodno = chosen.text("goodno");
        // Cost and price are written into the work row first because the copy by field name below
        // carries them to the new line.
        chosen.setValue("cost", lineDecimal((standardCost ? chosen.decimal("scost") : chosen.decimal("cost")).round(p)));
        // Where the setting gives no price, 0 replaces whatever saleprice the work row held.
        chosen.setValue("saleprice", lineDecimal(defaultPrice(db, goodsPrices(db, goodno), ctmno).value_or(Decimal(0))));
        lines.append();
        // Fields taken by name.
        for (const db::FieldDef& f : chosen.fields())
            if (lines.fieldIndex(f.name) >= 0 && f.name != "chktype") lines.setValue(f.name, chosen.value(f.name));
    }
    // Numbering waits until rows have gone and come, so no gaps remain: three lines with one
    // blank, plus two ticked goods, become 1 to 4. Totals of the lines that were already there are
    // computed again as well.
    int n = 0;
    for (lines.goTop(); !lines.eof(); lines.skip()) {
        lines.setValue("line_no", lineDecimal(Decimal(++n)));
        lines.setValue("gamount", lineDecimal(lineTotal(lines.decimal("tradeqty"), lines.decimal("saleprice"),
                                                        lines.decimal("disprice"), lines.decimal("wkprice"), a)));
    }
    lines.goTop();
}

QStringList repairedGoods(db::Database& db, const QString& ctmno, const QString& fromCode, const QString& toCode,
                          const QDate& from, const QDate& to) {
    // Dates are bound as ISO text, whose string order is also date order. Lines with a blank goods
    // code are left out even when the range starts at blank.
    db::Statement s = db.prepare(
        "SELECT DISTINCT goodno FROM rv.orvitem WHERE ctmno = ?1 AND goodno >= ?2 AND goodno <= ?3 "
        "AND tradedate >= ?4 AND tradedate <= ?5 AND goodno <> '' ORDER BY goodno COLLATE BIG5");
    s.bindAll({ctmno, fromCode, toCode, from.isValid() ? from.toString(Qt::ISODate) : QString(),
               to.isValid() ? to.toString(Qt::ISODate) : QString()});
    QStringList out;
    while (s.step()) out << s.column(0).toString();
    return out;
}

QString rateAnswerText(const RateAnswer& a) {
    return "Y" + a.value.toString(4).rightJustified(14) + a.rate.toString(4).rightJustified(10);
}

std::optional<RateAnswer> readRateAnswer(const QString& text) {
    // 25 is the mark plus both fields, 1 + 14 + 10, so the value starts at position 1 and the rate
    // at 15.
    if (!text.startsWith('Y') || text.size() < 25) return std::nullopt;
    const auto value = Decimal::parse(text.mid(1, 14).trimmed());
    const auto rate = Decimal::parse(text.mid(15, 10).trimmed());
    // A field that does not parse counts as a cancel, so a caller never gets half an answer.
    if (!value || !rate) return std::nullopt;
    return RateAnswer{*value, *rate};
}

// Rounds once, after both multiplications: 1200 at a rate of 85 gives 1020.
Decimal atRate(const Decimal& base, const Decimal& rate, int priceDecimals) {
    return (base * rate * kPercent).round(priceDecimals);
}

}  // namespace zv::repairs
