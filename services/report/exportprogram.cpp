#include "exportprogram.h"

#include "../decimal.h"
#include "../messages.h"
#include "../progress.h"
#include "../runtime.h"
#include "../settings.h"

#include <QDesktopServices>
#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

namespace zv::report {

QStringList ScriptCursor::fields() const {
    QStringList names;
    for (const db::FieldDef& f : cursor_.fields()) names << f.name;
    return names;
}

QJSValue ScriptCursor::value(const QString& field) const {
    QJSEngine* engine = qjsEngine(this);
    if (cursor_.fieldIndex(field) < 0 || !engine) return QJSValue(QJSValue::UndefinedValue);
    const QVariant v = cursor_.value(field);
    if (v.metaType() == QMetaType::fromType<Decimal>()) return toScriptDecimal(*engine, v.value<Decimal>());
    return engine->toScriptValue(v);
}

QString ScriptCursor::text(const QString& field) const {
    if (cursor_.fieldIndex(field) < 0) return {};
    const QVariant v = cursor_.value(field);
    if (v.metaType() == QMetaType::fromType<Decimal>()) return v.value<Decimal>().toString();
    if (v.metaType().id() == QMetaType::QDate) return v.toDate().toString(Qt::ISODate);
    if (v.metaType().id() == QMetaType::Bool) return v.toBool() ? "T" : "F";
    return v.toString();
}

bool writeCursorCsv(db::Cursor& cursor, const QString& path, QString* error, const QStringList& headings) {
    ScriptCursor rows(cursor);
    auto cell = [](QString s) {
        if (s.contains(',') || s.contains('"') || s.contains('\n') || s.contains('\r')) s = '"' + s.replace('"', "\"\"") + '"';
        return s;
    };
    QByteArray out("\xEF\xBB\xBF");
    QStringList line;
    const QStringList fields = rows.fields();
    for (int i = 0; i < fields.size(); ++i) line << cell(headings.value(i).isEmpty() ? fields[i] : headings[i]);
    out += line.join(',').toUtf8() + "\r\n";
    const int total = cursor.count();
    int done = 0;
    for (cursor.goTop(); !cursor.eof(); cursor.skip()) {
        if (!stepLongWork(done++, total)) {
            cursor.goTop();
            if (error) error->clear();
            return false;
        }
        line.clear();
        for (const QString& f : fields) line << cell(rows.text(f));
        out += line.join(',').toUtf8() + "\r\n";
    }
    cursor.goTop();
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
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|\\s]+"));
    name.replace(unsafe, "_");
    return (name.isEmpty() ? QStringLiteral("export") : name) + suffix;
}

std::function<QString()>& exportTitle() {
    static std::function<QString()> title;
    return title;
}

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
    explicit ExportProcedures(db::Cursor& cursor) : cursor_(cursor) {}
    Q_INVOKABLE bool writecsv(const QString& path) {
        QString error, real;
        if (!insideProgramFolders(path, &real, &error)) {
            zv::msgbox(error);
            return false;
        }
        if (writeCursorCsv(cursor_, real, &error)) return true;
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
};
}  // namespace

ScriptResult runExportProgram(const QString& path, db::Cursor& cursor, const std::function<void(ScriptHost&)>& scope) {
    ScriptHost host;
    ScriptCursor handle(cursor);
    ExportProcedures procedures(cursor);
    host.expose("cursor", &handle);
    host.expose("__zv", &procedures);
    const ScriptResult prelude = host.run(
        "function writecsv(p) { return __zv.writecsv(p); }\n"
        "function shellopen(p) { return __zv.shellopen(p); }\n"
        "function tempfile(k) { return __zv.tempfile(k === undefined ? '' : k); }\n"
        "function msgbox(t) { return __zv.msgbox(t); }\n"
        "function getmark(p, l) { return __zv.getmark(p, l); }\n",
        QStringLiteral("export procedures"));
    if (!prelude.ok) return prelude;
    if (scope) scope(host);
    return host.runFile(path);
}

}  // namespace zv::report

#include "exportprogram.moc"
