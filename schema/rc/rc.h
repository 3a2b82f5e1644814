#pragma once
// Database rc, the rental operations: reservations, rentals, returns, receipts, the
// cash book, damage claims and traffic tickets, charge items, rent and ID types,
// users and their rights, the schedule and counter work lists and the numbering
// tables of the seven rental document kinds.
#include "services/db/database.h"
#include "services/db/schema.h"

namespace zv::schema {

// The declaration of rc: its 33 tables and 37 views in the order of creation.
const db::DatabaseDef& rcDatabase();

// The declared table of rc by name; throws SchemaError when there is none.
const db::TableDef& rcTable(const QString& name);

// Creates database rc empty, with every table, tag and view, showing each step.
void _indexrc(db::Database& db);

}  // namespace zv::schema
