#pragma once
// The receivables windows: the write-off form and its picker, query, result list,
// browse and adjust windows.
namespace zv::receivables {

void registerWindows();

}  // namespace zv::receivables
