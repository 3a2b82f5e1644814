#include "menudata.h"

#include "services/db/rows.h"
#include "services/db/schema.h"

namespace zv::orderentry {

int rowsPerPage(int buttons) { return buttons < 2 ? 1 : buttons - 1; }

int pageCount(int rows, int buttons) {
    if (rows <= 0) return 0;
    const int per = rowsPerPage(buttons);
    return (rows + per - 1) / per;
}

namespace {

const db::TableDef& tableOf(const QString& table) {
    const db::TableDef* t = db::Catalog::global().table(table);
    if (!t) throw db::SchemaError("no declaration of table " + table);
    return *t;
}

// A text longer than its field (a long scanned code against a goods number) can
// match no row; it is not an error.
bool canMatch(const db::TableDef& t, const QVector<Match>& where) {
    for (const Match& m : where) {
        const db::FieldDef& f = t.field(m.field);
        if (!m.differs && f.type == db::FieldType::Char && m.value.toString().trimmed().size() > f.width) return false;
    }
    return true;
}

void bindWhere(db::Statement& s, const db::TableDef& t, const QVector<Match>& where) {
    int i = 1;
    for (const Match& m : where) s.bind(i++, m.value, t.field(m.field));
}

}  // namespace

QString whereClause(const db::TableDef& t, const QVector<Match>& where) {
    QStringList parts;
    for (const Match& m : where) {
        const QString f = t.field(m.field).name;
        if (m.differs) parts << "(" + f + " <> ? OR " + f + " IS NULL)";
        else if (m.value.typeId() == QMetaType::QString && m.value.toString().trimmed().isEmpty())
            parts << "(" + f + " = ? OR " + f + " IS NULL)";
        else parts << f + " = ?";
    }
    return parts.isEmpty() ? QString() : " WHERE " + parts.join(" AND ");
}

QVector<Row> readRows(db::Database& db, const QString& table, const QVector<Match>& where, const QStringList& order, int page,
                      int perPage) {
    const db::TableDef& t = tableOf(table);
    if (!canMatch(t, where)) return {};
    QStringList orderBy;
    for (const QString& f : order) orderBy << t.field(f).name;
    QString sql = "SELECT " + t.fieldNames().join(", ") + " FROM " + t.qualifiedName() + whereClause(t, where);
    // Without an order the rows come in stored order, as "the first row" means.
    sql += " ORDER BY " + (orderBy.isEmpty() ? QString(db::kRecnoColumn) : orderBy.join(", ") + ", " + db::kRecnoColumn);
    if (perPage > 0) sql += QString(" LIMIT %1 OFFSET %2").arg(perPage).arg(qMax(0, page - 1) * perPage);
    db::Statement s = db.prepare(sql);
    bindWhere(s, t, where);
    QVector<Row> out;
    while (s.step()) {
        Row r;
        for (int i = 0; i < t.fields.size(); ++i) r.insert(t.fields[i].name, s.columnAs(i, t.fields[i]));
        out << r;
    }
    return out;
}

int countRows(db::Database& db, const QString& table, const QVector<Match>& where) {
    const db::TableDef& t = tableOf(table);
    if (!canMatch(t, where)) return 0;
    db::Statement s = db.prepare("SELECT COUNT(*) FROM " + t.qualifiedName() + whereClause(t, where));
    bindWhere(s, t, where);
    return s.step() ? int(s.columnInt(0)) : 0;
}

db::SaveOutcome insertRow(db::Database& db, const QString& table, const Row& values) {
    const db::TableDef& t = tableOf(table);
    return db::runWrite(db, t.name, [&] { db::appendRow(db, t, values.keys(), values.values()); });
}

db::SaveOutcome updateRows(db::Database& db, const QString& table, const Row& values, const QVector<Match>& where) {
    const db::TableDef& t = tableOf(table);
    QStringList sets;
    QVariantList params;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const db::FieldDef& f = t.field(it.key());
        sets << f.name + " = ?";
        params << f.toStorage(f.normalize(it.value()));
    }
    for (const Match& m : where) {
        const db::FieldDef& f = t.field(m.field);
        params << f.toStorage(f.normalize(m.value));
    }
    return db::runWrite(
        db, t.name, [&] { db.exec("UPDATE " + t.qualifiedName() + " SET " + sets.join(", ") + whereClause(t, where), params); });
}

}  // namespace zv::orderentry
