#pragma once
// Database st: customers, suppliers, staff and drivers, goods and stock, currencies,
// the address tree, the phrase book, purchases, purchase returns, supplier
// write-offs, prepayments and the numbering of these documents.
#include "services/db/database.h"
#include "services/db/schema.h"

namespace zv::schema {

// The declaration of st: its 24 tables and 26 views in the order of creation.
const db::DatabaseDef& stDatabase();
// The declared table of st by name; throws SchemaError when there is none.
const db::TableDef& stTable(const QString& name);

// Builds st empty from its declaration, showing each step in the status window.
void _indexst(db::Database& db);

}  // namespace zv::schema
