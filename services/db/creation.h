#pragma once
// The creation programs of the five databases share this one procedure: it builds a
// database from its declaration, replacing what the file held, and reports each step.
#include "database.h"
#include "schema.h"

#include <functional>

namespace zv::db {

using StatusFn = std::function<void(const QString&)>;

// "Creating database...", "Creating table <NAME>..." for each table in declaration
// order, "Creating view <NAME>..." for each view, "Finished.". Every table is
// dropped and created empty; the declaration is registered in the global catalog so
// that windows can open its views. Throws DbError or SchemaError at the failing step.
void createDatabase(Database& db, const DatabaseDef& def, const StatusFn& status);

}  // namespace zv::db
