#pragma once
// The default report layouts and programs travel inside the program and are
// written into the program folder's rpt/ and prg/ where a file of that name is
// missing; a file already there (perhaps changed by the user) is kept.
#include <QString>
#include <QStringList>

namespace zv::app {

struct DefaultFilesResult {
    QStringList written;  // paths relative to the program folder
    QStringList failed;   // files that could not be written, with the reason
};

DefaultFilesResult installDefaultFiles(const QString& programDir);

// The folders and files the program carries, relative to the program folder.
QStringList defaultFiles();

}  // namespace zv::app
