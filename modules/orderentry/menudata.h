#pragma once
// Reads of the order-entry tables for the touch panels: rows of one table by bound
// conditions, in display order, a page at a time.
#include "services/db/database.h"
#include "services/db/writejob.h"

#include <QVariantMap>
#include <QVector>

namespace zv::orderentry {

using Row = QVariantMap;

// Pages of a panel of `buttons` buttons showing `rows` rows: one button is kept for
// the paging control, so a page holds buttons - 1 rows. A panel of fewer than two
// buttons shows one row a page rather than dividing by zero.
int pageCount(int rows, int buttons);
int rowsPerPage(int buttons);

// A condition on one field of a table, its value bound as a parameter: the field
// equals the value or, with `differs`, does not (a null field differs from any value).
struct Match {
    QString field;
    QVariant value;
    bool differs = false;
};

// The WHERE clause of the conditions, one placeholder each ("" for none); the names
// are checked fields of the table. An empty text matches a null field as well.
QString whereClause(const db::TableDef& t, const QVector<Match>& where);

// The rows of a local table matching every condition, ordered by `order`, page `page`
// (from 1) of `perPage` rows (perPage 0: every row). Values in the fields' own types;
// only the fields `fields` names when it names any.
QVector<Row> readRows(db::Database& db, const QString& table, const QVector<Match>& where, const QStringList& order, int page = 1,
                      int perPage = 0, const QStringList& fields = {});
int countRows(db::Database& db, const QString& table, const QVector<Match>& where);

// Appends a row of these field values (the others empty) to a local table, and sets
// fields of every row matching the conditions; each a write of its own through the
// save service, whose outcome says how it failed.
db::SaveOutcome insertRow(db::Database& db, const QString& table, const Row& values);
db::SaveOutcome updateRows(db::Database& db, const QString& table, const Row& values, const QVector<Match>& where);

}  // namespace zv::orderentry
