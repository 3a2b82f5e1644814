#pragma once
// msgbox: the one message dispatcher. The first character of the text chooses the
// kind: S information, W stop, X stop with OK/Cancel, Y yes/no, Z yes/no/cancel,
// R retry/cancel, I abort/retry/ignore, D a wait window that waits, C one that does
// not. The answer is returned and left in `nchoice`.
#include <QString>

#include <functional>

#include <exception>

namespace zv {

namespace db {
class DbError;
struct SaveOutcome;
}  // namespace db

int msgbox(const QString& text);
// Plays a sound file without waiting for it to end (the desktop's bell when the
// file or a player is missing).
void bellbox(const QString& file);
// Puts Qt's own texts (standard buttons, file dialogs, context menus) and the
// month and day names in the program's language, Traditional Chinese or, by
// setting 0/97, English, whatever the desktop's locale; again after the setting
// changes. False when Qt's Chinese translations are not installed.
bool applyTextLanguage();

// The cause of a failure in the words a clerk can act on: the data in use by
// another workstation, a record another workstation changed, a full disk, a folder
// that cannot be written, a damaged file, a number already on file; anything else
// as a sentence that points to the error log. Never the failure's own text (a
// statement, SQLite's message, a table's name). A value a field refuses, a save's
// refusal and a report's error are worded for the clerk already and stand as they are.
QString failureCause(const QString& error);
QString failureCause(const std::exception& e);
// The same, once the failure's own text is in the error log under `action` (what
// the clerk did, by its caption).
QString loggedCause(const QString& action, const QString& error);
QString loggedCause(const QString& action, const std::exception& e);
// The cause of a failed document save, its errors logged under `action`.
QString loggedCause(const QString& action, const db::SaveOutcome& save);
// Tells the clerk why a save or a write did not succeed: a refusal's own text (none
// when it has said why already), else the save's failure with its code and cause,
// its errors logged under `action`. Returns whether it succeeded.
bool reportSave(const QString& action, const db::SaveOutcome& save);
QString dbFailureText(const db::DbError& e);

// The caption a field has on the windows (the window layer fills it in); empty when
// none shows it. A refused field's message names it by this caption, never by the
// field's name.
std::function<QString(const QString& field)>& fieldCaptionLookup();

}  // namespace zv
