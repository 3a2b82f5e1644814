#pragma once
// Another workstation on the same program folder: its own connection, saving or
// deleting a stored document through the one save path as its window would.
#include "services/db/cursor.h"
#include "services/db/docsave.h"

#include <QString>
#include <QVariant>

#include <functional>

namespace zv::test {

// The text a save refused for a document another workstation changed or deleted
// since it was read ends with.
inline const QString kChangedElsewhere = QStringLiteral("資料已被其他工作站修改或刪除,請重新讀取");

// The document `key` of header view `view`, read in the folder and changed by
// `change` then saved, or deleted (header only) when `change` is empty.
inline db::SaveOutcome otherDeskSaves(const QString& folder, const QString& view, const QVariant& key,
                                      const std::function<void(db::Cursor&)>& change) {
    auto db = db::Database::open(folder);
    db::DataSession s("otherdesk", db.get());
    db::Cursor& h = s.openView(view, {}, false);
    h.setParameter(key);
    h.requery();
    // A view over the whole table holds the document among others.
    const db::ViewDef& v = *h.view();
    const QString field = v.rows == db::ViewRows::KeyEquals ? v.paramField : v.keyFields.value(0);
    const db::FieldDef& f = h.field(field);
    if (!h.locate([&](const db::Cursor& c) { return f.equal(c.value(field), f.normalize(key)); })) {
        db::SaveOutcome none;
        none.errors << "no document " + key.toString();
        return none;
    }
    db::DocumentSave save(*db, h);
    if (!change) return save.remove();
    change(h);
    return save.save();
}

}  // namespace zv::test
