#pragma once
// A document window as its declaration: the entry window's fields, grids and bar
// (EntrySpec), and what the framework runs for it — the number peeked from the date
// and taken at the save, the defaults of a new document, the fields copied from a
// register when a code is entered, the fields derived from others, the pick windows
// behind the buttons, the rules of entered fields and the texts of the save.
//
// What the framework runs, in input modes only: when a field is entered (its box
// left after typing, its calendar's date taken, its cell stored, a picker's answer
// stored into it, its check box clicked, an option chosen, its lines inserted,
// deleted or copied), first the copies keyed by it, then its own
// rules, then each derived field that depends on it or on a field derived before it
// in the same pass (in their declared order, each at most once), then one refresh,
// then the focus a rule asked for. Values set by rules do not set off derived
// fields by themselves: a rule names what it changed wholesale (Document::changed).
#include "framework/document/docparts.h"
#include "framework/document/document.h"
#include "framework/document/entryform.h"

#include "services/db/docsave.h"
#include "services/numbering.h"

#include <any>
#include <functional>
#include <memory>
#include <optional>

#include <QSet>

namespace zv::fw {

class DocumentForm;

// How the document is numbered. The framework peeks the number from the date while
// adding (a serial mode when the New is made, a date mode whenever the date is
// entered), gives the New up when the numbering has none, refuses a blank number
// and a New of a date mode without a date at the save, and takes the number inside
// the save's transaction.
// In which modes the save refuses a blank number: in every mode; in the manual mode;
// in the manual mode while adding; wherever the save does not take the number
// itself (the manual mode, or an edit).
enum class BlankNumber { Always, Manual, ManualNew, NotTaken };

// The serial and machine serial modes; the serial alone; every mode but the manual one.
enum class PeekAtNew { SerialModes, Serial, EveryTakenMode };

struct NumberSpec {
    DocumentKind kind = DocumentKind::Rental;
    QString keyField = QStringLiteral("tradeno");
    QString dateField = QStringLiteral("tradedate");
    QString blankNumber;  // said when the save finds no number ("S 租車單號不可為空白")
    BlankNumber blankRefused = BlankNumber::Always;
    QString missingDate;  // said when a date mode's New is saved without its date
    // Said when the date is entered empty while a date mode (or the machine serial)
    // adds; answered OK, the focus goes to the date's box. Empty: nothing is said.
    QString peekMissingDate;
    // The modes whose number is peeked when the New is made.
    PeekAtNew peekAtNew = PeekAtNew::SerialModes;
    // An empty date is the working date: entered empty while adding it takes it, and
    // every mode but the manual one peeks the number afresh from it; the save fills
    // an empty date likewise. Else a date mode peeks from the date entered and an
    // empty one is said (peekMissingDate).
    bool dateDefaultsToday = false;
    // The field a New puts the focus in; empty: the number in the manual mode, else the date.
    QString focusAtNew;
    // False: a date mode's New shows no number until the date is entered.
    bool peekDateAtNew = true;
    DocumentNumber parts() const { return {kind, keyField, dateField}; }
};

// The save's number hook of a document numbered as `n`: the number taken for the
// header being saved.
std::function<QString(db::SaveContext&)> numberAtSave(const NumberSpec& n);

// Fields copied from a register's record when the code naming it is entered.
struct CopySpec {
    QString key;       // the header field holding the code: "ctmno"
    QString table;     // "ctm"
    QString tableKey;  // "ctmno"
    QStringList fields;
    bool blankWhenMissing = false;  // a code not on file blanks them; else they stay
    // The register's fields they are copied from, in the order of `fields`; empty:
    // the fields of the same names.
    QStringList from;
    // The code counts as entered each time its box is left, typed into or not (else
    // only when it was typed).
    bool everyLeave = false;
};

// Fields computed by a rule from the fields they depend on. A dependency is a
// header field ("taxmark"), a line field ("roitem_v.gamount"), any field of a line
// ("roitem_v.*") or a line view alone ("roitem_v": a line inserted, deleted or copied).
struct DerivedSpec {
    QStringList fields;
    QStringList dependsOn;
    DocumentRule rule;
};

// A rule run when its field is entered (see above); "view.field" for a line field.
// A check box is entered when it is clicked, an option group when one is chosen.
struct FieldRule {
    QString field;
    DocumentRule rule;
};

// What a picker opens.
enum class PickKind {
    Pick,   // a pick window: its answer is what it returns
    Query,  // a query window: its answer is the variable it sets
    Time,   // the time dialog: "HH:MM"
};

// A variable set before the picker opens: a field's value (trimmed when asked), or
// a fixed value.
struct PassedVariable {
    QString variable;
    QString field;
    QVariant value;
    bool trimmed = false;
};

// Where an answer goes: the picker's own answer (variable empty) or a variable it
// set, into a header field (empty: only handed to PickerSpec::then). Stored, it
// counts as entered (its copies, rules and derived fields run) unless `entered` is false.
struct PickedAnswer {
    QString variable;
    QString field;
    bool entered = true;
};

// The pick window behind a declared button. The program-wide variables are set and
// read here, under the names the layouts and user programs know.
struct PickerSpec {
    QString button;  // "Rsalcbtn"
    PickKind kind = PickKind::Pick;
    QString window;  // "rsalcsfmt"
    QVector<PassedVariable> passed;
    QVector<PickedAnswer> answers;
    IntoField into = IntoField::Always;
    // The answers are taken only when this variable (or, empty, the first answer)
    // came back non-blank; nothing else happens then. Nor when the variable
    // `cancelled` came back 1.
    QString chosenWhen;
    QString cancelled;
    // After the answers were stored: the rule, given the answers in their order.
    std::function<void(Document&, const QVariantList& answers)> then;
    // The field whose box gets the focus once the answers were taken (empty: the
    // box the button stands beside, or where the rule put it).
    QString focus;
};

// A rule a declared button runs over the document (checked against the button's
// mode as EntryForm::rules does), with what is being typed stored first; what the
// rule names as changed is derived after it, then one refresh and its focus.
struct ButtonRule {
    QString button;
    std::function<void(Document&)> rule;
};

// A rule run by a click on a header field's box (a right-click: its context menu)
// or on a cell of a line column ("view.field": a right-click where the column takes
// one, or a double-click), with the form for the dialogs it opens over the header.
// With `inputOnly` it runs only while adding or editing; a cell's only on a line.
// What the rule names as changed is derived after it, then one refresh.
enum class Click { Right, Double };
struct ClickRule {
    QString field;
    Click click = Click::Right;
    bool inputOnly = true;
    std::function<void(DocumentForm&, Document&)> rule;
};

// A figure the window shows in a box of its own (a FieldKind::Lookup), computed from
// the document at each refresh; blank where there is no current row.
struct FigureSpec {
    QString box;
    std::function<QString(Document&)> value;
};

// The save's texts, with the one default of the document windows.
CmdMenu::SaveTexts documentSaveTexts();

struct DocumentSpec {
    EntrySpec entry;
    std::optional<NumberSpec> number;
    // The settings the rules read, read once when the window opens.
    std::function<std::any()> settings;
    // The defaults of a new document, once the New has added its row (the number is
    // peeked after them, what they name as changed derived, the lines shown from the top).
    std::function<void(Document&)> onNew;
    QVector<CopySpec> copyIn;
    QVector<DerivedSpec> derived;
    QVector<FieldRule> rules;
    QVector<PickerSpec> pickers;
    QVector<ButtonRule> buttons;
    QVector<ClickRule> clicks;
    QVector<FigureSpec> figures;
    // False: a date picked in the calendar goes into its box unchecked (its field is
    // not entered).
    bool calendarEnters = true;
    // Date fields that take the working date, time fields the clock's time, when
    // their boxes are entered empty while adding or editing.
    QStringList todayWhenEmpty;
    QStringList clockWhenEmpty;
    QString clockFormat = QStringLiteral("HH:mm");
    // The window's checks at the save: a text refuses it (said as it stands).
    std::function<QString(Document&)> validate;
    // After the checks, before the bar's save: the document made ready to be stored;
    // false gives the save up (after saying why, or after the clerk said no).
    std::function<bool(Document&)> prepareSave;
    db::SaveHooks saveHooks, deleteHooks;
    QHash<QString, db::LineKeys> lineKeys;
    CmdMenu::SaveTexts saveTexts = documentSaveTexts();
};

// The entry window a DocumentSpec declares.
class DocumentForm : public EntryForm {
    Q_OBJECT
public:
    explicit DocumentForm(const DocumentSpec& spec, QWidget* parent = nullptr);
    const DocumentSpec& documentSpec() const { return doc_; }
    // The document over the window's cursors, in the window's mode.
    Document& document();
    // What the framework runs when `field` is entered (see above), as if the clerk
    // had entered it; outside input modes nothing.
    void entered(const QString& field);
    // What depends on `fields` follows, then one refresh (after a rule of the window
    // that changed them by other means).
    void changed(const QStringList& fields);
    // Opens the picker behind `button`, as its click does.
    void pick(const QString& button);
    // The picker or the button rule declared for `button`, as its click runs it
    // (without the button's own mode check).
    void runButton(const QString& button);

protected:
    void newDocument() override;
    bool beforeSave() override;
    void datePicked(const FieldSpec& field) override;
    // The box of a header field ("Fgetkey1" for the number), by the declaration.
    QString boxOfField(const QString& field) const;
    // The focus into the box of a field.
    void focusField(const QString& field);

private:
    void wireDocument();
    // `entered` and `changed` run as declared above, then one refresh.
    // With `boundary` false a rule's error goes to the caller's boundary.
    void run(const QStringList& entered, const QStringList& changed, bool boundary = true);
    void press(const ButtonRule& b);
    void clicked(const ClickRule& c);
    void showFigures();
    void pass(const QStringList& entered, const QStringList& changed);
    void deriveFrom(QSet<QString> causes);
    bool numberReady();
    // The number peeked from the date entered, as NumberSpec says.
    void peekFromDate();

    DocumentSpec doc_;
    std::any settings_;
    std::unique_ptr<Document> document_;
    bool running_ = false;
    QStringList pendingEntered_, pendingChanged_;
};

}  // namespace zv::fw
