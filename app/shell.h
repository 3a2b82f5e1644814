#pragma once
// The main program: start-up in its order, the event loop and the ordered shut-down.
#include <QHash>
#include <QString>

class QApplication;
class QWidget;

namespace zv::app {

class MainWindow;

inline constexpr const char* kVersion = "06.00.0018";

// Runs the program in the current folder and returns its exit code.
int runProgram(QApplication& app);
// Writes "painted" to the standard output and ends the event loop once `window`
// has been painted the first time (for timing start-up).
void quitAfterFirstPaint(QWidget& window);

// Steps of start-up, each usable alone.
// The program's font asked for by the family that holds both its Latin and its
// Traditional Chinese glyphs, the one a Traditional Chinese desktop gives: no text
// then waits for a search of the installed fonts for a fallback, and the screens
// look the same whatever the locale. Its size stays the desktop's.
void askChineseFont();
// Registers the five databases and creates the tables a new data folder lacks.
// `digests`: declarationDigests() of the declarations registered, worked out ahead.
void prepareDatabases(const QHash<QString, quint32>& digests = {});
// The digest of each database registered, by name (see db::declarationDigest).
QHash<QString, quint32> declarationDigests();
// The version question and the structure update; false: the program ends.
bool upgradeStep();
// "公司名稱:" + title without blanks + "   軟體版本:V" + version + "(Vantorel實用版)".
QString mainCaption();
// Moves a change log of more than 10000 rows into a CSV file in upd/; returns the
// file written, or an empty text when nothing was archived.
QString archiveChangeLog();
// Whether the program folder and its data folder can be written; false after
// saying so (a read-only folder would fail every save).
bool checkProgramFolder(const QString& programDir);
// The search-path rule: a folder list of 11 characters or fewer is replaced.
void applySearchPathRule();
// Registers the windows of the shell and of every module under their names.
void registerWindows();

}  // namespace zv::app
