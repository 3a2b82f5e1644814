#pragma once
// The line commands every goods-line document runs over its current line: the goods
// a typed code names, the packing-quantity dialog and the price history list.
#include "framework/controls/stdforms.h"
#include "services/db/cursor.h"
#include "services/decimal.h"

#include <QString>

#include <memory>
#include <optional>

namespace zv::purchasing {

// A goods code typed into a line of `form`: the code it names (by barcode first when
// `barcodeFirst`); one not on file is refused with a message or, with
// `createGoods`, created on line through newgoods when the clerk agrees. Nothing
// when refused.
std::optional<QString> checkLineGoods(fw::StdForm& form, const QString& typed, bool barcodeFirst, bool createGoods);

// The packing-quantity dialog `dialog` over `line`'s current row (the request also in
// the program variable `variable`): the quantity and the packing it answers go into
// the row while the form takes input. False when it was cancelled.
bool quantityFromDialog(fw::StdForm& form, db::Cursor& line, const QString& dialog, const QString& variable,
                        int quantityDecimals);

// The price history list `list` over `oldestFirst` (rows with a `saleprice`, oldest
// first), shown newest first as the form's current cursor: the price of the row
// chosen, or 0 when none was. `nSaleprice` holds it afterwards.
Decimal pickHistoryPrice(fw::StdForm& form, std::unique_ptr<db::Cursor> oldestFirst, const QString& list);

}  // namespace zv::purchasing
