#pragma once
// A document saved where there is no command bar (a dialog over its own cursor, a
// conversion into another document, a screen that keeps its document in memory) is
// saved the way the bar saves one: by the save service, the clerk asked the
// questions the save raises under its lock, and a failure told in the bar's words
// (a refusal's own text, else the window's failed text or the default with the
// result code, the cause added) with the databases' errors in the error log. None
// of these windows words a failure of its own.
//
//   db::DocumentSave save(db, goods, fw::askingClerk());
//   save.key = "goodno";
//   if (!fw::saveOrTell(save, {.failed = QStringLiteral("S存檔不成功,請重試!")})) return;  // typing kept
#include "services/db/docsave.h"

#include <QString>

namespace zv::fw {

// What a save outside the bar says: its failed text (empty: the bar's default,
// which carries the result code) and the action its errors are logged under.
struct SaveWords {
    QString failed;
    QString action = QStringLiteral("存檔");
};

// `hooks` with the clerk asked by a message box when they ask no one themselves.
db::SaveHooks askingClerk(db::SaveHooks hooks = {});

// What the clerk is told of a save that did not stand: empty for a refusal that
// has shown its reason already (or has none); logs the errors.
QString saveFailureText(const db::SaveOutcome& r, const SaveWords& words = {});

// Runs the save; a failure is told (the cursors keep what was typed). True when the
// save stood.
bool saveOrTell(db::DocumentSave& save, const SaveWords& words = {});

}  // namespace zv::fw
