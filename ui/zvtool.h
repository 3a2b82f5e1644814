#pragma once
// The parameter console for support staff: a text-mode menu that edits single
// characters of the settings strings, sets program-wide variables, runs statements
// of the user-program language, changes the temporary folder, tests a connection
// to a SQL Server database and switches on the page-range question. Every change
// is written to the settings file at once.
#include <QString>
#include <QStringList>

#include <optional>

namespace zv {

// The console's screen and keyboard.
class ConsoleIo {
public:
    virtual ~ConsoleIo() = default;
    // Shows the menu screen.
    virtual void showScreen(const QStringList& lines) = 0;
    // Reads an answer to `prompt` in a field of at most `width` characters that
    // starts as `preset`; `masked` shows a mask character for each typed one.
    // Nothing when the console window is closed.
    virtual std::optional<QString> read(const QString& prompt, const QString& preset, int width, bool masked = false) = 0;
};

// Runs the console on `io` until the user leaves it.
void runParameterConsole(ConsoleIo& io);

// The console in a window of its own, 20 rows by 70 columns.
void zvtool();

}  // namespace zv
