#pragma once
// What the counter's quick windows share of the counter's business: its date, what
// it hands over, and the quick window over the document layer (quickform.h).
#include "framework/document/docparts.h"
#include "framework/document/quickform.h"
#include "services/decimal.h"

#include <QDate>

namespace zv::counter {

// The counter's working date: the date it shows (ldDate), else the working date.
QDate deskDate();

// A number into a field of a cursor.
inline void setAmount(db::Cursor& c, const QString& field, const Decimal& v) { c.setValue(field, QVariant::fromValue(v)); }

// The document layer's box beside a caption, as the desk's payment boxes are made.
using fw::addBox;

// Whether the counter handed over a vehicle, a customer code or a customer name.
bool handedOver();
// What the counter handed over into a new document: its customer's code (else the
// name, telephones and address it was given) and its vehicle. Entered, the codes
// copy the customer's and vehicle's values as declared.
void handOver(fw::Document& d);

}  // namespace zv::counter
