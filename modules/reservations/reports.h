#pragma once
// The reservation reports: reservations booked in a period (as reservations or as
// their charge lines), expected pick-ups, cancellations by customers, and the
// reservations each member of staff took (as a list and in totals).
namespace zv::reservations {

void registerReservationReports();

}  // namespace zv::reservations
