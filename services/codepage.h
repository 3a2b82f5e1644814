#pragma once
// Chinese text between the Big5 (code page 950) and GB (code page 936) code pages,
// with the mapping between traditional and simplified characters.
#include <QByteArray>
#include <QString>

namespace zv {

// Big5 bytes in, GB bytes out; `simplified` asks for simplified characters.
// `exact` (when given) is false when a character could not be carried over: it
// then comes out as '?'.
QByteArray big2gb(const QByteArray& big5, bool simplified, bool* exact = nullptr);
// GB bytes in, Big5 bytes out, with traditional characters.
QByteArray gb2big(const QByteArray& gb, bool* exact = nullptr);

// The same on text as the tables and the user programs hold it (characters, not
// bytes): the characters the converted text holds.
QString big2gb(const QString& text, bool simplified, bool* exact = nullptr);
QString gb2big(const QString& text, bool* exact = nullptr);

// Whether the traditional/simplified dictionaries could be loaded; without them
// the conversions keep the characters and report the text as not exact.
bool chineseMappingAvailable();

struct CodeResult {
    bool ok = false;    // the table was opened and written
    int unchanged = 0;  // values left as they were because they would lose characters
};

// Converts every text field (character and memo) of a table in every row: target
// "BIG" traditional Big5, "GB" simplified GB, "GB2" GB keeping the characters (any
// case). Any other target opens and closes the table and converts nothing. The
// table must not be open in the current data session; it is closed afterwards and
// the selected cursor is selected again.
CodeResult setdb_code(const QString& table, const QString& target);

}  // namespace zv
