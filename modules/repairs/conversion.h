#pragma once
// "轉進貨單": a stored repair order becomes a purchase from its repair shop, once:
// one purchase header (not counted in stock, linked back by stradeno) and one
// purchase line per parts line, numbered by the purchase numbering and written in
// one transaction, all of it or nothing. Neither stock nor the order changes.
#include "services/db/cursor.h"
#include "services/db/database.h"

#include <functional>

namespace zv::repairs {

// Converts the order that is the current row of `order`, with its stored `lines`.
// An order without a repair shop is converted only when `ask` answers the question
// it is given with yes. Returns the message that tells the clerk how it ended, with
// the new purchase's number.
QString convertToPurchase(db::Database& db, const db::Cursor& order, db::Cursor& lines,
                          const std::function<bool(const QString&)>& ask);

}  // namespace zv::repairs
