#pragma once
// The windows of the vehicles module, registered by name when the program starts:
// car brands and models, the vehicle register, the rental price list with its
// special prices, their copy-from dialogs and the picture viewers. Their pickers,
// lists, queries, browses, prints and adjust windows are registered with the
// master registers' families (partners module).
namespace zv::vehicles {

void registerWindows();

}  // namespace zv::vehicles
