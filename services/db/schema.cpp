/*
 * Describes the tables in code and turns the descriptions into values, checks and SQL. A value
 * from a form or an import goes through FieldDef::normalize, which refuses what the field cannot
 * hold, and then through toStorage into the form that sqlType declares. Catalog keeps the database
 * declarations and finds tables and views by name; Catalog::check lists the mistakes in a
 * declaration. tableDdl creates a table with its indexes and adds the search index and the monthly
 * sums, both kept current by triggers. searchCondition and sumsBeforeSql write the queries that
 * read these two, so they must agree with the DDL on names and stored forms.
 */
#include "schema.h"

#include "../decimal.h"
#include "../text.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zv::db {

// These helpers lower the name, so the exact comparison in Catalog::check also catches a field
// declared twice in different case.
FieldDef C(const QString& name, int width) { return {name.toLower(), FieldType::Char, width, 0}; }
FieldDef N(const QString& name, int width, int decimals) { return {name.toLower(), FieldType::Numeric, width, decimals}; }
FieldDef I(const QString& name) { return {name.toLower(), FieldType::Integer, 4, 0}; }
FieldDef D(const QString& name) { return {name.toLower(), FieldType::Date, 8, 0}; }
FieldDef L(const QString& name) { return {name.toLower(), FieldType::Logical, 1, 0}; }
FieldDef M(const QString& name) { return {name.toLower(), FieldType::Memo, 4, 0}; }

QVariant FieldDef::emptyValue() const {
    switch (type) {
    case FieldType::Char:
    case FieldType::Memo: return QString();
    // The zero carries the field's decimals, as the values from normalize do.
    case FieldType::Numeric: return QVariant::fromValue(Decimal::fromUnits(0, decimals));
    case FieldType::Integer: return qint64(0);
    case FieldType::Date: return QDate();
    case FieldType::Logical: return false;
    }
    return {};
}

QString FieldDef::typeText() const {
    switch (type) {
    case FieldType::Char: return QString("C(%1)").arg(width);
    case FieldType::Numeric: return QString("N(%1,%2)").arg(width).arg(decimals);
    case FieldType::Integer: return "I";
    case FieldType::Date: return "D";
    case FieldType::Logical: return "L";
    case FieldType::Memo: return "M";
    }
    return {};
}

namespace {

// Takes whatever a caller may hold: a Decimal as it is, whole numbers and booleans directly,
// doubles by way of fromDouble, and anything else as text. Text that is no number throws
// FieldError.
Decimal toDecimal(const FieldDef& f, const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<Decimal>()) return v.value<Decimal>();
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short: return Decimal(v.toLongLong());
    case QMetaType::Bool: return Decimal(v.toBool() ? 1 : 0);
    case QMetaType::Double:
    case QMetaType::Float: {
        // Fifteen significant digits, so every double that fits the field's width is taken.
        const auto d = Decimal::fromDouble(v.toDouble());
        if (!d) throw FieldError(QString("欄位 %1 的數值無效").arg(f.name), f.name);
        return *d;
    }
    default: break;
    }
    const QString s = v.toString().trimmed();
    // Blank text counts as 0, and so does an invalid variant, whose text is empty.
    if (s.isEmpty()) return Decimal(0);
    auto d = Decimal::parse(s);
    if (!d) throw FieldError(QString("欄位 %1 不是數字: %2").arg(f.name, s), f.name);
    return *d;
}

// The length of a decimal's text at `decimals` places, as Decimal::toString
// writes it ("-0.05": 5), without writing it.
int textLength(std::int64_t units, int decimals) {
    // Negated as unsigned, because the lowest 64-bit value has no positive counterpart and
    // negating it as signed would overflow.
    std::uint64_t u = units < 0 ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
    int digits = 1;
    for (; u >= 10; u /= 10) ++digits;
    // At least one digit stands before the point. For -5 units at two decimals, one digit is
    // raised to three, and the point and the minus make five; 12345 units give five digits and a
    // point, six for "123.45".
    return std::max(digits, decimals + 1) + (decimals > 0 ? 1 : 0) + (units < 0 ? 1 : 0);
}

// A text value's characters without its trailing blanks.
QStringView withoutTrailingBlanks(const QVariant& v, QString& converted) {
    // A QString is viewed in place without a copy, since comparisons are frequent in equal().
    // Other types are converted into `converted`, so the caller must keep both that string and the
    // variant alive as long as it uses the view.
    const QString* s = &converted;
    if (v.metaType() == QMetaType::fromType<QString>()) s = static_cast<const QString*>(v.constData());
    else converted = v.toString();
    QStringView view(*s);
    while (!view.isEmpty() && view.back() == QLatin1Char(' ')) view.chop(1);
    return view;
}

}  // namespace

// Brings a value into the one form the field holds, or throws FieldError. An invalid variant gives
// the field's empty value, which lets callers pass fewer values than fields.
QVariant FieldDef::normalize(const QVariant& v) const {
    switch (type) {
    case FieldType::Char: {
        // Trailing blanks go before the width is measured, so padding never makes a text too long.
        // The width counts Big5 bytes, not characters: a Chinese character takes two, so five of
        // them fill a width of 10.
        QString s = text::rtrim(v.toString());
        if (text::big5Width(s) > width)
            throw FieldError(QString("欄位 %1 的內容過長(最多 %2 個位元組): %3").arg(name).arg(width).arg(s), name);
        return s;
    }
    case FieldType::Memo: return v.toString();
    case FieldType::Numeric: {
        Decimal d;
        try {
            // Rounded before the width is tested, because rounding can add a digit: in N(5,2),
            // 99.994 becomes 99.99 and fits, while 99.996 becomes 100.00, six characters, and is
            // refused.
            d = toDecimal(*this, v).round(decimals);
        } catch (const DecimalError&) {
            throw FieldError(QString("欄位 %1 的數值超出範圍").arg(name), name);
        }
        // The width covers the point and the minus as well. N(6,2) takes 999.99 and -99.99, but
        // -999.99 needs seven characters. The message gives the whole digits as the width less the
        // point and the decimals, here 6 - 3 = 3.
        if (textLength(d.unitsAt(decimals), decimals) > width)
            // Said in the clerk's words: how many digits the field holds, not its type.
            throw FieldError(QString("欄位 %1 的數值 %2 超出範圍,最多 %3 位整數%4")
                                 .arg(name, d.toString(decimals))
                                 .arg(width - (decimals > 0 ? decimals + 1 : 0))
                                 .arg(decimals > 0 ? QString("、%1 位小數").arg(decimals) : QString()),
                             name);
        // Rebuilt at exactly the field's decimals, whatever scale the value came with.
        return QVariant::fromValue(Decimal::fromUnits(d.unitsAt(decimals), decimals));
    }
    case FieldType::Integer: {
        bool ok = true;
        qint64 n = 0;
        if (v.metaType() == QMetaType::fromType<Decimal>()) {
            Decimal d = v.value<Decimal>();
            // A fraction is refused, not rounded away.
            if (d.round(0) != d) ok = false;
            n = d.toInt64();
        } else if (v.metaType().id() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            // Blank text is 0; text such as "1.5" makes toLongLong report failure through `ok`.
            n = s.isEmpty() ? 0 : s.toLongLong(&ok);
        } else if (v.metaType().id() == QMetaType::Double) {
            double d = v.toDouble();
            // Tested before the cast, since casting a double that a qint64 cannot hold is
            // undefined. The limit lies just below 2^63, about 9.22e18.
            ok = std::isfinite(d) && d == std::floor(d) && std::abs(d) < 9.2e18;
            n = ok ? static_cast<qint64>(d) : 0;
        } else if (v.isValid()) {
            n = v.toLongLong(&ok);
        }
        // The column could hold 64 bits, but the field is declared four bytes wide, so the signed
        // 32-bit range is the limit.
        if (!ok || n < INT32_MIN || n > INT32_MAX)
            throw FieldError(QString("欄位 %1 不是有效的整數: %2").arg(name, v.toString()), name);
        return n;
    }
    case FieldType::Date: {
        // An invalid QDate passes as the empty date. A QDateTime below loses its time of day.
        if (v.metaType().id() == QMetaType::QDate) return v.toDate();
        if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime().date();
        const QString s = v.toString().trimmed();
        if (s.isEmpty()) return QDate();
        QDate d = QDate::fromString(s, Qt::ISODate);
        if (!d.isValid()) throw FieldError(QString("欄位 %1 不是有效的日期: %2").arg(name, s), name);
        return d;
    }
    case FieldType::Logical: {
        if (v.metaType().id() == QMetaType::QString) {
            const QString s = v.toString().trimmed().toLower();
            // Text outside this list is false and raises no error; the comparison is on lowered
            // text, so ".T." counts as true.
            return s == "1" || s == "t" || s == ".t." || s == "true" || s == "y";
        }
        return v.toBool();
    }
    }
    return v;
}

// Compares two values as the field's type without normalizing them, so both should already be of
// that type. Trailing blanks do not count in a Char field, as normalize would drop them, but they
// do in a Memo.
bool FieldDef::equal(const QVariant& a, const QVariant& b) const {
    switch (type) {
    case FieldType::Char: {
        QString x, y;
        return withoutTrailingBlanks(a, x) == withoutTrailingBlanks(b, y);
    }
    case FieldType::Memo: return a.toString() == b.toString();
    case FieldType::Numeric: return a.value<Decimal>() == b.value<Decimal>();
    case FieldType::Integer: return a.toLongLong() == b.toLongLong();
    case FieldType::Date: return a.toDate() == b.toDate();
    case FieldType::Logical: return a.toBool() == b.toBool();
    }
    return false;
}

// Expects what normalize returns. A Numeric becomes whole units, 12.34 at two decimals being 1234,
// so sums in SQL stay exact.
QVariant FieldDef::toStorage(const QVariant& v) const {
    switch (type) {
    case FieldType::Char:
    case FieldType::Memo: return v.toString();
    case FieldType::Numeric: return qint64(v.value<Decimal>().unitsAt(decimals));
    case FieldType::Integer: return v.toLongLong();
    case FieldType::Date: {
        QDate d = v.toDate();
        // ISO text sorts in date order, and its first seven characters are the month; the monthly
        // sums rely on both. An empty date becomes an empty text, which sorts before every other.
        return d.isValid() ? d.toString(Qt::ISODate) : QString("");
    }
    case FieldType::Logical: return qint64(v.toBool() ? 1 : 0);
    }
    return v;
}

// No column takes NULL, so a field left out of an insert gets its default and the triggers can add
// and subtract without testing for NULL. The Char columns need the BIG5 collation on each
// connection that compares them.
QString FieldDef::sqlType() const {
    switch (type) {
    case FieldType::Char: return "TEXT NOT NULL DEFAULT '' COLLATE BIG5";
    case FieldType::Memo:
    case FieldType::Date: return "TEXT NOT NULL DEFAULT ''";
    case FieldType::Numeric:
    case FieldType::Integer:
    case FieldType::Logical: return "INTEGER NOT NULL DEFAULT 0";
    }
    return {};
}

int TableDef::fieldIndex(const QString& n) const {
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(n, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// The reference points into this TableDef, so it holds only while the declaration stays alive and
// its field list unchanged.
const FieldDef& TableDef::field(const QString& n) const {
    int i = fieldIndex(n);
    if (i < 0) throw SchemaError(QString("table %1 has no field %2").arg(name, n));
    return fields[i];
}

QStringList TableDef::fieldNames() const {
    QStringList r;
    for (const auto& f : fields) r << f.name;
    return r;
}

// The case of the name is ignored. The pointer leads into `tables`, and null means no such table.
const TableDef* DatabaseDef::table(const QString& n) const {
    for (const auto& t : tables)
        if (t.name.compare(n, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

const ViewDef* DatabaseDef::view(const QString& n) const {
    for (const auto& v : views)
        if (v.name.compare(n, Qt::CaseInsensitive) == 0) return &v;
    return nullptr;
}

Catalog& Catalog::global() {
    static Catalog c;
    return c;
}

// A declaration with the same name is replaced where it stands, so its place in the search order
// stays. Either way, pointers got earlier from database(), table() or view() may no longer hold,
// so declare everything before keeping one.
void Catalog::add(const DatabaseDef& def) {
    for (auto& d : dbs_)
        if (d.name == def.name) {
            d = def;
            return;
        }
    dbs_.push_back(def);
}

const DatabaseDef* Catalog::database(const QString& n) const {
    for (const auto& d : dbs_)
        if (d.name.compare(n, Qt::CaseInsensitive) == 0) return &d;
    return nullptr;
}

// Databases are searched in the order they were added, and the first with a table of this name
// answers.
const TableDef* Catalog::table(const QString& n) const {
    for (const auto& d : dbs_)
        if (auto t = d.table(n)) return t;
    return nullptr;
}

const ViewDef* Catalog::view(const QString& n) const {
    for (const auto& d : dbs_)
        if (auto v = d.view(n)) return v;
    return nullptr;
}

QStringList Catalog::databases() const {
    QStringList r;
    for (const auto& d : dbs_) r << d.name;
    return r;
}

// Declared names go into the SQL text without quotes, so they must be plain ASCII words that do
// not begin with a digit.
bool isPlainIdentifier(const QString& s) {
    static const QRegularExpression re("^[A-Za-z_][A-Za-z0-9_]*$");
    return re.match(s).hasMatch();
}

// Collects every problem it finds instead of stopping at the first, and returns an empty list for
// a declaration that passes.
QStringList Catalog::check(const DatabaseDef& def) {
    QStringList problems;
    QSet<QString> tables;
    for (const auto& t : def.tables) {
        if (!isPlainIdentifier(t.name)) problems << "bad table name " + t.name;
        if (t.database != def.name) problems << t.name + ": declared in " + t.database + ", listed in " + def.name;
        if (tables.contains(t.name)) problems << "table twice: " + t.name;
        tables.insert(t.name);
        QSet<QString> fields;
        for (const auto& f : t.fields) {
            // tableDdl adds the record number and version columns itself, so a declared field of
            // either name would make the column twice.
            if (!isPlainIdentifier(f.name) || f.name == kRecnoColumn || f.name == kVersionColumn)
                problems << t.name + ": bad field name " + f.name;
            if (fields.contains(f.name)) problems << t.name + ": field twice: " + f.name;
            fields.insert(f.name);
            if (f.type == FieldType::Char && f.width <= 0) problems << t.name + "." + f.name + ": no width";
            if (f.type == FieldType::Numeric &&
                (f.width <= 0 || f.decimals < 0 || f.decimals > 8 || (f.decimals > 0 && f.decimals >= f.width)))
                problems << t.name + "." + f.name + ": bad width " + f.typeText();
        }
        for (const auto& tag : t.tags) {
            if (!isPlainIdentifier(tag.name)) problems << t.name + ": bad tag name " + tag.name;
            for (const auto& c : tag.indexColumns())
                if (t.fieldIndex(c) < 0) problems << t.name + "." + tag.name + ": no column " + c;
        }
    }
    QSet<QString> views;
    for (const auto& v : def.views) {
        if (views.contains(v.name)) problems << "view twice: " + v.name;
        views.insert(v.name);
        const TableDef* t = def.table(v.table);
        if (!t) {
            problems << v.name + ": no table " + v.table;
            // The checks below look fields up in the view's table, so without one there is nothing
            // more to test.
            continue;
        }
        auto need = [&](const QString& f, const char* role) {
            if (t->fieldIndex(f) < 0) problems << QString("%1: %2 %3 not in %4").arg(v.name, role, f, t->name);
        };
        for (const auto& f : v.fields) need(f, "field");
        for (const auto& f : v.order) need(f, "order field");
        for (const auto& f : v.keyFields) need(f, "key field");
        if (v.rows == ViewRows::KeyEquals || v.rows == ViewRows::KeyAtLeast) need(v.paramField, "parameter field");
        if (v.sendUpdates && v.keyFields.isEmpty()) problems << v.name + ": sends updates without key fields";
    }
    return problems;
}

QString searchIndexName(const TableDef& t) { return t.name + "_fts"; }

// Returns the statements in the order they must run: old triggers and index dropped, the index
// created, its triggers made, and the index filled. Because the drops use IF EXISTS, the list
// serves a new table as well as one that already has an index.
QStringList searchIndexDdl(const TableDef& t) {
    if (t.searchable.isEmpty()) return {};
    QStringList cols, newValues, oldValues;
    for (const QString& f : t.searchable) {
        const QString name = t.field(f).name;  // throws for a field not declared
        cols << name;
        newValues << "new." + name;
        oldValues << "old." + name;
    }
    const QString fts = searchIndexName(t);
    const QString list = cols.join(", ");
    // Trigger bodies name tables of their own database without a prefix.
    const QString insertNew =
        QString("INSERT INTO %1 (rowid, %2) VALUES (new.%3, %4);").arg(fts, list, kRecnoColumn, newValues.join(", "));
    // The index keeps no copy of the texts, so FTS5 must be handed the old values to take their
    // entries out. This is its 'delete' command, written as an insert into the column named after
    // the table itself; other values than those indexed would leave the index out of step.
    const QString deleteOld = QString("INSERT INTO %1 (%1, rowid, %2) VALUES ('delete', old.%3, %4);")
                                  .arg(fts, list, kRecnoColumn, oldValues.join(", "));
    QStringList ddl;
    for (const char* suffix : {"_ai", "_ad", "_au"})
        ddl << QString("DROP TRIGGER IF EXISTS %1.%2%3").arg(t.database, fts, suffix);
    ddl << QString("DROP TABLE IF EXISTS %1.%2").arg(t.database, fts);
    // With `content` the texts are read from the table itself, and the record number ties an index
    // entry to its row.
    ddl << QString("CREATE VIRTUAL TABLE %1.%2 USING fts5(%3, content='%4', content_rowid='%5', tokenize='trigram')")
               .arg(t.database, fts, list, t.name, kRecnoColumn);
    ddl << QString("CREATE TRIGGER %1.%2_ai AFTER INSERT ON %3 BEGIN %4 END").arg(t.database, fts, t.name, insertNew);
    ddl << QString("CREATE TRIGGER %1.%2_ad AFTER DELETE ON %3 BEGIN %4 END").arg(t.database, fts, t.name, deleteOld);
    // Fires only when a searchable field is set, so a posting to a balance costs no index work.
    // The old entry is removed before the new one is added under the same rowid.
    ddl << QString("CREATE TRIGGER %1.%2_au AFTER UPDATE OF %3 ON %4 BEGIN %5 %6 END")
               .arg(t.database, fts, list, t.name, deleteOld, insertNew);
    // Indexes the rows the table already has; the triggers see only later changes.
    ddl << QString("INSERT INTO %1.%2 (%2) VALUES ('rebuild')").arg(t.database, fts);
    return ddl;
}

// The inner LIMIT ends the search after `atMost` hits, so a common text does not cost a full
// count. A result equal to `atMost` therefore means that many or more. The parameter is the value
// searchCondition gives.
QString searchCountSql(const TableDef& t, int atMost) {
    const QString fts = searchIndexName(t);
    return QString("SELECT count(*) FROM (SELECT 1 FROM %1.%2 WHERE %2 MATCH ? LIMIT %3)").arg(t.database, fts).arg(atMost);
}

// Gives a condition with one parameter and puts that parameter's value in `value`. An empty result
// means the index cannot serve this search; `value` is then left as it was, and the caller needs
// another way to search.
QString searchCondition(const TableDef& t, const QString& field, const QString& text, QVariant* value) {
    const int i = t.fieldIndex(field);
    if (i < 0 || !t.searchable.contains(t.fields[i].name, Qt::CaseInsensitive)) return {};
    // Trimmed first, so blanks at the ends do not count towards the three characters. The count is
    // in code points, as a rare character can take two QChars.
    const QString core = text.trimmed();
    // The trigram index finds texts of three characters or more.
    if (core.toUcs4().size() < 3) return {};
    // The text becomes one quoted FTS5 phrase, so words such as OR in it are searched for and not
    // obeyed. A quote inside is doubled: 5" pipe turns into "5"" pipe".
    QString phrase = core;
    phrase.replace('"', "\"\"");
    *value = QString("%1 : \"%2\"").arg(t.fields[i].name, phrase);
    const QString fts = searchIndexName(t);
    return QString("%1 IN (SELECT rowid FROM %2.%3 WHERE %3 MATCH ?)").arg(kRecnoColumn, t.database, fts);
}

QString monthSumsName(const TableDef& t) { return t.name + "_months"; }

namespace {
const char* const kMonthTriggers[] = {"_ai", "_ad", "_au"};
}

// Lists the table and triggers that monthSumsDdl creates, under the same names, so the two must
// change together.
QStringList monthSumsObjects(const TableDef& t) {
    if (t.monthSums.fields.isEmpty()) return {};
    QStringList out{monthSumsName(t)};
    for (const char* suffix : kMonthTriggers) out << monthSumsName(t) + suffix;
    return out;
}

// Keeps one row of totals for each month, so that a balance before some date need not add up all
// earlier rows. The sums are in stored units, as in the table's own columns, and the columns bear
// the fields' names, which sumsBeforeSql relies on.
QStringList monthSumsDdl(const TableDef& t) {
    const TableDef::MonthSums& m = t.monthSums;
    if (m.fields.isEmpty()) return {};
    const QString date = t.field(m.date).name;  // throws for a field not declared
    QStringList names, cols, sums, added, taken, zero;
    for (const QString& f : m.fields) {
        const QString name = t.field(f).name;
        names << name;
        if (t.field(f).type != FieldType::Numeric && t.field(f).type != FieldType::Integer)
            throw SchemaError(t.name + ": monthly sum of a field that is not a number: " + name);
        cols << name + " INTEGER NOT NULL DEFAULT 0";
        sums << QString("SUM(%1)").arg(name);
        added << QString("%1 = %1 + new.%1").arg(name);
        taken << QString("%1 = %1 - old.%1").arg(name);
        zero << name + " = 0";
    }
    const QString months = monthSumsName(t);
    // A month is the first seven characters of the stored date ("yyyy-MM"). Its row
    // is made before it is added to, with no conflict clause (an outer statement's
    // would override it), and dropped when its sums come back to 0, so that an
    // emptied table leaves none behind.
    auto into = [&](const QString& row, const QStringList& change) {
        // `row` is "new" or "old", the trigger's name for the row after or before the change.
        const QString month = QString("substr(%1.%2, 1, 7)").arg(row, date);
        // The month's row may be missing even for "old": amounts of 5 and -5 sum to 0, so their
        // month is dropped while both rows remain. Deleting the -5 then makes the month again at 0
        // and takes -5 away, which leaves the right sum of 5.
        QString sql = QString(
                          "INSERT INTO %1 (month) SELECT %2 WHERE NOT EXISTS (SELECT 1 FROM %1 WHERE month = %2); "
                          "UPDATE %1 SET %3 WHERE month = %2;")
                          .arg(months, month, change.join(", "));
        if (row == "old") sql += QString(" DELETE FROM %1 WHERE month = %2 AND %3;").arg(months, month, zero.join(" AND "));
        return sql;
    };
    QStringList ddl;
    for (const char* suffix : kMonthTriggers) ddl << QString("DROP TRIGGER IF EXISTS %1.%2%3").arg(t.database, months, suffix);
    ddl << QString("DROP TABLE IF EXISTS %1.%2").arg(t.database, months);
    ddl << QString("CREATE TABLE %1.%2 (month TEXT PRIMARY KEY, %3)").arg(t.database, months, cols.join(", "));
    // Fills the sums from the rows already there. Rows without a date gather under an empty month,
    // which sorts before every real one.
    ddl << QString("INSERT INTO %1.%2 (month, %3) SELECT substr(%4, 1, 7), %5 FROM %6 GROUP BY 1")
               .arg(t.database, months, names.join(", "), date, sums.join(", "), t.qualifiedName());
    // Trigger bodies name tables of their own database without a prefix.
    ddl << QString("CREATE TRIGGER %1.%2_ai AFTER INSERT ON %3 BEGIN %4 END").arg(t.database, months, t.name, into("new", added));
    ddl << QString("CREATE TRIGGER %1.%2_ad AFTER DELETE ON %3 BEGIN %4 END").arg(t.database, months, t.name, into("old", taken));
    // The old values leave their month before the new ones enter theirs, so a row moved from March
    // to April is taken from one and added to the other. A change to other fields does not fire
    // it.
    ddl << QString("CREATE TRIGGER %1.%2_au AFTER UPDATE OF %3 ON %4 BEGIN %5 %6 END")
               .arg(t.database, months, (QStringList{date} + names).join(", "), t.name, into("old", taken), into("new", added));
    return ddl;
}

// Gives a query with the date's stored text as its one parameter, used in several places as ?1,
// and one result column for each summed field in declared order. For 2024-03-15 it adds the month
// rows before "2024-03" to the table's rows from 1 to 14 March; the day itself is not counted.
QString sumsBeforeSql(const TableDef& t) {
    const TableDef::MonthSums& m = t.monthSums;
    if (m.fields.isEmpty()) throw SchemaError(t.name + ": no monthly sums");
    const QString date = t.field(m.date).name;
    QStringList total, sums;
    for (int i = 0; i < m.fields.size(); ++i) {
        total << QString("m.s%1 + r.s%1").arg(i);
        // SUM over no rows is NULL, and NULL plus a number is NULL, so without COALESCE an empty
        // part would wipe out the other. The same list serves both subqueries, hence the shared
        // names s0, s1 and so on.
        sums << QString("COALESCE(SUM(%1), 0) AS s%2").arg(t.field(m.fields[i]).name).arg(i);
    }
    // The months before the date's, then the rows of its month before it: a text
    // sorts before the date exactly when its month sorts before the date's month or
    // it lies in that month before the date.
    return QString(
               "SELECT %1 FROM (SELECT %2 FROM %3.%4 WHERE month < substr(?1, 1, 7)) m, "
               "(SELECT %5 FROM %6 WHERE %7 >= substr(?1, 1, 7) AND %7 < ?1) r")
        .arg(total.join(", "), sums.join(", "), t.database, monthSumsName(t), sums.join(", "), t.qualifiedName(), date);
}

// The table comes first because the indexes, the triggers and the filling of the monthly sums all
// refer to it. CREATE TABLE has no IF NOT EXISTS, so the list is for a table that does not exist
// yet.
QStringList tableDdl(const TableDef& t) {
    QStringList cols;
    // An INTEGER PRIMARY KEY is SQLite's own rowid, so the rowid that appendRow returns is the
    // record number.
    cols << QString("%1 INTEGER PRIMARY KEY").arg(kRecnoColumn);
    for (const auto& f : t.fields) cols << f.name + " " + f.sqlType();
    cols << QString("%1 INTEGER NOT NULL DEFAULT 0").arg(kVersionColumn);
    QStringList ddl;
    ddl << QString("CREATE TABLE %1 (%2)").arg(t.qualifiedName(), cols.join(", "));
    // SQLite wants the database prefix on the index name and a bare table name after ON. With
    // skipBlank, rows whose first tag column is empty stay out of the index, so a unique tag still
    // allows many of them.
    for (const auto& tag : t.tags)
        ddl << QString("CREATE %1INDEX %2.%3_%4 ON %3 (%5)%6")
                   .arg(tag.unique ? "UNIQUE " : "", t.database, t.name, tag.name, tag.indexColumns().join(", "),
                        tag.skipBlank ? QString(" WHERE %1 <> ''").arg(tag.columns.value(0)) : QString());
    ddl << searchIndexDdl(t);
    ddl << monthSumsDdl(t);
    return ddl;
}

}  // namespace zv::db
