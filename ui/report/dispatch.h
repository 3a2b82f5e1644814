#pragma once
// Report dispatch: every report window hands its report cursor (the selected cursor
// of the current data session) to `xReport2`, which counts the pages and prints,
// previews, opens the report preview window or runs the window's export program.
// `xReport` is the older dispatch of the older print bar; `bz_rpt2pdf` prints a
// report into a PDF file.
#include "services/report/engine.h"

#include "services/scripthost.h"

#include <QString>

#include <functional>

namespace zv {

// Output modes.
enum ReportMode : int { kToPrinter = 1, kToPreview = 2, kToPreviewWindow = 3, kToExport = 6 };

// Adds what the calling report window exposes to its export program (its variables).
using ExportScope = std::function<void(ScriptHost&)>;

// Prints (1, pages first to last; 0 in either bound prints everything), previews
// (2), opens the report preview window (3) or runs the export program (6) over the
// selected cursor. `nTotpage` asks for a counting method before and holds the page
// count after (modes 1 to 3).
void xReport2(int mode, const QString& report, int firstPage = 0, int lastPage = 0, const QString& exportProgram = {},
              const ExportScope& scope = {});
// The older dispatch: 1 printer (a page range first when setting 1/78 is "1"),
// 2 preview, 3 conversion by `kind` (0: setting 1/58; 1 spreadsheet list, 3 text file).
void xReport(int mode, const QString& report, int kind);
// Prints the report into a PDF file. The option texts take their defaults when
// empty ("no", "never", "never", "no", "no", "no").
void bz_rpt2pdf(const QString& printerName, const QString& report, const QString& outputFile, const QString& userPassword = {},
                const QString& ownerPassword = {}, const QString& confirmOverwrite = {}, const QString& showSaveAs = {},
                const QString& showSettings = {}, const QString& showPdf = {}, const QString& showProgress = {},
                const QString& showProgressFinished = {});

}  // namespace zv

namespace zv::report {

enum class Counting { None, Silent, ScratchFile };
// How `xReport2` counts the pages, by setting 1/112 and what `nTotpage` holds.
Counting countingMethod(const QString& setting, const Decimal& nTotpage);

// The options of a render from the environment: `nTotpage`, the program-wide
// variables (settings strings and secrets left out) and the date format of 1/31.
RenderOptions environmentOptions(int firstPage = 0, int lastPage = 0);

// The layout `name`, or nullptr after telling the user why it cannot be used.
std::shared_ptr<const Report> openReport(const QString& name);
// Tells the user that a render failed; false when it did.
bool reportOutcome(const Report& report, const RenderResult& result);
// Prints on the current printer under the progress window, whose 取消 stops the
// job between two pages (the result then says canceled, which is no failure).
RenderResult printWithProgress(const Report& report, db::Cursor& cursor, const RenderOptions& options);

// The report writer's own screen preview of the selected cursor.
void showScreenPreview(const QString& report);

}  // namespace zv::report
