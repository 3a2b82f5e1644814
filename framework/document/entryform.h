#pragma once
// An entry window laid out from a table of its fields: the command bar on top, the
// fields in a grid of caption and control, the record navigator at the bottom.
// A window names its views, its key field, its fields and the windows of its bar
// and navigator; the framework gives it add, edit, delete, undo, save in one
// transaction, navigation, query, browse, print, rights and the adjust program.
// Declarations use named members only:
//     {.name = "Text2", .caption = "簡        稱", .source = "ctm.shortname", .row = 0, .column = 1, .width = 10}
#include "framework/controls/cmdmenu.h"
#include "framework/controls/controls.h"
#include "framework/controls/fpointer.h"
#include "framework/controls/inputboxes.h"
#include "framework/controls/keyfields.h"
#include "framework/controls/stdforms.h"
#include "framework/controls/xbrowse.h"

#include <QGridLayout>
#include <QVBoxLayout>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

namespace zv::fw {

// Input: a labelled input box (its caption names its phrase group); Memo: a memo
// box; Bare: a bare text box; Key: a key field checked against a table, with its
// picker. Their settings (pshowform, penablephrase, ...) come in FieldSpec::props.
// Date: a date box with its calendar button. Lookup: a read-only box showing the
// name that FieldSpec::list finds for the code in `source`, on every refresh; one
// without a source shows a figure the window puts there (right-aligned).
// Image: a picture field (the picture, its path box "照片檔名" bound to `source`
// and its pick button), fitted to its frame by setting 1/253.
// A Combo with a FieldSpec::list offers the rows of that view and also takes free
// text, stored as it stands; with CodeList::onlyListed what is typed must be one of
// the rows ("此資料不在檔內").
enum class FieldKind { Text, Check, Combo, Option, Spin, Label, Input, Memo, Bare, Key, Date, Lookup, Image };

// A button beside a box, or in the row of tools beside the key box.
struct ButtonSpec {
    QString name;     // "Addrbtn1"; empty: no button
    QString caption;  // "..."; empty: the picture alone
    QString tip;
    // Beside a box: opens this pick window; its answer is appended to the box's
    // trimmed text (cut to the field), and the focus goes back to the box.
    QString picker;
    // A window or pick window another part of the program provides: while it
    // lacks it, the button is disabled and says so.
    QString window;
    bool inputOnly = false;        // enabled only while adding or editing
    QIcon (*picture)() = nullptr;  // shown in place of the caption (fw::clockIcon)
    // The rule a click runs (EntryForm::rules) runs only while adding or editing, or
    // only while not: else this is said ("S 此功能只可在新增或修改狀態下使用").
    QString outsideInput;
    QString duringInput;
};

// The rows of a code view: the code field first (the value stored), then the name.
struct CodeList {
    QString view;             // "sales_cv"
    QStringList fields;       // {"salesno", "salesname"}
    bool onlyListed = false;  // a drop-down list: only its rows (or a blank) are taken
};

struct FieldSpec {
    QString name;     // the control's object name ("Text2", "Check1", ...)
    QString caption;  // shown beside it (the check box's own text for Check)
    QString source;   // "alias.field"; empty for a label
    FieldKind kind = FieldKind::Text;
    int row = 0;
    int column = 0;       // in pairs of caption and control
    int width = 0;        // characters; 0 = as wide as the field
    QStringList options;  // the option buttons, or the rows of a drop-down list
    QVariantMap props;    // the control's settings by name ("pshowform": "seekctm", ...)
    int span = 1;         // pairs of caption and control the box reaches over
    QString unit;         // a label behind the box: "％ "
    ButtonSpec button;    // a button behind the box (a Date's calendar button)
    CodeList list;        // Combo: the rows offered; Lookup: where the name is found
    // User field n (1 to 5): shown when setting 2/(base + 40 + n - 1) is "1"; its
    // caption is the eight characters of setting 2/(base + 8 (n - 1)) unless they are
    // blank. The base is the register's (customers 256, suppliers 301, goods 180).
    int userField = 0;
    int userFieldBase = 256;
    int page = 0;  // the page of EntrySpec::pages it stands on (from 1); 0: the header block
    // The least and the most a number box takes, refused with the box's caption.
    std::optional<Bindable::Range> range;
};

// EntrySpec::keyPicker of a key box that offers no pick window.
inline const QString kNoPicker = QStringLiteral("none");

struct EntrySpec {
    QString name;  // internal name
    QString caption;
    bool ownSession = true;
    QString header;       // the header's edit view (or the table of a master window)
    QStringList details;  // the detail views, first to tenth
    QString key;          // the header's key field
    QString keyCaption;   // caption of the key box Fgetkey1
    QVector<FieldSpec> fields;
    QString keyPicker;        // the picker of the key box; empty: "seek" and the header's table; kNoPicker: none
    QVector<GridSpec> grids;  // line grids below the fields (or on their GridSpec::page)
    QStringList pages;        // captions of the pages below the header block, first to last
    QStringList views;        // further views the window reads (lists and look-ups open theirs)

    // The register's wiring, which the bar and the navigator use.
    QString query;   // 查詢: this query window, then the record its variable names
    QString browse;  // 瀏灠: this browse window, then the record it chose
    // A header read by key: the navigator, the first record shown and the one after
    // a delete follow the records' stored order (the order they were added in).
    bool storedOrder = false;
    QString listPrint;  // 列印: this list print with the register's print rights
    // A document's 查詢, 瀏灠 and 列印: the query's variable (empty: the query's own),
    // set to that many blanks first (-1: the key's width); a query or browse that
    // chose nothing leaves the window on its record (a register's shows its first);
    // after the query the lines from their top too; the print gets the number shown
    // in this variable.
    QString queryVariable;
    int queryBlanks = -1;
    bool stayWhenNoneChosen = false;
    bool linesTopAfterQuery = false;
    QString printVariable;
    bool keyRequired = false;   // 存檔 refuses a blank key: "S <keyCaption>無法為空白,故不可存檔"
    QString changeDate;         // the field 存檔 stamps with the working date when setting 1/257 is "1"
    QVector<ButtonSpec> tools;  // buttons beside the key box
    QString helpTopic;          // the help bar beside the tools
    bool helpBar = false;       // the help bar also without a topic of its own
    // The server data mode: the header and each detail view are the rows of these
    // tables of the server connection (the header's first, then each detail's, in
    // order), read by the key the window shows; the views above give their aliases
    // and fields. The window opens on the greatest key under `serverWhere` (a whole
    // where-clause of the design), the navigator asks the server for each key, and
    // the bar saves, deletes and undoes on the server. Empty: the local tables.
    QStringList serverTables;
    QString serverWhere;
};

// A control factory for field kinds that other parts of the framework add.
using FieldFactory = std::function<QWidget*(QWidget* parent, const FieldSpec&)>;
void registerFieldKind(FieldKind kind, FieldFactory f);

class EntryForm : public StdForm {
    Q_OBJECT
public:
    explicit EntryForm(const EntrySpec& spec, QWidget* parent = nullptr);
    const EntrySpec& spec() const { return spec_; }
    CmdMenu* bar() const { return bar_; }
    FPointer* navigator() const { return nav_; }
    db::Cursor& headerCursor() const { return *header_; }
    // The control made for a field spec, by its object name.
    QWidget* control(const QString& name) const;
    // The text box of a declared control: itself, or its Text1.
    QLineEdit* lineEdit(const QString& name) const;
    QGridLayout* fieldGrid() const { return grid_; }
    // A button of the declaration (beside a box or among the tools), by its name.
    QAbstractButton* declaredButton(const QString& name) const { return buttons_.value(name); }
    // Runs `rule` when the user leaves the box after typing into it, or saves while
    // still in it; a box the focus only passes through runs nothing.
    void whenTyped(const QString& control, std::function<void()> rule);
    // Runs `action` through the error boundary when the declared button is clicked;
    // an error's message names it `what`, or else the button's caption.
    void onButton(const QString& button, std::function<void()> action);
    void onButton(const QString& button, const QString& what, std::function<void()> action);
    // What the window's declared controls run: a button's click (named by its
    // caption, or the caption of the box it stands beside, and checked against its
    // mode: ButtonSpec::outsideInput, duringInput; the form shows what it changed),
    // a box's typing (whenTyped).
    struct ControlRule {
        QString control;
        std::function<void()> run;
    };
    void rules(const QVector<ControlRule>& rules);
    // A value stored into a cell of the line grid `grid` while the form takes input,
    // on a line: `rule` with the column's field, through the error boundary.
    void whenLineEntered(std::function<void(const QString& field)> rule, const QString& grid = "Xbrowse1");
    // The declared boxes the fields' pane keeps in sight together with a line grid
    // while the focus is in the grid (the totals its lines add up to), where the
    // window's height lets it.
    void keepInSightWithLines(const QStringList& controls);
    // The `i`-th detail view's cursor, and the line grid of that name.
    db::Cursor& detailCursor(int i = 0) const;
    XBrowse* lineGrid(const QString& name = "Xbrowse1") const;
    // The record of that key, or the first (by key or in the whole table).
    bool showRecord(const QString& key) { return nav_->show(key); }

protected:
    // The window's own opening arguments; the key of the record to show first
    // (blank: the first record). Called after the rights step.
    virtual QString openingKey(const QVariantList& args);
    // A new document's own values, once the bar's New has added its row.
    virtual void newDocument() {}
    // The window's own checks before the framework's save; false refuses the save.
    virtual bool beforeSave() { return true; }
    // After a button beside a box appended its picker's answer to the box.
    virtual void picked(const FieldSpec& field, const QString& answer);
    // After the calendar beside a date box stored the date it chose.
    virtual void datePicked(const FieldSpec&) {}
    void init(const QVariantList& args) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // The header and detail views of the server data mode, opened empty.
    void openServerViews(const EntrySpec& spec);
    QWidget* makeField(const FieldSpec& f);
    QWidget* placeField(const FieldSpec& f, int firstRow);
    QAbstractButton* makeButton(const ButtonSpec& b);
    void showLookups();
    // The record a query or browse chose (`picked`), shown; with `linesTop` the first
    // detail view from its top.
    void moveToChosen(const QString& picked, bool linesTop);
    void applyUserField(const FieldSpec& f);
    void pickBeside(const FieldSpec& f);
    void pickDate(const FieldSpec& f);
    // After a button beside a box has done its work (the framework's pick and the
    // window's own steps): the focus back in the box, unless those steps put it in
    // another box.
    void focusBackBeside(const FieldSpec& f);
    void connectFocusBack();
    void placeTools(int row);
    void wireBar();
    void save();
    void runTypedRules(bool leaving);
    void alignCaptions(QGridLayout* grid);
    QWidget* makePages(QVector<QGridLayout*>& grids, QVector<QVBoxLayout*>& pages);
    // The field a control source names, or none.
    std::optional<db::FieldDef> fieldDef(const QString& source);
    // Tab and Enter go through the key box, the fields in the order declared, the
    // grids and then the save button.
    void setTabChain();
    // The window inside the work area (or the screen): a form taller than it scrolls.
    void fitIntoRoom();

    struct TypedRule {
        QLineEdit* box;
        std::function<void()> rule;
        bool typed = false;
    };

    EntrySpec spec_;
    CmdMenu* bar_;
    FPointer* nav_;
    QGridLayout* grid_;
    db::Cursor* header_;
    QHash<QString, QAbstractButton*> buttons_;
    QPointer<QWidget> focusBeforeButton_;
    bool focusBackConnected_ = false;
    QVector<TypedRule> typedRules_;
    QVector<QWidget*> tabChain_;
    bool fitted_ = false;
};

}  // namespace zv::fw
