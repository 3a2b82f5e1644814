#pragma once
// Rows written straight into the declared tables of a started program, for the
// fixtures of window tests.
#include "schema/schema.h"
#include "schema/st/rows.h"
#include "services/db/database.h"
#include "services/runtime.h"

#include <QVariantMap>

namespace zv::test {

// Declares the program's databases and makes every table they lack.
inline void makeDeclaredTables() {
    schema::registerDatabases();
    db::Database& db = *Runtime::instance().database();
    for (const QString& name : db::Catalog::global().databases()) db.ensureTables(*db::Catalog::global().database(name));
}

// Appends one committed row to the table "database.table".
inline void appendRow(const QString& qualified, const QVariantMap& fields) {
    db::Database& db = *Runtime::instance().database();
    const db::TableDef* t = db::Catalog::global().database(qualified.section('.', 0, 0))->table(qualified.section('.', 1));
    db::Transaction tx(db);
    schema::appendRow(db, *t, fields.keys(), fields.values());
    tx.commit();
}

}  // namespace zv::test
