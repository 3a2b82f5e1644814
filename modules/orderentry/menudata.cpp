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

// A kept statement in use: reset when done with, also when a read fails, so that it
// holds no read of the database between two uses.
struct Kept {
    explicit Kept(db::Statement& s) : statement(s) {}
    ~Kept() { statement.reset(); }
    Kept(const Kept&) = delete;
    Kept& operator=(const Kept&) = delete;
    db::Statement& statement;
};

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
                      int perPage, const QStringList& fields) {
    const db::TableDef& t = tableOf(table);
    if (!canMatch(t, where)) return {};
    QStringList orderBy;
    for (const QString& f : order) orderBy << t.field(f).name;
    QVector<const db::FieldDef*> read;
    if (fields.isEmpty())
        for (const db::FieldDef& f : t.fields) read << &f;
    else
        for (const QString& f : fields) read << &t.field(f);
    QStringList names;
    for (const db::FieldDef* f : read) names << f->name;
    QString sql = "SELECT " + names.join(", ") + " FROM " + t.qualifiedName() + whereClause(t, where);
    // Without an order the rows come in stored order, as "the first row" means.
    sql += " ORDER BY " + (orderBy.isEmpty() ? QString(db::kRecnoColumn) : orderBy.join(", ") + ", " + db::kRecnoColumn);
    if (perPage > 0) sql += " LIMIT ? OFFSET ?";
    // The panels read page after page through the same few queries: their statements
    // are kept (preparing a statement of every field of a table costs more than
    // reading a page of its rows).
    Kept s(db.cached(sql));
    bindWhere(s.statement, t, where);
    if (perPage > 0) {
        const int n = int(where.size());
        s.statement.bindInt(n + 1, perPage);
        s.statement.bindInt(n + 2, qMax(0, page - 1) * qint64(perPage));
    }
    QVector<Row> out;
    while (s.statement.step()) {
        Row r;
        for (int i = 0; i < read.size(); ++i) r.insert(read[i]->name, s.statement.columnAs(i, *read[i]));
        out << r;
    }
    return out;
}

int countRows(db::Database& db, const QString& table, const QVector<Match>& where) {
    const db::TableDef& t = tableOf(table);
    if (!canMatch(t, where)) return 0;
    Kept s(db.cached("SELECT COUNT(*) FROM " + t.qualifiedName() + whereClause(t, where)));
    bindWhere(s.statement, t, where);
    return s.statement.step() ? int(s.statement.columnInt(0)) : 0;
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
