/*
 * Builds and runs the single-row statements that postings use, from field names looked up in the
 * table's declaration. Values pass through stored(), which checks them and turns them into the
 * column's form, and readFields and addToField convert back with columnAs. The writing functions
 * first call requireTransaction, since they leave the undoing of a failed posting to the caller's
 * rollback. Statements come from the connection's cache, so each function resets its statement
 * before it returns or reports a missing row.
 */
#include "services/db/rows.h"

#include <stdexcept>

namespace zv::db {

namespace {

// The order matters: toStorage expects a value already of the field's type and scale. For an
// N(8,2) field the text "1.5" becomes the decimal 1.50 and then 150 units.
QVariant stored(const FieldDef& f, const QVariant& v) { return f.toStorage(f.normalize(v)); }

}  // namespace

void requireTransaction(Database& db) {
    // A posting outside the document's transaction could survive a failed save.
    if (!db.inTransaction()) throw std::logic_error("a posting ran outside a transaction");
}

// With no fields there is no WHERE, so the table's first row is found. A value missing from a
// shorter `values` list counts as the field's empty value.
std::optional<qint64> firstRow(Database& db, const TableDef& table, const QStringList& fields, const QVariantList& values) {
    QStringList where;
    QVariantList params;
    for (int i = 0; i < fields.size(); ++i) {
        const FieldDef& f = table.field(fields[i]);
        try {
            params << stored(f, values.value(i));
        } catch (const FieldError&) {
            return std::nullopt;
        }
        where << QString("%1 = ?%2").arg(f.name).arg(i + 1);
    }
    const QString sql =
        QString("SELECT %1 FROM %2%3 ORDER BY %1 LIMIT 1")
            .arg(kRecnoColumn, table.qualifiedName(), where.isEmpty() ? QString() : " WHERE " + where.join(" AND "));
    // Kept prepared: postings look up a row for each line of a document.
    Statement& s = db.cached(sql);
    s.bindAll(params);
    const std::optional<qint64> found = s.step() ? std::optional<qint64>(s.column(0).toLongLong()) : std::nullopt;
    // The statement stays in the cache; left on its row it would keep the read open.
    s.reset();
    return found;
}

QVariantList readFields(Database& db, const TableDef& table, qint64 recno, const QStringList& fields) {
    QStringList cols;
    for (const auto& f : fields) cols << table.field(f).name;
    Statement& s =
        db.cached(QString("SELECT %1 FROM %2 WHERE %3 = ?1").arg(cols.join(", "), table.qualifiedName(), kRecnoColumn));
    s.bind(1, recno);
    QVariantList out;
    const bool found = s.step();
    if (found)
        for (int i = 0; i < fields.size(); ++i) out << s.columnAs(i, table.field(fields[i]));
    s.reset();
    // Thrown only after the reset, so that the cached statement is not left active.
    if (!found) throw DbError(QString("%1: no row %2").arg(table.name).arg(recno), 0);
    return out;
}

void writeFields(Database& db, const TableDef& table, qint64 recno, const QStringList& fields, const QVariantList& values) {
    requireTransaction(db);
    QStringList sets;
    QVariantList params;
    for (int i = 0; i < fields.size(); ++i) {
        const FieldDef& f = table.field(fields[i]);
        sets << QString("%1 = ?%2").arg(f.name).arg(i + 1);
        params << stored(f, values.value(i));
    }
    // The record number comes last, so its marker is the parameter count: two fields take ?1 and
    // ?2, the row ?3.
    params << recno;
    // Kept prepared: postings write fields of a row for each line of a document.
    Statement& s = db.cached(
        QString("UPDATE %1 SET %2 WHERE %3 = ?%4").arg(table.qualifiedName(), sets.join(", "), kRecnoColumn).arg(params.size()));
    s.bindAll(params);
    while (s.step()) {}
    s.reset();
}

qint64 appendRow(Database& db, const TableDef& table, const QStringList& fields, const QVariantList& values) {
    requireTransaction(db);
    QStringList cols, marks;
    QVariantList params;
    for (int i = 0; i < fields.size(); ++i) {
        const FieldDef& f = table.field(fields[i]);
        cols << f.name;
        marks << QString("?%1").arg(i + 1);
        params << stored(f, values.value(i));
    }
    // Kept prepared: imports append many rows through the same statement.
    Statement& s =
        db.cached(QString("INSERT INTO %1 (%2) VALUES (%3)").arg(table.qualifiedName(), cols.join(", "), marks.join(", ")));
    s.bindAll(params);
    while (s.step()) {}
    s.reset();
    return db.lastInsertRowid();
}

// Lets SQLite do the addition, so no value read earlier can overwrite another workstation's
// posting. The width is checked on the sum afterwards: 999.99 plus 0.01 in an N(6,2) field gives
// 1000.00, seven characters, and throws with the row already changed.
Decimal addToField(Database& db, const TableDef& table, qint64 recno, const QString& field, const Decimal& delta,
                   const QStringList& setting, const QVariantList& values) {
    requireTransaction(db);
    const FieldDef& f = table.field(field);
    if (f.type != FieldType::Numeric) throw SchemaError(QString("%1.%2 is not numeric").arg(table.name, f.name));
    QVariantList params;
    try {
        // The column holds whole units of the last decimal place, so the delta must be in them
        // too: 0.5 in a field of two decimals adds 50.
        params << qint64(delta.unitsAt(f.decimals));
    } catch (const DecimalError&) {
        throw FieldError(QString("欄位 %1 的數值超出範圍").arg(f.name));
    }
    params << recno;
    QString sets = QString("%1 = %1 + ?1").arg(f.name);
    for (int i = 0; i < setting.size(); ++i) {
        const FieldDef& other = table.field(setting[i]);
        // ?1 is the delta and ?2 the record number, so the first extra field gets ?3. The number
        // is taken before its value is appended.
        sets += QString(", %1 = ?%2").arg(other.name).arg(params.size() + 1);
        params << stored(other, values.value(i));
    }
    // RETURNING gives the sum from the update itself, so no other write can come between adding
    // and reading.
    Statement& s =
        db.cached(QString("UPDATE %1 SET %2 WHERE %3 = ?2 RETURNING %4").arg(table.qualifiedName(), sets, kRecnoColumn, f.name));
    s.bindAll(params);
    const bool found = s.step();
    const Decimal now = found ? s.columnAs(0, f).value<Decimal>() : Decimal(0);
    while (found && s.step()) {}
    s.reset();
    if (!found) throw DbError(QString("%1: no row %2").arg(table.name).arg(recno), 0);
    f.normalize(QVariant::fromValue(now));  // throws when the sum is too wide for the field
    return now;
}

}  // namespace zv::db
