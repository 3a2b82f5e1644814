/*
 * Keeps one printer for the whole program and lets a dialog change it in place, so later printing
 * uses what the user accepted.
 */
#include "printer.h"

#include "interaction.h"
#include "settings.h"

#include <QPageSetupDialog>
#include <QPrintDialog>

namespace zv {

QPrinter& currentPrinter() {
    // Built on the first call, which must come after the application object exists.
    static QPrinter p(QPrinter::HighResolution);
    return p;
}

bool getPrn() {
    QPrinter& p = currentPrinter();
    if (getmark(60, 1) == "0") {
        QPageSetupDialog d(&p);
        return Interaction::current().exec(d, "pagesetup") == QDialog::Accepted;
    }
    QPrintDialog d(&p);
    return Interaction::current().exec(d, "printerchoice") == QDialog::Accepted;
}

}  // namespace zv
