#pragma once
// The report windows: a small criteria form (date and code ranges, code, text,
// number and check boxes, option groups, lists) over the report button bar. A run
// reads the decimals settings and the criteria into the variables the layout reads,
// has the report's build function make its result cursor, and hands that cursor
// with the chosen layout to the report dispatch; a run that finds nothing shows the
// report's message instead. Each report window is one declaration.
#include "framework/windows/adjustforms.h"
#include "framework/controls/pickparts.h"

#include "services/db/cursor.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

#include <functional>
#include <memory>

class QLineEdit;
class QWidget;

namespace zv::fw {

class StdForm;

// A box's first value when the window opens.
enum class Preset {
    Default,  // by kind: a date range blank .. today, a code range blank .. the highest code, a date today
    Blank,
    Today,       // the working date _xtoday
    MonthStart,  // the first and the last day of the working date's month
    MonthEnd,
    Lowest,  // the smallest and the largest value of `table`.`key` on file
    Highest,
};

struct ReportCriterion {
    enum Kind {
        DateRange,  // two date boxes: "<caption>" .. "至"; right-click copies the first into the second
        Date,       // one date box
        CodeRange,  // two code boxes with the picker, each taking a blank or a code on file
        Code,       // one code box with the picker
        Text,       // free text
        Number,     // a whole number
        Check,      // a check box: 1 checked, 0 clear
        Options,    // an option group: the number of the chosen option, from 1
        List,       // a drop-down of the values of `table`.`key` in stored order, a blank first
    };
    Kind kind = Text;
    QString caption;      // a range: the caption before its first box ("預約期間 從")
    QString variable;     // what the layout and the build read (a range: its first box)
    QString endVariable;  // a range: its second box
    QString picker;       // code boxes: the key picker ("seekctm")
    QString table, key;   // code boxes: the codes on file; Lowest/Highest: where the value comes from; List: the values
    Preset begin = Preset::Default;  // the first value (of a one-box criterion: its value; Number: Today is the working year)
    Preset end = Preset::Default;    // a range's second box
    QVariant initial;                // Check: checked (bool); Options: the option chosen (1 when none); Number: the value
    QStringList options;             // Options: the captions
    int width = 0;                   // Text, Number: most characters (0: 20); code boxes: the key field's width
    QString note;                    // beside the box: "(空白表全部)", "(可模糊查詢)"
    // Code: the field of `table` whose value a read-only box beside the code box shows
    // for the code on file, each time the code box is left ("ctmname").
    QString shownName;
    // Text and Code: a list button beside the box (its caption `listCaption`, "..."
    // when empty, and its tooltip `listTip`), whose pick may put a value into the box.
    std::function<void(StdForm& window, QLineEdit& box)> list;
    QString listTip;
    QString listCaption;
    // Text: its first value, made as the window opens (a month by the working date).
    std::function<QString()> firstText;
};

class ReportRun;

// Makes the run's result cursor under `run.alias` from the criteria; nullptr ends the
// run without output (after the build's own message, if any).
using ReportBuild = std::function<std::unique_ptr<db::Cursor>(ReportRun& run)>;

struct ReportWindowSpec {
    QString name;  // the window; its export program is "ex_" + name, its adjust window "scr_" + name
    QString caption;
    QVector<ReportCriterion> criteria;
    // The layouts it prints; several: `layoutChoice` names the criterion that chooses
    // (an option group: option n the n-th layout; a check box: checked the second).
    QVector<AdjustLayout> layouts;
    QString layoutChoice;
    QString layoutVariable;  // when set, holds the chosen layout's name during the run
    bool modal = false;      // a third opening argument 1 (opened from the counter) makes it modal too
    // false: the data session current when it opens, which must outlive the window
    // (a modal window, as a rule).
    bool ownSession = true;
    bool discountDecimals = false;                       // cDisdec from setting 1/254 besides cQtydec, cPridec, cAmodec
    QString emptyMessage = QStringLiteral("S查無資料");  // shown for a result without rows; empty: the empty report prints
    ReportBuild build;
    bool adjust = true;  // registers its adjust window "scr_" + name over `layouts`
};

// What a build sees: the criteria as read, the chosen layout, the output asked for.
class ReportRun {
public:
    ReportRun(const ReportWindowSpec& spec, StdForm& form, QString alias, int mode, int firstPage, int lastPage,
              QString exportProgram, QVariantMap values);
    const ReportWindowSpec& spec;
    StdForm& form;
    const QString alias;  // the result cursor's name, from tempfile
    const int mode, firstPage, lastPage;
    const QString exportProgram;
    QString layout;  // the layout the run prints; a build may change it

    // A criterion's value as read: dates as QDate (invalid when blank), codes and
    // texts trimmed, checks 0/1, options from 1.
    QVariant value(const QString& variable) const;
    QString text(const QString& variable) const { return value(variable).toString(); }
    QDate date(const QString& variable) const { return value(variable).toDate(); }
    int number(const QString& variable) const { return value(variable).toInt(); }
    bool checked(const QString& variable) const { return value(variable).toInt() != 0; }
    db::DataSession& session() const;
    // Prints `rows` with `layout` now, for a report that prints several runs (one
    // per customer); a build that printed everything itself returns nullptr.
    void print(db::Cursor& rows, const QString& layout);

private:
    QVariantMap values_;  // by variable in lower case
};

// Opening arguments: the menu pad and bar (the rights), and 1 for modal.
void registerReportWindow(const ReportWindowSpec& spec);
// The declaration of a registered report window, or nullptr.
const ReportWindowSpec* reportWindowSpec(const QString& name);

// The control of a report window that holds a criterion (a range: the box of
// either variable), or nullptr.
QWidget* reportWindowControl(QWidget* window, const QString& variable);

// Hands the cursor `alias` of `session`, on its first row, to the report dispatch
// with the output mode, layout, page range and export program; `nTotpage` is set to
// -1 first, and the session and its selection are the caller's again afterwards.
void printCursor(db::DataSession& session, const QString& alias, int mode, const QString& layout, int firstPage = 0,
                 int lastPage = 0, const QString& exportProgram = {});

// ---------------------------------------------------------------- building results

// The rows of `c` kept where `keep` holds; the cursor ends on its first row.
void keepRows(db::Cursor& c, const std::function<bool(const db::Cursor&)>& keep);

// Whether `text` holds `typed` (both trimmed) anywhere, case-sensitive. `%` and `_`
// in `typed` stand for themselves unless `wildcards`: then for any run of
// characters and any one character. A blank `typed` is held by every text.
bool containsTyped(const QString& text, const QString& typed, bool wildcards = false);

// The conditions of a criteria range on `field`, both ends included; a blank end
// sets no bound on its side.
void addRange(QVector<Match>& where, const QString& field, const QVariant& begin, const QVariant& end);

// The fields of a declared table in its order, then `extra`.
QVector<db::FieldDef> tableFieldsWith(const QString& table, const QVector<db::FieldDef>& extra = {});

// One row per distinct value of `keys` of `rows`, in ascending key order (text in
// Big5 order; a blank key is a group of its own): `sums` hold the group's sums,
// every other field the value of the group's first row in the order of `rows`.
std::unique_ptr<db::Cursor> totalRows(db::Cursor& rows, const QString& alias, const QStringList& keys, const QStringList& sums);

// Orders the rows of `c` by the fields (ascending; text in Big5 order), keeping the
// order of rows with equal values; the cursor ends on its first row.
void sortRows(db::Cursor& c, const QStringList& fields);

}  // namespace zv::fw
