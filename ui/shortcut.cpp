#include "shortcut.h"

#include "services/settings.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

namespace zv {
namespace {

// A value of a desktop entry: backslash, line breaks and tabs escaped.
QString entryValue(const QString& s) {
    QString out;
    for (QChar c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out;
}

// The program as one quoted argument of Exec (quote, backquote, dollar and
// backslash escaped inside the quotes, a percent sign doubled); the value is then
// escaped like every other.
QString execValue(const QString& program) {
    QString quoted;
    for (QChar c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    return entryValue('"' + quoted + '"');
}

bool validFileName(const QString& name) {
    return !name.trimmed().isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains(QChar(0));
}

}  // namespace

bool genlnk(const QString& name, const QString& target, const QString& icon, const QString& workingFolder,
            const QString& desktopFolder) {
    // The shortcut is made from the main window, shown and without its caption.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<QMainWindow*>(w)) {
            main->setWindowTitle(QString());
            main->show();
        }
    if (!validFileName(name)) return false;
    const QString folder =
        desktopFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) : desktopFolder;
    if (folder.isEmpty() || !QDir().mkpath(folder)) return false;
    // A desktop entry has no keys for the window style (maximised) and the hot key
    // (Ctrl+Shift+F) of the shortcut it stands in for; the program opens maximised.
    const QString entry =
        "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" + entryValue(name) + "\nComment=" +
        entryValue(zhEn(QStringLiteral("ZelvoraERP執行捷徑 2005.05.10"), QStringLiteral("Zelvora ERP run path 2005.05.10"))) +
        "\nExec=" + execValue(target) + "\nPath=" + entryValue(workingFolder) + "\nIcon=" + entryValue(icon) +
        "\nTerminal=false\n";
    QSaveFile f(QDir(folder).filePath(name + ".desktop"));
    if (!f.open(QIODevice::WriteOnly) || f.write(entry.toUtf8()) < 0 || !f.commit()) return false;
    // Desktops start only launchers that are executable.
    return QFile::setPermissions(QDir(folder).filePath(name + ".desktop"),
                                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ReadOther);
}

void addToolMenuActions(QMenu& menu) {
    struct Entry {
        const char* zh;
        const char* en;
        const char* slot;
    };
    static const Entry entries[] = {
        {"剪  下", "Cut", "cut"}, {"覆  製", "Copy", "copy"}, {"貼 上", "Paste", "paste"}, {"全 選", "Select All", "selectAll"}};
    const QPointer<QWidget> target = QApplication::focusWidget();
    for (const Entry& e : entries)
        menu.addAction(zhEn(QString::fromUtf8(e.zh), QString::fromLatin1(e.en)), [target, slot = e.slot] {
            if (target) QMetaObject::invokeMethod(target, slot);
        });
}

void tool_menu_model() {
    QMenu menu;
    addToolMenuActions(menu);
    menu.exec(QCursor::pos());
}

}  // namespace zv
