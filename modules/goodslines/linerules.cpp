/*
 * Finds the goods and the default price for a document line, and writes and reads the fixed-width
 * texts exchanged with the quantity and rate dialogs. Each writer and its reader depend on the
 * same column positions, so a width changed in one must be changed in the other. The remaining
 * functions turn settings into option values and list the fields of the take-over work table.
 */
#include "linerules.h"

#include "modules/shared/currency.h"

#include "schema/st/st.h"
#include "services/db/rows.h"
#include "services/settingnames.h"
#include "services/settings.h"

namespace zv::purchasing {

using schema::stTable;

namespace {

// Brings a value into the form the field is stored in, so that the comparison in the query can
// match.
QVariant bound(const db::TableDef& t, const QString& field, const QString& v) {
    const auto& f = t.field(field);
    return f.toStorage(f.normalize(v));
}

// A number right-aligned in `width` characters with `decimals` decimals.
QString figure(const Decimal& d, int width, int decimals) { return d.round(decimals).toString(decimals).rightJustified(width); }

// A blank, unreadable or missing stretch of text counts as 0, so a text that is too short gives
// zeros instead of failing.
Decimal numberAt(const QString& text, int from, int width) {
    return Decimal::parse(text.mid(from, width).trimmed()).value_or(Decimal(0));
}

}  // namespace

std::optional<QString> matchGoods(db::Database& db, const QString& typed, bool barcodeFirst) {
    const auto& goods = stTable("goods");
    const QString code = typed.trimmed();
    if (code.isEmpty()) return std::nullopt;
    auto goodnoOf = [&](const QString& field) -> std::optional<QString> {
        // If several goods share the value, the one with the lowest record number is taken, so the
        // same input keeps giving the same goods.
        db::Statement s = db.prepare(QString("SELECT goodno FROM %1 WHERE %2 = ?1 ORDER BY %3 LIMIT 1")
                                         .arg(goods.qualifiedName(), field, db::kRecnoColumn));
        s.bind(1, bound(goods, field, code));
        if (!s.step()) return std::nullopt;
        return s.columnText(0);
    };
    if (barcodeFirst)
        if (auto byBarcode = goodnoOf("gbarcode")) return byBarcode;
    return goodnoOf("goodno");
}

PriceRule priceRuleOf(const QString& setting) {
    if (setting == "0") return PriceRule::AverageCost;
    if (setting == "1") return PriceRule::LatestPurchase;
    // Any other setting, a blank one included, means that no price is proposed.
    return PriceRule::None;
}

Decimal costInCurrency(db::Database& db, const QString& goodno, const Decimal& exrate, int priceDecimals) {
    const auto& goods = stTable("goods");
    const auto row = db::firstRow(db, goods, {"goodno"}, {goodno});
    if (!row) return 0;
    const Decimal cost = db::readFields(db, goods, *row, {"cost"}).value(0).value<Decimal>();
    // The cost is held in local currency: 64 at a rate of 32 gives 2. conversionRate keeps a rate
    // of 0 from becoming the divisor.
    return cost.divide(conversionRate(exrate), priceDecimals);
}

std::optional<Decimal> latestPurchasePrice(db::Database& db, const QString& goodno, const QString& supno) {
    const auto& lines = stTable("ipitem");
    // Among lines of the same date the highest record number wins, so the line recorded last
    // counts as the latest.
    db::Statement s = db.prepare(QString("SELECT saleprice FROM %1 WHERE goodno = ?1 AND supno = ?2 "
                                         "ORDER BY tradedate DESC, %2 DESC LIMIT 1")
                                     .arg(lines.qualifiedName(), db::kRecnoColumn));
    s.bind(1, bound(lines, "goodno", goodno));
    s.bind(2, bound(lines, "supno", supno));
    if (!s.step()) return std::nullopt;
    return s.columnAs(0, lines.field("saleprice")).value<Decimal>();
}

Decimal defaultLinePrice(db::Database& db, PriceRule rule, const QString& goodno, const QString& supno, const Decimal& exrate,
                         int priceDecimals, bool fallBackToCost) {
    switch (rule) {
    case PriceRule::AverageCost: return costInCurrency(db, goodno, exrate, priceDecimals);
    case PriceRule::LatestPurchase:
        // A price that is found is returned as recorded, without using the exchange rate; only the
        // cost is converted. A recorded price of 0 counts as found and does not fall back to the
        // cost.
        if (auto p = latestPurchasePrice(db, goodno, supno)) return *p;
        return fallBackToCost ? costInCurrency(db, goodno, exrate, priceDecimals) : Decimal(0);
    case PriceRule::None: break;
    }
    return 0;
}

Decimal packedQuantity(const Packing& p, int quantityDecimals) {
    // Rounded once, after the sum, so the 4-decimal factors keep their precision: 3 × 0.3333 =
    // 0.9999 becomes 1.00 at 2 decimals.
    return (p.pqty1 * p.pquan1 + p.pqty2 * p.pquan2 + p.pqty4).round(quantityDecimals);
}

QString quantityRequestText(const QuantityRequest& r, int quantityDecimals) {
    const Packing& p = r.packing;
    auto unit = [](const QString& u) { return u.left(4).leftJustified(4); };
    // The widths add up to 20 + 3×13 + 2×10 + 3×4 + 13 + 1 = 105. Codes and units are cut to fit
    // but figures are not, so each figure must fit its width or everything after it shifts.
    return r.goodno.left(20).leftJustified(20) + figure(p.pqty1, 13, quantityDecimals) + figure(p.pqty2, 13, quantityDecimals) +
           figure(p.pqty4, 13, quantityDecimals) + figure(p.pquan1, 10, 4) + figure(p.pquan2, 10, 4) + unit(p.punit1) +
           unit(p.punit2) + unit(p.unit) + figure(r.tradeqty, 13, quantityDecimals) + QString::number(r.mode).right(1);
}

QuantityRequest readQuantityRequest(const QString& text) {
    QuantityRequest r;
    // The offsets below are the running sums of the widths in quantityRequestText. The goods code
    // keeps its padding, while the unit names are trimmed.
    r.goodno = text.left(20);
    Packing& p = r.packing;
    p.pqty1 = numberAt(text, 20, 13);
    p.pqty2 = numberAt(text, 33, 13);
    p.pqty4 = numberAt(text, 46, 13);
    p.pquan1 = numberAt(text, 59, 10);
    p.pquan2 = numberAt(text, 69, 10);
    p.punit1 = text.mid(79, 4).trimmed();
    p.punit2 = text.mid(83, 4).trimmed();
    p.unit = text.mid(87, 4).trimmed();
    r.tradeqty = numberAt(text, 91, 13);
    // A text without this last character gives mode 0, not the struct's default of 2.
    r.mode = text.mid(104, 1).toInt();
    return r;
}

QString quantityAnswerText(const QuantityAnswer& a) {
    const Packing& p = a.packing;
    // The total comes first here, unlike in the request, and quantities have 3 decimals whatever
    // the quantity setting is. The text is 1 + 4×13 + 2×10 = 73 characters long.
    return "Y" + figure(a.tradeqty, 13, 3) + figure(p.pqty1, 13, 3) + figure(p.pqty2, 13, 3) + figure(p.pqty4, 13, 3) +
           figure(p.pquan1, 10, 4) + figure(p.pquan2, 10, 4);
}

std::optional<QuantityAnswer> readQuantityAnswer(const QString& text) {
    if (!text.startsWith('Y')) return std::nullopt;
    QuantityAnswer a;
    a.tradeqty = numberAt(text, 1, 13);
    a.packing.pqty1 = numberAt(text, 14, 13);
    a.packing.pqty2 = numberAt(text, 27, 13);
    a.packing.pqty4 = numberAt(text, 40, 13);
    a.packing.pquan1 = numberAt(text, 53, 10);
    a.packing.pquan2 = numberAt(text, 63, 10);
    return a;
}

QString taxRateAnswerText(const Decimal& rate) { return "Y" + figure(rate, 8, 2); }

std::optional<Decimal> readTaxRateAnswer(const QString& text) {
    if (!text.startsWith('Y')) return std::nullopt;
    return numberAt(text, 1, 8);
}

AccountMonthOptions accountMonthSettings() {
    return {.shortForm = getNmark("5", kAccountMonthFormPos, 1) == "0", .rocYear = sysmark::dateOrder() == "0"};
}

TaxOptions purchaseTaxOptions() {
    TaxOptions t;
    t.amountDecimals = sysmark::amountDecimals().toInt();
    t.priceDecimals = sysmark::priceDecimals().toInt();
    t.taxTyped = sysmark::taxTyped() == "1";
    // The rate stays 5 unless the custom rate is switched on with "!" and its text reads as a
    // number.
    t.taxRate = 5;
    if (sysmark::customTaxRateOn() == "!")
        if (const auto r = Decimal::parse(sysmark::customTaxRate().trimmed())) t.taxRate = *r;
    return t;
}

QString localCurrency() {
    const QString c = sysmark::localCurrency().trimmed();
    return c.isEmpty() ? QStringLiteral("NTD") : c;
}

}  // namespace zv::purchasing

namespace zv::purchasing {

QVector<db::FieldDef> goodsTakeOverFields() {
    const auto& goods = stTable("goods");
    // The goods fields take their definitions from the goods table, so values copied by
    // takeOverGoods keep type and size. Its field list and this one have to name the same goods
    // fields.
    QVector<db::FieldDef> out{db::I("chktype")};
    for (const char* f :
         {"goodno", "goodname", "quantity", "unit", "listprice", "cost", "punit1", "punit2", "pquan1", "pquan2", "scost"})
        out << goods.field(f);
    out << db::N("tradeqty", 13, 3) << db::N("saleprice", 14, 4) << db::N("saleprice2", 14, 4);
    return out;
}

}  // namespace zv::purchasing
