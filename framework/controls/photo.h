#pragma once
// The picture zoom window: the picture whose path a field holds, at full size.
#include "framework/controls/pickers.h"

namespace zv::fw {

// Arguments: the caller's mode and the control source of its picture box
// ("alias.field", a field holding a picture path). It answers nothing.
std::unique_ptr<PickWindow> makeShowphoto(const QVariantList& args, QWidget* parent);

}  // namespace zv::fw
