#pragma once
// The print of one reservation, prsalc "預約租車列印處理": the reservation in cRsalcno
// (the caller's current rsalc_v row) as header variables, its stored charge lines as
// the report's rows, through layout rprsalc.
#include "framework/pickers.h"

namespace zv::reservations {

class ReservationPrint : public fw::PickWindow {
    Q_OBJECT
public:
    // `rights`: the caller's report rights; blank gives every output.
    ReservationPrint(const QString& rights, QWidget* parent);
    // A run of the report bar: 1 printer, 2 preview, 3 conversion, 6 export.
    void run(int mode, int firstPage = 0, int lastPage = 0, const QString& exportProgram = {});
};

void registerReservationPrint();

}  // namespace zv::reservations
