/*
 * Turns quantity and price lines into amount, tax and total. linesAmount rounds line by line, and
 * the document functions build on it. followingTotals only decides whether the held tax counts as
 * computed, then leaves the sums to documentTotals; pricesWithoutTax gets its tax by comparing two
 * line sums.
 */
#include "totals.h"

namespace zv::purchasing {

Decimal lineTotal(const PriceLine& line, int amountDecimals) { return (line.quantity * line.price).round(amountDecimals); }

Decimal linesAmount(const QVector<PriceLine>& lines, int amountDecimals) {
    Decimal sum;
    for (const auto& l : lines) sum += lineTotal(l, amountDecimals);
    return sum;
}

Decimal taxAtRate(const Decimal& amount, const Decimal& ratePercent) { return (amount * ratePercent).divide(100, 0); }

Totals documentTotals(const QVector<PriceLine>& lines, int taxmark, const Decimal& currentTax, const TaxOptions& options) {
    Totals t;
    t.amount = linesAmount(lines, options.amountDecimals);
    const Decimal computed = taxmark == kTaxAdded ? taxAtRate(t.amount, options.taxRate) : Decimal(0);
    t.tax = options.taxTyped && !currentTax.isZero() ? currentTax : computed;
    t.tamount = t.amount + t.tax;
    return t;
}

Totals followingTotals(const QVector<PriceLine>& lines, int taxmark, const Decimal& currentTax, const Decimal& amountBefore,
                       const TaxOptions& options) {
    // Passing 0 makes documentTotals use the computed tax. On tax kind 1 at 5 percent, a held 50
    // matches an amountBefore of 1000 and becomes 60 at 1200; a held 48 stays.
    const bool computed = !options.taxTyped || currentTax.isZero() || currentTax == taxAtRate(amountBefore, options.taxRate);
    return documentTotals(lines, taxmark, computed ? Decimal(0) : currentTax, options);
}

TaxExclusive pricesWithoutTax(const QVector<PriceLine>& lines, const TaxOptions& options) {
    const Decimal divisor = Decimal(1) + options.taxRate.divide(100, 6);
    TaxExclusive r;
    QVector<PriceLine> converted = lines;
    for (auto& l : converted) {
        l.price = l.price.divide(divisor, options.priceDecimals);
        r.prices << l.price;
    }
    const Decimal before = linesAmount(lines, options.amountDecimals);
    r.totals.amount = linesAmount(converted, options.amountDecimals);
    // Taking the tax from the difference absorbs the rounding: 3 at 10 become 3 at 9.5238, amount
    // 29, tax 1, total 30.
    r.totals.tax = (before - r.totals.amount).round(0);
    r.totals.tamount = r.totals.amount + r.totals.tax;
    return r;
}

}  // namespace zv::purchasing
