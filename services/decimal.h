#pragma once
// Exact decimal numbers for N(w,d) fields and all money arithmetic: a 64-bit
// integer of units and a scale (the number of decimals). No binary floating point.
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace zv {

class DecimalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Decimal {
public:
    static constexpr int kMaxScale = 10;

    constexpr Decimal() = default;
    constexpr Decimal(int v) : units_(v) {}        // NOLINT: whole numbers convert freely
    constexpr Decimal(long long v) : units_(v) {}  // NOLINT
    static Decimal fromUnits(std::int64_t units, int scale);
    // Parses "-12.345", "12", ".5"; nullopt on anything else.
    static std::optional<Decimal> parse(const QString& text);
    // The decimal a double stands for, to fifteen significant digits (at most
    // kMaxScale decimals); nullopt when it is not finite or too large.
    static std::optional<Decimal> fromDouble(double d);
    // Parses or throws DecimalError.
    static Decimal fromString(const QString& text);

    std::int64_t units() const { return units_; }
    int scale() const { return scale_; }
    // The units at another scale, rounding half away from zero when it is smaller.
    std::int64_t unitsAt(int scale) const;

    // Rounded half away from zero to `decimals` places (0 to kMaxScale).
    Decimal round(int decimals) const;
    // Cut (towards zero) to `decimals` places.
    Decimal truncate(int decimals) const;
    bool isZero() const { return units_ == 0; }
    bool isNegative() const { return units_ < 0; }
    int sign() const { return units_ > 0 ? 1 : units_ < 0 ? -1 : 0; }
    Decimal abs() const;
    // Whole part towards zero as an integer.
    std::int64_t toInt64() const;
    double toDouble() const;  // for display geometry only, never for arithmetic

    // "-12.3400" with exactly `decimals` places (rounded), or the natural scale when -1.
    QString toString(int decimals = -1) const;

    Decimal operator-() const;
    // Sums are exact. A product keeps at most kMaxScale decimals and may round away
    // the decimals finer than its operands carry to fit 64 bits. Either throws
    // DecimalError when the value does not fit: never a wrap, never a silent loss
    // of the decimals the operands hold.
    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    friend Decimal operator*(const Decimal& a, const Decimal& b);
    // Quotient rounded half away from zero to max(scales, 6) places (fewer, down to
    // max(scales), when it is too large for six); throws on /0 and on overflow.
    friend Decimal operator/(const Decimal& a, const Decimal& b);
    Decimal divide(const Decimal& b, int decimals) const;
    Decimal& operator+=(const Decimal& b) { return *this = *this + b; }
    Decimal& operator-=(const Decimal& b) { return *this = *this - b; }
    Decimal& operator*=(const Decimal& b) { return *this = *this * b; }

    friend int compare(const Decimal& a, const Decimal& b);
    friend bool operator==(const Decimal& a, const Decimal& b) { return compare(a, b) == 0; }
    friend bool operator!=(const Decimal& a, const Decimal& b) { return compare(a, b) != 0; }
    friend bool operator<(const Decimal& a, const Decimal& b) { return compare(a, b) < 0; }
    friend bool operator<=(const Decimal& a, const Decimal& b) { return compare(a, b) <= 0; }
    friend bool operator>(const Decimal& a, const Decimal& b) { return compare(a, b) > 0; }
    friend bool operator>=(const Decimal& a, const Decimal& b) { return compare(a, b) >= 0; }

private:
    Decimal quotient(const Decimal& b, int decimals, int keep) const;
    std::int64_t units_ = 0;
    int scale_ = 0;
};

}  // namespace zv

Q_DECLARE_METATYPE(zv::Decimal)
