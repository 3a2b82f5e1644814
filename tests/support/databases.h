#pragma once
// Every declared database made in the test's program folder.
#include "schema/schema.h"
#include "services/db/database.h"
#include "services/runtime.h"

namespace zv::test {

inline void makeDatabases() {
    schema::registerDatabases();
    db::Database& db = *Runtime::instance().database();
    for (const QString& name : db::Catalog::global().databases()) db.ensureTables(*db::Catalog::global().database(name));
}

}  // namespace zv::test
