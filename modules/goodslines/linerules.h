#pragma once
// What the purchase and purchase-return windows do with a line alike: the goods a
// typed code or barcode names, the default unit price of a line, the price history
// of a goods from a supplier, and the texts the packing-quantity and tax-rate
// dialogs are asked and answer with.
#include "accountmonth.h"
#include "totals.h"

#include "services/db/database.h"
#include "services/decimal.h"

#include <QString>

#include <optional>

namespace zv::purchasing {

// ---------------------------------------------------------------- goods of a line

// The goods code `typed` names: with `barcodeFirst`, the goods of that barcode, else
// (or when no barcode matches) the goods of that code; nothing when neither is on file.
std::optional<QString> matchGoods(db::Database& db, const QString& typed, bool barcodeFirst);

// How a line without a price gets one.
enum class PriceRule {
    AverageCost,     // the goods' average cost in the document's currency
    LatestPurchase,  // the price of the supplier's latest purchase line of the goods
    None,
};
PriceRule priceRuleOf(const QString& setting);

// The goods' average cost divided by the rate (0 counts as 1), at the price decimals;
// 0 for a goods not on file.
Decimal costInCurrency(db::Database& db, const QString& goodno, const Decimal& exrate, int priceDecimals);
// The price of the latest purchase line (by date) of the goods from the supplier.
std::optional<Decimal> latestPurchasePrice(db::Database& db, const QString& goodno, const QString& supno);
// The default price of a line by `rule`; `fallBackToCost`: the latest purchase rule
// takes the average cost when the supplier never sold the goods (a batch take-over).
Decimal defaultLinePrice(db::Database& db, PriceRule rule, const QString& goodno, const QString& supno, const Decimal& exrate,
                         int priceDecimals, bool fallBackToCost = false);

// ---------------------------------------------------------------- packing units

struct Packing {
    Decimal pqty1, pqty2, pqty4;  // big units, middle units, base units
    Decimal pquan1, pquan2;       // base units per big and per middle unit
    QString punit1, punit2, unit;
};

// pqty1 × pquan1 + pqty2 × pquan2 + pqty4, at the quantity decimals.
Decimal packedQuantity(const Packing& p, int quantityDecimals);

// The 105-character request of the packing-quantity dialog: goods code, counts,
// factors, unit names, the present quantity and the caller's mode.
struct QuantityRequest {
    QString goodno;
    Packing packing;
    Decimal tradeqty;
    int mode = 2;
};
QString quantityRequestText(const QuantityRequest& r, int quantityDecimals);
QuantityRequest readQuantityRequest(const QString& text);

// The answer: "Y", the total and the counts (3 decimals), the factors (4 decimals);
// a single blank when cancelled.
struct QuantityAnswer {
    Decimal tradeqty;
    Packing packing;  // counts and factors; no unit names
};
QString quantityAnswerText(const QuantityAnswer& a);
std::optional<QuantityAnswer> readQuantityAnswer(const QString& text);

// The tax-rate dialog's answer: "Y" and the rate in 8 characters with 2 decimals.
QString taxRateAnswerText(const Decimal& rate);
std::optional<Decimal> readTaxRateAnswer(const QString& text);

// ---------------------------------------------------------------- settings

// How the account month is written: the form of setting 5/23, years by 1/31.
AccountMonthOptions accountMonthSettings();
// The tax rule of the purchase documents: decimals, typed taxes (2/121), the rate.
TaxOptions purchaseTaxOptions();
// The document currency of a new purchase, return or payment: setting 1/335, else "NTD".
QString localCurrency();

}  // namespace zv::purchasing

namespace zv::purchasing {

// A goods the batch take-over ticked, as it becomes a line.
struct GoodsTakeOver {
    QString goodno;
    Decimal tradeqty;
    QString unit, punit1, punit2;
    Decimal pquan1, pquan2;
};
// The fields of the batch take-over's work table: the tick, then those of the goods.
QVector<db::FieldDef> goodsTakeOverFields();

}  // namespace zv::purchasing
