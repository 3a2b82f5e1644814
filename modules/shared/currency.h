#pragma once
// Exchange rates of the currency table.
#include "services/db/database.h"
#include "services/decimal.h"

#include <QString>

#include <optional>

namespace zv::purchasing {

// The rate of a currency code: the rate of the code's earliest-stored row, whatever
// the dates and row numbers of its other rows; nothing for a code without a row.
std::optional<Decimal> currencyRate(db::Database& db, const QString& curtype);

// The rate by which a document's amounts are converted: a rate of 0 counts as 1.
inline Decimal conversionRate(const Decimal& exrate) { return exrate.isZero() ? Decimal(1) : exrate; }

}  // namespace zv::purchasing
