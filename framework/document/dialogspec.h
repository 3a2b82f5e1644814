#pragma once
// A small pick dialog as its declaration: its boxes (free, bound to a cursor's
// field, key boxes with their picker, option buttons), its buttons, at most one
// grid over a cursor, and what its confirm and its quit answer. The framework
// builds the controls under the object names the layouts and scripts use, lays
// them out, switches off what takes typing when the caller is not adding or
// editing, and shows the bound boxes' values; the rules are functions over the
// dialog that read and write its boxes by name.
//
//   fw::registerDialog({.name = "getitax", .caption = QStringLiteral("請輸入稅率"),
//                       .boxes = {{.name = "Text1", .caption = QStringLiteral("稅率"), .unit = "％", .value = "5.00"}},
//                       .confirm = [](fw::DeclaredDialog& d) { d.answerWith(taxRateAnswerText(d.number("Text1"))); }});
//
// Layout: a box at (row, column) stands in three cells of a grid, its caption, the
// box and its unit; a button at (row, column) in the box's cell; the grid over its
// whole row; the confirm and quit buttons (and the buttons placed on no row) in a
// row under everything.
//
// A dialog over a row of the caller's session is a document: `header` names the
// view its fields are typed into, `lines` the views its rules read besides. Its
// `fields` are field specs built by the entry windows' factory, each at (row,
// column) in the three cells of a box, a button beside it in the unit's cell (a
// `window` there is opened with the dialog's mode and writes into the cursors
// itself); its figures are rules over the document, shown as it opens, after every
// refresh and as soon as a field they depend on is entered; after each of its
// buttons the dialog shows its cursors again.
#include "framework/controls/cursorgrid.h"
#include "framework/controls/pickers.h"
#include "framework/document/document.h"
#include "framework/document/entryform.h"

#include "services/decimal.h"

#include <QHash>
#include <QSize>
#include <QVariantMap>

#include <functional>
#include <optional>

class QLineEdit;

namespace zv::fw {

class DeclaredDialog;
using DialogRule = std::function<void(DeclaredDialog&)>;

struct DialogBox {
    enum Kind { Free, Key, Option, Check, Label, Spin };
    QString name;  // "Text1"
    QString caption;
    QString unit;  // a label after the box
    int row = 0;
    int column = 0;
    Kind kind = Free;
    // Bound to "alias.field" of the caller's session: typed into the cursor.
    QString source;
    // A free or key box's opening text; an option's, a check box's or a label's
    // text; a spin box's opening number (from 0 to `maximum`).
    QString value;
    bool number = false;     // right-aligned
    bool shownOnly = false;  // never typed into
    bool inputOnly = false;  // typed into only when the dialog takes input
    bool hidden = false;     // there for its value, never shown
    bool checked = false;    // an option or check box chosen when the dialog opens
    int maxLength = 0;
    int maximum = 0;
    QString inputMask;
    QVariantMap props;         // a key box's picker: pshowform, pshowselect, pshowkey, pshoworder
    DialogRule onContextMenu;  // a right-click on the box
};

struct DialogButton {
    QString name;  // "Command3"
    QString caption;
    QString label;  // a text before it, where a box's caption stands
    DialogRule action;
    bool inputOnly = false;
    int row = -1;  // -1: in the confirm row, before the confirm
    int column = 0;
    QIcon (*picture)() = nullptr;  // shown before the caption
};

// A figure a shown box (a Lookup field without a source) holds: a rule over the
// dialog's document. A dependency is a field of the header view ("cashpay") or
// "view.field".
struct ShownFigure {
    QString box;
    QStringList dependsOn;
    std::function<QString(const Document&)> shows;
};

struct DialogGrid {
    QString name = QStringLiteral("Grid1");
    QString alias;  // the cursor of the caller's session
    QVector<ColumnSpec> columns;
    std::function<bool(int column)> editable;
    int row = 0;
};

struct DialogSpec {
    QString name;
    QString caption;
    // Whether it takes typing: false shows the values only (kIdle), and the boxes
    // and buttons marked inputOnly are off.
    bool input = true;
    QVector<DialogBox> boxes;
    QVector<DialogButton> buttons;
    std::optional<DialogGrid> grid;
    // The answer until a confirm or a quit gives another.
    QString answer = kNoShow;
    // The confirm (Command1) and quit (Command2) buttons; with no confirm rule there
    // are none (the dialog's own buttons end it).
    DialogRule confirm;
    bool confirmInputOnly = false;
    DialogRule quit;  // empty: answers `answer` and ends
    // The window closed without either (Escape).
    DialogRule rejected;
    QSize size;
    // Instead of the picture buttons: 確定 (running `confirm` when there is one, else
    // closing the dialog, its caller reading the boxes once it was accepted) and
    // 取消; buttons `buttonHeight` high (0: their own height), for a touch screen.
    bool okCancel = false;
    int buttonHeight = 0;
    int boxHeight = 0;  // the boxes' least height (0: their own)

    // The dialog as a document over the caller's session (see above); the views
    // the caller has not opened are opened. Empty: none.
    QString header;
    QStringList lines;
    // The mode it takes input in (kAdding, kEditing); 0: kEditing.
    int mode = 0;
    // Run over the document before the controls are built: the row made ready.
    std::function<void(Document&)> onOpen;
    QVector<FieldSpec> fields;
    QVector<ShownFigure> figures;
    QString focus;  // the box the focus starts in
};

// The dialog a DialogSpec declares, with what its rules read and write.
class DeclaredDialog : public PickWindow {
public:
    DeclaredDialog(const DialogSpec& spec, QWidget* parent);

    const DialogSpec& spec() const { return spec_; }
    bool takesInput() const { return spec_.input; }
    db::DataSession& session() const;
    db::Database& database() const;

    // A box's text, trimmed, and as typed; its typed figure (0 when it holds none);
    // a text shown.
    QString text(const QString& box) const;
    QString typed(const QString& box) const;
    Decimal number(const QString& box) const;
    void setText(const QString& box, const QString& text);
    bool checked(const QString& optionOrCheck) const;
    int spinValue(const QString& spin) const;
    void stepBy(const QString& spin, int steps);
    CursorGrid* grid() const { return grid_; }

    // Takes what is typed into the focused bound box; false when it was refused.
    bool commitTyped();
    // Ends the dialog with that answer.
    void answerWith(const QString& answer);
    // The document over the header and line views (SchemaError without a header).
    Document& document();
    // The cursors shown again, and every figure.
    void showAgain();

private:
    QWidget* build(const DialogBox& b);
    QLineEdit* box(const QString& name) const;
    void openDocument();
    void placeField(QGridLayout* grid, const FieldSpec& f);
    void showFigures(const QString& cause);

    DialogSpec spec_;
    QHash<QString, QWidget*> boxes_;
    CursorGrid* grid_ = nullptr;
    std::unique_ptr<Document> document_;
};

std::unique_ptr<PickWindow> makeDialog(const DialogSpec& spec, QWidget* parent);
// The dialog under its name, built afresh from `declare` with the caller's
// arguments each time it is opened.
void registerDialog(const QString& name, std::function<DialogSpec(const QVariantList& args)> declare);
void registerDialog(const DialogSpec& spec);

}  // namespace zv::fw
