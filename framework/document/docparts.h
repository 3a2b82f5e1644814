#pragma once
// What document windows (a header view with its lines: the reservation, the rental,
// the return, the write-off, the counter's quick windows) declare and do alike,
// generic over their tables and fields: their boxes over the header view, the number
// peeked from the document's date and taken at the save, values copied in from a
// register's record by the code typed, the time, query and row pickers that put
// their answer into a field, boxes that take today or the clock when entered empty,
// a total that follows typed parts, and the memo dialog over a header field.
#include "framework/document/entryform.h"
#include "framework/controls/pickparts.h"

#include "services/db/docsave.h"
#include "services/numbering.h"

#include <functional>
#include <memory>

namespace zv::fw {

// Box declarations over one header view.
struct DocumentFields {
    QString header;  // "rsalc_v"
    FieldSpec text(const QString& name, const QString& caption, const QString& field, int row, int column, int width = 0) const;
    FieldSpec date(const QString& name, const QString& caption, const QString& field, int row, int column) const;
    // Shown, never typed into.
    FieldSpec shown(const QString& name, const QString& caption, const QString& field, int row, int column, int width) const;
    // A memo box with phrases, over the whole row.
    FieldSpec memo(const QString& name, const QString& caption, const QString& field, int row) const;
    FieldSpec key(const QString& name, const QString& caption, const QString& field, const QString& picker, const QString& table,
                  const QString& tableKey, int row, int column, int width = 10) const;
    // The name that `list` holds for the code in `field`, shown only.
    FieldSpec name(const QString& name, const QString& caption, const QString& field, const CodeList& list, int row, int column,
                   int width = 16) const;
    // A time HH:MM with the button of the time dialog.
    FieldSpec clock(const QString& name, const QString& caption, const QString& field, const QString& button, int row,
                    int column) const;
    // A figure the window computes and shows (not a field of the header): read-only,
    // right-aligned, filled through EntryForm::lineEdit(name).
    FieldSpec figure(const QString& name, const QString& caption, int row, int column, int width = 14) const;
    // An amount with the amount decimals; `shownOnly`: never typed into.
    FieldSpec money(const QString& name, const QString& caption, const QString& field, int row, int column, bool shownOnly) const;
};

ColumnSpec gridColumn(const QString& field, const QString& caption, int width = 0, int decimalsAt = 0);
// The column with its leaving counting as entering it (ColumnSpec::enteredAsLeft).
ColumnSpec enteredAsLeft(ColumnSpec column);

// The fields from the one named `first` on, in their declared order, stand on `page`.
void placeOnPage(QVector<FieldSpec>& fields, const QString& first, int page);

// ---------------------------------------------------------------- the document's number

// How a document is numbered: its kind, its number field and the date a date mode
// numbers it by.
struct DocumentNumber {
    DocumentKind kind;
    QString keyField;   // "tradeno"
    QString dateField;  // "tradedate"
};

// The number the save takes, as the save hook gives it: the typed one in the manual
// mode, else the next of the kind from the header's date.
QString takeNumber(const DocumentNumber& n, const db::Cursor& header);
// While adding: the next number of the kind from `date` into the header's key
// field. Where there is none the numbering has said why, the New is given up and
// false comes back.
bool peekNumberOrGiveUp(EntryForm& form, const DocumentNumber& n, const QDate& date);
// Before a save: the number a manual mode (or an edit) leaves blank is refused with
// `blankNumber`; a New numbered by its date refuses a blank date with `missingDate`
// (empty: the kind is never numbered by a date). False after saying which.
bool numberReadyToSave(const EntryForm& form, const DocumentNumber& n, const db::Cursor& header, const QString& blankNumber,
                       const QString& missingDate = {});
// In a date mode, while adding: the number the document's date would take, shown.
// An empty date gives no number: `missingDate` is said instead (also in the machine
// serial mode, which peeks nothing here) and, when it is answered OK, the focus
// goes to `dateBox` (empty: stays).
void peekDateNumber(EntryForm& form, const DocumentNumber& n, const QString& missingDate, const QString& dateBox = {});
// The number box Fgetkey1 takes typing only in the manual mode; back to idle, it is
// open again (for the navigator's seek).
void numberBoxByMode(EntryForm& form, DocumentKind kind);

// ---------------------------------------------------------------- values copied in

// The `fields` of the record of table `table` whose `tableKey` is the header's
// `headerKey` value, into the header's current row (fields of the same names).
// A code not on file blanks them with `blankWhenMissing`, else changes nothing.
// False when the header names no code; else whether a record was found (or blanked).
bool copyFromRecord(db::Database& db, db::Cursor& header, const QString& table, const QString& tableKey, const QString& headerKey,
                    const QStringList& fields, bool blankWhenMissing = false);
// The same from the record's fields `from`, in the order of `fields`.
bool copyFromRecord(db::Database& db, db::Cursor& header, const QString& table, const QString& tableKey, const QString& headerKey,
                    const QStringList& fields, const QStringList& from, bool blankWhenMissing);
// The `fields` of `table`'s first record whose `keys` hold `codes` (trailing blanks
// aside), or empty when none does.
QVariantList recordFields(db::Database& db, const QString& table, const QStringList& keys, const QStringList& codes,
                          const QStringList& fields);

// ---------------------------------------------------------------- pickers into fields

// A pick window's answer as a choice: trimmed, empty when it chose nothing ("NOSHOW").
QString answerText(const QVariant& answer);
// The query window `query` with `variable` set to `blanks` blanks first: the code it
// chose, trimmed; empty when it chose nothing.
QString queryChoice(StdForm& form, const QString& query, const QString& variable, int blanks);
// The time dialog gettime: "HH:MM", or empty.
QString timeChoice(StdForm& form);
// The rows of a search in the pick list `list` over them: its trimmed answer, empty
// when it chose nothing; "S 查無資料" and empty when nothing was found. The form's
// header is its current cursor again afterwards.
QString rowChoice(StdForm& form, const RowQuery& query, const QString& list);
// A pick window over the form's session: the form's header is its current cursor
// again afterwards, whatever the window selected.
QVariant pickOverHeader(StdForm& form, const QString& picker, const QVariantList& args = {});

// Whether a picked answer goes into a field that already holds a value.
enum class IntoField { Always, OnlyBlank };
// A picker's answer into `field` of the header while the form takes input: nothing
// happens outside input, an empty answer changes nothing. True when it stored one.
bool storeChoice(EntryForm& form, const QString& field, const QString& answer, IntoField into = IntoField::Always);
// The time dialog's answer into `field` (a time box).
bool pickTimeInto(EntryForm& form, const QString& field, IntoField into);

// ---------------------------------------------------------------- typing rules

// Date boxes that take the working date and time boxes that take the clock's time
// when they are entered empty while the form takes input (controls by name).
// Times are written in `timeFormat`.
void fillWhenEnteredEmpty(EntryForm& form, const QStringList& dateBoxes, const QStringList& timeBoxes,
                          const QString& timeFormat = QStringLiteral("HH:mm"));
// The same for boxes of any window bound to a field.
void fillWhenEnteredEmpty(StdForm& form, const QList<QLineEdit*>& dateBoxes, const QList<QLineEdit*>& timeBoxes,
                          const QString& timeFormat);
// `total` of the header is the sum of `parts`, rounded to `decimals`, when `box` is typed.
void totalWhenTyped(EntryForm& form, const QString& box, const QString& total, const QStringList& parts, int decimals);
// After each of the line grid's `commands` while the form takes input, `rule`.
void afterLineCommands(EntryForm& form, const QVector<XBrowse::Button>& commands, const std::function<void()>& rule,
                       const QString& grid = "Xbrowse1");
// A choice in the option group `group` while entering runs `rule`.
void whenOptionChosen(EntryForm& form, const QString& group, const std::function<void()>& rule);

// ---------------------------------------------------------------- dialogs

// The memo dialog `name` over the caller's `source` ("retcar_v.remark2"): typed into
// only while the caller adds or edits (`mode`), its text kept in the caller's buffer
// when 離開 closes it, saved with the document. Its phrases are those of
// `phraseGroup` (empty: the memo box's own group).
std::unique_ptr<PickWindow> makeMemoDialog(const QString& name, const QString& caption, const QString& source, int mode,
                                           QWidget* parent, const QString& phraseGroup = {});

}  // namespace zv::fw
