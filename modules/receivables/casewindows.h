#pragma once
// What the claim and the ticket forms do alike: a new one dated now and numbered by
// its kind's mode, the number peeked again as its date is left, the rental's
// values taken over by the button beside its number, and the closing box that
// dates the closing.
#include "framework/document/docparts.h"
#include "framework/document/document.h"

namespace zv::receivables::cases {

// The bar's number take and the question after a saved addition or edit.
void declareSave(fw::EntryForm& form, const fw::DocumentNumber& n);
// A new one: dated today at the clock's time (`timeField`), the number peeked in the
// serial modes, the number box open only in the manual mode, and the date box
// (`dateBox`) focused in a date mode. A serial number that cannot be peeked gives
// the New up (the numbering has said why).
void start(fw::EntryForm& form, const fw::DocumentNumber& n, const QString& timeField, const QString& dateBox);
// The date box left while adding: an empty date becomes today and a date mode
// shows the number of that date; the date is never refused.
void peekNumber(fw::EntryForm& form, const fw::DocumentNumber& n);
// "..." beside the rental's number: the rental's `fields` into the document (of
// routp's fields of the same names); "S租車單號未輸入，請重新確認" without a number.
// `typed`: run as the rental number is typed into its box (not the button): a blank
// number is left without a word.
void takeOverRental(fw::EntryForm& form, const QStringList& fields, bool typed = false);
// The same over the document, as the button beside the rental's number runs it.
void takeOverRental(fw::Document& d, const QStringList& fields);
// A new one over the document: dated today at the clock's time (`timeField`).
void dateNew(fw::Document& d, const QString& dateField, const QString& timeField);
// The check box `box` over `mark`: ticking it puts today into `date`, clearing it
// empties the date.
void datesClosing(fw::EntryForm& form, const QString& box, const QString& mark, const QString& date);

}  // namespace zv::receivables::cases
