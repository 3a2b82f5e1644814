#include "zvpreview.h"

#include "previewwindow.h"

#include "services/interaction.h"

namespace zv {

void zvpreview(const QString& report) {
    report::ZvPreviewWindow window(report);
    // Both of the dispatch's preview windows run under one name.
    Interaction::current().exec(window, "reportpreview");
}

}  // namespace zv
