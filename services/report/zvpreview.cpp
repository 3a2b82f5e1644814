#include "zvpreview.h"

#include "dispatch.h"

namespace zv {

// Until the preview window with its conversions exists, mode 3 shows the report
// writer's screen preview.
void zvpreview(const QString& report) { report::showScreenPreview(report); }

}  // namespace zv
