#pragma once
// Desktop services: a launcher of the program on the user's desktop, and the edit
// shortcut menu at the mouse.
#include <QString>

class QMenu;

namespace zv {

// Writes a desktop entry `<name>.desktop` in the user's desktop folder that starts
// `target` in `workingFolder` with `icon`. False when the name cannot be a file name
// or the file cannot be written. `desktopFolder` empty: the user's desktop.
bool genlnk(const QString& name, const QString& target, const QString& icon, const QString& workingFolder,
            const QString& desktopFolder = {});

// The four entries of the edit menu ("剪  下", "覆  製", "貼 上", "全 選"), acting on
// the control that has the focus as the menu is made.
void addToolMenuActions(QMenu& menu);
// Shows that menu at the mouse and carries out the chosen action.
void tool_menu_model();

}  // namespace zv
