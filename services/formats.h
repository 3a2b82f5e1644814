#pragma once
// Number masks and pictures, thousands separators, month lengths and date texts.
#include "decimal.h"

#include <QDate>
#include <QString>

namespace zv {

// Numeric input mask: width "9"s, or (width - d - 1) "9"s, "." and d "9"s, where
// `decimals` is a one-character setting ("0" or blank: no decimals).
QString getimk(int width, const QString& decimals);
// The program-wide display masks of quantities, prices, amounts and discounts:
// cQtypic (13 wide), cPripic, cAmopic and cDispic (14 wide) from the decimals of
// settings 1/250, 1/251, 1/252 and 1/254.
void setNumberMasks();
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

// The dates the program numbers and prints: 1912-01-01 to 2099-12-31, the
// Republic-of-China years 1 to 188 (a number's four-digit year and three-digit
// short year hold no other). Boxes refuse a date outside them.
inline const QDate kFirstDate{1912, 1, 1};
inline const QDate kLastDate{2099, 12, 31};
inline bool inDateRange(const QDate& d) { return d.isValid() && d >= kFirstDate && d <= kLastDate; }
// "日期須在 1912.01.01 至 2099.12.31 之間" in the date format in force.
QString dateRangeText();

// Dates as the environment shows and reads them: setting 1/31 "0" (台灣年) yyy.mm.dd
// with the year counted from 1911 in three digits (115.12.27), "1" mm/dd/yyyy,
// "2" yyyy/mm/dd, "3" dd/mm/yyyy, anything else yyyy.mm.dd. In a format "yyy" alone
// is that year; every other letter is Qt's.
QString dateFormatFor(const QString& code);
QString dtoc(const QDate& d);
QDate ctod(const QString& text);
// A date written and read in `format` (a "yyy" year too); empty and invalid for none.
QString dateText(const QDate& d, const QString& format);
QDate dateFromText(const QString& text, const QString& format);
// The format for a widget that writes its dates itself (a date spinner, a
// spreadsheet cell): a "yyy" year becomes the four-digit one.
QString widgetDateFormat(const QString& format);
// A date as a clerk types it: the shown form, the parts with "/", "-", "." or blanks
// between them and one- or two-digit months and days (1980-5-12), or the digits
// alone (19800512); the parts come in the order of setting 1/31, a leading
// four-digit year always first. With 1/31 "0" a year of one to three digits is a
// Republic-of-China year (113/5/12, 1130512), and so is a four-digit year written
// with a leading zero, the form the numbers of that setting use (0113/5/12,
// 01130512). Full-width digits and separators count as their ASCII twins. An
// invalid date when the text is none of these; a date outside kFirstDate to
// kLastDate is read as it stands, for the box to refuse.
QDate readTypedDate(const QString& typed);
// Full-width digits, signs and separators (０-９, ／, －, ．, ，, ＋, the ideographic
// blank) as their ASCII twins; other characters stay.
QString halfWidthNumerals(const QString& s);

}  // namespace zv
