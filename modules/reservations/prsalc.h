#pragma once
// The print of one reservation, prsalc "預約租車列印處理": the reservation in cRsalcno
// (the caller's current rsalc_v row) as header variables, its stored charge lines as
// the report's rows, through layout rprsalc.
#include "framework/document/docprint.h"

namespace zv::reservations {

class ReservationPrint : public fw::DocumentPrint {
public:
    // `rights`: the caller's report rights; blank gives every output.
    ReservationPrint(const QString& rights, QWidget* parent);
};

void registerReservationPrint();

}  // namespace zv::reservations
