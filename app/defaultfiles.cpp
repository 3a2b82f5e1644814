#include "defaultfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSaveFile>

// The resource of a static library is registered by hand, outside any namespace.
static void initDefaultsResource() { Q_INIT_RESOURCE(defaults); }

namespace zv::app {

namespace {
const QString kRoot = QStringLiteral(":/defaults");
const char* const kFolders[] = {"rpt", "prg"};
}  // namespace

QStringList defaultFiles() {
    initDefaultsResource();
    QStringList out;
    for (const char* folder : kFolders)
        for (const QString& name : QDir(kRoot + "/" + folder).entryList(QDir::Files, QDir::Name))
            out << QString(folder) + "/" + name;
    return out;
}

DefaultFilesResult installDefaultFiles(const QString& programDir) {
    DefaultFilesResult r;
    const QDir dir(programDir);
    for (const char* folder : kFolders) {
        const QStringList files = QDir(kRoot + "/" + folder).entryList(QDir::Files, QDir::Name);
        if (files.isEmpty()) continue;
        if (!dir.mkpath(folder)) {
            r.failed << QString(folder) + ": cannot create the folder";
            continue;
        }
        // Names in the folder match without regard to case, as the layouts are found.
        QStringList present;
        for (const QString& n : QDir(dir.filePath(folder)).entryList(QDir::Files)) present << n.toLower();
        for (const QString& name : files) {
            if (present.contains(name.toLower())) continue;
            const QString rel = QString(folder) + "/" + name;
            QFile in(kRoot + "/" + rel);
            QSaveFile out(dir.filePath(rel));
            // Written, not copied: a copy would keep the resource's read-only mode.
            if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) || out.write(in.readAll()) < 0 ||
                !out.commit()) {
                r.failed << rel + ": " + out.errorString();
                continue;
            }
            r.written << rel;
        }
    }
    return r;
}

}  // namespace zv::app
