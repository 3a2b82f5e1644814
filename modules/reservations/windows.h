#pragma once
// The reservation windows: the entry form, its key picker and the time dialog.
#include "framework/controls/pickers.h"

namespace zv::reservations {

// The time dialog gettime "時間輸入視窗": hour and minute lists; OK answers "HH:MM"
// (also in cTime) once both hold a valid value, Cancel an empty text.
std::unique_ptr<fw::PickWindow> makeGettime(const QVariantList& args, QWidget* parent);

void registerWindows();

}  // namespace zv::reservations
