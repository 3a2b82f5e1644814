#pragma once
// Totals and tax of purchases and purchase returns.
#include "services/decimal.h"

#include <QVector>

namespace zv::purchasing {

// Tax kinds (`taxmark`).
enum TaxKind : int { kTaxAdded = 1, kTaxIncluded = 2, kZeroRated = 3 };

struct TaxOptions {
    int amountDecimals = 0;  // setting 1/252
    int priceDecimals = 4;   // setting 1/251
    bool taxTyped = false;   // setting 2/121 is "1": a typed tax stays as typed
    Decimal taxRate = 5;     // percent: 5, or setting 1/258 when 1/262 is "!"
};

struct PriceLine {
    Decimal quantity;  // tradeqty
    Decimal price;     // saleprice
};

struct Totals {
    Decimal amount;
    Decimal tax;
    Decimal tamount;
};

// One line's total, rounded to the amount decimals before it is summed.
Decimal lineTotal(const PriceLine& line, int amountDecimals);
Decimal linesAmount(const QVector<PriceLine>& lines, int amountDecimals);

// The tax at a rate in percent, in whole currency units.
Decimal taxAtRate(const Decimal& amount, const Decimal& ratePercent);

// Totals of a document from its lines and tax kind. `currentTax` is the tax the
// document holds: with typed taxes it stays, unless it is 0 on tax kind 1.
Totals documentTotals(const QVector<PriceLine>& lines, int taxmark, const Decimal& currentTax, const TaxOptions& options);

// Totals of a document while its lines or its tax kind change. A computed tax follows
// them: always when taxes are not typed, else a tax of 0 or the one the amount held
// before the change (`amountBefore`) gives at the rate; any other tax was typed and
// stays as typed.
Totals followingTotals(const QVector<PriceLine>& lines, int taxmark, const Decimal& currentTax, const Decimal& amountBefore,
                       const TaxOptions& options);

// The lines' prices read as tax-inclusive and turned into prices before tax: each
// price is divided by 1 + rate/100; the document becomes tax kind 1 with the
// difference of the line sums as its tax.
struct TaxExclusive {
    QVector<Decimal> prices;  // the new saleprice of each line, in line order
    Totals totals;
    int taxmark = kTaxAdded;
};
TaxExclusive pricesWithoutTax(const QVector<PriceLine>& lines, const TaxOptions& options);

}  // namespace zv::purchasing
