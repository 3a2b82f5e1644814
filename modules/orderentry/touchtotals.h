#pragma once
// The order's totals after a goods touch: line count, quantity, amount, the invoice
// amounts from the goods' tax marks, and the tax of an invoice that shows it apart.
#include "order.h"

#include <functional>
#include <optional>

namespace zv::orderentry {

// A goods item's tax marks.
struct TaxMarks {
    bool notax = false;  // tax-free goods
    bool specialTax = false;
    bool taxInside = false;  // with the special tax: kept inside the taxable amount
    bool zeroRated = false;
    Decimal stax;  // special tax per unit
};
// The marks of a goods number; none when the goods is not found.
using TaxMarkReader = std::function<std::optional<TaxMarks>(const QString& goodno)>;

struct TotalsRule {
    bool fromGamount = false;          // the amount sums the lines' stored amounts
    bool quantityOfMainLines = false;  // attached lines left out of the quantity
    bool taxFromMarks = false;         // invoice amounts from the goods' tax marks
    Decimal rate = 5;                  // per cent
    int qtyDecimals = 0;
    int amountDecimals = 0;
};

struct OrderTotals {
    int lines = 0;
    Decimal quantity;
    Decimal amount;
    Decimal invoiceAmount;  // bearing tax
    Decimal zeroRated;
    Decimal tax;
};

// Whether an invoice kind shows the tax apart: "三聯" (triplicate), "Plus_tax" in the
// English texts.
bool taxShownApart(const QString& invoiceKind);

// The totals of the order's live lines. The tax of an invoice that shows it apart is
// the rate of the amount (with tax marks: of the invoice amount less its zero-rated
// part); any other invoice keeps the tax the host had.
OrderTotals orderTotals(const Order& order, const TotalsRule& rule, const TaxMarkReader& marks, const QString& invoiceKind,
                        const Decimal& hostTax);

}  // namespace zv::orderentry
