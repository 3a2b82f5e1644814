#pragma once
// The closing reports of the rental desk: the money taken in a day or a period
// (receipts and prepayments, pdaypay) and each vehicle's income and expense over a
// period (pcartot).
namespace zv::rentals {

void registerClosingReports();

}  // namespace zv::rentals
