#pragma once
// Database rv: car brands and models, vehicle kinds, colours and engine oils, the
// vehicle register, the rental price list, repair orders and their numbering tables.
#include "services/db/database.h"
#include "services/db/schema.h"

namespace zv::schema {

const db::DatabaseDef& rvDatabase();

// Creates database rv empty, with every table, tag and view, showing each step.
void _indexrv(db::Database& db);

}  // namespace zv::schema
