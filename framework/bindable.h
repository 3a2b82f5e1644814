#pragma once
// What every input control of the framework shares: the field it shows (its
// control source, "alias.field"), the mode gate, and the function keys.
#include <QString>
#include <QVariant>

class QKeyEvent;
class QWidget;

namespace zv::fw {

class StdForm;

class Bindable {
public:
    virtual ~Bindable() = default;
    QString controlSource() const { return source_; }
    void setControlSource(const QString& s) { source_ = s; }
    // Shows a value of the field.
    virtual void showValue(const QVariant& v) = 0;
    // The mode gate: whether the control can be entered and changed now.
    virtual void setInputAllowed(bool allowed) = 0;

protected:
    // Hands a typed value to the form, which stores it in the field; false (the
    // control shows the field again) when the field refuses it.
    bool store(QWidget* self, const QVariant& v);

private:
    QString source_;
};

// The window a control sits in, or nullptr.
StdForm* formOf(const QWidget* w);
// F3 and F4 press the command bar's save and undo, F5 to F12 move the focus to the
// window's targets. True when the key was one of them.
bool handleFunctionKey(QWidget* control, QKeyEvent* e);
// Whether the window of a control takes input now (modes 1 and 3).
bool inputAllowedFor(const QWidget* control);

}  // namespace zv::fw

namespace zv::fw {
// A bar whose buttons hide themselves for want of a right (command and report bars).
class RightsAware {
public:
    virtual ~RightsAware() = default;
    virtual void applyRights() = 0;
};
}  // namespace zv::fw
