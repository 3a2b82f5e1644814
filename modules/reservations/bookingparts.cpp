/*
 * Carries values from the counter's environment variables into a form's header, and a charge line
 * between its cursor and the line rules. Header values are stored under `alias` first and the
 * caller's callback runs after, so that it finds the code it copies from. The other functions hand
 * out declarations or reach the widget inside a declared control.
 */
#include "bookingparts.h"

#include "docfields.h"

#include "framework/windows/guard.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/runtime.h"

#include <QButtonGroup>
#include <QLineEdit>

namespace zv::reservations {

// The size is tested first, so a shorter list is never read at index 3. Values are trimmed, so a
// variable holding only blanks counts as nothing left.
bool startsFromCounter(const QVariantList& args) {
    if (args.size() < 4 || !args[3].canConvert<int>()) return false;
    return !env().text("lcCtmno").trimmed().isEmpty() || !env().text("lcCtmname").trimmed().isEmpty() ||
           !env().text("lcCarno").trimmed().isEmpty();
}

void fillFromCounterWhenOpen(fw::EntryForm& form, const QString& alias, const std::function<void()>& copyCustomer,
                             const std::function<void()>& copyVehicle) {
    // The callbacks are captured by value because the call runs from the event loop, after the
    // caller has returned. With the form as context object, Qt drops the call if the form is
    // destroyed first.
    QMetaObject::invokeMethod(
        &form,
        [&form, alias, copyCustomer, copyVehicle] {
            fw::guarded(&form, form.windowTitle(), [&] { fillFromCounter(form, alias, copyCustomer, copyVehicle); });
        },
        Qt::QueuedConnection);
}

void fillFromCounter(fw::EntryForm& form, const QString& alias, const std::function<void()>& copyCustomer,
                     const std::function<void()>& copyVehicle) {
    // New comes before any value is stored, since the values belong to the row of the new document
    // and not to the one shown until then.
    form.bar()->click(fw::CmdMenu::New);
    const QString ctmno = env().text("lcCtmno").trimmed();
    // With a code, the counter's typed name, telephones and address are not used here; without
    // one, ctmno is not stored and copyCustomer does not run.
    if (!ctmno.isEmpty()) {
        form.storeValue(alias + ".ctmno", ctmno);
        copyCustomer();
    } else {
        for (const auto& [field, variable] :
             {std::pair{"ctmname", "lcCtmname"}, {"tel1", "lcTel1"}, {"mobtel", "lcMobtel"}, {"addressc", "lcAddressc"}})
            form.storeValue(alias + "." + field, env().text(variable));
    }
    form.storeValue(alias + ".carno", env().text("lcCarno"));
    copyVehicle();
    form.storeValue(alias + ".driverno", env().text("lcDriverno"));
    form.storeValue(alias + ".rentdate", env().date("ldDate"));
    form.storeValue(alias + ".renttime", Clock::now().time().toString("HH:mm"));
    form.refresh();
}

void queryCustomer(fw::EntryForm& form, const QString& alias, const QString& keyBox, const std::function<void()>& copyCustomer) {
    if (!form.inputAllowed()) return;
    if (const QString picked = queryCustomerCode(form); !picked.isEmpty()) {
        form.storeValue(alias + ".ctmno", picked);
        copyCustomer();
    }
    // Reached whether or not a customer was chosen, so a cancelled query also returns the clerk to
    // the code box.
    if (QLineEdit* box = lineEditOf(form, keyBox)) box->setFocus(Qt::OtherFocusReason);
}

bool enterCursorLine(db::Cursor& l, const QString& field, LineRules rules, const ChargeSettings& s) {
    static const QHash<QString, LineInput> inputs = {{"tradeqty", LineInput::Quantity},
                                                     {"saleprice2", LineInput::ListPrice},
                                                     {"discrate", LineInput::Rate},
                                                     {"saleprice", LineInput::NetPrice},
                                                     {"gamount", LineInput::Amount}};
    // Returning here leaves the line untouched.
    if (l.eof() || !inputs.contains(field)) return false;
    // The entered value must already be in the cursor, as all five amounts are read from it. Only
    // three go back: quantity and list price stay as entered.
    ChargeLine line{l.decimal("tradeqty"), l.decimal("saleprice2"), l.decimal("discrate"), l.decimal("saleprice"),
                    l.decimal("gamount")};
    enterLine(line, inputs.value(field), rules, s);
    l.setValue("saleprice", QVariant::fromValue(line.saleprice));
    l.setValue("discrate", QVariant::fromValue(line.discrate));
    l.setValue("gamount", QVariant::fromValue(line.gamount));
    return true;
}

QVector<fw::DocumentPrintSpec::Lookup> staffAndDriverNames() {
    return {{"lcSalesname", "SELECT salesname FROM st.sales WHERE salesno = ? LIMIT 1", "salesno"},
            {"lcDrname", "SELECT drname FROM st.driver WHERE driverno = ? LIMIT 1", "driverno"},
            {"lcDtel", "SELECT tel FROM st.driver WHERE driverno = ? LIMIT 1", "driverno"},
            {"lcDmobtel", "SELECT mobtel FROM st.driver WHERE driverno = ? LIMIT 1", "driverno"}};
}

// `on` stays true once met: for fields a, b, c, d with first "c", c and d move and a and b keep
// their page. Calls for several pages must therefore go from the earliest field to the latest. An
// unknown name moves nothing.
void placeOnPage(QVector<fw::FieldSpec>& fields, const QString& first, int page) {
    bool on = false;
    for (fw::FieldSpec& f : fields) {
        on = on || f.name == first;
        if (on) f.page = page;
    }
}

void whenTaxKindChosen(fw::EntryForm& form, const QString& kinds, const std::function<void()>& totals) {
    QWidget* group = form.control(kinds);
    auto* buttons = group ? group->findChild<QButtonGroup*>() : nullptr;
    if (!buttons) return;
    fw::onAction(buttons, &QButtonGroup::idClicked, &form, [&form, totals] {
        if (!form.inputAllowed()) return;
        // Cleared before `totals` runs, so that it does not meet the tax of the former kind.
        form.headerCursor().setValue("tax", 0);
        totals();
    });
}

QVector<fw::ColumnSpec> chargeLineColumns() {
    // Narrow enough that the line total shows on a laptop's screen beside the names.
    const auto column = [](const QString& field, const QString& caption, int width, int decimalsAt = 0) {
        return gridColumn(field, caption, width, decimalsAt);
    };
    // The two item columns are written out because gridColumn takes neither picker properties nor
    // a value function.
    return {column("line_no", QStringLiteral("項次"), 4),
            {"itemno", QStringLiteral("科目代號"), 10, {{"pshowform", "seekcosti"}, {"pshowselect", "costi"}, {"pshowkey", "itemno"}}},
            {"itemname", QStringLiteral("科目名稱"), 12, {}, 0, &chargeItemName},
            column("tradeqty", QStringLiteral("數量"), 7, 250),
            column("unit", QStringLiteral("單位"), 4),
            column("saleprice2", QStringLiteral("單位金額"), 9, 251),
            column("discrate", QStringLiteral("折數%"), 6, 254),
            column("saleprice", QStringLiteral("單價"), 9, 251),
            column("gamount", QStringLiteral("總價"), 11, 252),
            column("pkno", QStringLiteral("序"), 3)};
}

// The control itself is tried first, since findChild looks only below it. Null for an unknown name
// or a control without a box.
QLineEdit* lineEditOf(const fw::EntryForm& form, const QString& name) {
    QWidget* w = form.control(name);
    if (!w) return nullptr;
    if (auto* box = qobject_cast<QLineEdit*>(w)) return box;
    return w->findChild<QLineEdit*>();
}

}  // namespace zv::reservations
