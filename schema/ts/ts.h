#pragma once
// The tables of the touch order-entry screens, kept in database st beside the goods
// and customer masters they read: the open order, customer prices, stop-sale dates,
// bills of material, the menu with its sizes, seasonings and set meals, the
// catalogue and tastes, promotions, holidays and the dining tables. On the database
// server the same tables stand under prefixed names.
#include "services/db/database.h"
#include "services/db/schema.h"

namespace zv::schema {

// The order-entry tables, each declared in database st.
const QVector<db::TableDef>& orderEntryTables();
// The open order's views: the header by its number and the lines of that header.
const QVector<db::ViewDef>& orderEntryViews();

// Table keys of an area that its per-area layout row (`tsareatable`) has fields for.
inline constexpr int kAreaTableKeys = 60;

// The name of a local order-entry table on the database server ("tsmenu" ->
// "ts_tsmenu", "goods" -> "st_goods", "holitem" -> "sa_holitem"); empty for a table
// kept only locally or not known.
QString serverTableName(const QString& localName);

// Adds the order-entry tables to database st in the catalog (once).
void registerOrderEntryTables();
// Creates the order-entry tables that the data folder lacks, keeping the others.
void ensureOrderEntryTables(db::Database& db);

// Creates the order-entry tables empty (replacing what they held) and adds their
// declarations to database st in the catalog, so that cursors can open them.
void _indexts(db::Database& db);

}  // namespace zv::schema
