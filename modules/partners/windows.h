#pragma once
// The windows of the partners module, registered by name when the program starts:
// the customer register, the address keypad, and the pickers, result lists, query
// windows, browse windows, list prints and adjust windows of the master registers,
// which the windows of the other modules open by name.
namespace zv::partners {

void registerWindows();

}  // namespace zv::partners
