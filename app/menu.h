#pragma once
// The main menu: ten pads of function entries, as one table. Each entry opens its
// window with the rights pair (pad, number); an entry is disabled while its window
// is open, while the user's rights deny it, or while its add-on is switched off.
#include <QString>
#include <QVariantList>
#include <QVector>

class QAction;
class QMainWindow;
class QMenuBar;

namespace zv::app {

struct MenuItem {
    enum Kind { Window, Separator, SubMenu, Nothing, Help, Exit };
    Kind kind = Window;
    QString prompt;
    QString window;           // Window entries
    int pad = 0, number = 0;  // the rights pair
    QVariantList extra;       // arguments after the pair (the settings page of advmark)
    QString flag;             // the add-on switch, "string/position"; "0" disables
    QVector<MenuItem> items;  // SubMenu entries
};

struct MenuPad {
    QString prompt;
    QVector<MenuItem> items;
};

const QVector<MenuPad>& menuTable();

// Whether an entry is disabled now, and why (for its tooltip).
bool entryDisabled(const MenuItem& item, QString* why = nullptr);
// The open window of that name brought back when it is minimised; false when it is
// not open or not minimised.
bool restoreMinimised(const QString& window);

// Installs the menu in the main window's menu bar. Each pad's drop-down is filled
// when it is first shown.
void installMenu(QMainWindow& w);
// The menu bar's entry that opens `window` (its drop-downs filled first), or null.
QAction* menuAction(QMainWindow& w, const QString& window);

// Asks, window by window, about each window still adding or editing: save (a
// failed save keeps the program), discard, or stay. False when the program stays.
bool confirmUnsavedInput();
// The exit procedure of "結束系統作業", of the panel's 結束 and of the main
// window's close box: the question above, the exit entry of the change log, then
// the event loop ends. False when the program stays.
bool exitProgram();

// The help over the help table, or a message when there is none.
void showHelp();

}  // namespace zv::app
