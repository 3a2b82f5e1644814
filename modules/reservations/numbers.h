#pragma once
// How a reservation is numbered: the kind, the number and date fields and what is
// said for a blank number or a missing date, alike in the reservation window and the
// counter's quick reservation.
#include "framework/document/documentspec.h"

namespace zv::reservations {

// `focusAtNew`: where a New puts the focus (empty: as the numbering mode says).
fw::NumberSpec reservationNumber(const QString& focusAtNew = {});

}  // namespace zv::reservations
