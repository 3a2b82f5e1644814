#pragma once
// The cash book's windows: the entry window with its picker, query, result list,
// browse and adjust windows, and the report windows.
namespace zv::cashbook {

void registerWindows();

}  // namespace zv::cashbook
