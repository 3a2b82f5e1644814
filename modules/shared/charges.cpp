/*
 * Works out prices, discount rates, line amounts, tax and totals of a document with charge lines.
 * The upper functions are plain arithmetic on Decimal values, steered by a ChargeSettings that
 * chargeSettings() fills from the system settings. The lower ones apply that arithmetic to header
 * and line cursors: they add the default lines, sum the lines, write the totals into the header
 * and make the lines ready for saving. Rounding differs between them on purpose of the caller's
 * choice: one total sums quantity times price, the other the stored line amounts.
 */
#include "charges.h"

#include "modules/shared/currency.h"
#include "schema/rc/rc.h"
#include "services/settingnames.h"
#include "services/settings.h"

namespace zv::reservations {

// Any text other than 0 or 1, an empty one included, means zero-rated.
int defaultTaxKind(const ChargeSettings& s) {
    const QString k = s.taxKind.trimmed();
    if (k == "0") return kTaxAdded;
    if (k == "1") return kTaxIncluded;
    return kZeroRated;
}

// The rate is a percentage. The custom one counts only for tax added on top; otherwise it is 5.
Decimal taxRateFor(int taxmark, const ChargeSettings& s) {
    return taxmark == kTaxAdded && s.customTaxRate ? s.taxRate : Decimal(5);
}

QString defaultCurrency(const QString& setting) {
    const QString c = setting.trimmed();
    return c.isEmpty() || c == "000" ? QString("NTD") : c;
}

// A currency for which no rate is found counts one to one.
Decimal currencyRateOrOne(db::Database& db, const QString& curtype) {
    return purchasing::currencyRate(db, curtype).value_or(Decimal(1));
}

// A typed tax that is not zero wins whatever the tax kind; a zero one is worked out again. With
// tax added at 5, an amount of 1000 gives tax 50 and total 1050. For the other kinds the tax stays
// zero and the total equals the amount.
Totals documentTotals(const Decimal& amount, int taxmark, const Decimal& currentTax, const ChargeSettings& s) {
    Totals t;
    t.amount = amount;
    if (s.taxTyped && !currentTax.isZero()) t.tax = currentTax;
    else if (taxmark == kTaxAdded) t.tax = (amount * taxRateFor(taxmark, s)).divide(100, s.amountDecimals);
    t.tamount = t.amount + t.tax;
    return t;
}

// The reverse of documentTotals, starting from a total with the tax in it. At rate 5 and no
// decimals, 100 splits into 95 and 5. The tax is the remainder, not a rounded figure of its own,
// so the two parts always add up to the total.
Totals splitTotal(const Decimal& tamount, int taxmark, const ChargeSettings& s) {
    Totals t;
    t.tamount = tamount;
    t.amount = tamount;
    if (taxmark == kTaxAdded) {
        t.amount = (tamount * 100).divide(Decimal(100) + taxRateFor(taxmark, s), s.amountDecimals);
        t.tax = tamount - t.amount;
    }
    return t;
}

Decimal lineAmount(const Decimal& quantity, const Decimal& price, int amountDecimals) {
    return (quantity * price).round(amountDecimals);
}

Decimal priceFromAmount(const Decimal& amount, const Decimal& quantity, int priceDecimals) {
    return quantity.isZero() ? Decimal(0) : amount.divide(quantity, priceDecimals);
}

namespace {

// For a reservation the rate follows the price each time; under other rules a rate already there
// is kept. A price of 450 against a list price of 500 gives 90. Without a list price there is
// nothing to divide by, hence the fixed 100 or 0.
void deriveRate(ChargeLine& line, LineRules rules, const ChargeSettings& s) {
    const bool reservation = rules == LineRules::Reservation;
    if (!reservation && !line.discrate.isZero()) return;
    if (line.saleprice2.isZero()) line.discrate = reservation ? Decimal(100) : Decimal(0);
    else line.discrate = (line.saleprice * 100).divide(line.saleprice2, s.rateDecimals);
}

}  // namespace

void enterLine(ChargeLine& line, LineInput input, LineRules rules, const ChargeSettings& s) {
    switch (input) {
    case LineInput::ListPrice:
    case LineInput::Rate:
        // A net price already present is not overwritten by a new list price or rate. When it is
        // zero, list price 200 at rate 90 fills in 180.
        if (line.saleprice.isZero()) line.saleprice = (line.saleprice2 * line.discrate).divide(100, s.priceDecimals);
        break;
    case LineInput::NetPrice: deriveRate(line, rules, s); break;
    case LineInput::Amount:
        // The price is derived from the amount and rounded, so multiplying back could change what
        // was typed: 100 for 3 pieces gives 33.33, which makes 99.99. When amounts may not be
        // typed, the amount is computed again below from quantity and price.
        if (s.amountTyped) {
            line.saleprice = priceFromAmount(line.gamount, line.tradeqty, s.priceDecimals);
            deriveRate(line, rules, s);
            return;  // the typed amount stands
        }
        break;
    case LineInput::Quantity: break;
    }
    line.gamount = lineAmount(line.tradeqty, line.saleprice, s.amountDecimals);
}

QVector<DefaultItem> defaultItems(db::Database& db) {
    QVector<DefaultItem> out;
    db::Statement q =
        db.prepare(QString("SELECT itemno, unit, amount FROM rc.costi WHERE bmark = 1 ORDER BY %1").arg(db::kRecnoColumn));
    const db::FieldDef& amount = schema::rcTable("costi").field("amount");
    while (q.step()) out.push_back({q.columnText(0), q.columnText(1), q.columnAs(2, amount).value<Decimal>()});
    return out;
}

// Numbering starts at 1, and imaxno ends as the number of lines added, 0 if there are no default
// items. The sum of the rounded line amounts is returned; the header's totals are left to the
// caller.
Decimal addDefaultLines(db::Database& db, db::Cursor& header, db::Cursor& lines, const ChargeSettings& s) {
    Decimal sum;
    int n = 0;
    for (const DefaultItem& item : defaultItems(db)) {
        ++n;
        const Decimal amount = lineAmount(1, item.amount, s.amountDecimals);
        lines.append();
        lines.setValue("line_no", n);
        lines.setValue("pkno", n);
        lines.setValue("itemno", item.itemno);
        lines.setValue("unit", item.unit);
        lines.setValue("tradeqty", 1);
        lines.setValue("saleprice2", QVariant::fromValue(item.amount));
        lines.setValue("saleprice", QVariant::fromValue(item.amount));
        lines.setValue("discrate", 100);
        lines.setValue("gamount", QVariant::fromValue(amount));
        sum += amount;
    }
    header.setValue("imaxno", n);
    return sum;
}

// Sums the unrounded products, not the stored gamount: three lines worth 0.4 each make 1.2 even
// where each is stored as 0. The cursor goes back to the record it stood on.
Decimal linesAmount(db::Cursor& lines) {
    const int at = lines.recno();
    Decimal sum;
    for (lines.goTop(); !lines.eof(); lines.skip()) sum += lines.decimal("tradeqty") * lines.decimal("saleprice");
    lines.go(at);
    return sum;
}

Totals writeTotals(db::Cursor& header, db::Cursor& lines, const ChargeSettings& s, bool rounded) {
    const Decimal sum = linesAmount(lines);
    const int taxmark = int(header.integer("taxmark"));
    Totals t = documentTotals(sum, taxmark, header.decimal("tax"), s);
    // The total comes from the unrounded subtotal and tax.
    t.tamount = t.tamount.round(s.amountDecimals);
    // With no decimals, 10.3 plus a typed tax of 0.4 is stored as total 11 and amount 10. Rounding
    // the amount before adding would have made the total 10.
    if (rounded) t.amount = t.amount.round(s.amountDecimals);
    header.setValue("amount", QVariant::fromValue(t.amount));
    header.setValue("tax", QVariant::fromValue(t.tax));
    header.setValue("tamount", QVariant::fromValue(t.tamount));
    return t;
}

// Adds up the stored gamount values, so amounts typed by hand count as they stand, and unlike
// writeTotals it rounds neither subtotal nor total afterwards.
Totals writeLineAmountTotals(db::Cursor& header, db::Cursor& lines, const ChargeSettings& s) {
    const int at = lines.recno();
    Decimal sum;
    for (lines.goTop(); !lines.eof(); lines.skip()) sum += lines.decimal("gamount");
    lines.go(at);
    const Totals t = documentTotals(sum, int(header.integer("taxmark")), header.decimal("tax"), s);
    header.setValue("amount", QVariant::fromValue(t.amount));
    header.setValue("tax", QVariant::fromValue(t.tax));
    header.setValue("tamount", QVariant::fromValue(t.tamount));
    return t;
}

// Each copied field must exist under the same name in header and lines.
void stampLines(const db::Cursor& header, db::Cursor& lines, const QStringList& copied) {
    for (lines.goTop(); !lines.eof(); lines.skip())
        for (const QString& f : copied) lines.setValue(f, header.value(f));
    lines.goTop();
}

void prepareSaveLines(const db::Cursor& header, db::Cursor& lines, const QStringList& copied) {
    lines.goTop();
    int n = 0;
    while (!lines.eof()) {
        // Lines without an item or with zero quantity are dropped before numbering, so that
        // line_no runs from 1 without gaps: if the second of three is blank, the others become 1
        // and 2.
        if (lines.text("itemno").trimmed().isEmpty() || lines.decimal("tradeqty").isZero()) {
            lines.deleteRow();  // the next row becomes current
            continue;
        }
        lines.setValue("line_no", ++n);
        for (const QString& f : copied) lines.setValue(f, header.value(f));
        lines.skip();
    }
    lines.goTop();
}

ChargeSettings chargeSettings() {
    ChargeSettings s;
    s.priceDecimals = sysmark::priceDecimals().toInt();
    s.amountDecimals = sysmark::amountDecimals().toInt();
    s.rateDecimals = sysmark::discountDecimals().toInt();
    s.amountTyped = sysmark::lineAmountTyped() == "1";
    s.taxKind = sysmark::defaultTaxKind();
    s.customTaxRate = sysmark::customTaxRateOn() == "!";
    // A custom rate that cannot be parsed falls back to 5, the same rate as without one.
    s.taxRate = Decimal::parse(sysmark::customTaxRate().trimmed()).value_or(Decimal(5));
    s.taxTyped = sysmark::taxTyped() == "1";
    s.currency = sysmark::localCurrency();
    return s;
}

}  // namespace zv::reservations
