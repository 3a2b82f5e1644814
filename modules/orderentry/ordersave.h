#pragma once
// Storing the open order of the touch screen and reading a stored one back: the
// header in outp and the lines in opitem, written in one transaction by the one
// document save, a new order under the next order number.
#include "order.h"
#include "services/db/docsave.h"

#include <optional>

namespace zv::orderentry {

// Stores the order: a new one (no number yet) takes the next order number, a stored
// one replaces what is stored of it (lines taken out of the order are deleted). On
// success the order carries its number and only its live lines; on failure nothing
// is stored and the order stays as it was.
db::SaveOutcome saveOrder(db::Database& db, Order& order);

// The stored order of that number, its lines in display order; none when it is not on file.
std::optional<Order> loadOrder(db::Database& db, const QString& tradeno, int amountDecimals);

}  // namespace zv::orderentry
