#pragma once
// What the reservation, the rental and the return (and the counter's quick windows)
// share that is their business rather than the document layer's: the charge line's
// columns and amounts, the customer and vehicle values a document keeps, the
// customer query, the brand and model lists, the counter's hand-over into a new
// document, and the names their prints show.
#include "charges.h"

#include "framework/document/docparts.h"
#include "framework/document/documentspec.h"
#include "framework/document/docprint.h"

#include <functional>

namespace zv::reservations {

// The charge item's name of a line (costi.itemname by itemno), as a grid shows it.
QVariant chargeItemName(const db::Cursor& line);
// The charge line grid's columns 項次 ... 序 (the item's name looked up by its code).
QVector<fw::ColumnSpec> chargeLineColumns();
// A value entered in column `field` of the current line: its amounts as the line
// rules say. False for a column that is not one of the line's amounts.
bool enterCursorLine(db::Cursor& line, const QString& field, LineRules rules, const ChargeSettings& s);

// The customer's values (of st.ctm) a document keeps as they were when it was written.
inline const QStringList kCustomerSnapshot = {"ctmname", "tel1", "mobtel", "email", "addressc", "sex"};
// The customer's `fields` (of st.ctm) into the header's current row by its ctmno; a
// code not on file blanks them with `blankWhenMissing`, else changes nothing.
bool copyCustomer(db::Database& db, db::Cursor& header, const QStringList& fields, bool blankWhenMissing = false);
// The vehicle's `fields` (of rv.ctmr) into the header's current row by its carno.
bool copyVehicle(db::Database& db, db::Cursor& header, const QStringList& fields);
// The customer query ctmsfmt while the form takes input: the customer chosen goes
// into ctmno and `copy` runs; the focus goes to `keyBox` (empty: stays).
void queryCustomer(fw::EntryForm& form, const std::function<void()>& copy, const QString& keyBox = {});

// The brand list (of rv.carmodel) and the model list of the brand (rv.carmitem),
// from `brand` on: the one chosen, or empty.
QString chosenBrand(fw::StdForm& form, const QString& brand);
QString chosenModel(fw::StdForm& form, const QString& brand);
// The same into the header's carbrand and carsize while the form takes input; the
// model chosen, or empty.
void pickBrand(fw::EntryForm& form);
QString pickModel(fw::EntryForm& form);

// Whether the opening arguments (pad, bar, number, window type) start a new
// document from the counter: a numeric fourth argument while the counter left a
// customer code, a customer name or a vehicle.
bool startsFromCounter(const QVariantList& args);
// The counter's customer (its code, copied by `copyCustomer`, else its name,
// telephones and address) and vehicle (copied by `copyVehicle`) into the form's
// new document.
void takeCounterHandover(fw::EntryForm& form, const std::function<void()>& copyCustomer,
                         const std::function<void()>& copyVehicle);
// Once the opening has finished (queued, through the error boundary): a new
// document with the counter's customer (its code copied by `copyCustomer`, else its
// name, telephones and address), vehicle (copied by `copyVehicle`), driver, date and
// the clock's time as its rent date and time.
void fillFromCounterWhenOpen(fw::EntryForm& form, const std::function<void()>& copyCustomer,
                             const std::function<void()>& copyVehicle);

// The staff member's name and the driver's name, telephone and mobile that the
// print of a reservation or a rental shows beside their codes (lcSalesname,
// lcDrname, lcDtel, lcDmobtel).
QVector<fw::DocumentPrintSpec::Lookup> staffAndDriverNames();

// What the charge documents declare alike (their settings are the ChargeSettings):
// the customer query behind "Ctmbtn" into ctmno; a time of the period from the time
// dialog behind `button`, into `field` when it is blank; the total of a typed tax;
// a charge line's amounts as `rules` say, when one of them is entered on a line of `lines`.
fw::PickerSpec customerQuery();
fw::PickerSpec periodTime(const QString& button, const QString& field);
fw::DerivedSpec typedTaxTotal();
fw::DerivedSpec chargeLineAmounts(const QString& lines, LineRules rules);

}  // namespace zv::reservations
