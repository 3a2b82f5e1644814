#pragma once
// The report preview window: it shows the report rendered from the selected cursor
// and converts it to files. `xReport2` opens it in mode 3; it returns when the user
// closes the window.
#include <QString>

namespace zv {

void zvpreview(const QString& report);

}  // namespace zv
