/*
 * Reloads detail cursors under their header's key and orders field values by type, so that a
 * cursor can be placed by key.
 */
#include "framework/data/docviews.h"

#include "services/text.h"

namespace zv::fw {

void requeryDetail(db::DataSession& s, db::Cursor& detail) {
    const db::ViewDef* v = detail.view();
    if (v && v->rows == db::ViewRows::KeyEquals) {
        db::Cursor* header = v->headerView.isEmpty() ? nullptr : s.cursor(v->headerView);
        // The key is read from the header's current row now, so the header must be placed first.
        // Without a usable header a null replaces the earlier key.
        if (header && header->fieldIndex(v->paramField) >= 0) detail.setParameter(header->value(v->paramField));
        else detail.setParameter(QVariant());
    }
    detail.requery();
    detail.goTop();
}

void requeryDetails(db::DataSession& s, const QStringList& aliases) {
    for (const QString& a : aliases)
        if (db::Cursor* c = s.cursor(a)) requeryDetail(s, *c);
}

int compareFieldValues(const db::FieldDef& f, const QVariant& a, const QVariant& b) {
    switch (f.type) {
    case db::FieldType::Char:
    case db::FieldType::Memo: return text::compareBig5(a.toString(), b.toString());
    case db::FieldType::Numeric: return compare(a.value<Decimal>(), b.value<Decimal>());
    case db::FieldType::Integer: return a.toLongLong() < b.toLongLong() ? -1 : a.toLongLong() > b.toLongLong();
    case db::FieldType::Date: return a.toDate() < b.toDate() ? -1 : a.toDate() > b.toDate();
    case db::FieldType::Logical: return int(a.toBool()) - int(b.toBool());
    }
    return 0;
}

void seekAtOrAfter(db::Cursor& c, const QString& keyField, const QVariant& key) {
    const db::FieldDef& f = c.field(keyField);
    // The scan stops at the first match, which is the nearest key only when the rows run in
    // ascending key order.
    c.locate([&](const db::Cursor& r) { return compareFieldValues(f, r.value(keyField), key) >= 0; });
}

}  // namespace zv::fw
