#pragma once
// The program's search path: report layouts, export programs and pictures are found
// by name in the program folder and then in the folders of `_xsyspath`.
#include <QString>
#include <QStringList>

namespace zv {

// The folders searched, in order: the program folder, then each folder of
// `_xsyspath` (separated by "," or ";"; relative ones below the program folder).
QStringList searchFolders();

// The path of an existing file `name` (which may hold folders, as "rpt/rproutp.rpt")
// on the search path; every part of the name is matched without regard to case.
// An absolute name is taken as it is. Empty when nothing is found.
QString findOnPath(const QString& name);

// The entry of `folder` whose name equals `name` without regard to case; the
// exact name wins. Empty when there is none.
QString findInFolder(const QString& folder, const QString& name);

}  // namespace zv
