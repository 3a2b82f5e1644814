#pragma once
// The program's one current printer, which every report prints on, and the
// procedures on printers and pages: the page-setup list, a layout's paper from the
// current printer, and the page-range window of the older report dispatch.
#include <QPrinter>
#include <QString>

namespace zv {

QPrinter& currentPrinter();
// Lets the user choose the printer: the page-setup dialog when setting 1/60 is "0",
// else the printer choice. False when the user cancels (the printer stays as it was).
bool getPrn();

// Shows the page-setup dialog and, when the user confirms it, lists the choice in
// the cursor `csResult` (src, name, value) of the current data session. The choice
// is applied to no printer.
void setprinter();
// Writes the current printer's paper size, dimensions, source and copies into the
// printer settings of a layout file (only the keys it already has), when setting
// 1/92 is not "0".
void set92pzno(const QString& layoutFile);
// The page-range window: first page 1 and last page `nTotpage` (100 when that is
// no number) are offered; a range typed backwards is turned round after a message.
void getpageno(int* lnbegpageno, int* lnendpageno);

// Windows paper-source codes of Qt's paper sources, and back (0 when none).
int paperSourceCode(QPrinter::PaperSource source);
QPrinter::PaperSource paperSourceOf(int code, QPrinter::PaperSource fallback);

}  // namespace zv
