#pragma once
// The windows of the communication add-ons, registered by their names.

namespace zv::communication {

void registerWindows();

}  // namespace zv::communication
