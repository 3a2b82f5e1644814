#pragma once
// Field lookups: a detail of the record that holds a key, for the boxes that show a
// name next to a number. The local lookups search a cursor that is open in the
// current data session (they never open one); nothing found gives the typed empty
// value of the return expression: an empty text, 0, the empty date or false.
//
// A return expression is a field name, or field names joined by "+" and "-"
// ("tamount-moneypay-discount"): numbers are added and subtracted, texts joined.
#include <QObject>
#include <QString>
#include <QVariant>

namespace zv {

// Searches `alias` from its first row for the first row whose key field equals the
// value (trailing blanks ignored) and evaluates the return expression on it. The
// cursor stays on the row found, or at its end when none was found.
QVariant getfldname(const QVariant& value, const QString& alias, const QString& keyField, const QString& returnExpr);
QVariant get2fldname(const QVariant& value1, const QVariant& value2, const QString& alias, const QString& keyField1,
                     const QString& keyField2, const QString& returnExpr);
QVariant get3fldname(const QVariant& value1, const QVariant& value2, const QVariant& value3, const QString& alias,
                     const QString& keyField1, const QString& keyField2, const QString& keyField3, const QString& returnExpr);

// The result field of the first row of `alias` (open in the current data session),
// from its first row in its order, whose key field equals the value; empty text when
// none does, whatever the result field's type. The cursor stays on the row found,
// or at its end, and the selection stays.
QVariant getname1(const QVariant& value, const QString& alias, const QString& keyField, const QString& resultField);

// The return fields of at most `rowCount` rows of a declared table whose key begins
// with the key value, in stored order, joined in one text; with more than one row
// every value is followed by ",". Return type "D" writes dates as the environment
// shows them; "N" answers the number of the last row read. An empty key value
// answers an empty text.
QVariant getbfldname(const QVariant& keyValue, const QString& table, const QString& keyField, const QString& returnFields,
                     const QString& returnType, int rowCount);

// Opening step of a customer key picker: the window's `pKeyvalue` takes the key, its
// Form1 moves to top and left (character cells), and the seek view `ctm_sv` of the
// current session is read again from that key on.
void Showinit(QObject* window, const QVariant& keyValue, double top, double left);

}  // namespace zv
