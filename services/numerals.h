#pragma once
// Small value conversions: amounts in Chinese capital numerals, the cost code, the
// check digits of Taiwan business and identity numbers, and memo texts on one line.
#include "decimal.h"

#include <QString>

namespace zv {

// The amount rounded to whole units (halves away from zero) in capital numerals,
// "圓整" at the end and "＜負＞" in front of a negative amount; zero digits write
// nothing. Groups of four digits carry 萬, 億, 兆 and 京.
QString capprice(const Decimal& amount);

// The number with `decimals` places (a one-digit text) written in the cost code: a
// text of 13 characters standing for 0 to 9, ".", "+" and "-", replaced one after
// another over the whole text.
QString ntop(const Decimal& number, const QString& code, const QString& decimals);

// "C": Taiwan company unified business number; "P": national identification number.
// Any other kind fails.
bool chkid(const QString& kind, const QString& number);

// The text trimmed and its lines joined with nothing between them.
QString getmemotrim(const QString& text);

}  // namespace zv
