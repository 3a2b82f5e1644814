#pragma once
// The status line and the messages as the core sees them. The core shows no
// windows: the procedure library installs the sinks (its interaction's status text
// and msgbox), and core code and the database declarations report through them.
#include <QString>

#include <functional>

namespace zv {

using StatusSink = std::function<void(const QString&)>;

// Shows a status text through the installed sink; without one it goes nowhere.
void showStatus(const QString& text);
// Installs the sink for the rest of the process; returns the previous one.
StatusSink installStatusSink(StatusSink sink);

// A message of msgbox's kinds ("W..." and the rest) through the installed sink;
// without one it goes nowhere.
void showMessage(const QString& text);
StatusSink installMessageSink(StatusSink sink);

}  // namespace zv
