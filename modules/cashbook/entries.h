#pragma once
// Cash-book entries typed in the cash-book window: which lines a save keeps and the
// totals the header carries.
#include "services/db/cursor.h"
#include "services/decimal.h"

namespace zv::cashbook {

// The name of an account (charge item) and of a customer by code: the first row
// of that code, empty for a blank code or one not on file.
QString accountName(const QString& itemno);
QString customerName(const QString& ctmno);

// A line survives the save when it has a line number and an account.
bool keepCashLine(db::Cursor& lines);

struct EntryTotals {
    Decimal tpricea;  // income
    Decimal tpriceb;  // expense
};
// The sums of the lines' income and expense.
EntryTotals entryTotals(db::Cursor& lines);

}  // namespace zv::cashbook
