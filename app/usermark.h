#pragma once
// The users and rights window: user accounts, their password hashes and their rights
// line per menu function; the user picker and the print window.
#include "framework/document/entryform.h"

class QLineEdit;

namespace zv::app {

class UserWindow : public fw::EntryForm {
    Q_OBJECT
public:
    explicit UserWindow(QWidget* parent = nullptr);
    QLineEdit* passwordBox() const { return password_; }
    db::Cursor& lines() const { return *lines_; }

    // The window's own steps around the command bar's.
    void onNew();
    void onEdit();
    void onSave();
    void onPrint();
    // "可用" unticked clears the other nine flags; ticked over nine clear ones, sets them.
    void availableToggled();

private:
    // Empties the lines and makes one line per function of the list, each flag from
    // `flagsOf(name)` (all ticked when it gives nothing).
    void rebuildLines(const std::function<std::optional<QString>(const QString& funname)>& flagsOf);
    QLineEdit* password_;
    db::Cursor* lines_;
};

// Registers usermark, seekuser and pusermark.
void registerUserWindows();

}  // namespace zv::app
