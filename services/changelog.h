#pragma once
// The change log `syszvlog`: one table of its own in the program folder (the main
// database of the connection), outside the five databases.
#include "db/database.h"
#include "db/schema.h"

namespace zv {

const db::TableDef& zvlogTable();
// Creates the empty log table in the current layout, replacing an older one.
void Crtzvlog(db::Database& db);
// Start-up check: the table is created when missing or of an older layout (no `rem`).
void checkChangeLog(db::Database& db);

}  // namespace zv
