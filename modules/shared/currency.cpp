/*
 * Finds a currency's row by its code and reads exrate from it, keeping a missing code distinct
 * from a stored 0.
 */
#include "currency.h"

#include "schema/st/st.h"
#include "services/db/rows.h"

namespace zv::purchasing {

std::optional<Decimal> currencyRate(db::Database& db, const QString& curtype) {
    const auto& t = schema::stTable("currency");
    auto row = db::firstRow(db, t, {"curtype"}, {curtype});
    if (!row) return std::nullopt;
    return db::readFields(db, t, *row, {"exrate"}).value(0).value<Decimal>();
}

}  // namespace zv::purchasing
