#pragma once
// The modal windows that input controls open by name: key pickers, the phrase
// windows, the calendar, the picture window. A window registers a factory under
// its name; a control opens it with its arguments and receives its answer.
#include <QDialog>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

namespace zv::fw {

class StdForm;

// The answer of a pick the user cancelled.
inline const QString kNoShow = QStringLiteral("NOSHOW");

// A pick window: a modal dialog holding a window set (Form1 and its controls) whose
// pKeyvalue is the answer. A window closed without a pick or a cancel of its own
// (Escape) answers "NOSHOW".
class PickWindow : public QDialog {
    Q_OBJECT
public:
    // `ownSession` false: the window works in the caller's data session.
    PickWindow(const QString& name, const QString& caption, bool ownSession, QWidget* parent);
    StdForm* form() const { return form_; }
    QWidget* form1() const;
    virtual QVariant answer() const;
    // Ends the window with the answer left in pKeyvalue (a pick or a cancel).
    void finish() { accept(); }
    // Whether the window takes the opening step of every window (colour, adjust
    // program, opening log row) when it is run; a few picture dialogs do not.
    bool openingStep = true;

private:
    StdForm* form_;
};

using PickFactory = std::function<std::unique_ptr<PickWindow>(const QVariantList& args, QWidget* parent)>;

// Names are compared without regard to case.
void registerPicker(const QString& name, PickFactory f);
bool hasPicker(const QString& name);
// Every picker by name, and all of them put back at once (as windowFactories).
QHash<QString, PickFactory> pickFactories();
void setPickFactories(QHash<QString, PickFactory> all);
// Opens the named window modal with the arguments, with the caller's data session
// current, and returns its answer. A name that no window registered is reported
// and answers nothing (an invalid value).
QVariant runPick(const QString& name, const QVariantList& args, QWidget* caller);

// Closes the window set a control sits in: its pick window, or the window itself.
void closeWindowSet(QWidget* control);

}  // namespace zv::fw
