#pragma once
// How a rental and a return are numbered: the kind, the number and date fields and
// what is said for a blank number or a missing date, alike in the rental order, the
// return window and the counter's quick windows.
#include "framework/document/documentspec.h"

namespace zv::rentals {

// `focusAtNew`: where a New puts the focus (empty: as the numbering mode says).
fw::NumberSpec rentalNumber(const QString& focusAtNew = {});
fw::NumberSpec returnNumber();

}  // namespace zv::rentals
