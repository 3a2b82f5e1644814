#pragma once
// The counter's lists of free vehicles and of rentals not yet returned, computed
// each time into the window's own work views and never written back.
//
// A vehicle is taken on a day while a rental of it covers the day by its agreed
// period (returned or not) or a reservation that is neither cancelled nor taken
// over does.
#include "services/db/cursor.h"
#include "services/db/database.h"

#include <QDate>
#include <QString>

namespace zv::rentals {

// Fills the free vehicles of `day`: every vehicle not out of service (`stopmk` not 1)
// that nothing takes on that day goes into `all` (unrent_tv) with `unrent` 1, in
// the order of its group (brand, model, kind and engine size) and then of its
// plate; `groups` (unrent2_tv) gets one row per group with `rentcount` its number
// of vehicles. `picked` (unrent3_tv) is emptied.
void fillFreeVehicles(db::Database& db, db::Cursor& all, db::Cursor& groups, db::Cursor& picked, const QDate& day);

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

}  // namespace zv::rentals
