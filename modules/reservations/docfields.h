#pragma once
// What the document forms (reservation, rental, return) declare and do alike: their
// boxes over the header view, the charge item's name in a line grid, the customer
// snapshot copied from the customer register, the customer query, the time dialog
// and a pick list over the rows of a search.
#include "framework/windows/entryform.h"
#include "framework/windows/pickparts.h"

namespace zv::reservations {

// Box declarations over one header view.
struct DocumentFields {
    QString header;  // "rsalc_v"
    fw::FieldSpec key(const QString& name, const QString& caption, const QString& field, const QString& picker,
                      const QString& table, const QString& tableKey, int row, int column, int width = 10) const;
    // The name that `list` holds for the code in `field`, shown only.
    fw::FieldSpec name(const QString& name, const QString& caption, const QString& field, const fw::CodeList& list, int row,
                       int column, int width = 16) const;
    // A time HH:MM with the button of the time dialog.
    fw::FieldSpec clock(const QString& name, const QString& caption, const QString& field, const QString& button, int row,
                        int column) const;
    // An amount with the amount decimals; `shownOnly`: never typed into.
    fw::FieldSpec money(const QString& name, const QString& caption, const QString& field, int row, int column,
                        bool shownOnly) const;
};

// The query, browse and print of a document form, wired alike: the number the query
// or the browse chose is shown (none chosen: the form stays on its document), and
// the print opens on the number shown, offering the outputs the form's rights allow.
struct DocumentLookups {
    QString query;              // the query window
    QString queryVariable;      // where the query leaves the number chosen
    int queryBlanks = 0;        // the variable as this many blanks before the query (0: empty)
    QString browse;             // the browse window
    QString print;              // the print window; empty: the form's print is not wired
    QString printVariable;      // takes the number shown before the print opens
    QString key;                // the header's number field
    QString lines;              // the line view put on its first line after the browse; empty: none
    bool linesTopAfterQuery = false;  // and after the query too
};
void wireLookups(fw::EntryForm& form, const DocumentLookups& lookups);

// The tax typed into `taxBox`: the total is amount + tax, rounded to `amountDecimals`.
void totalWhenTaxTyped(fw::EntryForm& form, const QString& taxBox, int amountDecimals);

fw::ColumnSpec gridColumn(const QString& field, const QString& caption, int width = 0, int decimalsAt = 0);
// The charge item's name of a line (costi.itemname by itemno), as a grid shows it.
QVariant chargeItemName(const db::Cursor& line);

// Date boxes that take the working date and time boxes that take the clock's time
// when they are entered empty while the form takes input (controls by name).
void fillWhenEnteredEmpty(fw::EntryForm& form, const QStringList& dateBoxes, const QStringList& timeBoxes);

// The customer's values (of st.ctm) a document keeps as they were when it was written.
inline const QStringList kCustomerSnapshot = {"ctmname", "tel1", "mobtel", "email", "addressc", "sex"};

// The customer's `fields` (of st.ctm) into the header's current row by its ctmno.
// A code not on file blanks them with `blankWhenMissing`, else changes nothing.
// True when it changed them.
bool copyCustomer(db::Database& db, db::Cursor& header, const QStringList& fields, bool blankWhenMissing);
// The vehicle's `fields` (of rv.ctmr) into the header's current row by its carno; a
// code not on file changes nothing. False when the header names no vehicle.
bool copyVehicle(db::Database& db, db::Cursor& header, const QStringList& fields);
// The customer query ctmsfmt from the form: the customer chosen, or empty.
QString queryCustomerCode(fw::StdForm& form);
// The time dialog gettime from the form: "HH:MM", or empty.
QString pickedTime(fw::StdForm& form);
// The rows of a search in the pick list `list` over them: its trimmed answer, empty
// when it chose nothing; "S 查無資料" and empty when nothing was found. `header` is
// the form's current cursor again afterwards.
QString pickFromRows(fw::StdForm& form, const fw::RowQuery& query, const QString& list, const QString& header);

}  // namespace zv::reservations
