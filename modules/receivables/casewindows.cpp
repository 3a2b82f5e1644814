/*
 * Shared steps for entry forms, written over field names the caller passes in so that forms with
 * different columns can use them. numberOnceDated and datedNumber work as a pair: the first blanks
 * the number after New, the second fills it once the date is entered.
 */
#include "casewindows.h"

#include "framework/controls/guard.h"
#include "modules/shared/docrules.h"

#include "services/clock.h"
#include "services/env.h"
#include "services/messages.h"
#include "services/numbering.h"

#include <QCheckBox>
#include <QLineEdit>

namespace zv::receivables::cases {

void takeOverRental(fw::Document& d, const QStringList& fields) {
    if (d.text("otradeno").trimmed().isEmpty()) {
        msgbox(QStringLiteral("S租車單號未輸入，請重新確認"));
        return;
    }
    fw::copyFromRecord(d.database(), d.header(), "routp", "tradeno", "otradeno", fields);
}

void dateNew(fw::Document& d, const QString& dateField, const QString& timeField) {
    d.set(dateField, env().date("_xtoday"));
    d.set(timeField, Clock::now().time().toString("HH:mm"));
}

void datedNumber(fw::Document& d, DocumentKind kind, const QString& keyField, const QString& dateField) {
    if (!d.adding() || !numberedByDate(numberingMode(kind))) return;
    // The date must be set first, because the number below is built from it.
    if (!d.date(dateField).isValid()) d.set(dateField, env().date("_xtoday"));
    d.set(keyField, documentNumber(kind, kPeek, d.date(dateField)));
}

void numberOnceDated(fw::EntryForm& form, DocumentKind kind, const QString& keyField) {
    if (form.condflag() != fw::kAdding || !numberedByDate(numberingMode(kind))) return;
    form.headerCursor().setValue(keyField, QString());
    form.refresh();
}

fw::PickerSpec customerQuery() {
    fw::PickerSpec p = reservations::customerQuery();
    p.focus = "ctmno";
    return p;
}

void datesClosing(fw::EntryForm& form, const QString& box, const QString& mark, const QString& date) {
    auto* check = qobject_cast<QCheckBox*>(form.control(box));
    if (!check) return;
    fw::onAction(check, &QCheckBox::clicked, &form, [&form, mark, date] {
        if (!form.inputAllowed()) return;
        // The state comes from the header record, not the box, so the click must already be stored
        // there when this runs.
        const bool closed = form.headerCursor().integer(mark) == 1;
        form.storeValue(form.spec().header + "." + date, closed ? env().date("_xtoday") : QDate());
        form.refresh();
    });
}

}  // namespace zv::receivables::cases
