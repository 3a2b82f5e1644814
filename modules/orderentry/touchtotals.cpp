/*
 * Adds up an order in passes over its live lines: the first gives count, quantity and amount, the
 * second, run when the goods' marks count, rebuilds the invoice amount and its zero-rated part.
 * The tax comes last because its base is taken from these sums.
 */
#include "touchtotals.h"

namespace zv::orderentry {

bool taxShownApart(const QString& invoiceKind) {
    const QString kind = invoiceKind.trimmed();
    return kind == QStringLiteral("三聯") || kind == QStringLiteral("Plus_tax");
}

OrderTotals orderTotals(const Order& order, const TotalsRule& rule, const TaxMarkReader& marks, const QString& invoiceKind,
                        const Decimal& hostTax) {
    OrderTotals t;
    for (const OrderLine& l : order.lines()) {
        if (l.deleted || l.okind.trimmed() == QStringLiteral("刪")) continue;
        ++t.lines;
        // An attached line left out of the quantity still counts in the lines and the amount.
        if (!rule.quantityOfMainLines || l.okind.trimmed() != QStringLiteral("附")) t.quantity += l.tradeqty;
        t.amount += rule.fromGamount ? l.gamount.round(rule.amountDecimals) : order.lineAmount(l);
    }
    t.quantity = t.quantity.round(rule.qtyDecimals);
    t.invoiceAmount = t.amount;
    if (rule.taxFromMarks) {
        t.invoiceAmount = Decimal();
        for (const OrderLine& l : order.lines()) {
            if (l.deleted || l.okind.trimmed() == QStringLiteral("刪")) continue;
            // Without a reader, or for goods it does not find, the line counts as ordinary taxable
            // goods.
            const TaxMarks m = marks ? marks(l.goodno).value_or(TaxMarks{}) : TaxMarks{};
            const Decimal amount = order.lineAmount(l);
            if (!m.notax) t.invoiceAmount += amount;
            if (m.specialTax && !m.taxInside) t.invoiceAmount -= (l.tradeqty * m.stax).round(rule.amountDecimals);
            if (m.zeroRated) t.zeroRated += amount;
        }
    }
    t.tax = hostTax;
    if (taxShownApart(invoiceKind)) {
        const Decimal base = rule.taxFromMarks ? t.invoiceAmount - t.zeroRated : t.amount;
        // Base 1000 at rate 5: 5000 / 100 = 50.
        t.tax = (base * rule.rate).divide(100, rule.amountDecimals);
    }
    return t;
}

}  // namespace zv::orderentry
