#pragma once
// What every input control of the framework shares: the field it shows (its
// control source, "alias.field"), the mode gate, and the function keys.
#include <QString>
#include <QVariant>

#include <optional>
#include <utility>

class QKeyEvent;
class QWidget;

namespace zv::fw {

class StdForm;

class Bindable {
public:
    virtual ~Bindable() = default;
    QString controlSource() const { return source_; }
    void setControlSource(const QString& s) { source_ = s; }
    // The caption the window shows for the control: messages about what was typed
    // name the control by it.
    QString caption() const { return caption_; }
    void setCaption(const QString& c) { caption_ = c; }
    // The least and the most a number box takes, as its window declares them
    // ("盤商等級 (0～ 5)"); none: what the field holds.
    using Range = std::pair<qint64, qint64>;
    void setValueRange(std::optional<Range> r) { range_ = r; }
    // Shows a value of the field.
    virtual void showValue(const QVariant& v) = 0;
    // The mode gate: whether the control can be entered and changed now.
    virtual void setInputAllowed(bool allowed) = 0;

protected:
    // Hands a typed value to the form, which stores it in the field; false after a
    // message naming the control by its caption when the field refuses it.
    bool store(QWidget* self, const QVariant& v);

private:
    QString source_;
    QString caption_;
    std::optional<Range> range_;
};

// The window a control sits in, or nullptr.
StdForm* formOf(const QWidget* w);
// F3 and F4 press the command bar's save and undo, F5 to F12 move the focus to the
// window's targets. True when the key was one of them.
bool handleFunctionKey(QWidget* control, QKeyEvent* e);
// Whether the window of a control takes input now (modes 1 and 3).
bool inputAllowedFor(const QWidget* control);
// Enter, and the arrow keys in a one-line box: the focus goes on to the next (or
// back to the previous) box of the tab order that takes it now, skipping buttons
// other than a stop the window marks with the property "enterStop" (an entry
// form's save). False when there is none before the chain comes round to the
// window again; the key then goes on as usual (a dialog's default button).
bool focusNextBox(QWidget* from, bool forward);

}  // namespace zv::fw

namespace zv::fw {
// A bar whose buttons hide themselves for want of a right (command and report bars).
class RightsAware {
public:
    virtual ~RightsAware() = default;
    virtual void applyRights() = 0;
};
}  // namespace zv::fw
