#pragma once
// The one place a declared field becomes its control, for the entry windows, the
// declared dialogs and the box tables alike: the control of its kind under its
// object name, its settings, bound to its source with its range, as wide as its
// field; and the one way the clerk enters it (an option chosen, a check box clicked,
// any other box left after typing), which is what the framework's rules follow.
#include "framework/document/entryform.h"

#include <functional>

class QLineEdit;

namespace zv::fw {

class Bindable;
class StdForm;

// The control of `f` under `parent`, in the data session of `form`. A Combo over a
// list offers the list's rows and stores what is typed as it is left.
QWidget* buildField(StdForm& form, QWidget* parent, const FieldSpec& f);

// Controls with a caption of their own (a label and a box).
bool hasOwnCaption(FieldKind k);
// The bound box of a built control: itself, or its Text1 (a picture's in its Getkey1).
Bindable* fieldBinding(QWidget* control);
// The text box of a built control: itself, or its Text1.
QLineEdit* fieldBox(QWidget* control);
// Sets the control's settings by name; a setting it does not have is a fault of the declaration.
void applyProps(QObject* o, const QString& field, const QVariantMap& props);
QString aliasOf(const QString& source);
QString fieldOf(const QString& source);

// Runs `entered` through the window's error boundary once the clerk entered the
// field in its control and what was typed is stored: an option chosen, a check box
// clicked, any other box as its editing finishes (Enter, Tab or a click
// elsewhere) while the window takes input.
void whenFieldEntered(StdForm& form, QWidget* control, FieldKind kind, std::function<void()> entered);

}  // namespace zv::fw
