#pragma once
// The price-list window's rules for an entry (carcharge_v) and its special prices
// (carchargei_v): amounts from percentages, the defaults of a new entry and the
// steps of its save.
#include "carmodel.h"
#include "services/db/cursor.h"
#include "services/decimal.h"

namespace zv::vehicles {

// base x percent x 0.01 rounded to the amount decimals (setting 1/252); 0 for 0 %.
Decimal percentAmount(const Decimal& base, const Decimal& percent, int amountDecimals);

// Leaving a percentage box: the two amounts of weekday or tier n (1 to 7) from its
// percentage, of dayprice without and of rentprice with a driver, as they stand.
void applyWeekdayPercent(db::Cursor& entry, int weekday, int amountDecimals);
void applyTierPercent(db::Cursor& entry, int tier, int amountDecimals);
// Leaving the percentage cell of the current special price.
void applySpecialPercent(const db::Cursor& entry, db::Cursor& specials, int amountDecimals);
// "折數計算": all 28 amounts of the entry and both amounts of every special price.
void recomputeAmounts(db::Cursor& entry, db::Cursor& specials, int amountDecimals);

// A new entry: today's change date and all fourteen percentages at 100; everything
// else stays 0 or blank, so the three flags are off.
void startEntry(db::Cursor& entry, const QDate& today);

struct EntrySaveOptions : StampOptions {
    QString generalCustomer;  // setting 1/366
};

// The save steps before the commit, once the entry's number has been taken: refuses
// a blank number ("S 價目編號不可為空白", false); removes the special prices whose two
// dates are empty; writes the entry's number and the change date shown into every
// special price; gives the blank customer codes the general customer's code, saying
// so once; stamps the change date.
bool prepareEntrySave(db::Cursor& entry, db::Cursor& specials, const EntrySaveOptions& options);

}  // namespace zv::vehicles
