#pragma once
// Database cr: to-do items, the record of calls, messages and service events, and
// their numbering tables.
#include "services/db/database.h"
#include "services/db/schema.h"

namespace zv::schema {

const db::DatabaseDef& crDatabase();

// Creates database cr empty, with every table, tag and view, showing each step.
void _indexcr(db::Database& db);

}  // namespace zv::schema
