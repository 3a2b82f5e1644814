#pragma once
// Fixtures built through the declared tables: every declared database created in
// the test's program folder, and rows added to a table by its declaration.
#include "schema/schema.h"
#include "services/db/rows.h"
#include "services/db/database.h"
#include "services/runtime.h"

#include <QVariantMap>

#include <stdexcept>

namespace zv::test {

inline void createDeclaredDatabases() {
    schema::registerDatabases();
    db::Database& db = *Runtime::instance().database();
    for (const QString& name : db::Catalog::global().databases()) db.ensureTables(*db::Catalog::global().database(name));
}

// One row of a declared table ("rsalc", or "rc.rsalc" by its database), its other fields empty.
inline void addRow(const QString& table, const QVariantMap& fields) {
    db::Database& db = *Runtime::instance().database();
    const db::DatabaseDef* in = table.contains('.') ? db::Catalog::global().database(table.section('.', 0, 0)) : nullptr;
    const db::TableDef* t = in ? in->table(table.section('.', 1)) : db::Catalog::global().table(table);
    if (!t) throw std::logic_error(("no table " + table).toStdString());
    db::Transaction tx(db);
    db::appendRow(db, *t, fields.keys(), fields.values());
    tx.commit();
}

}  // namespace zv::test
