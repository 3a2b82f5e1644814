/*
 * Turns a file name as written in settings or programs into the path of a file that exists, even
 * where the file system minds case. findOnPath splits a relative name into parts and tries them
 * below each of searchFolders in turn, with findInFolder matching one part at a time; the first
 * folder that yields a file wins. Nothing is cached, so a changed _xsyspath counts from the next
 * call.
 */
#include "searchpath.h"

#include "env.h"
#include "runtime.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace zv {

QStringList searchFolders() {
    const QString root = Runtime::instance().programDir();
    QStringList folders{root};
    static const QRegularExpression sep("[,;]");
    for (QString f : env().text("_xsyspath").split(sep, Qt::SkipEmptyParts)) {
        f = QDir::fromNativeSeparators(f.trimmed());
        if (f.isEmpty()) continue;
        // With /app as the program folder, "rpt;../share" gives /app/rpt and /share; cleaning
        // first lets the duplicate test below see two spellings of one folder as equal.
        const QString abs = QDir::cleanPath(QDir::isAbsolutePath(f) ? f : QDir(root).filePath(f));
        if (!folders.contains(abs)) folders << abs;
    }
    return folders;
}

QString findInFolder(const QString& folder, const QString& name) {
    const QDir dir(folder);
    // Tried first so that the exact spelling wins over an entry differing in case, and the folder
    // need not be listed.
    if (QFileInfo::exists(dir.filePath(name))) return dir.filePath(name);
    for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    return {};
}

namespace {
QString resolveBelow(const QString& folder, const QStringList& parts) {
    QString at = folder;
    for (const QString& part : parts) {
        at = findInFolder(at, part);
        if (at.isEmpty()) return {};
    }
    // The last part may have matched a folder; that counts as not found, and the search goes on in
    // the next folder.
    return QFileInfo(at).isFile() ? at : QString();
}
}  // namespace

QString findOnPath(const QString& name) {
    const QString n = QDir::fromNativeSeparators(name.trimmed());
    if (n.isEmpty()) return {};
    if (QDir::isAbsolutePath(n)) {
        const QFileInfo fi(n);
        if (fi.isFile()) return n;
        const QString found = findInFolder(fi.absolutePath(), fi.fileName());
        // When nothing matched, found is empty and isFile is false, so the answer is empty as
        // well.
        return QFileInfo(found).isFile() ? found : QString();
    }
    const QStringList parts = n.split('/', Qt::SkipEmptyParts);
    for (const QString& folder : searchFolders()) {
        const QString found = resolveBelow(folder, parts);
        if (!found.isEmpty()) return found;
    }
    return {};
}

}  // namespace zv
