/*
 * Turns values into the text or verdict a document needs, each function working on its arguments
 * alone. Amounts are broken into digits and written in Chinese capitals, or formatted and swapped
 * for code characters. The two number checks add up weighted digits and test the total against a
 * multiple of ten; both are reached through one entry that picks by kind.
 */
#include "numerals.h"

#include <QRegularExpression>
#include <QStringList>

namespace zv {

QString capprice(const Decimal& amount) {
    static const QString digits[] = {"", "壹", "貳", "參", "肆", "伍", "陸", "柒", "捌", "玖"};
    static const QString places[] = {"仟", "佰", "拾", ""};
    // 京 holds the highest group a 64-bit whole number reaches.
    static const QString groups[] = {"京", "兆", "億", "萬", ""};
    constexpr int kGroups = 5;
    std::int64_t whole = amount.abs().round(0).toInt64();
    // Digits fill from the right with the units at index 19, so each four slots line up with one
    // group. 10500 sets d[15] to 1 and d[17] to 5 and reads 壹萬伍佰圓整; 0 leaves just 圓整.
    int d[kGroups * 4] = {};
    for (int i = kGroups * 4 - 1; i >= 0 && whole > 0; --i, whole /= 10) d[i] = int(whole % 10);
    QString out;
    for (int g = 0; g < kGroups; ++g) {
        bool any = false;
        for (int p = 0; p < 4; ++p) {
            const int digit = d[g * 4 + p];
            if (digit == 0) continue;
            out += digits[digit] + places[p];
            any = true;
        }
        // A group of four zeros must not write its unit, or 100000000 would read 京兆壹億萬圓整.
        if (any) out += groups[g];
    }
    out += "圓整";
    return amount.isNegative() ? "＜負＞" + out : out;
}

QString ntop(const Decimal& number, const QString& code, const QString& decimals) {
    const QString d = decimals.trimmed().left(1);
    const int places = d.size() == 1 && d[0].isDigit() ? d[0].digitValue() : 0;
    QString text = number.toString(places);
    // Padded or cut to exactly 13 characters, so key[i] exists for each character of plain.
    const QString key = code.leftJustified(13, ' ', true);
    static const QString plain = "0123456789.+-";
    // Later swaps also hit characters put in by earlier ones: with a code beginning "1A", a 0
    // becomes 1 and then A.
    for (int i = 0; i < plain.size(); ++i) text.replace(plain[i], key[i]);
    return text;
}

namespace {

// A digit's value; any other character counts as 0.
int digitAt(const QString& s, int i) { return i < s.size() && s[i].isDigit() ? s[i].digitValue() : 0; }

// Adds the two digits of each weighted product. A 7 in the seventh place gives 28, so 10, which
// may also count as 1: 12345675 sums to 39 and passes because 39 + 1 is 40.
bool businessNumberPasses(const QString& n) {
    if (n.size() != 8) return false;
    static const int weights[] = {1, 2, 1, 2, 1, 2, 4, 1};
    int sum = 0;
    for (int i = 0; i < 8; ++i) {
        const int product = digitAt(n, i) * weights[i];
        sum += product / 10 + product % 10;
    }
    return sum % 10 == 0 || (digitAt(n, 6) == 7 && (sum + 1) % 10 == 0);
}

// The letter's code counts its tens once and its units nine times, the next eight digits weigh 8
// down to 1, and the last digit counts once. A123456789 gives 1 + 120 + 9 = 130 and passes.
bool identityNumberPasses(const QString& n) {
    // The two-digit code of each first letter, A to Z.
    static const int codes[] = {10, 11, 12, 13, 14, 15, 16, 17, 34, 18, 19, 20, 21,
                                22, 35, 23, 24, 25, 26, 27, 28, 29, 32, 30, 31, 33};
    if (n.isEmpty()) return false;
    const QChar first = n[0].toUpper();
    if (first < 'A' || first > 'Z') return false;
    const int code = codes[first.unicode() - 'A'];
    int sum = code / 10 + 9 * (code % 10);
    for (int i = 1; i <= 8; ++i) sum += digitAt(n, i) * (9 - i);
    sum += digitAt(n, int(n.size()) - 1);
    return sum % 10 == 0;
}

}  // namespace

bool chkid(const QString& kind, const QString& number) {
    const QString k = kind.trimmed().toUpper();
    const QString n = number.trimmed();
    if (k == "C") return businessNumberPasses(n);
    if (k == "P") return identityNumberPasses(n);
    return false;
}

QString getmemotrim(const QString& text) {
    static const QRegularExpression lineBreak("\r\n|\r|\n");
    // Only the ends of the whole text are trimmed, so blanks beside an inner line break stay: "a
    // \nb" becomes "a b".
    return text.trimmed().split(lineBreak).join(QString());
}

}  // namespace zv
