#pragma once
// Tables, fields, index tags and views, declared once as data. The DDL, the checks
// on every stored value and the column lists of the exchange all come from here.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <stdexcept>

namespace zv::db {

class SchemaError : public std::runtime_error {
public:
    explicit SchemaError(const QString& m) : std::runtime_error(m.toStdString()), message(m) {}
    QString message;
};

// A value refused by its field: too wide, overflowing, or not of the field's type.
class FieldError : public std::runtime_error {
public:
    // `field`: the field refused, named in `message` as "欄位 <field>".
    explicit FieldError(const QString& m, QString field = {})
        : std::runtime_error(m.toStdString()), message(m), field(std::move(field)) {}
    QString message;
    QString field;
};

// C(n) text, N(w,d) exact decimal, I integer, D date, L logical, M memo.
enum class FieldType { Char, Numeric, Integer, Date, Logical, Memo };

struct FieldDef {
    QString name;
    FieldType type = FieldType::Char;
    int width = 0;
    int decimals = 0;

    // The empty value of the field's type: "", 0, the empty date, false.
    QVariant emptyValue() const;
    // The value as the field holds it (text without trailing blanks, a Decimal
    // rounded to the field's decimals, a QDate, ...); throws FieldError when the
    // value does not fit.
    QVariant normalize(const QVariant& v) const;
    bool equal(const QVariant& a, const QVariant& b) const;
    // To and from the SQLite column: text, scaled integer, ISO date text, 0/1.
    QVariant toStorage(const QVariant& v) const;
    QString sqlType() const;   // column type with NOT NULL, default and collation
    QString typeText() const;  // "C(10)", "N(14,4)", "D"
};

FieldDef C(const QString& name, int width);
FieldDef N(const QString& name, int width, int decimals = 0);
FieldDef I(const QString& name);
FieldDef D(const QString& name);
FieldDef L(const QString& name);
FieldDef M(const QString& name);

struct TagDef {
    QString name;
    QString expression;   // the key expression as documented, e.g. "rsalcno + STR(pkno, 5, 0)"
    QStringList columns;  // the fields it orders by
    bool unique = false;
    // Unique only among the rows whose first field is not blank (a link that most
    // rows leave empty).
    bool skipBlank = false;
    // Fields stored in the index after the ordering ones, so that a read through
    // the tag that needs only these finds them there without visiting the rows.
    QStringList carried = {};
    // The index's columns: the ordering fields, then the carried ones.
    QStringList indexColumns() const { return columns + carried; }
};

struct TableDef {
    QString database;  // st, ga, rv, rc or cr
    QString name;
    QVector<FieldDef> fields;
    QVector<TagDef> tags;
    // Text fields that contains-queries find through a trigram index of the table
    // (an FTS5 table `<name>_fts` kept by triggers) instead of reading every row.
    QStringList searchable;
    // Numeric fields summed per month of a date field in a table `<name>_months`,
    // kept by triggers inside each write's own transaction, so that the total of
    // every row before a date reads the months before it and the rows of its own
    // month instead of the whole history (an opening balance).
    struct MonthSums {
        QString date;
        QStringList fields;
    } monthSums;

    int fieldIndex(const QString& name) const;         // -1 when absent; names ignore case
    const FieldDef& field(const QString& name) const;  // throws SchemaError
    QString qualifiedName() const { return database + "." + name; }
    QStringList fieldNames() const;
};

// The record number column every table carries.
inline constexpr const char* kRecnoColumn = "_recno";
// The version column every table carries: a document's save moves its header's on
// by one, so a save of what was read at an older version knows another workstation
// saved the document meanwhile. Not a field: no window, report or exchange sees it.
inline constexpr const char* kVersionColumn = "_ver";

enum class ViewFamily { Edit, Seek, Posting, Work, List };
enum class ViewRows {
    All,         // the whole table
    KeyEquals,   // rows whose paramField equals the parameter (line views)
    KeyAtLeast,  // rows whose paramField is at or after the parameter (seek views)
    None,        // opened empty (posting views)
};

struct ViewDef {
    QString name;
    ViewFamily family = ViewFamily::Edit;
    QString table;
    QStringList fields;  // empty: every field of the table, in table order
    ViewRows rows = ViewRows::All;
    QString paramField;
    QString headerView;  // line views: the header view whose current row gives the parameter
    QStringList order;   // empty: stored order
    QStringList keyFields;
    bool sendUpdates = false;
    QString where;  // an extra fixed condition of the declaration, never outside input
};

struct DatabaseDef {
    QString name;
    QVector<TableDef> tables;
    QVector<ViewDef> views;

    const TableDef* table(const QString& name) const;
    const ViewDef* view(const QString& name) const;
};

// Every declared database, for lookups by table or view name.
class Catalog {
public:
    static Catalog& global();
    void add(const DatabaseDef& def);  // replaces a database of the same name
    const DatabaseDef* database(const QString& name) const;
    const TableDef* table(const QString& name) const;
    const ViewDef* view(const QString& name) const;
    QStringList databases() const;

    // Checks a declaration: views name existing fields, tags existing columns,
    // names are unique. Returns the problems found.
    static QStringList check(const DatabaseDef& def);

private:
    QVector<DatabaseDef> dbs_;
};

// The statements that create one table with its tags (its database attached).
QStringList tableDdl(const TableDef& t);

// The trigram index of a table's searchable fields: its table, the triggers that keep
// it, and its filling from the rows already there (nothing for a table without).
QStringList searchIndexDdl(const TableDef& t);
QString searchIndexName(const TableDef& t);
// The index's condition that narrows a contains-query on `field` to candidate rows,
// with its bound value: empty when the field is not searchable or the text is too
// short for trigrams (under three characters), and the query reads every row.
QString searchCondition(const TableDef& t, const QString& field, const QString& text, QVariant* value);
// How many candidates the index finds for the condition's value, counted up to `atMost`.
QString searchCountSql(const TableDef& t, int atMost);

// The monthly sums of a table's `monthSums`: their table, the triggers that keep it
// and its filling from the rows already there (nothing for a table without).
QStringList monthSumsDdl(const TableDef& t);
QString monthSumsName(const TableDef& t);
// What a data folder must hold for the sums to be kept: their table and triggers.
QStringList monthSumsObjects(const TableDef& t);
// A statement of one bound value, the date's stored text: one row with the total of
// each summed field over the rows dated before it (blank dates sort first); throws
// SchemaError for a table without monthly sums.
QString sumsBeforeSql(const TableDef& t);

// Checks that an identifier is a plain name safe to splice into SQL.
bool isPlainIdentifier(const QString& s);

}  // namespace zv::db
