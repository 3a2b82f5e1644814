/*
 * Looks up the exchange rate stored for a currency code, giving no value when the code has no row.
 */
#include "currency.h"

#include "schema/st/rows.h"

namespace zv::purchasing {

std::optional<Decimal> currencyRate(db::Database& db, const QString& curtype) {
    const auto& t = schema::stTable("currency");
    auto row = schema::firstRow(db, t, {"curtype"}, {curtype});
    if (!row) return std::nullopt;
    return schema::readFields(db, t, *row, {"exrate"}).value(0).value<Decimal>();
}

}  // namespace zv::purchasing
