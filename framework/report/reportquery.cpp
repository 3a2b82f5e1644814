#include "framework/report/reportquery.h"

#include "services/progress.h"
#include "services/runtime.h"

#include <QSet>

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

namespace {

db::Database& openDatabase() {
    db::Database* database = Runtime::instance().database();
    if (!database) throw db::SchemaError("the databases are not open");
    return *database;
}

// Where each column of a statement lands in a cursor's row, and whether its value
// must be fitted to the cursor's field first.
class ColumnMap {
public:
    ColumnMap(const db::Cursor& cursor, const QVector<db::FieldDef>& columns) : cursor_(cursor), columns_(columns) {
        const QVector<db::FieldDef>& fields = cursor.fields();
        column_.fill(-1, fields.size());
        for (int c = 0; c < columns.size(); ++c) {
            const db::FieldDef& f = columns[c];
            const int i = cursor.fieldIndex(f.name);
            const db::FieldDef* mine = i >= 0 ? &fields[i] : nullptr;
            converted_ << (mine && (mine->type != f.type || mine->width < f.width || mine->decimals != f.decimals));
            if (i >= 0) column_[i] = c;
        }
        for (const db::FieldDef& f : fields) empty_ << f.emptyValue();
    }
    // The statement's current row as a row of the cursor: each field made once, from
    // its column or empty (a field two columns land in takes the last).
    ResultRow row(const db::Statement& s) const {
        const QVector<db::FieldDef>& fields = cursor_.fields();
        ResultRow row;
        row.reserve(fields.size());
        for (int i = 0; i < fields.size(); ++i) {
            const int c = column_[i];
            if (c < 0) {
                row.append(empty_[i]);
                continue;
            }
            QVariant v = s.columnAs(c, columns_[c]);
            row.append(converted_[c] ? fields[i].normalize(v) : std::move(v));
        }
        return row;
    }

private:
    const db::Cursor& cursor_;
    QVector<db::FieldDef> columns_;
    QVector<bool> converted_;
    QVector<int> column_;  // by field: the column that lands there, -1 for none
    ResultRow empty_;      // every field empty
};

thread_local FieldsReadScope* innermostScope = nullptr;

// A statement and the columns it is read as.
struct ReadStatement {
    QString sql;
    QVector<db::FieldDef> columns;
};

// `sql` narrowed to the columns of the fields in `names` (and `also`): its columns
// named by their place, the read ones selected from them, so that the database
// leaves out the work of the others (their look-ups too). A statement with other
// columns than declared is read whole.
ReadStatement narrowed(db::Database& database, const QString& sql, const QVector<db::FieldDef>& columns, const QStringList& names,
                       const QStringList& also) {
    QSet<QString> wanted;
    for (const QStringList* list : {&names, &also})
        for (const QString& n : *list) wanted.insert(n.toLower());
    QStringList placed, kept;
    QVector<db::FieldDef> read;
    for (int i = 0; i < columns.size(); ++i) {
        placed << QString("c%1").arg(i);
        if (!wanted.contains(columns[i].name.toLower())) continue;
        kept << placed.back();
        read << columns[i];
    }
    if (read.size() == columns.size() || database.prepare(sql).columnCount() != columns.size()) return {sql, columns};
    return {QString("WITH zv_read(%1) AS (%2) SELECT %3 FROM zv_read")
                .arg(placed.join(", "), sql, kept.isEmpty() ? QStringLiteral("1") : kept.join(", ")),
            read};
}

}  // namespace

FieldsReadScope::FieldsReadScope(std::function<std::optional<QStringList>()> names)
    : names_(std::move(names)), outer_(innermostScope) {
    innermostScope = this;
}

FieldsReadScope::~FieldsReadScope() { innermostScope = outer_; }

std::optional<QStringList> fieldsReadNow() {
    if (!innermostScope || !innermostScope->names_) return std::nullopt;
    return innermostScope->names_();
}

int appendQueried(db::Cursor& cursor, const QString& sql, const QVariantList& values, const QVector<db::FieldDef>& columns) {
    db::Statement s = openDatabase().prepare(sql);
    s.bindAll(values);
    const ColumnMap map(cursor, columns);
    int n = 0;
    // Under a progress window the windows paint between rows, and 取消 stops the read.
    while (stepLongWork() && s.step()) {
        cursor.appendRead(map.row(s));
        ++n;
    }
    return n;
}

std::unique_ptr<db::Cursor> streamQueried(const QString& alias, const QVector<db::FieldDef>& fields, const QString& sql,
                                          const QVariantList& values, const QVector<db::FieldDef>& columns, RowStream how,
                                          int batch) {
    db::Database& database = openDatabase();
    // Counted without the order: a count need not sort.
    const qsizetype order = sql.lastIndexOf(" ORDER BY ");
    const QString unordered = order >= 0 && sql.indexOf(')', order) < 0 ? sql.left(order) : sql;
    db::Statement counting = database.prepare(how.countSql.isEmpty() ? "SELECT count(*) FROM (" + unordered + ")" : how.countSql);
    counting.bindAll(values);
    const int rows = counting.step() ? int(counting.columnInt(0)) : 0;
    auto c = std::make_unique<db::Cursor>(alias, fields);
    ReadStatement read{sql, columns};
    if (const std::optional<QStringList> names = fieldsReadNow()) read = narrowed(database, sql, columns, *names, how.reads);
    // The statement stays prepared while the cursor is read; it is read through from
    // its first row again each time the cursor goes back to the first batch.
    struct Reading {
        db::Statement s;
        QVariantList values;
        ColumnMap map;
        RowStream how;
        int batch;
        int leading = 0;  // the leading rows given so far
        bool ended = false;
    };
    auto r = std::make_shared<Reading>(
        Reading{database.prepare(read.sql), values, ColumnMap(*c, read.columns), std::move(how), std::max(batch, 1)});
    const int total = rows + int(r->how.leading.size());
    c->streamRows(
        [r](db::Cursor& c, bool fromStart) {
            if (fromStart) {
                r->s.reset();
                r->s.bindAll(r->values);
                r->leading = 0;
                r->ended = false;
                if (r->how.restart) r->how.restart();
            }
            int n = 0;
            for (; n < r->batch && r->leading < r->how.leading.size(); ++n) c.appendRead(r->how.leading[r->leading++]);
            while (n < r->batch && !r->ended) {
                if (!r->s.step()) {
                    // Read through: the statement lets go of what it read.
                    r->ended = true;
                    r->s.rewind();
                    break;
                }
                ResultRow row = r->map.row(r->s);
                if (r->how.each) r->how.each(row);
                c.appendRead(std::move(row));
                ++n;
            }
            return n;
        },
        total);
    return c;
}

std::unique_ptr<db::Cursor> heldRows(db::Cursor& rows) {
    auto out = std::make_unique<db::Cursor>(rows.alias(), rows.fields());
    const int n = int(rows.fields().size());
    for (rows.goTop(); !rows.eof(); rows.skip()) {
        ResultRow r(n);
        for (int i = 0; i < n; ++i) r[i] = rows.value(i);
        out->appendRead(std::move(r));
    }
    out->goTop();
    return out;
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

std::unique_ptr<db::Cursor> cursorFromRows(const QString& alias, const QVector<db::FieldDef>& fields,
                                           std::vector<ResultRow> rows) {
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
