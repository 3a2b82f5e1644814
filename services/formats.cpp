/*
 * Turns numbers and dates into the texts the program shows, and reads dates back from text. The
 * number functions build runs of 9s or comma-grouped digits from a width and a count of decimals.
 * The date functions work from a format text: dateFormatFor picks it from a setting code, dateText
 * writes with it, dateFromText reads with it, and dtoc and ctod apply both to the order now set.
 * readTypedDate tries ctod first and then looser forms. Text that gives no date comes back as an
 * invalid QDate.
 */
#include "formats.h"

#include "settingnames.h"
#include "settings.h"

#include <QRegularExpression>

namespace zv {

QString getimk(int width, const QString& decimals) {
    const QString d = decimals.trimmed();
    if (d.isEmpty() || d == "0") return QString(std::max(width, 0), '9');
    const int n = d.toInt();
    // The point takes one place of the width: width 13 with "2" gives 13 - 2 - 1 = 10 nines, the
    // point and 2 nines, 13 characters in all.
    return QString(std::max(width - n - 1, 0), '9') + "." + QString(std::max(n, 0), '9');
}

void setNumberMasks() {
    // The masks are stored as finished text, so a later change of a decimals setting reaches them
    // when this runs again.
    env().set("cQtypic", getimk(13, sysmark::quantityDecimals()));
    env().set("cPripic", getimk(14, sysmark::priceDecimals()));
    env().set("cAmopic", getimk(14, sysmark::amountDecimals()));
    env().set("cDispic", getimk(14, sysmark::discountDecimals()));
}

QString getpiccomma(int width, int decimals) {
    QString pic = "9,999,999,999,999,999,999";
    if (decimals > 0) pic += "." + QString(decimals, '9');
    // Cutting from the right keeps the commas in place relative to the point. A cut that lands on
    // a comma gets one more 9, so the picture is then a character wider than asked: (11, 2) cuts
    // to ",999,999.99" and becomes "9,999,999.99".
    pic = pic.right(std::max(width, 0));
    if (pic.startsWith(',')) pic.prepend('9');
    return pic;
}

namespace {
// C++ division drops the fraction towards zero, while the field width needs the floor for negative
// values too: -1 over 3 gives -1 here, not 0. `b` must be positive.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

QString groupThousands(const QString& digits) {
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        // A comma goes in wherever a multiple of three digits remains: "1234567" gets one before
        // index 1 and index 4. The text must hold digits alone, as a sign would be counted as one;
        // getcomma therefore passes the absolute value and puts the sign back afterwards.
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}
}  // namespace

QString getcomma(const Decimal& value, int width, int decimals) {
    const Decimal r = value.round(decimals);
    const QString plain = r.toString(decimals);  // "-12345.60"
    // The sign and the point count towards the width, the separators do not. The fallback rounds
    // the given value again rather than `r`, which avoids rounding twice, and it is not padded.
    if (plain.size() > width) return value.round(0).toString(0);
    QString body = r.abs().toString(decimals);
    const qsizetype dot = body.indexOf('.');
    QString whole = dot < 0 ? body : body.left(dot);
    QString text = groupThousands(whole) + (dot < 0 ? QString() : body.mid(dot));
    if (r.isNegative()) text.prepend('-');
    // Width 10 with 2 decimals leaves 7 whole digits, which take 2 commas, so the field is 10 + 6
    // / 3 = 12 characters.
    const int field = width + floorDiv(width - decimals - 2, 3);
    return text.rightJustified(field, ' ');
}

QString dateFormatFor(const QString& code) {
    // The month must be the capital "MM", since "mm" means minutes to Qt.
    if (code == "0") return "yyy.MM.dd";
    if (code == "1") return "MM/dd/yyyy";
    if (code == "2") return "yyyy/MM/dd";
    if (code == "3") return "dd/MM/yyyy";
    return "yyyy.MM.dd";
}

namespace {
// "yyy" alone, not as part of "yyyy".
bool hasRocYear(const QString& format) { return format.contains("yyy") && !format.contains("yyyy"); }
}  // namespace

QString widgetDateFormat(const QString& format) { return hasRocYear(format) ? QString(format).replace("yyy", "yyyy") : format; }

QString dateText(const QDate& d, const QString& format) {
    if (!d.isValid()) return {};
    if (!hasRocYear(format)) return d.toString(format);
    const QString roc = QString::number(d.year() - 1911).rightJustified(3, '0');
    // The quotes make Qt copy the placeholder character unchanged, and the year then takes its
    // place: 2024-06-03 in "yyy.MM.dd" gives 2024 - 1911 = 113 and "113.06.03".
    return d.toString(QString(format).replace("yyy", "'\x01'")).replace(QChar(1), roc);
}

QDate dateFromText(const QString& text, const QString& format) {
    if (!hasRocYear(format)) return QDate::fromString(text.trimmed(), format);
    // The format as a pattern: the year of one to three digits, month and day of two.
    QString pattern = "^";
    // Each part remembers the number of its capture group, so the parts may stand in any order in
    // the format. One that the format lacks stays -1 and makes the result invalid.
    int year = -1, month = -1, day = -1, group = 0;
    for (int i = 0; i < format.size();) {
        if (format.mid(i, 3) == "yyy") pattern += "(\\d{1,3})", year = ++group, i += 3;
        else if (format.mid(i, 2) == "MM") pattern += "(\\d{2})", month = ++group, i += 2;
        else if (format.mid(i, 2) == "dd") pattern += "(\\d{2})", day = ++group, i += 2;
        else pattern += QRegularExpression::escape(format.mid(i++, 1));
    }
    const QRegularExpressionMatch m = QRegularExpression(pattern + "$").match(text.trimmed());
    if (!m.hasMatch() || year < 0 || month < 0 || day < 0) return {};
    return QDate(m.captured(year).toInt() + 1911, m.captured(month).toInt(), m.captured(day).toInt());
}

QString dtoc(const QDate& d) { return dateText(d, dateFormatFor(sysmark::dateOrder())); }

QDate ctod(const QString& text) { return dateFromText(text, dateFormatFor(sysmark::dateOrder())); }

QString halfWidthNumerals(const QString& s) {
    QString out = s;
    for (QChar& c : out) {
        const ushort u = c.unicode();
        // The full-width forms lie 0xFEE0 above their ASCII twins: U+FF13 becomes 0x33, "3". The
        // list keeps full-width letters and other signs as they are.
        if (u >= 0xFF01 && u <= 0xFF5E && QStringLiteral("0123456789/-.,+").contains(QChar(u - 0xFEE0))) c = QChar(u - 0xFEE0);
        else if (u == 0x3000) c = ' ';
    }
    return out;
}

QString dateRangeText() {
    return zhEn(QStringLiteral("日期須在 %1 至 %2 之間"), QStringLiteral("the date must lie between %1 and %2"))
        .arg(dtoc(kFirstDate), dtoc(kLastDate));
}

QDate readTypedDate(const QString& typed) {
    const QString t = halfWidthNumerals(typed).trimmed();
    if (t.isEmpty()) return {};
    const QString code = sysmark::dateOrder();
    const bool roc = code != "1" && code != "2" && code != "3";
    // With ROC years a leading zero marks the year as one of them (0113.06.03),
    // which the shown form would take for the Gregorian year 113.
    const bool paddedRocYear = roc && t.startsWith('0');
    if (const QDate d = ctod(t); d.isValid() && !paddedRocYear) return d;
    // Which part is the year, the month and the day, in the setting's order.
    int yi = 0, mi = 1, di = 2;
    if (code == "1") yi = 2, mi = 0, di = 1;
    else if (code == "3") yi = 2, mi = 1, di = 0;
    QStringList parts;
    static const QRegularExpression separated("^(\\d{1,4})[/.\\- ]+(\\d{1,2})[/.\\- ]+(\\d{1,4})$");
    static const QRegularExpression digits("^\\d{6,8}$");
    if (const auto m = separated.match(t); m.hasMatch()) {
        parts = {m.captured(1), m.captured(2), m.captured(3)};
        // A four-digit year in front is the year, whatever the order.
        if (parts[0].size() == 4) yi = 0, mi = 1, di = 2;
    } else if (digits.match(t).hasMatch()) {
        // Digits alone: eight are a four-digit year with month and day in the
        // setting's order (a year in front also where the year comes last); six or
        // seven are a ROC year of two or three digits with month and day.
        const bool yearFirst = yi == 0 || t.left(4).toInt() > 1231;
        if (t.size() == 8 && yearFirst) parts = {t.left(4), t.mid(4, 2), t.right(2)}, yi = 0, mi = 1, di = 2;
        else if (t.size() == 8) parts = {t.left(2), t.mid(2, 2), t.right(4)};
        else if (roc) parts = {t.left(t.size() - 4), t.mid(t.size() - 4, 2), t.right(2)};
        else return {};
    } else {
        return {};
    }
    QString year = parts[yi];
    // The pattern allows up to four digits in the last part, so with the year in front "5/12/113"
    // would have a day of three digits and is refused here.
    if (year.size() > 4 || parts[mi].size() > 2 || parts[di].size() > 2) return {};
    int y = year.toInt();
    // A short year is accepted only with ROC years: "113" and "0113" both become 2024, while
    // "5/12/24" in month-first order is refused rather than given a century.
    if (year.size() < 4 || (roc && year.startsWith('0'))) {
        if (!roc) return {};
        y += 1911;
    }
    return QDate(y, parts[mi].toInt(), parts[di].toInt());
}

int GetMmaxday(const QString& dateCode, const QString& year, const QString& month) {
    int y = year.trimmed().toInt();
    int m = month.trimmed().toInt() + 1;
    if (m == 13) {
        m = 1;
        ++y;
    }
    // `m` is already the following month, so the day before its first is the last day asked for:
    // "2024" and "02" give 2024-03-01 and then 29. If the order in force cannot read the text, the
    // result is 0.
    const QString text = dateText(QDate(y, m, 1), dateFormatFor(dateCode));
    const QDate first = ctod(text);
    return first.isValid() ? first.addDays(-1).day() : 0;
}

QString capdate(const QDate& d) {
    static const char* months[] = {"JAN.", "FEB.", "MAR.", "APR.", "MAY", "JUN.", "JUL.", "AUG.", "SEP.", "OCT.", "NOV.", "DEC."};
    // This check must come before the table is indexed, as an invalid date has month 0.
    if (!d.isValid()) return {};
    return QString("%1 %2 ,%3").arg(months[d.month() - 1]).arg(d.day()).arg(d.year(), 4, 10, QChar('0'));
}

}  // namespace zv
