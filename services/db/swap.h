#pragma once
// Putting rebuilt database files in place of the live ones. Each file goes in by
// one atomic rename, the old one kept as a hard link <name>.db.old beside it, and a
// plan file names the swap while it runs: a swap that a crash cut short is
// completed at the next open of the folder (the new files were whole and checked
// before the first rename), and a failed one is undone.
#include <QString>
#include <QStringList>

#include <functional>

namespace zv::db {

// Swaps data/<name>.db for stagedDir/<name>.db for every name, all or none. The
// databases must not be attached anywhere. Returns an empty text on success, else
// why; when undoing failed too the plan stays, and the next open completes it.
QString swapDatabaseFiles(const QString& dataDir, const QStringList& names, const QString& stagedDir);

// Completes a swap cut short in dataDir and clears what a finished one left; called
// on every open of a folder. Returns an empty text, or why it could not.
QString recoverDatabaseSwap(const QString& dataDir);

// Whether a swap that did not finish waits in dataDir for the next open.
bool swapPending(const QString& dataDir);

// Tests: called with "renamed <name>" after each rename of a swap.
std::function<void(const QString& step)>& swapStepHook();

}  // namespace zv::db
