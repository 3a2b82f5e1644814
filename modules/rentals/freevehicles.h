#pragma once
// The free-vehicles report pnuselist "當日待租車輛明細": for every day of a period
// each vehicle that nothing takes on that day, one row per vehicle and day,
// through layout rpnuselist.
#include "framework/stdforms.h"

namespace zv::fw {
class GetKey;
class PChoiceX;
class Prtseter;
}  // namespace zv::fw

namespace zv::rentals {

class FreeVehiclesForm : public fw::StdForm {
    Q_OBJECT
public:
    FreeVehiclesForm();
    // A run of the report bar: 1 printer, 2 preview, 3 conversion, 6 export.
    void run(int mode, int firstPage = 0, int lastPage = 0, const QString& exportProgram = {});
    fw::PChoiceX* period() const { return period_; }
    // The kind, brand and model boxes.
    fw::GetKey* box(int i) const { return boxes_[i]; }
    fw::Prtseter* bar() const { return bar_; }

private:
    void pick(int which);
    fw::PChoiceX* period_;
    fw::GetKey* boxes_[3];
    fw::Prtseter* bar_;
};

void registerFreeVehicleWindows();

}  // namespace zv::rentals
