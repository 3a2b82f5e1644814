#pragma once
// The day grids of the vehicle schedule, the driver schedule and the availability
// picker: one row per vehicle or driver, one cell per day from a start date,
// "☆" where a reservation that is neither cancelled nor taken over covers the day
// and "★" where a rental does (returned or not, by its agreed period). Nothing is
// stored on a vehicle or driver; the rows are computed into the window's own work
// view (vehisch_tv or drvsch_tv) and never written back.
#include "services/db/cursor.h"
#include "services/db/database.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace zv::reservations {

inline const QString kReservedMark = QStringLiteral("☆");
inline const QString kRentedMark = QStringLiteral("★");

// A range of codes as the criteria boxes give it. A code is compared with each bound
// over the bound's length, so a blank bound sets no limit and a code that begins
// with the end code still lies inside.
struct CodeRange {
    QString from;
    QString to;
    bool contains(const QString& code) const;
};

// Vehicles in service (`stopmk` 0) in the plate range whose kind, model, brand and
// engine size begin with the given texts (blank: any), in plate order.
struct VehicleFilter {
    CodeRange carno;
    QString ckdname;
    QString carsize;
    QString carbrand;
    QString carcap;
};
QStringList scheduleVehicles(db::Database& db, const VehicleFilter& filter);

// Drivers who have not left (`leftdate` blank) in the code range whose name,
// telephone and mobile contain the given texts (blank: any), in code order.
struct DriverFilter {
    CodeRange driverno;
    QString drname;
    QString tel;
    QString mobtel;
};
QStringList scheduleDrivers(db::Database& db, const DriverFilter& filter);

enum class ScheduleKind {
    Vehicles,  // rows keyed by carno, documents by their carno
    Drivers,   // rows keyed by driverno, documents by their driverno
};

struct ScheduleQuery {
    QDate start;    // day 1
    int span = 31;  // 7, 15 or 31: documents count up to start + span
    // The schedule windows count only documents of these departments; the
    // availability picker counts every department.
    std::optional<CodeRange> departments;
    // The availability picker's working date: a rental not yet returned whose
    // agreed return date lies before it still has its vehicle, so it takes the
    // vehicle from its rent date on, past every day of the grid. The schedules
    // leave it unset and show rentals by their agreed period.
    std::optional<QDate> holdUnreturned;
};

// Empties the schedule rows and appends one row per key, in the given order, then
// marks the documents of each row: reservations first, then rentals, each in rent
// date order. A document counts when its period from `rentdate` to `retdate`
// overlaps the query period; it marks the cells of days 1 to 31 that it covers and
// adds its number to `sersalc`n for days 1 to 7 and to `secmemo`, cut at the
// field's width. The first row is current afterwards.
void fillSchedule(db::Database& db, db::Cursor& rows, ScheduleKind kind, const QStringList& keys, const ScheduleQuery& query);

// A vehicle's booking from one moment to another (date and "hh:mm"). A blank time
// takes the whole day, as the days are counted: the rent day from 00:00, the return
// day to its end.
struct Booking {
    QString carno;
    QDate rentDate;
    QString rentTime;
    QDate returnDate;
    QString returnTime;
};

// The reservations (neither cancelled nor taken over) and rentals of the booking's
// vehicle whose periods overlap it, by number, leaving out the reservation `own`
// and the rental that took it over. Two periods overlap when each starts before the
// other ends (a.start < b.end && b.start < a.end): a booking that starts at the very
// moment another one ends, the car handed back and out again, does not overlap it.
QStringList overlappingBookings(db::Database& db, const Booking& booking, const QString& own);

}  // namespace zv::reservations
