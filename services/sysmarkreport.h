#pragma once
// Which positions of the settings strings 1 to 9 and 0 changed since a snapshot.
#include <QString>

namespace zv {

// "INIT": the strings are copied into their snapshots `_ysysmark`...; returns "INIT".
// "COMP": the report of the changed positions, per string "<label>", the two lengths
// when they differ, and "pos:old/new," for each changed position ("^" past an end);
// empty when nothing changed. With setting 1/107 "!" it is shown as well, or
// "參數無異動" when nothing changed, which is then returned. Any other request does
// nothing and returns "INIT". The positions of the single-login password are
// reported with "*" for both characters.
QString chksysMark(const QString& request);

}  // namespace zv
