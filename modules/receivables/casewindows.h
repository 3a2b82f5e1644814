#pragma once
// What the claim and the ticket forms (and, of it, the prepayment) do alike: a new one dated now and numbered by
// its kind's mode, the number peeked again as its date is left, the rental's
// values taken over by the button beside its number, and the closing box that
// dates the closing.
#include "framework/document/docparts.h"
#include "framework/document/document.h"
#include "framework/document/documentspec.h"

namespace zv::receivables::cases {

// "..." beside the rental's number: the rental's `fields` into the document (of
// routp's fields of the same names); "S租車單號未輸入，請重新確認" without a number.
void takeOverRental(fw::Document& d, const QStringList& fields);
// A new one over the document: dated today at the clock's time (`timeField`).
void dateNew(fw::Document& d, const QString& dateField, const QString& timeField);
// The date entered while adding: an empty one becomes today, and a date mode shows
// the number of that date; the date is never refused.
void datedNumber(fw::Document& d, DocumentKind kind, const QString& keyField, const QString& dateField);
// After the framework's New: a date mode shows the number only once the date is
// entered, not from the date the New put in.
void numberOnceDated(fw::EntryForm& form, DocumentKind kind, const QString& keyField);
// The customer query behind "Ctmbtn" into ctmno, the focus back in the code's box.
fw::PickerSpec customerQuery();
// The check box `box` over `mark`: ticking it puts today into `date`, clearing it
// empties the date.
void datesClosing(fw::EntryForm& form, const QString& box, const QString& mark, const QString& date);

}  // namespace zv::receivables::cases
