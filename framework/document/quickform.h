#pragma once
// A document window that is filled and saved at once: a declared document
// (DocumentSpec: its number, defaults, copies, derived fields and pickers, run by
// the framework as in every document window) whose command bar and record
// navigator are hidden (no query, browse, edit, delete or print), OK and close
// buttons below the fields, and the end of its save: the message, and the window
// closed on success or left open with what was typed.
#include "framework/document/documentspec.h"
#include "services/db/docsave.h"

class QGridLayout;
class QLineEdit;

namespace zv::fw {

// A caption and a box in a grid; a box that is not typed into is shown greyed and
// never takes the focus.
QLineEdit* addBox(QGridLayout* grid, QWidget* parent, const QString& name, const QString& caption, int row, int column,
                  bool typed, bool number);

// A figure a quick window shows in a declared box (DocumentFields::figure) and does
// not store: its text, computed from the document at every refresh.
struct QuickFigure {
    QString box;
    std::function<QString(Document&)> text;
};

// The save hooks of a quick window's document, which is only ever added: one that
// is not new is refused with the blank-number text of `n`, then `refusal` is asked
// (may be empty); the number is taken as `n` says. The window's own hooks are set
// beside these.
db::SaveHooks addingSaveHooks(const NumberSpec& n, std::function<QString(db::SaveContext&)> refusal = {});

// What a quick window declares beside its document.
struct QuickSpec {
    DocumentSpec document;
    // The fields the New's defaults fill from what the window was opened with (the
    // counter's customer and vehicle): they count as entered once the New is made,
    // so their copies and rules run as if the clerk had typed them.
    QStringList enteredAtNew;
    QVector<QuickFigure> figures;
    // Said once the document is stored.
    QString done = QStringLiteral("S存檔完成!");
    QString okButton = QStringLiteral("Okbtn");
    QString closeButton = QStringLiteral("Closebtn");
};

class QuickForm : public DocumentForm {
    Q_OBJECT
public:
    explicit QuickForm(const QuickSpec& spec, QWidget* parent = nullptr);
    // OK: the document being added is saved through the command bar's save, with
    // the declared hooks and line keys (and those of declareSave). Saved, `done` is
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
    // As large as the fields ask: the whole pane of boxes, the payment and the buttons.
    QSize sizeHint() const override;

protected:
    // Save hooks that read what only the open window holds (the payment at the
    // desk): they replace the declared ones; a number hook left empty is the
    // declared number's.
    void declareSave(db::SaveHooks hooks);
    // The row below the fields: `left` (the payment, a count; may be null), then OK
    // and close.
    void addButtons(QWidget* left);
    // The boxes typed into in `area` (not fields of the form) are stops of Enter,
    // which goes on from them as from a field. The filter that does it.
    QObject* enterStops(QWidget* area);
    // Once the window has opened: the New, then the fields of QuickSpec::enteredAtNew
    // entered, the focus where the New put it.
    void newWhenOpen();
    // After the New of newWhenOpen, its fields entered.
    virtual void started() {}
    // `f` runs once the window has opened.
    void afterOpening(std::function<void()> f);
    // After every refresh: what the window shows beside its fields follows the
    // document (the declared figures are shown before).
    virtual void shown(Document&) {}
    // The figures the save checks against what is stored (what is due at the desk),
    // read and shown again.
    virtual void showStored() {}
    // After the document was stored, before the window closes.
    virtual void saved() {}

private:
    void showFigures();

    QuickSpec quick_;
    bool declined_ = false;
};

}  // namespace zv::fw
