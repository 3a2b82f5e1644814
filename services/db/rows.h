#pragma once
// Row operations that postings into declared tables share: find a row by key in
// stored order, read and write fields, and add to running balances and stock by a
// relative update, so that two workstations never lose each other's postings. Every
// identifier comes from the declaration; every value is a bound parameter. All of
// them run inside the caller's open transaction.
#include "services/db/database.h"
#include "services/db/schema.h"
#include "services/decimal.h"

#include <QStringList>
#include <QVariantList>

#include <optional>

namespace zv::db {

// Throws std::logic_error unless a transaction is open: what a posting writes must
// roll back with the save it belongs to.
void requireTransaction(Database& db);

// The record number of the first row (in stored order) whose fields equal the
// values, or nothing. A value too wide for its field matches no row.
std::optional<qint64> firstRow(Database& db, const TableDef& table, const QStringList& fields, const QVariantList& values);

// The fields of one row, each as the field holds it.
QVariantList readFields(Database& db, const TableDef& table, qint64 recno, const QStringList& fields);
// Sets fields of one row; throws FieldError when a value does not fit.
void writeFields(Database& db, const TableDef& table, qint64 recno, const QStringList& fields, const QVariantList& values);
// Appends a row with these fields (the others empty); returns its record number.
qint64 appendRow(Database& db, const TableDef& table, const QStringList& fields, const QVariantList& values);

// Adds delta to a numeric field of one row as `field = field + delta`, and returns
// the new value. Throws FieldError (the caller's transaction then rolls back) when
// the result no longer fits the field. The same statement sets the fields `setting`
// of the row to `values`, as writeFields() would.
Decimal addToField(Database& db, const TableDef& table, qint64 recno, const QString& field, const Decimal& delta,
                   const QStringList& setting = {}, const QVariantList& values = {});

}  // namespace zv::db
