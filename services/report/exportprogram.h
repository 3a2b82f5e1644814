#pragma once
// What an export program (prg/ex_<report window>.js) works with: the report cursor
// as `cursor`, and the few procedures exports need (`askfile`, `writecsv`,
// `written`, `shellopen`, `tempfile`, `msgbox`, `getmark`). Files are written and opened only inside the
// temporary folder and the export folder.
#include "../db/cursor.h"
#include "../scripthost.h"

#include <QObject>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace zv::report {

// The report cursor as the export programs see it.
class ScriptCursor : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString alias READ alias CONSTANT)
    Q_PROPERTY(QStringList fields READ fields CONSTANT)
public:
    explicit ScriptCursor(db::Cursor& cursor) : cursor_(cursor) {}
    QString alias() const { return cursor_.alias(); }
    QStringList fields() const;
    Q_INVOKABLE void goTop() { cursor_.goTop(); }
    Q_INVOKABLE void skip(int n = 1) { cursor_.skip(n); }
    Q_INVOKABLE bool eof() const { return cursor_.eof(); }
    Q_INVOKABLE int count() const { return cursor_.count(); }
    Q_INVOKABLE int recno() const { return cursor_.recno(); }
    // A field of the current row: numbers as exact `Decimal` objects, dates as dates.
    Q_INVOKABLE QJSValue value(const QString& field) const;
    // A field of the current row as exact text (numbers with all their decimals).
    Q_INVOKABLE QString text(const QString& field) const;

private:
    db::Cursor& cursor_;
};

struct Layout;

// A column of an export: the cursor's field and the heading it is written under.
struct ExportColumn {
    QString field;
    QString heading;
};

// The columns a report's export writes, headed as the clerk reads them: the fields
// the layout prints on each row, in their order across the page, each under the
// column heading printed above it (the header band nearest the rows, its last row
// of texts); a printed field without a heading above it takes its caption on the
// windows (fieldCaptionLookup); then the other fields of `read` (those the layout
// reads: its groups' and totals'), a field a heading names in a printed "'類別:' +
// kind" under that heading. Without a layout, or one that reads none of the
// cursor's fields: every field that has a caption on the windows, or every field
// by name when none has.
QVector<ExportColumn> exportColumns(const Layout* layout, const db::Cursor& cursor, const QStringList& read = {});

// The rows of the cursor into a CSV file: the headings of `columns` first, then the
// rows (UTF-8 with a byte-order mark, numbers exact, dates as yyyy-mm-dd); no
// columns: every field under its name. Under a progress window it steps it; a
// cancel writes nothing and leaves an older file as it was (false, `error` empty).
bool writeCursorCsv(db::Cursor& cursor, const QString& path, QString* error, const QVector<ExportColumn>& columns = {});

// The caption of the window that asks for an export, as the window layer tells it
// (the file's proposed name; empty: "export").
std::function<QString()>& exportTitle();

// Opens a file with the desktop's program for it; tests put their own in place.
std::function<bool(const QString& path)>& fileOpener();
// Opens a file just written with the desktop's program; when there is none, says
// where the file stays. False then.
bool openWithDesktop(const QString& file);
// A file name made of a title ("租金明細表.xlsx"): what a file name cannot hold
// becomes "_"; a blank title gives "export".
QString proposedFileName(const QString& title, const QString& suffix);

// Runs an export program over the cursor; `scope` adds what the calling window
// exposes (its variables). Its `writecsv` writes `columns` (every field by name when
// empty), and its `askfile` asks the clerk for the file in the export folder. The
// cursor is left where the program left it.
ScriptResult runExportProgram(const QString& path, db::Cursor& cursor, const std::function<void(ScriptHost&)>& scope,
                              const QVector<ExportColumn>& columns = {});

}  // namespace zv::report
