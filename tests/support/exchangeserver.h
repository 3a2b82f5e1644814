#pragma once
// The central server's exchange tables on the test server (PostgreSQL): one column
// per exchanged field, of a type that takes the value's form and gives the same
// value back (fixed-width text compares ignoring trailing blanks, as SQL Server's).
#include "modules/exchange/exchangekinds.h"
#include "tests/support/testserver.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

namespace zv::test {

inline QString serverType(const exchange::ServerColumn& c) {
    using exchange::Form;
    switch (c.form) {
    case Form::Date: return "date";
    case Form::Integer:
    case Form::QuotedInteger: return "integer";
    case Form::Decimal: return QString("numeric(%1,%2)").arg(c.field.width).arg(c.field.decimals);
    case Form::QuotedDate: return "char(8)";
    case Form::Logical: return "smallint";
    case Form::NextNumber:
        return c.field.type == db::FieldType::Integer ? QString("integer")
                                                      : QString("numeric(%1,%2)").arg(c.field.width).arg(c.field.decimals);
    default: return c.field.type == db::FieldType::Memo ? "text" : QString("char(%1)").arg(c.field.width);
    }
}

// Creates the server table of every table of every upload kind, with an index on the
// key that the runs find and delete by; false when one was refused.
inline bool createExchangeTables(QSqlDatabase server) {
    for (const exchange::UploadKind& k : exchange::uploadKinds())
        for (const exchange::TableSpec& t : k.tables) {
            QStringList cols;
            for (const exchange::ServerColumn& c : exchange::serverColumns(t, &t == &k.header()))
                cols << c.field.name + " " + serverType(c) +
                            (serverType(c).startsWith("char(") ? big5Limit(c.field.name, c.field.width) : QString());
            QSqlQuery q(server);
            if (!q.exec("CREATE TABLE " + t.server + " (" + cols.join(", ") + ")") ||
                !q.exec("CREATE INDEX " + t.server + "_key ON " + t.server + " (" + t.keyField + ")"))
                return false;
        }
    return true;
}

}  // namespace zv::test
