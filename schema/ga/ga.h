#pragma once
// Database ga: the departments of the company.
#include "services/db/database.h"
#include "services/db/schema.h"

namespace zv::schema {

const db::DatabaseDef& gaDatabase();

// Builds ga empty from its declaration, showing each step in the status window.
void _indexga(db::Database& db);

}  // namespace zv::schema
