#pragma once
// The rental order's windows: the entry form, its print and identity documents, its
// key picker, query, result list and browse window, the reservation finder of the
// take-over, the identity-type list and the adjust windows.
#include "framework/controls/pickers.h"

namespace zv::rentals {

// lookrsalc2 "預約單查詢視窗": the reservations not yet taken over, searched by the
// criteria the rental window left in lcFctmno ... lcFcarsize; answers in lcFrsalcno
// and lnFcancel.
std::unique_ptr<fw::PickWindow> makeReservationFinder(const QVariantList& args, QWidget* parent);
// lookidtype "證件類別查詢視窗": ticks over idtype_tv; answers the ticked names joined
// (also in lcIdname), ten blanks on cancel.
std::unique_ptr<fw::PickWindow> makeIdTypeList(const QVariantList& args, QWidget* parent);

void registerRentalWindows();

}  // namespace zv::rentals
