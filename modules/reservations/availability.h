#pragma once
// The counter's lists of free vehicles and of rentals not yet returned, computed
// each time into the window's own work views and never written back.
//
// A vehicle is taken on a day while a rental of it covers the day by its agreed
// period (returned or not), while a rental of it that began on or before the day has
// not come back (an overdue rental keeps its vehicle out), or while a reservation
// that is neither cancelled nor taken over covers the day.
#include "services/db/cursor.h"
#include "services/db/database.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

namespace zv::reservations {

// Fills the free vehicles of `day`: every vehicle not out of service (`stopmk` not 1)
// that nothing takes on that day goes into `all` (unrent_tv) with `unrent` 1, in
// the order of its group (brand, model, kind and engine size) and then of its
// plate; `groups` (unrent2_tv) gets one row per group with `rentcount` its number
// of vehicles. `picked` (unrent3_tv) is emptied.
void fillFreeVehicles(db::Database& db, db::Cursor& all, db::Cursor& groups, db::Cursor& picked, const QDate& day);

// The same lists after the vehicles `carnos` (trimmed) may have changed: each of
// them leaves the lists and comes back where a fill would put it if nothing takes
// it on `day`; the other vehicles are kept as they are, not read again. `picked`
// is emptied, as a fill empties it.
void updateFreeVehicles(db::Database& db, db::Cursor& all, db::Cursor& groups, db::Cursor& picked, const QDate& day,
                        const QSet<QString>& carnos);

// The group of the current row of `groups`: its vehicles from `all` go into
// `picked`, each with the rent date of its earliest reservation from `day` on that
// is neither cancelled nor taken over (empty when there is none).
void pickFreeGroup(db::Database& db, db::Cursor& all, db::Cursor& groups, db::Cursor& picked, const QDate& day);

// Ticks the current row: its mark becomes 1 and every other row's 0.
void tickOnly(db::Cursor& rows, const QString& markField);

// How the list of unreturned rentals is sorted.
enum class UnreturnedOrder { RentDate, Carno, Ctmname, Tel1, Mobtel, RetDate };

// Fills `list` (unret_tv) with every rental that has no return number, sorted as
// asked, unticked; telephone and mobile keep their first 10 characters.
void fillUnreturned(db::Database& db, db::Cursor& list, UnreturnedOrder order);

// The same list after the rentals `tradenos` (trimmed) may have changed: each of
// them leaves the list and comes back where a fill in `order` would put it while it
// has no return number; the other rows are kept as they are, not read again, and
// every row is unticked, as a fill leaves them.
void updateUnreturned(db::Database& db, db::Cursor& list, UnreturnedOrder order, const QSet<QString>& tradenos);

// The rental that has the vehicle out now (no return yet), blank when none has.
QString unreturnedRentalOf(db::Database& db, const QString& carno);

// An unreturned rental is overdue once its agreed return date has passed.
bool overdue(const QDate& retdate, const QDate& today);

// The free-vehicles report: one row per vehicle and day on which nothing takes the
// vehicle. A vehicle is taken on a day when a reservation that is not cancelled
// (taken over or not) or a rental covers the day by its agreed period, returned or
// not, and while a rental not yet returned is past its agreed return date on
// `today`: the vehicle is still out, so from that rental's rent date on it is
// free on no day.
struct FreeDaysQuery {
    QDate from;
    QDate to;
    QDate today;
    // Texts the vehicle's kind, brand and model contain (blank: any).
    QString ckdname;
    QString carbrand;
    QString carsize;
};
// The fields of the report rows, in their order.
QVector<db::FieldDef> freeDayFields();
// Appends the rows to `rows` (a cursor with those fields) by day and then plate;
// returns how many. A first day after the last gives none.
int fillFreeDays(db::Database& db, db::Cursor& rows, const FreeDaysQuery& query);

// The documents that take the vehicle on some day from `from` to `to` (both
// included), by number: reservations neither cancelled nor taken over and rentals
// by their agreed period (the availability picker's rule), and a rental still
// out past its agreed return date on `today`. A booking lying wholly inside the
// period counts as well as one reaching into it.
QStringList periodTaken(db::Database& db, const QString& carno, const QDate& from, const QDate& to, const QDate& today);

}  // namespace zv::reservations
