/*
 * Turns a report request into paper, a preview, a text or PDF file, or an export of the rows. The
 * rows come from the cursor selected in the current data session and the layout from openReport;
 * RenderOptions carry the environment's variables and `nTotpage` into the rendering. Long passes
 * run inside runSliced, and reportOutcome then tells the user of a failure. xReport2 may count the
 * pages first and must do so before it builds the print options, because the count reaches them
 * through `nTotpage`. Rendering moves the shared cursor, so the entry points put it back on its
 * first row after a run.
 */
#include "dispatch.h"

#include "services/report/exportprogram.h"
#include "output.h"

#include "services/env.h"
#include "services/export/eprint.h"
#include "services/formats.h"
#include "services/interaction.h"
#include "services/messages.h"
#include "ui/printer.h"
#include "services/progress.h"
#include "services/runtime.h"
#include "services/screen.h"
#include "services/searchpath.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrinter>
#include <QTimer>

namespace zv::report {

namespace {

// Null when nothing is selected. Callers test it, or call noCursor, before they dereference it.
db::Cursor* reportCursor() { return Runtime::instance().currentSession().selected(); }

QString reportWorkTitle(int mode) {
    switch (mode) {
    case kToPrinter: return zhEn(QStringLiteral("報表列印中"), QStringLiteral("Printing the report"));
    case kToExport: return zhEn(QStringLiteral("報表轉檔中"), QStringLiteral("Writing the report"));
    default: return zhEn(QStringLiteral("報表資料整理中"), QStringLiteral("Preparing the report"));
    }
}

// Returns true when the caller has to stop, and has then already told the user. Callers that hold
// a cursor pointer test it first and come here only when it is null.
bool noCursor(const QString& report) {
    if (reportCursor()) return false;
    msgbox(zhEn(QStringLiteral("W報表沒有選定的資料:"), QStringLiteral("WThe report has no data selected: ")) + report);
    return true;
}

// Reading can change the environment: a missing `nTotpage`, or one that is no number, is replaced
// by 0. Callers can thus rely on a Decimal.
Decimal totalPages() {
    Environment& e = env();
    if (!e.exists("nTotpage") || e.type("nTotpage") != VarType::Number) {
        e.remove("nTotpage");
        e.set("nTotpage", QVariant::fromValue(Decimal(0)));
    }
    return e.number("nTotpage");
}

void setTotalPages(int n) { env().set("nTotpage", QVariant::fromValue(Decimal(n))); }

}  // namespace

// Settings "1" and "2" decide alone. Otherwise `nTotpage` acts as a request: 0 or -2 asks for a
// silent count, -1 for the scratch file, and another number, such as 12, is taken as a total
// already known and gives None.
Counting countingMethod(const QString& setting, const Decimal& nTotpage) {
    if (setting == "1") return Counting::Silent;
    if (setting == "2") return Counting::ScratchFile;
    if (nTotpage == Decimal(0) || nTotpage == Decimal(-2)) return Counting::Silent;
    if (nTotpage == Decimal(-1)) return Counting::ScratchFile;
    return Counting::None;
}

// Takes a snapshot, so it has to be called after `nTotpage` has its final value. A later change in
// the environment does not reach options already built.
RenderOptions environmentOptions(int firstPage, int lastPage) {
    RenderOptions o;
    o.firstPage = firstPage;
    o.lastPage = lastPage;
    o.totalPages = int(totalPages().toInt64());
    o.dateFormat = dateFormatFor(sysmark::dateOrder());
    const Environment& e = env();
    for (const QString& name : e.names()) {
        // The page total travels in its own field and is not repeated among the variables. The two
        // `_x` names and the mark variables are held back, so a layout does not find them in
        // `variables`. The comparison is with lower-case names.
        if (e.isMarkVariable(name) || name == "ntotpage" || name == "_xnowpwd" || name == "_xsyspwdhash") continue;
        o.variables.insert(name, e.get(name));
    }
    return o;
}

// Null means that the user has already seen a message, so callers just return. The file is looked
// for first, to tell a missing layout from one with errors; exceptions other than ReportError pass
// through.
std::shared_ptr<const Report> openReport(const QString& name) {
    if (findLayoutFile(name).isEmpty()) {
        msgbox(zhEn(QStringLiteral("W報表格式檔不存在:"), QStringLiteral("WThe report layout does not exist: ")) + name);
        return nullptr;
    }
    try {
        return Report::load(name);
    } catch (const ReportError& e) {
        msgbox(zhEn(QStringLiteral("W報表格式檔有誤,請修正:"),
                    QStringLiteral("WThe report layout has errors, please correct it: ")) +
               e.message);
        return nullptr;
    }
}

// True only for a finished output, which is what callers test before they announce or open a file.
// The cancel test stands before the message so that a cancelled run does not appear as an error.
bool reportOutcome(const Report& report, const RenderResult& result) {
    if (result.ok) return true;
    if (result.canceled) return false;  // the clerk's own 取消: nothing to tell
    msgbox(zhEn(QStringLiteral("W報表無法輸出(%1):"), QStringLiteral("WThe report cannot be output (%1): "))
               .arg(report.layout().name) +
           result.error);
    return false;
}

RenderResult printWithProgress(const Report& report, db::Cursor& cursor, const RenderOptions& options) {
    RenderResult printed;
    // The work fills `printed` by reference, and it is read only after runSliced has come back. A
    // cancel known only to runSliced is copied into the result, so reportOutcome shows no message
    // for it.
    const WorkEnd end = runSliced(reportWorkTitle(kToPrinter),
                                  [&](LongWork&) { printed = printReport(report, cursor, currentPrinter(), options); });
    if (end == WorkEnd::Canceled) printed.canceled = true;
    return printed;
}

void showScreenPreview(const QString& name) {
    db::Cursor* cursor = reportCursor();
    if (!cursor && noCursor(name)) return;
    Screen::current().showReportPreview(name, true);
    cursor->goTop();
}

namespace {

// Counts the pages as `xReport2` asks: nothing, or a run of the layout pass
// alone, which breaks the pages exactly as every device does. The scratch file
// of the older counting method would only hold the same pages, so it counts the
// same way without writing one.
void countForDispatch(const Report& report, db::Cursor& cursor) {
    // The method is chosen before the total is reset. After setTotalPages(0) countingMethod would
    // see 0 and count even when a known total was to be kept.
    const Counting method = countingMethod(sysmark::pageCounting(), totalPages());
    if (method == Counting::None) return;
    // The counting pass builds its options from `nTotpage`, so a request value such as -1 must not
    // reach it as a total.
    setTotalPages(0);
    cursor.goTop();
    const RenderResult r = countPages(report, cursor, environmentOptions());
    // The count uses up the rows; the print that follows needs the cursor at the first one again.
    // A failed count leaves the total at 0.
    cursor.goTop();
    setTotalPages(r.ok ? r.pages : 0);
}

// The rows as they stand into a CSV file the clerk names (in export/), headed by
// the captions the window shows, under the progress window; then where it went,
// and the desktop's program opens it when there is one.
void rawExport(db::Cursor& cursor, const QVector<ExportColumn>& columns) {
    // A title source may not be set, in which case the proposed name is made from an empty title.
    const QString title = exportTitle() ? exportTitle()() : QString();
    QString path = askSaveFile(proposedFileName(title, ".csv"), QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty()) return;
    // "data" becomes "data.csv", while "data.CSV" is left alone.
    if (!path.endsWith(".csv", Qt::CaseInsensitive)) path += ".csv";
    QString error;
    bool written = false;
    const WorkEnd end = runSliced(zhEn(QStringLiteral("資料匯出中"), QStringLiteral("Exporting the data")),
                                  [&](LongWork&) { written = writeCursorCsv(cursor, path, &error, columns); });
    // A write that failed without an error text is treated like a cancel; only a failure with a
    // text gets a message.
    if (end == WorkEnd::Canceled || (!written && error.isEmpty())) return;  // the clerk's 取消: the old file stays
    if (!written) {
        msgbox(zhEn(QStringLiteral("W無法寫入檔案:"), QStringLiteral("WThe file cannot be written: ")) + error);
        return;
    }
    reportWritten(path);
    openWithDesktop(path);
}

// Copies prg/stdrptexport.* to prg/<program>.* (every extension there is).
void generateExportProgram(const QString& program) {
    const QDir prg(Runtime::instance().path("prg"));
    QStringList copied, failed;
    // The directory list is taken once before the loop, so files copied meanwhile are not visited.
    for (const QFileInfo& fi : prg.entryInfoList(QDir::Files)) {
        // completeBaseName() reaches to the last dot: "stdrptexport.js" matches,
        // "stdrptexport.old.js" does not. For program "sales" the first is copied to "sales.js".
        if (fi.completeBaseName().compare("stdrptexport", Qt::CaseInsensitive) != 0) continue;
        const QString target = prg.filePath(program + (fi.suffix().isEmpty() ? QString() : "." + fi.suffix()));
        // QFile::copy() refuses to overwrite, so an existing target is removed first.
        QFile::remove(target);
        (QFile::copy(fi.filePath(), target) ? copied : failed) << target;
    }
    if (copied.isEmpty() && failed.isEmpty()) {
        msgbox(zhEn(QStringLiteral("W標準匯出格式檔不存在:"), QStringLiteral("WThe standard export program does not exist: ")) +
               "prg/stdrptexport.*");
        return;
    }
    // One failed copy is enough for the failure message, which names the failed targets only.
    // Copies that worked stay in place.
    if (!failed.isEmpty()) {
        msgbox(zhEn(QStringLiteral("W無法寫入檔案:"), QStringLiteral("WThe file cannot be written: ")) + failed.join(", "));
        return;
    }
    msgbox(zhEn(QStringLiteral("S自生匯出格式檔:"), QStringLiteral("SAutomatically generate the export format file:")) + "prg/" +
           program + ".*" +
           zhEn(QStringLiteral(" 已完成,修改格式請至調整功能修改"),
                QStringLiteral(" Completed, modify the format to adjust the function to modify")));
}

// The columns of the report's rows as its layout `name` prints and heads them.
QVector<ExportColumn> columnsOf(const QString& name, const db::Cursor& cursor) {
    // A layout that cannot be loaded does not stop the export: the columns are then taken from the
    // cursor alone, without a message.
    try {
        const std::shared_ptr<const Report> report = Report::load(name);
        return exportColumns(&report->layout(), cursor,
                             report->fieldsRead(cursor.fields(), environmentOptions().variables.keys()));
    } catch (const ReportError&) {
        return exportColumns(nullptr, cursor);
    }
}

// Runs the export program when its script is found, and otherwise offers two substitutes in turn:
// the raw rows, then a new program file. The second question appears only when the first is not
// answered with yes.
void exportReport(const QString& name, const QString& program, const ExportScope& scope) {
    const QString file = program.trimmed() + ".js";
    // A script in prg/ wins over one of the same name elsewhere on the search path.
    QString path = findOnPath("prg/" + file);
    if (path.isEmpty()) path = findOnPath(file);
    db::Cursor* cursor = reportCursor();
    if (!path.isEmpty()) {
        // `cursor` may still be null up to this test. The columns are read from it only
        // afterwards.
        if (noCursor(program)) return;
        // The script's result is final: on an error the user sees its text, and the raw export is
        // not offered.
        const ScriptResult r = runExportProgram(path, *cursor, scope, columnsOf(name, *cursor));
        if (!r.ok)
            msgbox(zhEn(QStringLiteral("W匯出程式"), QStringLiteral("WExport program ")) + path +
                   zhEn(QStringLiteral("有誤,請修正\n"), QStringLiteral(" errors,please modify\n")) + r.error);
        return;
    }
    if (msgbox(zhEn(QStringLiteral("Y匯出格式檔未製作,檔名:"), QStringLiteral("YExport format file is not produced,filename:")) +
               file + zhEn(QStringLiteral("  !以原始資料匯出EXCEL"), QStringLiteral("  !Export raw excel data"))) == kYes) {
        if (!noCursor(program)) rawExport(*cursor, columnsOf(name, *cursor));
        return;
    }
    if (msgbox(zhEn(QStringLiteral("Y自動產生匯出格式檔:"), QStringLiteral("YAutomatically generate the export format file:")) +
               file) == kYes)
        generateExportProgram(program.trimmed());
}

}  // namespace

}  // namespace zv::report

namespace zv {

using namespace report;

// Export leaves early and goes neither through the page count nor through openReport. The printer
// and both previews share the count; only the printer mode also renders here, while the previews
// are left to Screen. Unknown modes end without a message.
void xReport2(int mode, const QString& name, int firstPage, int lastPage, const QString& exportProgram,
              const ExportScope& scope) {
    totalPages();  // `nTotpage` exists as a number from here on
    if (mode == kToExport) {
        exportReport(name, exportProgram, scope);
        return;
    }
    if (mode != kToPrinter && mode != kToPreview && mode != kToPreviewWindow) return;
    msgbox(zhEn(QStringLiteral("C報表資料整理中,請稍後!...."), QStringLiteral("CReport data compilation, please wait!....")));
    db::Cursor* cursor = reportCursor();
    if (!cursor && noCursor(name)) return;
    const std::shared_ptr<const Report> report = openReport(name);
    if (!report) return;
    // The count and the print read the rows on this thread (the connection's own),
    // a slice at a time between the windows' events.
    RenderResult printed;
    // Count and print share one run, so a cancel ends both. The options are built inside it, after
    // the count, so that the printed total is the one just found.
    const WorkEnd end = runSliced(reportWorkTitle(mode), [&](LongWork&) {
        countForDispatch(*report, *cursor);
        if (mode == kToPrinter)
            printed = printReport(*report, *cursor, currentPrinter(), environmentOptions(firstPage, lastPage));
    });
    // Done before the cancel test, so a cancelled run also leaves the cursor on its first row.
    cursor->goTop();
    if (end == WorkEnd::Canceled) return;
    switch (mode) {
    case kToPrinter: reportOutcome(*report, printed); break;
    case kToPreview: showScreenPreview(name); break;
    case kToPreviewWindow: Screen::current().showReportPreview(name, false); break;
    default: break;
    }
}

// Mode 1 prints, 2 previews and 3 writes a file; others do nothing. Unlike xReport2 it makes no
// count and uses `nTotpage` as it stands.
void xReport(int mode, const QString& name, int kind) {
    if (mode == 1) {
        // Both stay 0 unless the setting asks for the page-range window, which is shown before
        // cursor and layout are checked.
        int first = 0, last = 0;
        if (sysmark::askPageRange() == "1") getpageno(&first, &last);
        db::Cursor* cursor = reportCursor();
        if (!cursor && noCursor(name)) return;
        if (const auto report = openReport(name)) {
            reportOutcome(*report, printWithProgress(*report, *cursor, environmentOptions(first, last)));
            cursor->goTop();
        }
        return;
    }
    if (mode == 2) {
        showScreenPreview(name);
        return;
    }
    if (mode != 3) return;
    if (kind == 0) {
        // Kind 0 means the setting decides. Text that is no number converts to 0 and so ends as 3,
        // the text file; a setting of "1" leads to eprint(). Kinds other than 1 and 3 write
        // nothing.
        kind = sysmark::reportFileKind().toInt();
        if (kind == 0) kind = 3;
    }
    if (kind == 1) {
        eprint();
        return;
    }
    if (kind != 3) return;
    db::Cursor* cursor = reportCursor();
    if (!cursor && noCursor(name)) return;
    const auto report = openReport(name);
    if (!report) return;
    const QString path = tempfile("F") + ".txt";
    msgbox(zhEn(QStringLiteral("C檔案名稱:"), QStringLiteral("CFilename:")) + path);
    RenderResult written;
    runSliced(reportWorkTitle(kToExport), [&](LongWork&) { written = writeText(*report, *cursor, path, environmentOptions()); });
    if (reportOutcome(*report, written))
        msgbox(zhEn(QStringLiteral("S檔案名稱:"), QStringLiteral("SFilename:")) + path +
               zhEn(QStringLiteral("  轉檔完成"), QStringLiteral("  Conversion to complete")));
    cursor->goTop();
}

// The checks run from cheap to costly: passwords, cursor, file name, overwrite question, layout.
// Nothing is written until all have passed. The unnamed parameters are accepted and ignored.
void bz_rpt2pdf(const QString& printerName, const QString& name, const QString& outputFile, const QString& userPassword,
                const QString& ownerPassword, const QString& confirmOverwrite, const QString& showSaveAs, const QString&,
                const QString& showPdf, const QString&, const QString&) {
    // The PDF is written by the report engine itself, so the printer name and the
    // virtual printer's settings and progress windows have nothing to drive.
    (void)printerName;
    // A blank argument takes the fallback and others are trimmed and put in lower case, so " YES "
    // compares equal to "yes".
    auto option = [](const QString& v, const char* fallback) {
        return v.trimmed().isEmpty() ? QString::fromLatin1(fallback) : v.trimmed().toLower();
    };
    if (!userPassword.isEmpty() || !ownerPassword.isEmpty()) {
        // The PDF writer cannot encrypt; an unprotected file is not written in place of a protected one.
        msgbox(zhEn(QStringLiteral("WPDF 無法設定密碼,檔案未產生:"),
                    QStringLiteral("WThe PDF cannot be given a password; no file was written: ")) +
               outputFile);
        return;
    }
    db::DataSession::SelectGuard guard(Runtime::instance().currentSession());
    db::Cursor* cursor = reportCursor();
    if (!cursor && noCursor(name)) return;
    QString path = outputFile.trimmed();
    const QString saveAs = option(showSaveAs, "never");
    // "always" opens the dialog even when a name was given, and proposes that name. "nofile" opens
    // it only for a blank name. Other values, among them the default "never", use the name as it
    // is, and a blank one ends with the message below.
    if (saveAs == "always" || (saveAs == "nofile" && path.isEmpty())) {
        QFileDialog dialog;
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter("PDF (*.pdf)");
        if (!path.isEmpty()) dialog.selectFile(path);
        // An accepted dialog without a selected file is treated as a cancel, which also keeps
        // first() off an empty list.
        if (Interaction::current().exec(dialog, "pdfsaveas") != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
        path = dialog.selectedFiles().first();
    }
    if (path.isEmpty()) {
        msgbox(zhEn(QStringLiteral("W未指定PDF檔名"), QStringLiteral("WNo PDF file name was given")));
        return;
    }
    // The question comes only when confirmation was asked for and the file exists. An answer other
    // than yes leaves the file untouched.
    if (option(confirmOverwrite, "no") == "yes" && QFileInfo::exists(path) &&
        msgbox(zhEn(QStringLiteral("Y檔案已存在,是否覆蓋:"), QStringLiteral("YThe file exists; overwrite it: ")) + path) != kYes)
        return;
    const auto report = openReport(name);
    if (!report) return;
    RenderResult written;
    runSliced(reportWorkTitle(kToExport), [&](LongWork&) { written = writePdf(*report, *cursor, path, environmentOptions()); });
    const bool ok = reportOutcome(*report, written);
    cursor->goTop();
    // The opener runs as the last part of the condition, so the PDF is opened only after a
    // successful write and when asked for. The message appears only if the opener returns false.
    if (ok && option(showPdf, "no") == "yes" && !fileOpener()(path))
        msgbox(zhEn(QStringLiteral("W無法開啟檔案:"), QStringLiteral("WThe file cannot be opened: ")) + path);
}

}  // namespace zv
