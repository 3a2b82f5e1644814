#pragma once
// Repair orders (outrv with its lines orvitem and service items orvitems): totals
// and tax, the save and its postings, and the delete.
//
// A save posts, in the order's own transaction: each line's quantity out of stock
// at the line's warehouse, the order's total onto the customer's used credit
// (ctm.usecredit), and the order date into the vehicle's last visit (ctmr.lastin)
// and, for a maintenance, its last maintenance (ctmr.rvlastin). An edit first takes
// back what the stored order posted; a delete only takes back, and leaves the
// vehicle's dates as they are.
#include "services/db/cursor.h"
#include "services/db/docsave.h"
#include "services/decimal.h"

namespace zv::repairs {

struct RepairOptions {
    int amountDecimals = 4;  // setting 1/252
    bool taxTyped = false;   // setting 2/121 "1": the tax is typed or set by the tax-rate dialog
};

// The line total gamount: quantity x unit price rounded, less the discount, plus
// labour.
Decimal lineTotal(const Decimal& tradeqty, const Decimal& saleprice, const Decimal& disprice, const Decimal& wkprice,
                  int amountDecimals);

// The tax of an order, a whole number. With a fixed tax (2/121 "0") it is 5 % of
// the amount when tax is added on top (taxmark 1), else 0. With a typed tax the
// typed value stays, but a zero tax with taxmark 1 becomes 5 % of the amount.
Decimal repairTax(const Decimal& amount, int taxmark, const Decimal& typedTax, const RepairOptions& options);

// The tax-rate dialog: rate % of the amount, rounded to a whole number.
Decimal taxAtRate(const Decimal& amount, const Decimal& ratePercent);

// Recomputes the header's totals from the lines (each product and amount rounded
// to the amount decimals) and its tax: psamount, pwamount, pdamount, amtcost,
// amount = parts + labour - discount, tax, tamount = amount + tax.
void computeTotals(db::Cursor& header, db::Cursor& lines, const RepairOptions& options);

// What is still owed: tamount - moneypay - discount, rounded.
Decimal openBalance(const db::Cursor& header, int amountDecimals);

// The steps before the commit, once the order's number has been taken: drops the
// lines without a position or a part and the service items without a position or
// both texts; writes the order's number, date, customer and vehicle into every line
// and item, with currency "NTD" and rate 1 on the lines; gives keys to the lines
// (imaxno) and items (smaxno) without one; renumbers the lines and the items kept
// 1, 2, 3 in their order; recomputes the totals.
void prepareRepairSave(db::Cursor& header, db::Cursor& lines, db::Cursor& items, const RepairOptions& options);

// The save's and the delete's hooks of the order shown in `header` with `lines`
// and `items`: the save first runs prepareRepairSave; what the stored order
// posted, read in beforeWrite under the save's lock, is taken back, and the order
// as written is posted (stock, used credit, the vehicle's dates). The repair order
// window's command bar and saveRepairOrder run the same hooks; the cursors must
// outlive them.
db::SaveHooks repairSaveHooks(db::Cursor& header, db::Cursor& lines, db::Cursor& items, const RepairOptions& options);
db::SaveHooks repairDeleteHooks();

// The order with its lines (slot 0) and service items (slot 1) composed as the
// window's command bar composes its save: keyed by its number, the header written as
// it is (the last writer wins once the version has found it as read).
db::DocumentSave repairDocumentSave(db::Database& db, db::Cursor& header, db::Cursor& lines, db::Cursor& items,
                                    db::SaveHooks hooks);

// The order and its postings committed in one transaction with the window's hooks,
// as its bar saves it, the number as the header holds it (a new order's number must
// not be on file). What the stored order posted is read
// inside it. A failure rolls everything back and keeps what was typed.
db::SaveOutcome saveRepairOrder(db::Database& db, db::Cursor& header, db::Cursor& lines, db::Cursor& items,
                                const RepairOptions& options);

// Deletes the current order with its lines and service items, giving back its stock
// and its total on the customer's used credit, in one transaction.
db::SaveOutcome deleteRepairOrder(db::Database& db, db::Cursor& header, db::Cursor& lines, db::Cursor& items);

// Moves the vehicle's last visit, and for a maintenance its last maintenance, forward
// to `date`; never back. Inside the caller's transaction.
void raiseServiceDates(db::Database& db, const QString& carno, const QDate& date, bool maintenance);

}  // namespace zv::repairs
