#pragma once
// A document window that is filled and saved at once: an entry form whose command
// bar and record navigator are hidden (no query, browse, edit, delete or print), OK
// and close buttons below the fields, and the end of its save: the message, and the
// window closed on success or left open with what was typed.
#include "framework/document/entryform.h"
#include "services/db/docsave.h"

class QGridLayout;
class QLineEdit;

namespace zv::fw {

// A caption and a box in a grid; a box that is not typed into is shown greyed and
// never takes the focus.
QLineEdit* addBox(QGridLayout* grid, QWidget* parent, const QString& name, const QString& caption, int row, int column,
                  bool typed, bool number);

class QuickForm : public EntryForm {
    Q_OBJECT
public:
    explicit QuickForm(const EntrySpec& spec, QWidget* parent = nullptr);
    // OK: the document being added is saved through the command bar's save, with
    // the hooks and line keys the window declared (declareSave). Saved, `done` is
    // said and the window closes; refused or failed, the bar has said why and the
    // document stays on screen as typed; a question the clerk said no to is not
    // followed by a message: the window shows the figures it named (showStored).
    // Shown on an existing document, OK only closes: nothing of it is saved again.
    void ok();
    // The framework's undo of what was typed, then the window closes.
    void cancel();
    // The program's exit saves what is typed here through OK (the document with its
    // payment at the desk), never through the hidden command bar's save.
    bool saveInput() override;

protected:
    // What the bar's save runs for this window, and what OK says once it is saved.
    void declareSave(db::SaveHooks hooks, const QHash<QString, db::LineKeys>& lineKeys, const QString& done);
    // The row below the fields: `left` (the payment, a count), then OK and close.
    void addButtons(QWidget* left, const QString& okName, const QString& closeName);
    // The boxes typed into in `area` (not fields of the form) are stops of Enter,
    // which goes on from them as from a field. The filter that does it.
    QObject* enterStops(QWidget* area);
    // `f` runs once the window has opened.
    void afterOpening(std::function<void()> f);
    // The figures the save checks against what is stored (what is due at the desk),
    // read and shown again.
    virtual void showStored() {}
    // After the document was stored, before the window closes.
    virtual void saved() {}

private:
    QString done_;
    bool declined_ = false;
};

}  // namespace zv::fw
