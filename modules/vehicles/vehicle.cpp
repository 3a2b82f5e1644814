/*
 * Copies a customer's details into the blank owner fields of a vehicle record, reading the
 * customer once and then filling field by field through the cursor.
 */
#include "vehicle.h"

#include "schema/st/st.h"
#include "services/db/rows.h"

namespace zv::vehicles {

bool fillOwner(db::Database& db, db::Cursor& vehicle) {
    const QString code = vehicle.text("ctmno");
    if (code.isEmpty()) return true;
    const db::TableDef& ctm = schema::stTable("ctm");
    const auto row = db::firstRow(db, ctm, {"ctmno"}, {code});
    if (!row) return false;

    // Vehicle field, customer field.
    static const char* const copies[][2] = {
        {"shortname", "shortname"}, {"ctmname", "ctmname"},     {"pidno", "pidno"},       {"tel1", "tel1"},
        {"mobtel", "mobtel"},       {"birthdate", "birthdate"}, {"addresss", "addressc"}, {"idno", "idno"},
    };
    // Each customer field used below must be listed here, because values are looked up by their
    // position in this list.
    const QStringList read = {"shortname", "ctmname", "pidno", "tel1", "mobtel", "birthdate", "addressc", "addressr", "idno"};
    const QVariantList values = db::readFields(db, ctm, *row, read);
    auto customer = [&](const char* field) { return values[read.indexOf(field)]; };

    auto fill = [&](const char* field, const QVariant& value) {
        const db::FieldDef& f = vehicle.field(field);
        // Blank is judged by the field's own empty value and comparison, so the same test serves
        // texts and the birth date.
        if (f.equal(vehicle.value(field), f.emptyValue())) vehicle.setValue(field, value);
    };
    for (const auto& c : copies) fill(c[0], customer(c[1]));
    // The company address only for a customer with a business number.
    if (!customer("idno").toString().isEmpty()) {
        // The vehicle's addressc takes the customer's addressr first, while the customer's
        // addressc has already gone to addresss through the table above.
        const QVariant invoice = customer("addressr");
        fill("addressc", invoice.toString().isEmpty() ? customer("addressc") : invoice);
    }
    return true;
}

}  // namespace zv::vehicles
