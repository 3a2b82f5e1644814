#pragma once
// What the reservation and the rental order do alike on their header (the view
// `alias`): a new document from the front-desk counter's values, the customer
// query, empty date and time boxes filled as they get the focus, and a charge line
// entered in the grid.
#include "charges.h"

#include "framework/document/docprint.h"
#include "framework/windows/entryform.h"

#include <QHash>

#include <functional>

namespace zv::reservations {

// Whether the opening arguments (pad, bar, number, window type) start a new
// document from the counter: a numeric fourth argument while the counter left a
// customer code, a customer name or a vehicle.
bool startsFromCounter(const QVariantList& args);

// The counter's customer (its code copied by `copyCustomer`, else its name,
// telephones and address), vehicle (copied by `copyVehicle`), driver, date and the
// clock's time as the rent date and time of the new document.
void fillFromCounter(fw::EntryForm& form, const QString& alias, const std::function<void()>& copyCustomer,
                     const std::function<void()>& copyVehicle);
// The same once the opening has finished (queued, through the error boundary): the
// form's `openingKey` is too early to fill a new document.
void fillFromCounterWhenOpen(fw::EntryForm& form, const QString& alias, const std::function<void()>& copyCustomer,
                             const std::function<void()>& copyVehicle);

// "....." beside the customer: the customer query; a customer chosen goes into the
// code and is copied by `copyCustomer`; the focus goes to the code box `keyBox`.
void queryCustomer(fw::EntryForm& form, const QString& alias, const QString& keyBox, const std::function<void()>& copyCustomer);

// A value entered in column `field` of the current line: its amounts as the line
// rules say. False for a column that is not one of the line's amounts.
bool enterCursorLine(db::Cursor& line, const QString& field, LineRules rules, const ChargeSettings& s);

// The staff member's name and the driver's name, telephone and mobile that the
// print of a reservation or a rental shows beside their codes (lcSalesname,
// lcDrname, lcDtel, lcDmobtel).
QVector<fw::DocumentPrintSpec::Lookup> staffAndDriverNames();

// The fields from the one named `first` on, in their declared order, stand on `page`.
void placeOnPage(QVector<fw::FieldSpec>& fields, const QString& first, int page);

// A tax kind chosen in the option group `kinds` while entering: the tax is computed
// again (a typed one too) by `totals`.
void whenTaxKindChosen(fw::EntryForm& form, const QString& kinds, const std::function<void()>& totals);

// The charge line grid's columns 項次 ... 序 (the item's name looked up by its code).
QVector<fw::ColumnSpec> chargeLineColumns();

// The box a declared control holds (itself or its Text1).
QLineEdit* lineEditOf(const fw::EntryForm& form, const QString& name);

}  // namespace zv::reservations
