#pragma once
// Damage claims and traffic tickets: the claim's line amounts and total, the
// currency they carry, and whether every claim and ticket of a rental is closed.
#include "services/db/cursor.h"
#include "services/db/database.h"
#include "services/decimal.h"

#include <QString>

namespace zv::receivables {

struct ClaimLine {
    Decimal tradeqty;
    Decimal saleprice;
    Decimal gamount;
};

// A claim line's total typed by hand: when it is not quantity × price (rounded to
// the amount decimals), the price becomes total / quantity (rounded to the price
// decimals; 0 without a quantity) and the total quantity × the new price.
void enterClaimTotal(ClaimLine& line, int priceDecimals, int amountDecimals);

// The claim's total: the lines' amounts, each rounded to the amount decimals.
Decimal claimTotal(db::Cursor& lines, int amountDecimals);

// A claim line survives the save when it has a goods code or a category, a line
// number and a price.
bool keepClaimLine(db::Cursor& lines);

// The currency of a new claim and of a saved ticket while documents carry one
// (setting 1/278 "1"): a claim takes the default currency (setting 1/335, "NTD"
// when blank) at rate 1, a ticket always "NTD" at 1; otherwise none at 0.
struct DocumentCurrency {
    QString curtype;
    Decimal exrate;
};
DocumentCurrency claimCurrency(bool currencyOnDocuments, const QString& defaultCurrencySetting);
DocumentCurrency ticketCurrency(bool currencyOnDocuments);

// The claims and tickets of one rental, for the counter's history of it.
struct RentalCases {
    Decimal claims;         // the claims' totals
    Decimal tickets;        // the tickets' fines
    bool allClosed = true;  // also when the rental has none
    QString status() const { return allClosed ? "完全結案" : "未完全結案"; }
};
RentalCases casesOf(db::Database& db, const QString& tradeno);

// The handling staff member's name by code, blank when none has it: a column of
// the browse windows and lists, looked up as a row is drawn.
QString staffName(const QString& salesno);

}  // namespace zv::receivables
