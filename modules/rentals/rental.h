#pragma once
// Rules of the rental order that work on its cursors and tables without a window:
// taking a reservation over, the take-over mark on the reservation, and the
// identity documents of the renter.
#include "modules/shared/charges.h"
#include "services/db/cursor.h"
#include "services/db/database.h"
#include "services/decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace zv::rentals {

// The texts trimmed, the blank ones left out, joined by "," with none at the end.
QString joinTrimmed(const QStringList& texts);

// Rental days of a take-over: retdate − rentdate + 1 when both are set and in
// order, else 0.
Decimal takeOverDays(const QDate& rentdate, const QDate& retdate);

// Takes the reservation over into the current row of `rental` (routp_v): its number,
// customer, period, vehicle, driver and notes (the remark cut to the rental's 60
// characters), the rental days, and in place of every line of `lines` (roitem_v)
// the reservation's charge lines, numbered 1, 2, 3 ... in line_no and pkno; imaxno
// becomes their count and amount, tax and total are recomputed. Amounts paid,
// currency and the fields no window sets are not copied. False, with nothing
// changed, when the reservation is not on file.
bool takeOverReservation(db::Database& db, const QString& rsalcno, db::Cursor& rental, db::Cursor& lines,
                         const reservations::ChargeSettings& s);

// A reservation number typed into the rental: copies only the planned dates and
// times into the current row of `rental`. Returns whether the two documents'
// customer names differ (trimmed), nothing when the reservation is not on file.
std::optional<bool> copyReservationPeriod(db::Database& db, const QString& rsalcno, db::Cursor& rental);

// Inside the rental's save: the reservation the rental named before the edit is no
// longer taken over (obmark 0, no date), the one it names now is (obmark 1, dated
// with the rental's date). Either number may be blank; a number not on file changes
// nothing. The quick rental passes a blank `previous`.
void moveTakeOverMark(db::Database& db, const QString& previous, const QString& current, const QDate& tradedate);

// The numbers of identity documents 2 to 5 of the current rental row, joined.
QString extraIdNumbers(const db::Cursor& rental);
// The same; when that is not blank it replaces `idcno` (cut to its width).
// Returns the joined numbers.
QString applyExtraIdNumbers(db::Cursor& rental);

// The ID-type multi-select: empties `types` (idtype_tv) and appends every ID type
// in the table's stored order, unticked.
void fillIdTypes(db::Database& db, db::Cursor& types);
// The names of the ticked types joined; when any is ticked they replace the
// current rental row's `idname` (cut to its width). Returns the joined names.
QString applyTickedIdTypes(db::Cursor& types, db::Cursor& rental);

}  // namespace zv::rentals
