#pragma once
// The reservation tests' fixtures: settings string 1 and table rows as a clerk's
// data holds them.
#include "tests/support/databases.h"
#include "services/db/rows.h"
#include "services/db/database.h"
#include "services/runtime.h"
#include "services/settings.h"
#include "services/text.h"

#include <QVariantMap>

namespace zv::test {

inline void setting(int pos, const QString& v) { setmark("1", pos, text::big5Width(v), v); }

// A row of "db.table" with these fields, the others empty.
inline void row(const QString& qualified, const QVariantMap& fields) {
    db::Database& db = *Runtime::instance().database();
    const db::TableDef* t = db::Catalog::global().database(qualified.section('.', 0, 0))->table(qualified.section('.', 1));
    db::Transaction tx(db);
    db::appendRow(db, *t, fields.keys(), fields.values());
    tx.commit();
}

}  // namespace zv::test
