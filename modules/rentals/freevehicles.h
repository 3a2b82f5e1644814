#pragma once
// The free-vehicles report pnuselist "當日待租車輛明細": for every day of a period
// each vehicle that nothing takes on that day, one row per vehicle and day,
// through layout rpnuselist. Its criteria: the period ldBdate .. ldEdate and the
// texts lcCkdname, lcCarbrand and lcCarsize that kind, brand and model contain.

namespace zv::rentals {

void registerFreeVehicleWindows();

}  // namespace zv::rentals
