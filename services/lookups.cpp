/*
 * Fetches values by key, either from a cursor open in the current session or straight from a
 * database table. getfldname, getname1, get2fldname and get3fldname share lookup(), which moves
 * the named cursor to the matching row and leaves it there, so callers see its position change.
 * getbfldname runs its own query and moves no cursor. Both ways parse the return expression into
 * terms and let evaluate() combine them. Showinit hands a key to a window, places it and refreshes
 * a cursor for that key.
 */
#include "lookups.h"

#include "db/cursor.h"
#include "db/database.h"
#include "db/schema.h"
#include "formats.h"
#include "runtime.h"

#include <QFontMetrics>
#include <QFont>
#include <QPoint>

#include <functional>

namespace zv {
namespace {

// One field of a return expression, with the sign that stood before it; the first field has a
// plus.
struct Term {
    QString field;
    bool minus;
};

// "tamount-moneypay-discount" -> tamount, -moneypay, -discount.
QVector<Term> parseExpression(const QString& expr) {
    QVector<Term> terms;
    QString name;
    bool minus = false;
    auto flush = [&] {
        const QString n = name.trimmed();
        if (!db::isPlainIdentifier(n)) throw db::SchemaError("lookup: bad return expression " + expr);
        terms.push_back({n, minus});
        name.clear();
    };
    for (const QChar c : expr) {
        if (c == '+' || c == '-') {
            // flush() stores the name with the sign read before it, so it must run before `minus`
            // takes the new one. At the second "-" of "tamount-moneypay-discount" it is moneypay
            // that is stored.
            flush();
            minus = c == '-';
        } else {
            name += c;
        }
    }
    // The last name has no sign after it to trigger this.
    flush();
    return terms;
}

bool isNumber(const db::FieldDef& f) { return f.type == db::FieldType::Numeric || f.type == db::FieldType::Integer; }

Decimal toDecimal(const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<Decimal>()) return v.value<Decimal>();
    return Decimal(v.toLongLong());
}

QString valueText(const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<Decimal>()) return v.value<Decimal>().toString();
    if (v.metaType().id() == QMetaType::QDate) return dtoc(v.toDate());
    if (v.metaType().id() == QMetaType::Bool) return v.toBool() ? ".T." : ".F.";
    return v.toString();
}

using FieldOf = std::function<const db::FieldDef&(const QString&)>;
using ValueOf = std::function<QVariant(const QString&)>;

// The expression's value on one row; on a cursor at its end every field gives its
// empty value, so the result is then the typed empty value.
QVariant evaluate(const QVector<Term>& terms, const FieldOf& fieldOf, const ValueOf& valueOf) {
    // A single field keeps its own type; combined fields give a Decimal or a text.
    if (terms.size() == 1) return valueOf(terms[0].field);
    // The first field decides the kind. With 100, 30 and 5, "tamount-moneypay-discount" gives 65,
    // and a text among the later fields throws. If the first is not a number, all are joined as
    // text, numbers included.
    if (isNumber(fieldOf(terms[0].field))) {
        Decimal sum;
        for (const Term& t : terms) {
            if (!isNumber(fieldOf(t.field))) throw db::SchemaError("lookup: a number and a text combined: " + t.field);
            const Decimal v = toDecimal(valueOf(t.field));
            sum = t.minus ? sum - v : sum + v;
        }
        return QVariant::fromValue(sum);
    }
    QString joined;
    // Signs have no meaning between texts: "a-b" joins just as "a+b" does, with nothing put
    // between the parts.
    for (const Term& t : terms) joined += valueText(valueOf(t.field));
    return joined;
}

struct Key {
    QString field;
    QVariant value;
};

QVariant lookup(const QVector<Key>& keys, const QString& alias, const QString& returnExpr) {
    db::Cursor& c = Runtime::instance().currentSession().at(alias);
    // Parsed before the cursor is touched, so a malformed expression throws with the cursor still
    // on its row.
    const QVector<Term> terms = parseExpression(returnExpr);
    // Each value as its key field holds it; one that cannot be held matches no row.
    QVector<QPair<int, QVariant>> wanted;
    bool possible = true;
    for (const Key& k : keys) {
        const db::FieldDef& f = c.field(k.field);
        try {
            wanted.push_back({c.fieldIndex(k.field), f.normalize(k.value)});
        } catch (const db::FieldError&) {
            possible = false;
        }
    }
    // The search runs even when a key value cannot be held: refusing each row takes the cursor to
    // its end, which gives the empty values and lets getname1 see that nothing was found.
    c.locate([&](const db::Cursor& row) {
        if (!possible) return false;
        for (const auto& [i, v] : wanted)
            if (!row.fields()[i].equal(row.value(i), v)) return false;
        return true;
    });
    return evaluate(
        terms, [&](const QString& f) -> const db::FieldDef& { return c.field(f); }, [&](const QString& f) { return c.value(f); });
}

}  // namespace

QVariant getfldname(const QVariant& value, const QString& alias, const QString& keyField, const QString& returnExpr) {
    return lookup({{keyField, value}}, alias, returnExpr);
}

QVariant getname1(const QVariant& value, const QString& alias, const QString& keyField, const QString& resultField) {
    const db::Cursor& c = Runtime::instance().currentSession().at(alias);
    c.field(resultField);  // a field, not an expression
    const QVariant found = lookup({{keyField, value}}, alias, resultField);
    // `c` is the cursor that lookup() has just moved, so its end means no match. The answer is
    // then an empty text whatever the field's type, where getfldname gives the typed empty value.
    return c.eof() ? QVariant(QString()) : found;
}

QVariant get2fldname(const QVariant& value1, const QVariant& value2, const QString& alias, const QString& keyField1,
                     const QString& keyField2, const QString& returnExpr) {
    return lookup({{keyField1, value1}, {keyField2, value2}}, alias, returnExpr);
}

QVariant get3fldname(const QVariant& value1, const QVariant& value2, const QVariant& value3, const QString& alias,
                     const QString& keyField1, const QString& keyField2, const QString& keyField3, const QString& returnExpr) {
    return lookup({{keyField1, value1}, {keyField2, value2}, {keyField3, value3}}, alias, returnExpr);
}

QVariant getbfldname(const QVariant& keyValue, const QString& table, const QString& keyField, const QString& returnFields,
                     const QString& returnType, int rowCount) {
    const QString key = keyValue.toString();
    if (key.trimmed().isEmpty()) return QString();
    const db::TableDef* t = db::Catalog::global().table(table.trimmed());
    if (!t) throw db::SchemaError("getbfldname: no table " + table);
    const db::FieldDef& keyDef = t->field(keyField.trimmed());
    const QVector<Term> terms = parseExpression(returnFields);
    QStringList columns;
    // A field named twice is selected once. The catalog's spelling goes into the list, and the
    // same spelling finds the column again when a row is read.
    for (const Term& term : terms)
        if (!columns.contains(t->field(term.field).name)) columns << t->field(term.field).name;

    db::Database* db = Runtime::instance().database();
    if (!db) throw std::logic_error("getbfldname: the databases are not open");
    // Character keys are compared over the length of the key value, as a beginning.
    const bool prefix = keyDef.type == db::FieldType::Char;
    // The key "A01" also matches "A012", as three characters are compared. Trailing blanks count
    // in that length but not in the comparison: "A1 " matches "A1" but not "A12".
    const QString where = prefix ? QString("rtrim(substr(%1, 1, ?)) = rtrim(?)").arg(keyDef.name) : keyDef.name + " = ?";
    db::Statement s = db->prepare(QString("SELECT %1 FROM %2 WHERE %3 ORDER BY %4 LIMIT ?")
                                      .arg(columns.join(", "), t->qualifiedName(), where, db::kRecnoColumn));
    if (prefix) {
        // A negative rowCount becomes 0, which reads no row and returns the empty text.
        s.bind(1, qint64(key.size())).bind(2, key).bind(3, qint64(std::max(rowCount, 0)));
    } else {
        try {
            s.bind(1, keyDef.toStorage(keyDef.normalize(keyValue))).bind(2, qint64(std::max(rowCount, 0)));
        } catch (const db::FieldError&) {
            // A value the key field cannot hold matches no row, so the answer is the same as for a
            // key not found.
            return QString();
        }
    }

    const QString type = returnType.trimmed().toUpper();
    QVariant result = QString();
    QString text;
    while (s.step()) {
        const QVariant v = evaluate(
            terms, [&](const QString& f) -> const db::FieldDef& { return t->field(f); },
            [&](const QString& f) { return s.columnAs(int(columns.indexOf(t->field(f).name)), t->field(f)); });
        if (type == "N") {
            // Rows are not added up: each replaces the one before, so the last row read is
            // returned. With no row the result is an empty text, not 0.
            result = v;
            continue;
        }
        text += type == "D" ? dtoc(v.toDate()) : valueText(v);
        // The comma depends on the number of rows asked for, not found, and follows the last value
        // too: two rows with rowCount 3 give "A,B,".
        if (rowCount > 1) text += ",";
        result = text;
    }
    return result;
}

void Showinit(QObject* window, const QVariant& keyValue, double top, double left) {
    if (!window) return;
    window->setProperty("pKeyvalue", keyValue);
    // The window is moved through its properties: the services hold no widget.
    QObject* form = window->objectName() == "Form1" ? window : window->findChild<QObject*>("Form1");
    if (form && form->isWidgetType()) {
        // `top` and `left` count lines and average characters of the form's font, not pixels: a
        // left of 10 at 7 pixels a character is 70.
        const QFontMetrics fm(form->property("font").value<QFont>());
        form->setProperty("pos", QPoint(int(left * fm.averageCharWidth()), int(top * fm.height())));
    }
    // A session without this cursor skips the step. The parameter must be set before requery(),
    // which reads the rows for it.
    if (db::Cursor* seek = Runtime::instance().currentSession().cursor("ctm_sv")) {
        seek->setParameter(keyValue);
        seek->requery();
    }
}

}  // namespace zv
