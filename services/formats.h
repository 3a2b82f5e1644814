#pragma once
// Number masks and pictures, thousands separators, month lengths and date texts.
#include "decimal.h"

#include <QDate>
#include <QString>

namespace zv {

// Numeric input mask: width "9"s, or (width - d - 1) "9"s, "." and d "9"s, where
// `decimals` is a one-character setting ("0" or blank: no decimals).
QString getimk(int width, const QString& decimals);
// Display picture with thousands separators, e.g. (14, 2) -> "999,999,999.99".
QString getpiccomma(int width, int decimals);
// The value with thousands separators, rounded, right-aligned in
// width + floor((width - decimals - 2) / 3) characters; a value too wide for
// `width` comes back as a whole number without separators.
QString getcomma(const Decimal& value, int width, int decimals);
// Days of a month ("01".."12") of a year (text), the first of the next month being
// written in the order of `dateCode` and read in the order of setting 1/31.
int GetMmaxday(const QString& dateCode, const QString& year, const QString& month);
// "MAR. 5 ,2012".
QString capdate(const QDate& d);

// Dates as the environment shows and reads them: setting 1/31 "1" mm/dd/yyyy,
// "2" yyyy/mm/dd, "3" dd/mm/yyyy, anything else yyyy.mm.dd.
QString dateFormatFor(const QString& code);
QString dtoc(const QDate& d);
QDate ctod(const QString& text);

}  // namespace zv
