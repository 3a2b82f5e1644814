#pragma once
// The name of the operating system and its bitness, as the programs compare them:
// "WIN7 (64-bit)". A system the name table does not know is "(Unknown)".
#include <QString>

namespace zv {

// The name the table gives a version text (the major version, a dot and the minor
// version in two digits, "6.01"), for a workstation or a server.
QString osNameFor(const QString& versionText, bool workstation);
// The name of the running system, a blank and "(64-bit)" or "(32-bit)"; the whole
// result is "(Unknown)" when the bitness cannot be told.
QString getOS();
// The same for a given system: `machine` is the processor architecture the system
// reports ("x86_64", "i386", ...).
QString getOS(const QString& versionText, bool workstation, const QString& machine);

}  // namespace zv
