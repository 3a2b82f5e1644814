#include "framework/report/reportquery.h"

#include "services/runtime.h"

namespace zv::fw {

namespace {

// A pattern of "%" and "_" as a GLOB pattern (which counts letter case, as LIKE
// does not): the GLOB characters typed are taken as themselves.
QString globPattern(const QString& text) {
    QString out = "*";
    for (const QChar c : text) {
        if (c == '%') out += '*';
        else if (c == '_') out += '?';
        else if (c == '*' || c == '?' || c == '[') out += QString("[%1]").arg(c);
        else out += c;
    }
    return out + "*";
}

}  // namespace

ReportQuery::ReportQuery(const db::TableDef& table, const QString& qualifier) : table_(table), qualifier_(qualifier) {
    if (!qualifier.isEmpty() && !db::isPlainIdentifier(qualifier)) throw db::SchemaError("not a plain name: " + qualifier);
}

const db::FieldDef& ReportQuery::def(const QString& field) const { return table_.field(field); }

QString ReportQuery::column(const QString& field) const {
    const QString name = def(field).name;
    return qualifier_.isEmpty() ? name : qualifier_ + "." + name;
}

void ReportQuery::dateRange(const QString& field, const QDate& from, const QDate& to) {
    const db::FieldDef& f = def(field);
    parts_ << QString("%1 >= ? AND %1 <= ?").arg(column(field));
    values_ << f.toStorage(from) << f.toStorage(to);
}

void ReportQuery::atLeast(const QString& field, const QString& from) {
    const QString v = from.trimmed();
    if (v.isEmpty()) return;
    parts_ << column(field) + " >= ?";
    values_ << v;
}

void ReportQuery::atMost(const QString& field, const QString& to) {
    const QString v = to.trimmed();
    if (v.isEmpty()) return;
    parts_ << QString("(%1 <= ? OR substr(%1, 1, length(?)) = ?)").arg(column(field));
    values_ << v << v << v;
}

void ReportQuery::beginsWith(const QString& field, const QString& text) {
    const QString v = text.trimmed();
    if (v.isEmpty()) return;
    parts_ << QString("substr(%1, 1, length(?)) = ?").arg(column(field));
    values_ << v << v;
}

void ReportQuery::contains(const QString& field, const QString& text) {
    const QString v = text.trimmed();
    if (v.isEmpty()) return;
    parts_ << QString("instr(%1, ?) > 0").arg(column(field));
    values_ << v;
}

void ReportQuery::matchesPattern(const QString& field, const QString& text) {
    const QString v = text.trimmed();
    if (v.isEmpty()) return;
    parts_ << column(field) + " GLOB ?";
    values_ << globPattern(v);
}

void ReportQuery::condition(const QString& sql, const QVariantList& values) {
    parts_ << "(" + sql + ")";
    values_ << values;
}

QString ReportQuery::where() const { return parts_.isEmpty() ? QString() : " WHERE " + parts_.join(" AND "); }

int appendQueried(db::Cursor& cursor, const QString& sql, const QVariantList& values, const QVector<db::FieldDef>& columns) {
    db::Database* database = Runtime::instance().database();
    if (!database) throw db::SchemaError("the databases are not open");
    db::Statement s = database->prepare(sql);
    s.bindAll(values);
    QVector<int> target;
    QVector<bool> converted;
    for (const db::FieldDef& f : columns) {
        const int i = cursor.fieldIndex(f.name);
        target << i;
        const db::FieldDef* mine = i >= 0 ? &cursor.fields()[i] : nullptr;
        converted << (mine && (mine->type != f.type || mine->width < f.width || mine->decimals != f.decimals));
    }
    const int width = int(cursor.fields().size());
    int n = 0;
    while (s.step()) {
        QVector<QVariant> row(width);
        for (int i = 0; i < width; ++i) row[i] = cursor.fields()[i].emptyValue();
        for (int i = 0; i < columns.size(); ++i) {
            if (target[i] < 0) continue;
            const QVariant v = s.columnAs(i, columns[i]);
            row[target[i]] = converted[i] ? cursor.fields()[target[i]].normalize(v) : v;
        }
        cursor.appendRead(std::move(row));
        ++n;
    }
    return n;
}

const db::TableDef& declaredTable(const QString& name) {
    const db::TableDef* t = db::Catalog::global().table(name);
    if (!t) throw db::SchemaError("not declared: " + name);
    return *t;
}

QVector<db::FieldDef> fieldsOf(const db::TableDef& table, const QStringList& names) {
    QVector<db::FieldDef> out;
    for (const QString& n : names) out << table.field(n);
    return out;
}

std::vector<ResultRow> cursorRows(db::Cursor& c) {
    std::vector<ResultRow> out;
    out.reserve(c.count());
    const int n = int(c.fields().size());
    for (c.goTop(); !c.eof(); c.skip()) {
        ResultRow r(n);
        for (int i = 0; i < n; ++i) r[i] = c.value(i);
        out.push_back(std::move(r));
    }
    return out;
}

std::unique_ptr<db::Cursor> cursorFromRows(const QString& alias, const QVector<db::FieldDef>& fields, std::vector<ResultRow> rows) {
    auto c = std::make_unique<db::Cursor>(alias, fields);
    for (ResultRow& r : rows) c->appendRead(std::move(r));
    c->goTop();
    return c;
}

QString columnList(const QVector<db::FieldDef>& fields, const QString& qualifier) {
    QStringList out;
    for (const db::FieldDef& f : fields) out << (qualifier.isEmpty() ? f.name : qualifier + "." + f.name);
    return out.join(", ");
}

}  // namespace zv::fw
