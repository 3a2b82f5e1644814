#pragma once
// Rules of the vehicle return: the overtime hours, the item list of its lines, and
// the link between a return and the rental it closes (the rental's rtradeno,
// rdate, rtime and addcash, which the return's save fills and its delete clears).
#include "services/db/cursor.h"
#include "services/db/database.h"
#include "services/decimal.h"

#include <QDate>
#include <QString>

#include <optional>

namespace zv::rentals {

// Hours from the agreed return (date and "hh:mm") to the actual one, to 2 decimals,
// 0 when the vehicle came back in time. Nothing when a date or time is blank or a
// time is not a time of day: the field then keeps what it holds.
std::optional<Decimal> overtimeHours(const QDate& actualDate, const QString& actualTime, const QDate& agreedDate,
                                     const QString& agreedTime);

// The names of the lines' charge items (costi.itemname), in the lines' order, each
// trimmed, joined by ","; empty for a return without lines.
QString itemList(db::Database& db, db::Cursor& lines);

// The return's subtotal: the sum of its lines' totals (gamount), as typed or computed.
Decimal linesTotal(db::Cursor& lines);

// Whether receipts settle the return (allocation lines naming it): it is then not deleted.
bool returnHasReceipts(db::Database& db, const QString& returnNo);

// What a return writes into the rental it closes.
struct ReturnLink {
    QString tradeno;   // the return's number
    QString otradeno;  // the rental returned; blank: none
    QDate tradedate;
    QString ttime;
    Decimal tamount;
};

// The return that already closes the rental, when it is another return on file
// than `returnNo`; empty otherwise. A second return for one rental is refused with
// it, so that deleting either of two returns cannot reopen a returned rental.
QString otherReturnOf(db::Database& db, const QString& otradeno, const QString& returnNo);

// The refusal of a return dated `returnDate` for the rental `otradeno`: a return
// before the rental's rent date; empty when it may be stored (or a date is blank).
QString returnDateRefusal(db::Database& db, const QString& otradeno, const QDate& returnDate);

// Inside the return's save: the rental named by the return as stored (blank for a
// new return) is unlinked, then the rental the return names now is linked. A rental
// is unlinked only while it names this return, and a number not on file changes
// nothing.
void relinkRental(db::Database& db, const QString& storedOtradeno, const ReturnLink& current);
// Inside the return's delete.
void unlinkRental(db::Database& db, const QString& otradeno, const QString& returnNo);

}  // namespace zv::rentals
