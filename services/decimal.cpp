#include "decimal.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace zv {
namespace {

__extension__ typedef __int128 i128;

constexpr i128 pow10(int n) {
    i128 r = 1;
    for (int i = 0; i < n; ++i) r *= 10;
    return r;
}

// Divides rounding half away from zero.
i128 divRound(i128 num, i128 den) {
    i128 q = num / den, r = num % den;
    if (r < 0) r = -r;
    i128 d = den < 0 ? -den : den;
    if (2 * r >= d) q += ((num < 0) != (den < 0)) ? -1 : 1;
    return q;
}

std::int64_t checked(i128 v) {
    if (v > INT64_MAX || v < INT64_MIN) throw DecimalError("decimal overflow");
    return static_cast<std::int64_t>(v);
}

// Brings a wide value to at most kMaxScale decimals and into 64 bits. Decimals
// beyond `keep` (those finer than the operands carry) may be rounded away to fit;
// a value that does not fit with `keep` decimals is an overflow, never a silent
// loss of the decimals the operands hold.
Decimal narrow(i128 units, int scale, int keep) {
    keep = std::min(keep, Decimal::kMaxScale);
    while (scale > Decimal::kMaxScale || (scale > keep && (units > INT64_MAX || units < INT64_MIN))) {
        units = divRound(units, 10);
        --scale;
    }
    return Decimal::fromUnits(checked(units), scale);
}

}  // namespace

Decimal Decimal::fromUnits(std::int64_t units, int scale) {
    if (scale < 0 || scale > kMaxScale) throw DecimalError("decimal scale out of range");
    Decimal d;
    d.units_ = units;
    d.scale_ = scale;
    return d;
}

std::optional<Decimal> Decimal::parse(const QString& input) {
    const QString text = input.trimmed();
    if (text.isEmpty()) return std::nullopt;
    qsizetype i = 0;
    bool neg = false;
    if (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+')) {
        neg = text[0] == QLatin1Char('-');
        ++i;
    }
    i128 units = 0;
    int scale = 0;
    bool point = false, digits = false;
    for (; i < text.size(); ++i) {
        QChar c = text[i];
        if (c == QLatin1Char('.') && !point) {
            point = true;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        digits = true;
        if (point) {
            if (scale == kMaxScale) continue;  // further decimals are below our precision
            ++scale;
        }
        units = units * 10 + (c.unicode() - '0');
        if (units > pow10(36)) return std::nullopt;
    }
    if (!digits) return std::nullopt;
    // Decimals past what 64 bits hold are rounded away; a whole part that does not fit is no number.
    while (scale > 0 && units > INT64_MAX) {
        units = divRound(units, 10);
        --scale;
    }
    if (units > INT64_MAX) return std::nullopt;
    return fromUnits(static_cast<std::int64_t>(neg ? -units : units), scale);
}

std::optional<Decimal> Decimal::fromDouble(double d) {
    if (!std::isfinite(d)) return std::nullopt;
    // Fifteen significant digits: what a double holds without its binary noise.
    const double mag = std::fabs(d);
    const int whole = mag < 1 ? 1 : int(std::floor(std::log10(mag))) + 1;
    if (whole > 19) return std::nullopt;
    QString s = QString::number(d, 'f', std::clamp(15 - whole, 0, kMaxScale));
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    auto r = parse(s);
    // Whole numbers too large for fifteen digits' fraction still fit as they are.
    if (!r && mag < 9.2e18) r = parse(QString::number(d, 'f', 0));
    return r;
}

Decimal Decimal::fromString(const QString& text) {
    auto d = parse(text);
    if (!d) throw DecimalError("not a number: " + text.toStdString());
    return *d;
}

std::int64_t Decimal::unitsAt(int scale) const {
    if (scale >= scale_) return checked(static_cast<i128>(units_) * pow10(scale - scale_));
    return checked(divRound(units_, pow10(scale_ - scale)));
}

Decimal Decimal::round(int decimals) const {
    if (decimals >= scale_) return *this;
    return fromUnits(unitsAt(decimals), decimals);
}

Decimal Decimal::truncate(int decimals) const {
    if (decimals >= scale_) return *this;
    return fromUnits(checked(units_ / pow10(scale_ - decimals)), decimals);
}

Decimal Decimal::abs() const { return fromUnits(units_ < 0 ? checked(-static_cast<i128>(units_)) : units_, scale_); }

std::int64_t Decimal::toInt64() const { return checked(units_ / pow10(scale_)); }

double Decimal::toDouble() const { return static_cast<double>(units_) / static_cast<double>(pow10(scale_)); }

QString Decimal::toString(int decimals) const {
    Decimal v = decimals < 0 ? *this : round(decimals);
    int scale = decimals < 0 ? v.scale_ : decimals;
    i128 u = static_cast<i128>(v.units_) * pow10(scale - v.scale_);
    bool neg = u < 0;
    if (neg) u = -u;
    // Written backwards into a buffer that holds any 128-bit value with its point and sign.
    char16_t buffer[48];
    char16_t* end = buffer + std::size(buffer);
    char16_t* at = end;
    int written = 0;
    do {
        if (scale > 0 && written == scale) *--at = u'.';
        *--at = char16_t(u'0' + static_cast<int>(u % 10));
        u /= 10;
        ++written;
    } while (u > 0 || written <= scale);
    if (neg) *--at = u'-';
    return QString(reinterpret_cast<const QChar*>(at), end - at);
}

Decimal Decimal::operator-() const { return fromUnits(checked(-static_cast<i128>(units_)), scale_); }

Decimal operator+(const Decimal& a, const Decimal& b) {
    int s = std::max(a.scale_, b.scale_);
    return narrow(static_cast<i128>(a.units_) * pow10(s - a.scale_) + static_cast<i128>(b.units_) * pow10(s - b.scale_), s, s);
}

Decimal operator-(const Decimal& a, const Decimal& b) { return a + (-b); }

Decimal operator*(const Decimal& a, const Decimal& b) {
    return narrow(static_cast<i128>(a.units_) * b.units_, a.scale_ + b.scale_, std::max(a.scale_, b.scale_));
}

Decimal Decimal::quotient(const Decimal& b, int decimals, int keep) const {
    if (b.units_ == 0) throw DecimalError("division by zero");
    // a/b = (ua/10^sa)/(ub/10^sb); result units at `decimals` = ua*10^(decimals+sb-sa)/ub
    int shift = decimals + b.scale_ - scale_;
    i128 num = units_, den = b.units_;
    if (shift >= 0) num *= pow10(shift);
    else den *= pow10(-shift);
    return narrow(divRound(num, den), decimals, keep);
}

Decimal Decimal::divide(const Decimal& b, int decimals) const { return quotient(b, decimals, decimals); }

Decimal operator/(const Decimal& a, const Decimal& b) {
    const int keep = std::max(a.scale_, b.scale_);
    return a.quotient(b, std::max(keep, 6), keep);
}

int compare(const Decimal& a, const Decimal& b) {
    int s = std::max(a.scale_, b.scale_);
    i128 x = static_cast<i128>(a.units_) * pow10(s - a.scale_);
    i128 y = static_cast<i128>(b.units_) * pow10(s - b.scale_);
    return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace zv
