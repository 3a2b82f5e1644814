#pragma once
// The status line as the core sees it. The core shows no windows: the procedure
// library installs the sink (its interaction's status text), and core code and the
// database declarations report progress through it.
#include <QString>

#include <functional>

namespace zv {

using StatusSink = std::function<void(const QString&)>;

// Shows a status text through the installed sink; without one it goes nowhere.
void showStatus(const QString& text);
// Installs the sink for the rest of the process; returns the previous one.
StatusSink installStatusSink(StatusSink sink);

}  // namespace zv
