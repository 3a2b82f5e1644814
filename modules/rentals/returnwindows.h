#pragma once
// The return windows: the return form, its remarks window, the payment windows of
// rentals and returns, and the return's key picker, query, result list, browse
// window and adjust window.
namespace zv::rentals {

void registerReturnWindows();

}  // namespace zv::rentals
