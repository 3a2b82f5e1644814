#pragma once
// The rental reports: overdue rentals (proutplate), returns of a period (pdayrc),
// rentals per vehicle (proutptot), per weekday (proutpweek), the staff ranking
// (psalestot), rentals per staff member (proutpsa) and rentals of a period with
// their charge lines (pdayroutp). Each builds its result table from the rentals or
// returns and the criteria, with every criterion bound; the windows pass it to the
// report dispatch with the layout of the report.
#include "services/db/cursor.h"

#include <QDate>
#include <QString>

#include <memory>

namespace zv::rentals {

// The criteria a report's window holds; a blank text or range bound applies no
// condition (the period's end is a date like any other: blank admits blank dates).
struct RentalCriteria {
    QDate from, to;  // the report's period
    QString ctmnoFrom, ctmnoTo;
    QString salesno;  // one staff member, or the range below
    QString salesnoFrom, salesnoTo;
    QString carno, deptno, rentname;
    QString ctmname;  // contained in the customer name
};

// proutplate: the rentals not returned whose agreed return lies before `lateDate`,
// with `lateday` the days late; only those more than `minDaysLate` days late when it
// is not 0. `order` 1 by rental date, 2 by customer name and rental date, 3 by the
// agreed return date.
std::unique_ptr<db::Cursor> overdueRentals(const QString& alias, const RentalCriteria& c, const QDate& lateDate, int minDaysLate,
                                           int order);
// pdayrc: the returns of the period (return date), by return date.
std::unique_ptr<db::Cursor> periodReturns(const QString& alias, const RentalCriteria& c);
// proutptot: one row per vehicle, `tradeqty` its rentals and `tamount` their sum.
std::unique_ptr<db::Cursor> rentalsPerVehicle(const QString& alias, const RentalCriteria& c);
// proutpweek: one row per weekday (per weekday and vehicle with `perVehicle`),
// Monday first, `tradeqty` the rentals and `tamount` their sum.
std::unique_ptr<db::Cursor> rentalsPerWeekday(const QString& alias, const RentalCriteria& c, bool perVehicle);
// psalestot: one row per staff member of the period and staff range, highest total
// first and ranked 1, 2, 3 ...; `netOfDiscount` takes the discount off each rental,
// `netOfTax` then its tax. `amountDecimals` rounds a tax taken out of an inclusive total.
std::unique_ptr<db::Cursor> staffRanking(const QString& alias, const RentalCriteria& c, bool netOfTax, bool netOfDiscount,
                                         int amountDecimals);
// proutpsa: the rentals of the period (document date), by staff number and date.
// Its customer-name criterion is a pattern ("%" any run, "_" any one character).
std::unique_ptr<db::Cursor> rentalsPerStaff(const QString& alias, const RentalCriteria& c);
// pdayroutp: one row per charge line of the rentals of the period (rental date), a
// rental without lines on one row of blank line fields; by rental date, or with
// `byNumber` by rental number. Its customer-name criterion is a pattern as above.
std::unique_ptr<db::Cursor> periodRentals(const QString& alias, const RentalCriteria& c, bool byNumber);

// The English and Chinese weekday names of a day of the week (1 Monday .. 7 Sunday).
QString weekdayName(int dayOfWeek);
QString weekdayChineseName(int dayOfWeek);

// The report windows of the rentals, registered under their names.
void registerRentalReports();

}  // namespace zv::rentals
