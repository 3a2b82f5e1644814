/*
 * Feeds a report's rows to export programs and to CSV files. runExportProgram() sets up a script
 * host with the cursor and a small set of procedures, adds what the calling window exposes, and
 * then runs the program file. The script moves the cursor and reads fields itself, or calls
 * writecsv, which hands the same cursor and the chosen columns to writeCursorCsv().
 * exportColumns() works those columns out from the layout's geometry and falls back to window
 * captions and then field names. The script and the CSV writer share one cursor, so writing a CSV
 * moves the script's position back to the first row.
 */
#include "exportprogram.h"

#include "../decimal.h"
#include "../messages.h"
#include "../progress.h"
#include "../runtime.h"
#include "../settings.h"
#include "layout.h"

#include "../interaction.h"

#include <QDesktopServices>
#include <QDir>
#include <QHash>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

namespace zv::report {

QStringList ScriptCursor::fields() const {
    QStringList names;
    for (const db::FieldDef& f : cursor_.fields()) names << f.name;
    return names;
}

// An unknown field gives undefined, and so does a handle that no script engine holds yet, since
// the result has to be built in that engine. A decimal crosses as a script decimal object and not
// as a double, which could lose digits.
QJSValue ScriptCursor::value(const QString& field) const {
    QJSEngine* engine = qjsEngine(this);
    if (cursor_.fieldIndex(field) < 0 || !engine) return QJSValue(QJSValue::UndefinedValue);
    const QVariant v = cursor_.value(field);
    if (v.metaType() == QMetaType::fromType<Decimal>()) return toScriptDecimal(*engine, v.value<Decimal>());
    return engine->toScriptValue(v);
}

// The CSV cells come from here too, so a change of form shows in scripts and files alike. An
// unknown field gives an empty text, the same as an empty text field.
QString ScriptCursor::text(const QString& field) const {
    if (cursor_.fieldIndex(field) < 0) return {};
    const QVariant v = cursor_.value(field);
    if (v.metaType() == QMetaType::fromType<Decimal>()) return v.value<Decimal>().toString();
    if (v.metaType().id() == QMetaType::QDate) return v.toDate().toString(Qt::ISODate);
    if (v.metaType().id() == QMetaType::Bool) return v.toBool() ? "T" : "F";
    return v.toString();
}

namespace {

bool headerBand(BandKind k) { return k == BandKind::PageHeader || k == BandKind::GroupHeader; }

// A heading as printed, without the blanks that spread it and a closing colon.
QString headingText(QString t) {
    // Inner blanks go too, so "金 額 :" becomes "金額:" and then "金額". The full-width blank is named
    // beside \s, which without the Unicode option matches ASCII blanks only.
    t.remove(QRegularExpression(QStringLiteral("[\\s\u3000]+")));
    while (t.endsWith(':') || t.endsWith(QChar(0xFF1A))) t.chop(1);
    return t;
}

// The lookup may not be set; the result is then empty, which callers take as "no caption" and
// replace with the field's name.
QString windowCaption(const QString& field) { return fieldCaptionLookup() ? fieldCaptionLookup()(field).trimmed() : QString(); }

}  // namespace

QVector<ExportColumn> exportColumns(const Layout* layout, const db::Cursor& cursor, const QStringList& read) {
    QVector<ExportColumn> out;
    if (layout) {
        // The row band and the header band nearest above it.
        int detail = -1, header = -1;
        // The search stops at the first detail band, and each header band with a text replaces the
        // one before, so the nearest one above the rows is left. A header band without texts, such
        // as one of fields alone, is passed over.
        for (int b = 0; b < layout->bands.size() && detail < 0; ++b) {
            if (layout->bands[b].kind == BandKind::Detail) detail = b;
            else if (headerBand(layout->bands[b].kind))
                for (const ObjectDef& o : layout->bands[b].objects)
                    if (o.kind == ObjectKind::Text) header = b;
        }
        // The header's last row of texts: those reaching below the top of its lowest one.
        QVector<const ObjectDef*> headings;
        if (header >= 0) {
            // With texts at y 0 and y 60, each 50 high, the lowest top is 60: the first ends at 50
            // and is dropped, the second ends at 110 and is kept. A text at y 10 that is 100 high
            // also reaches past 60 and counts as a heading of the last row.
            double lowest = -1;
            for (const ObjectDef& o : layout->bands[header].objects)
                if (o.kind == ObjectKind::Text) lowest = std::max(lowest, o.y);
            for (const ObjectDef& o : layout->bands[header].objects)
                if (o.kind == ObjectKind::Text && o.y + o.h > lowest) headings << &o;
        }
        QVector<std::pair<double, ExportColumn>> printed;
        if (detail >= 0)
            for (const ObjectDef& o : layout->bands[detail].objects) {
                // Only an object whose whole expression is a field's name becomes a column here. A
                // computed one such as "qty * price" matches no field and is skipped; its fields
                // can still come in through `read`.
                if (o.kind != ObjectKind::Field) continue;
                const int i = cursor.fieldIndex(o.expr.trimmed());
                if (i < 0) continue;
                const QString field = cursor.fields()[i].name;
                bool twice = false;
                // A field printed twice on the row is exported once, at the place of its first
                // object in the layout.
                for (const auto& p : printed) twice = twice || p.second.field == field;
                if (twice) continue;
                const ObjectDef* best = nullptr;
                double overlap = 0;
                for (const ObjectDef* h : headings) {
                    // The width the field and the heading have in common, negative when they stand
                    // apart. A field from 100 to 180 shares 50 with a heading from 90 to 150 and
                    // 30 with one from 150 to 200, so it takes the first. As `overlap` starts at
                    // 0, a heading that only touches is not taken, and of two equal ones the
                    // earlier stays.
                    const double shared = std::min(o.x + o.w, h->x + h->w) - std::max(o.x, h->x);
                    if (shared > overlap) overlap = shared, best = h;
                }
                QString heading = best ? headingText(best->text) : QString();
                if (heading.isEmpty()) heading = windowCaption(field);
                printed.push_back({o.x, {field, heading.isEmpty() ? field : heading}});
            }
        // Objects stand in the layout in any order; the left edge gives the order the clerk sees.
        // The sort is stable so that fields at the same edge keep the layout's order.
        std::stable_sort(printed.begin(), printed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& p : printed) out << p.second;
        // The other fields the layout reads (a group's, a total's), after them: a
        // group heading printed as "'類別:' + kind" names its field.
        QHash<QString, QString> labelled;
        static const QRegularExpression label(QStringLiteral("^\\s*'([^']+)'\\s*\\+\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*$"));
        for (const BandDef& b : layout->bands)
            for (const ObjectDef& o : b.objects)
                if (const auto m = label.match(o.expr); o.kind == ObjectKind::Field && m.hasMatch())
                    labelled.insert(m.captured(2).toLower(), headingText(m.captured(1)));
        // These names are taken as given, in their order, without a look at the cursor. The check
        // against `out` ignores case because a layout may spell a field otherwise than the cursor
        // does.
        for (const QString& f : read) {
            bool listed = false;
            for (const ExportColumn& c : out) listed = listed || c.field.compare(f, Qt::CaseInsensitive) == 0;
            if (listed) continue;
            QString heading = labelled.value(f.toLower());
            if (heading.isEmpty()) heading = windowCaption(f);
            out << ExportColumn{f, heading.isEmpty() ? f : heading};
        }
        // A layout that yields no column falls through to the captions below, as if there were no
        // layout.
        if (!out.isEmpty()) return out;
    }
    for (const db::FieldDef& f : cursor.fields())
        if (const QString c = windowCaption(f.name); !c.isEmpty()) out << ExportColumn{f.name, c};
    if (!out.isEmpty()) return out;
    for (const db::FieldDef& f : cursor.fields()) out << ExportColumn{f.name, f.name};
    return out;
}

bool writeCursorCsv(db::Cursor& cursor, const QString& path, QString* error, const QVector<ExportColumn>& chosen) {
    ScriptCursor rows(cursor);
    // Quotes a cell only where a comma, quote or line break would split it, and doubles the quotes
    // inside: say "hi" is written as "say ""hi""".
    auto cell = [](QString s) {
        if (s.contains(',') || s.contains('"') || s.contains('\n') || s.contains('\r')) s = '"' + s.replace('"', "\"\"") + '"';
        return s;
    };
    QVector<ExportColumn> columns = chosen;
    if (columns.isEmpty())
        for (const QString& f : rows.fields()) columns << ExportColumn{f, f};
    QByteArray out("\xEF\xBB\xBF");
    QStringList line;
    for (const ExportColumn& c : columns) line << cell(c.heading);
    out += line.join(',').toUtf8() + "\r\n";
    const int total = cursor.count();
    int done = 0;
    for (cursor.goTop(); !cursor.eof(); cursor.skip()) {
        // The text is gathered in memory and no file is opened before the last row, so a cancel
        // here has nothing to undo. The empty error tells the caller that it was a cancel and not
        // a failure.
        if (!stepLongWork(done++, total)) {
            cursor.goTop();
            if (error) error->clear();
            return false;
        }
        line.clear();
        for (const ExportColumn& c : columns) line << cell(rows.text(c.field));
        out += line.join(',').toUtf8() + "\r\n";
    }
    cursor.goTop();
    // QSaveFile writes beside the target and replaces it only in commit(), so a write that fails
    // partway leaves an older file whole. The size check catches a short write before that.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit()) {
        if (error) *error = path + ": " + file.errorString();
        return false;
    }
    return true;
}

bool openWithDesktop(const QString& file) {
    if (fileOpener()(file)) return true;
    zv::msgbox(zhEn(QStringLiteral("W桌面沒有可開啟此檔案的程式,檔案仍保留在:"),
                    QStringLiteral("WNo program of the desktop opens this file; it stays at: ")) +
               QDir::toNativeSeparators(file));
    return false;
}

QString proposedFileName(const QString& title, const QString& suffix) {
    QString name = title.trimmed();
    // A run of unsuitable characters and blanks becomes a single "_": "A/B : C" with ".csv" gives
    // "A_B_C.csv".
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|\\s]+"));
    name.replace(unsafe, "_");
    return (name.isEmpty() ? QStringLiteral("export") : name) + suffix;
}

// Returns a reference so that the window layer can assign its own function. Until it does, the
// function is empty and askfile() goes on with a blank title.
std::function<QString()>& exportTitle() {
    static std::function<QString()> title;
    return title;
}

// Both shellopen and openWithDesktop() go through this function, so replacing it changes how
// either opens a file.
std::function<bool(const QString&)>& fileOpener() {
    static std::function<bool(const QString&)> open = [](const QString& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    return open;
}

namespace {
// The procedures an export program calls by name.
class ExportProcedures : public QObject {
    Q_OBJECT
public:
    ExportProcedures(db::Cursor& cursor, QVector<ExportColumn> columns) : cursor_(cursor), columns_(std::move(columns)) {}
    // The file the clerk chooses, proposed in the export folder under the window's
    // caption; empty when the clerk cancels.
    Q_INVOKABLE QString askfile(const QString& suffix) {
        // The suffix may come with or without its dot: "xlsx" and ".xlsx" propose the same name,
        // and a blank one means ".csv".
        const QString ext = suffix.trimmed().isEmpty() ? QStringLiteral(".csv") : suffix.trimmed();
        const QString title = exportTitle() ? exportTitle()() : QString();
        QString path = askSaveFile(proposedFileName(title, ext.startsWith('.') ? ext : "." + ext), {});
        // A name typed without a suffix gets the one asked for; a suffix the clerk typed is left
        // as it is. The empty path of a cancel must stay empty, since the script tests for it.
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += ext.startsWith('.') ? ext : "." + ext;
        return path;
    }
    Q_INVOKABLE void written(const QString& path) { reportWritten(path); }
    Q_INVOKABLE bool writecsv(const QString& path) {
        QString error, real;
        // The folder check also gives back the path in `real`, and the write uses that one, not
        // the text the script passed, so that what was checked is what is written. shellopen()
        // follows the same rule.
        if (!insideProgramFolders(path, &real, &error)) {
            zv::msgbox(error);
            return false;
        }
        if (writeCursorCsv(cursor_, real, &error, columns_)) return true;
        zv::msgbox(zhEn(QStringLiteral("W無法寫入檔案:"), QStringLiteral("WThe file cannot be written: ")) + error);
        return false;
    }
    Q_INVOKABLE bool shellopen(const QString& path) {
        QString error, real;
        if (insideProgramFolders(path, &real, &error)) return fileOpener()(real);
        zv::msgbox(error);
        return false;
    }
    Q_INVOKABLE QString tempfile(const QString& kind) { return zv::tempfile(kind); }
    Q_INVOKABLE int msgbox(const QString& text) { return zv::msgbox(text); }
    Q_INVOKABLE QString getmark(int pos, int len) { return zv::getmark(pos, len); }

private:
    db::Cursor& cursor_;
    QVector<ExportColumn> columns_;
};
}  // namespace

ScriptResult runExportProgram(const QString& path, db::Cursor& cursor, const std::function<void(ScriptHost&)>& scope,
                              const QVector<ExportColumn>& columns) {
    // The handle and the procedures live on this stack frame and refer to the caller's cursor, so
    // nothing may keep them beyond the run.
    ScriptHost host;
    ScriptCursor handle(cursor);
    ExportProcedures procedures(cursor, columns);
    host.expose("cursor", &handle);
    host.expose("__zv", &procedures);
    // Plain functions over __zv let programs call the procedures by bare name. A suffix or kind
    // left out is passed as an empty text, which askfile() turns into ".csv".
    const ScriptResult prelude = host.run(
        "function askfile(s) { return __zv.askfile(s === undefined ? '' : s); }\n"
        "function written(p) { __zv.written(p); }\n"
        "function writecsv(p) { return __zv.writecsv(p); }\n"
        "function shellopen(p) { return __zv.shellopen(p); }\n"
        "function tempfile(k) { return __zv.tempfile(k === undefined ? '' : k); }\n"
        "function msgbox(t) { return __zv.msgbox(t); }\n"
        "function getmark(p, l) { return __zv.getmark(p, l); }\n",
        QStringLiteral("export procedures"));
    if (!prelude.ok) return prelude;
    // The window's names come after the procedures are in place and before the program starts, so
    // its first statement can already read them.
    if (scope) scope(host);
    return host.runFile(path);
}

}  // namespace zv::report

#include "exportprogram.moc"
