#pragma once
// The program's error log: zverror.log, a plain text file in the program folder.
// A failure's own text (a statement, SQLite's message, a program error) is written
// here with the time, the workstation and what the clerk did, while the clerk's
// message names the cause in words and points here. The file keeps about a
// megabyte; the part before that is kept once as zverror.log.1.
#include <QString>

namespace zv {

inline constexpr const char* kErrorLogName = "zverror.log";

// The log file of the current program folder.
QString errorLogPath();
// Appends one entry; a log that cannot be written (a full disk) loses the entry
// and nothing else.
void logError(const QString& action, const QString& detail);

}  // namespace zv
