#pragma once
// A modal window of a few boxes and buttons: the windows that send a text, a mail or
// a message from what is typed into them, and the quick edits of the boards, whose
// boxes are bound to the fields of the board's current row (`source`, "alias.field"
// of the caller's data session). Its form stays in editing mode, so its boxes take
// typing from the start; a box that is only shown never takes the focus. Each
// button runs its action through the error boundary. The window has no close box:
// its own buttons close it.
#include "framework/controls/inputboxes.h"
#include "framework/controls/keyfields.h"
#include "framework/controls/pickers.h"

#include <QHash>

#include <functional>

class QGridLayout;
class QBoxLayout;
class QHBoxLayout;
class QPushButton;

namespace zv::fw {

// A button added to a row of buttons, its action run through the error boundary
// for the window of `context`.
QPushButton* addButton(QBoxLayout* row, QWidget* parent, QObject* context, const QString& name, const QString& caption,
                       std::function<void()> action);

class BoxWindow : public PickWindow {
    Q_OBJECT
public:
    BoxWindow(const QString& name, const QString& caption, QWidget* parent);

    // A labelled one-line box (`Getkey` with its `Text1`) in the next row: at most
    // `width` characters typed; `phrases` offers the phrases of the caption's group.
    InputLine* box(const QString& name, const QString& caption, int width, bool typed = true, bool phrases = false,
                   const QString& source = {});
    // A memo box over the rest of the row, with the phrases of `group` when given.
    TextGet* memo(const QString& name, const QString& caption, const QString& group = {}, const QString& source = {});
    // A code box checked against `table`'s `key` (a code on file or a blank; F2 or a
    // double-click picks with `picker`).
    KeyBox* codeBox(const QString& name, const QString& caption, const QString& picker, const QString& table, const QString& key,
                    const QString& source = {});
    // A staff code box (a code of `sales` or a blank; F2 or a double-click picks with
    // seeksales) and beside it the staff member's name, shown as the box is left.
    KeyBox* staffBox(const QString& name, const QString& caption, const QString& source = {});
    // A bound date box with the calendar button "萬年曆" beside it, which puts the
    // working date into an empty date and then opens the calendar on it.
    InputLine* dateBox(const QString& name, const QString& caption, const QString& source);
    ChkBox* check(const QString& name, const QString& caption, const QString& source);
    Spin* spin(const QString& name, const QString& caption, const QString& source, int maximum);
    // A button in the row of buttons below the boxes.
    QPushButton* button(const QString& name, const QString& caption, std::function<void()> action);

    // The text of a box, memo or staff box by its name; setText puts one there.
    QString text(const QString& name) const;
    void setText(const QString& name, const QString& value);
    // The name shown beside a staff box.
    QString staffName(const QString& name) const;
    // Stores what the focused box holds, as leaving it does; false when a staff box
    // refuses its code (its message has been shown).
    bool takeTyping();

    QGridLayout* grid() const { return grid_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void showStaffName(const QString& name);
    void placeRow(QWidget* w);
    QGridLayout* grid_;
    QHBoxLayout* buttons_;
    QHash<QString, QWidget*> boxes_;
    QHash<QString, QLineEdit*> staffNames_;
    bool fitted_ = false;
};

}  // namespace zv::fw
