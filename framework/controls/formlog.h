#pragma once
// The change-log rows the framework's windows and bars write.
#include <QString>

namespace zv::fw {

// Whether the log table exists in the program folder.
bool changeLogExists();
// A row with the window caption as function name, in the data mode of `_xprgver`.
void formLog(const QString& caption, const QString& tradeno, const QString& command);
// The same, only when the log table exists or the data mode is the server's (the
// close and undo buttons, the exit of report windows).
void formLogIfPresent(const QString& caption, const QString& tradeno, const QString& command);

}  // namespace zv::fw
