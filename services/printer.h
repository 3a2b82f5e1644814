#pragma once
// The program's one current printer, which every report prints on.
#include <QPrinter>

namespace zv {

QPrinter& currentPrinter();
// Lets the user choose the printer: the page-setup dialog when setting 1/60 is "0",
// else the printer choice. False when the user cancels (the printer stays as it was).
bool getPrn();

}  // namespace zv
