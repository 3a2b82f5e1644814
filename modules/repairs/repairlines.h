#pragma once
// What the repair order window does with its lines beyond the totals: a line's
// default cost and price from its goods (settings 1/295 and 1/306, the customer's
// price tier), the customer's price history of a goods, the batch discount rate,
// the goods a batch add brings in, and the texts of the rate dialogs.
#include "services/db/cursor.h"
#include "services/db/database.h"
#include "services/decimal.h"

#include <memory>
#include <optional>

namespace zv::repairs {

// A line's default cost (1/295 "0" standard cost, "1" average cost) and price (1/306
// "0" the list price, "1" the customer's tier price, a tier price of 0 falling back
// to the list price), at the price decimals; none where the setting gives none. A
// goods not on file gives zeros.
struct LinePrices {
    std::optional<Decimal> cost, price;
};
LinePrices linePrices(db::Database& db, const QString& goodno, const QString& ctmno, int priceDecimals);

// The customer's stored repair lines of the goods (tradeno, tradedate, ctmno, the
// customer's name, saleprice), oldest first.
std::unique_ptr<db::Cursor> priceHistory(const QString& goodno, const QString& ctmno);

// Every line gets the rate and the discount rate % of its parts amount, and its
// total again.
void applyDiscountRate(db::Cursor& lines, const Decimal& rate, int amountDecimals);

// The rows ticked in a batch add's work cursor `chosen` become new lines, priced by
// the settings (1/295 takes the standard cost, else the average cost stays; 1/306 as
// for a typed line, other values no price); the lines without goods or quantity go,
// and all are numbered 1, 2, 3 ... with their totals computed.
void appendChosenGoods(db::Database& db, db::Cursor& chosen, db::Cursor& lines, const QString& ctmno, int priceDecimals,
                       int amountDecimals);

// The goods codes on the customer's stored repair lines within a code range and a
// date range (both ends included), each once, in code order.
QStringList repairedGoods(db::Database& db, const QString& ctmno, const QString& fromCode, const QString& toCode,
                          const QDate& from, const QDate& to);

// The answer of the price and cost dialogs: "Y", the value in 14 characters with 4
// decimals, the rate in 10 with 4; anything else is a cancel.
struct RateAnswer {
    Decimal value, rate;
};
QString rateAnswerText(const RateAnswer& a);
std::optional<RateAnswer> readRateAnswer(const QString& text);

// base × rate %, at the price decimals.
Decimal atRate(const Decimal& base, const Decimal& rate, int priceDecimals);

}  // namespace zv::repairs
