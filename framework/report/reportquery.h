#pragma once
// The query of a report's result table: the criteria as bound conditions on declared
// fields, and the rows read into a work cursor. Inside a query a text criterion is
// compared as far as the typed text reaches: a blank bound or criterion sets no
// limit, a key that begins with the upper bound still lies inside the range, and an
// equality admits every key that begins with the typed text. Dates are stored as ISO
// text with the empty date first, so a blank begin admits every earlier date and a
// blank end only the empty date.
#include "services/db/cursor.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zv::fw {

class ReportQuery {
public:
    // Conditions on the fields of `table`; with `qualifier` ("r") each field is
    // written as qualifier.field, for a query that joins another table.
    explicit ReportQuery(const db::TableDef& table, const QString& qualifier = {});

    void dateRange(const QString& field, const QDate& from, const QDate& to);
    void atLeast(const QString& field, const QString& from);
    void atMost(const QString& field, const QString& to);
    void range(const QString& field, const QString& from, const QString& to) {
        atLeast(field, from);
        atMost(field, to);
    }
    void beginsWith(const QString& field, const QString& text);
    // The typed text stands anywhere in the field; "%" and "_" are plain characters.
    void contains(const QString& field, const QString& text);
    // The typed text as a pattern of "%" (any run of characters) and "_" (any one
    // character) anywhere in the field; letter case counts. Bound, never spliced.
    void matchesPattern(const QString& field, const QString& text);
    // A condition written by the program itself (never outside input) with its values.
    void condition(const QString& sql, const QVariantList& values = {});

    // " WHERE ..." or an empty text, and its values in order.
    QString where() const;
    const QVariantList& values() const { return values_; }
    // The field as the query names it.
    QString column(const QString& field) const;

private:
    const db::FieldDef& def(const QString& field) const;
    const db::TableDef& table_;
    QString qualifier_;
    QStringList parts_;
    QVariantList values_;
};

// Appends the rows of a statement to the cursor: column i is read as `columns[i]`
// declares it and lands in the cursor's field of that name (skipped when the cursor
// has none). Returns how many rows.
int appendQueried(db::Cursor& cursor, const QString& sql, const QVariantList& values, const QVector<db::FieldDef>& columns);
// How a streamed read shapes its rows: `leading` rows come before the statement's,
// `each` may change a statement's row as it is read (in order), and `restart` runs
// each time the rows are read from the first again (a running figure starts over).
struct RowStream {
    QVector<QVector<QVariant>> leading;
    std::function<void(QVector<QVariant>& row)> each;
    std::function<void()> restart;
    QStringList reads;  // the fields `each` reads, read whatever the layout prints
    // The statement counting the rows (with the same values), where counting the
    // statement's own rows would do more work than they need (its look-ups, its sort).
    QString countSql;
};
// While a report run builds its rows for the layout it prints, the names that
// layout reads (FieldsReadScope): a streamed read then fetches only the columns of
// those fields, leaving the others of a row empty, and a statement's columns that
// no field read needs are not worked out at all.
class FieldsReadScope {
public:
    // `names` is asked when a read starts (the run's layout as it stands then);
    // nullopt: every field.
    explicit FieldsReadScope(std::function<std::optional<QStringList>()> names);
    ~FieldsReadScope();
    FieldsReadScope(const FieldsReadScope&) = delete;
    FieldsReadScope& operator=(const FieldsReadScope&) = delete;

private:
    std::function<std::optional<QStringList>()> names_;
    FieldsReadScope* outer_;
    friend std::optional<QStringList> fieldsReadNow();
};
// The names of the innermost scope; nullopt outside any (every field is read).
std::optional<QStringList> fieldsReadNow();
constexpr int kReportBatch = 500;
// A work cursor of `fields` over the rows of a statement, read a batch at a time as
// the report goes through them (db::Cursor::streamRows), so its memory does not
// grow with the rows; its count is the statement's rows and the leading ones.
// Columns land as appendQueried() places them.
std::unique_ptr<db::Cursor> streamQueried(const QString& alias, const QVector<db::FieldDef>& fields, const QString& sql,
                                          const QVariantList& values, const QVector<db::FieldDef>& columns, RowStream how = {},
                                          int batch = kReportBatch);
// The rows of a cursor (a streamed one too) held whole under its alias, for what
// moves about in them (an export program).
std::unique_ptr<db::Cursor> heldRows(db::Cursor& rows);
// A declared table by name; throws db::SchemaError when there is none.
const db::TableDef& declaredTable(const QString& name);
// The fields of a declared table by name (throws db::SchemaError for an undeclared one).
QVector<db::FieldDef> fieldsOf(const db::TableDef& table, const QStringList& names);
// The rows of a cursor as lists of values, in its order; and a work cursor of such rows.
using ResultRow = QVector<QVariant>;
std::vector<ResultRow> cursorRows(db::Cursor& c);
std::unique_ptr<db::Cursor> cursorFromRows(const QString& alias, const QVector<db::FieldDef>& fields,
                                           std::vector<ResultRow> rows);
// Selected columns "q.a, q.b" of these fields.
QString columnList(const QVector<db::FieldDef>& fields, const QString& qualifier = {});

}  // namespace zv::fw
