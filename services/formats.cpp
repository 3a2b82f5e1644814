#include "formats.h"

#include "settings.h"

namespace zv {

QString getimk(int width, const QString& decimals) {
    const QString d = decimals.trimmed();
    if (d.isEmpty() || d == "0") return QString(std::max(width, 0), '9');
    const int n = d.toInt();
    return QString(std::max(width - n - 1, 0), '9') + "." + QString(std::max(n, 0), '9');
}

QString getpiccomma(int width, int decimals) {
    QString pic = "9,999,999,999,999,999,999";
    if (decimals > 0) pic += "." + QString(decimals, '9');
    pic = pic.right(std::max(width, 0));
    if (pic.startsWith(',')) pic.prepend('9');
    return pic;
}

namespace {
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

QString groupThousands(const QString& digits) {
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}
}  // namespace

QString getcomma(const Decimal& value, int width, int decimals) {
    const Decimal r = value.round(decimals);
    const QString plain = r.toString(decimals);  // "-12345.60"
    if (plain.size() > width) return value.round(0).toString(0);
    QString body = r.abs().toString(decimals);
    const qsizetype dot = body.indexOf('.');
    QString whole = dot < 0 ? body : body.left(dot);
    QString text = groupThousands(whole) + (dot < 0 ? QString() : body.mid(dot));
    if (r.isNegative()) text.prepend('-');
    const int field = width + floorDiv(width - decimals - 2, 3);
    return text.rightJustified(field, ' ');
}

QString dateFormatFor(const QString& code) {
    if (code == "1") return "MM/dd/yyyy";
    if (code == "2") return "yyyy/MM/dd";
    if (code == "3") return "dd/MM/yyyy";
    return "yyyy.MM.dd";
}

QString dtoc(const QDate& d) { return d.isValid() ? d.toString(dateFormatFor(getmark(31, 1))) : QString(); }

QDate ctod(const QString& text) { return QDate::fromString(text.trimmed(), dateFormatFor(getmark(31, 1))); }

int GetMmaxday(const QString& dateCode, const QString& year, const QString& month) {
    int y = year.trimmed().toInt();
    int m = month.trimmed().toInt() + 1;
    if (m == 13) {
        m = 1;
        ++y;
    }
    const QString text = QDate(y, m, 1).toString(dateFormatFor(dateCode));
    const QDate first = ctod(text);
    return first.isValid() ? first.addDays(-1).day() : 0;
}

QString capdate(const QDate& d) {
    static const char* months[] = {"JAN.", "FEB.", "MAR.", "APR.", "MAY", "JUN.",
                                   "JUL.", "AUG.", "SEP.", "OCT.", "NOV.", "DEC."};
    if (!d.isValid()) return {};
    return QString("%1 %2 ,%3").arg(months[d.month() - 1]).arg(d.day()).arg(d.year(), 4, 10, QChar('0'));
}

}  // namespace zv
