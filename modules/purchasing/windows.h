#pragma once
// The windows of purchasing and payables, registered under their names.
namespace zv::purchasing {

void registerWindows();

}  // namespace zv::purchasing
