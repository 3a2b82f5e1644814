#include "casewindows.h"

#include "framework/windows/guard.h"

#include "services/clock.h"
#include "services/env.h"
#include "services/messages.h"
#include "services/numbering.h"

#include <QCheckBox>
#include <QLineEdit>

namespace zv::receivables::cases {

void declareSave(fw::EntryForm& form, const fw::DocumentNumber& n) {
    form.bar()->saveHooks.number = [n](db::SaveContext& c) { return fw::takeNumber(n, c.header); };
    form.bar()->saveTexts.continueAdding = QStringLiteral("Y存檔完畢!是否繼續");
    form.bar()->saveTexts.continueEditing = QStringLiteral("Y存檔完畢!是否繼續");
}

void start(fw::EntryForm& form, const fw::DocumentNumber& n, const QString& timeField, const QString& dateBox) {
    db::Cursor& h = form.headerCursor();
    const QDate today = env().date("_xtoday");
    h.setValue(n.dateField, today);
    h.setValue(timeField, Clock::now().time().toString("HH:mm"));
    const NumberingMode mode = numberingMode(n.kind);
    if ((mode == NumberingMode::Serial || mode == NumberingMode::MachineSerial) && !fw::peekNumberOrGiveUp(form, n, today))
        return;
    fw::numberBoxByMode(form, n.kind);
    form.refresh();
    if (numberedByDate(mode))
        if (QLineEdit* date = form.lineEdit(dateBox)) date->setFocus(Qt::OtherFocusReason);
}

void peekNumber(fw::EntryForm& form, const fw::DocumentNumber& n) {
    if (form.condflag() != fw::kAdding || !numberedByDate(numberingMode(n.kind))) return;
    if (!form.headerCursor().date(n.dateField).isValid())
        form.storeValue(form.spec().header + "." + n.dateField, env().date("_xtoday"));
    fw::peekDateNumber(form, n, {});
}

void takeOverRental(fw::EntryForm& form, const QStringList& fields, bool typed) {
    if (!form.inputAllowed() || (!typed && !fw::commitFocusedInput(&form))) return;
    if (form.headerCursor().text("otradeno").trimmed().isEmpty()) {
        // A number typed away leaves what the claim holds.
        if (!typed) msgbox(QStringLiteral("S租車單號未輸入，請重新確認"));
        return;
    }
    fw::copyFromRecord(form.database(), form.headerCursor(), "routp", "tradeno", "otradeno", fields);
    form.refresh();
}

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

void datesClosing(fw::EntryForm& form, const QString& box, const QString& mark, const QString& date) {
    auto* check = qobject_cast<QCheckBox*>(form.control(box));
    if (!check) return;
    fw::onAction(check, &QCheckBox::clicked, &form, [&form, mark, date] {
        if (!form.inputAllowed()) return;
        const bool closed = form.headerCursor().integer(mark) == 1;
        form.storeValue(form.spec().header + "." + date, closed ? env().date("_xtoday") : QDate());
        form.refresh();
    });
}

}  // namespace zv::receivables::cases
