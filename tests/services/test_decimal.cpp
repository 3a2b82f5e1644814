/*
 * Pins down decimal arithmetic: rounding, exact sums and quotients, overflow, and conversion from
 * double. The tables give expected results as text, and operands too except in the double test, so
 * no binary fraction slips in before the operation under test. A null expected result stands for a
 * refusal: a DecimalError from the operators, an empty optional from fromDouble. The tests share
 * no state and can run in any order.
 */
#include "services/decimal.h"

#include <gtest/gtest.h>

#include <limits>

using zv::Decimal;

TEST(Decimal, RoundsHalfAwayFromZero) {
    struct Case {
        const char* in;
        int decimals;
        const char* out;
    };
    const Case cases[] = {
        {"0.5", 0, "1"},
        {"1.5", 0, "2"},
        {"2.5", 0, "3"},
        {"-0.5", 0, "-1"},
        {"-2.5", 0, "-3"},
        {"0.49", 0, "0"},
        {"1.005", 2, "1.01"},
        {"-1.005", 2, "-1.01"},
        {"1.00049", 4, "1.0005"},
        {"1.00045", 4, "1.0005"},
        {"-1.00045", 4, "-1.0005"},
        {"1.00044", 4, "1.0004"},
        {"12.3456", 2, "12.35"},
        {"12.3449", 2, "12.34"},
        {"99.995", 2, "100.00"},
        {"7", 2, "7.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // toString pads to the decimals asked for, so 7 at two decimals must read 7.00, and 99.995
        // has to carry through to 100.00.
        EXPECT_EQ(Decimal::fromString(c.in).round(c.decimals).toString(c.decimals), c.out);
    }
}

TEST(Decimal, ArithmeticIsExact) {
    EXPECT_EQ(Decimal::fromString("0.1") + Decimal::fromString("0.2"), Decimal::fromString("0.3"));
    // The exact product is 61.72839; rounding comes only after it and gives 61.73.
    EXPECT_EQ((Decimal::fromString("1234.5678") * Decimal::fromString("0.05")).round(2).toString(), "61.73");
    EXPECT_EQ(Decimal(10).divide(Decimal(3), 4).toString(), "3.3333");
    EXPECT_EQ(Decimal(-10).divide(Decimal(3), 2).toString(), "-3.33");
    EXPECT_EQ(Decimal(2).divide(Decimal(3), 2).toString(), "0.67");
    EXPECT_THROW(Decimal(1) / Decimal(0), zv::DecimalError);
    EXPECT_FALSE(Decimal::parse("12a").has_value());
    EXPECT_FALSE(Decimal::parse("").has_value());
    EXPECT_FALSE(Decimal::parse("1.2.3").has_value());
    EXPECT_EQ(Decimal::fromString("-.5").toString(), "-0.5");
    EXPECT_TRUE(Decimal::fromString("1.50") == Decimal::fromString("1.5"));
    EXPECT_LT(Decimal::fromString("-1"), Decimal::fromString("0.001"));
}

TEST(Decimal, OverflowIsAnErrorNotAWrap) {
    Decimal big = Decimal::fromUnits(INT64_MAX / 2, 0);
    // The first sum, 2^63 - 2, still fits in 64 bits; it is the third term that overflows.
    EXPECT_THROW(big + big + big, zv::DecimalError);
    EXPECT_THROW(Decimal::fromUnits(INT64_MAX, 0) * Decimal(2), zv::DecimalError);
    // A large product keeps its whole part and gives up decimals instead.
    Decimal p = Decimal::fromString("999999999999.9999") * Decimal::fromString("1.0001");
    EXPECT_EQ(p.round(2).toString(), "1000100000000.00");
}

TEST(Decimal, SumsAndProductsThatOutgrow64BitsAreErrors) {
    struct Case {
        const char* a;
        char op;
        const char* b;
        const char* result;  // nullptr: DecimalError
    };
    // The sums sit on the 64-bit edge: 92233720368547758.07 is 2^63 - 1 hundredths. A product may
    // drop decimals, but not below those of its finer operand: 123456789.12 * 1000000000 would fit
    // as a whole number, yet its 12345678912000000000 hundredths do not, so it throws.
    const Case cases[] = {
        {"92233720368547758.07", '+', "0.01", nullptr},  // the sum would need a 65th bit
        {"92233720368547758.00", '+', "0.07", "92233720368547758.07"},
        {"922337203.6854775807", '+', "0.0000000001", nullptr},  // never a silent loss of the last decimal
        {"-92233720368547758.08", '-', "0.01", nullptr},
        {"99999999999.99", '*', "99999999.99", nullptr},
        {"123456789.12", '*', "1000000000", nullptr},
        {"1234567890.1234", '*', "1234.5678", "1524157764060.287667"},  // finer decimals than the operands give way
        {"0.1", '*', "0.2", "0.02"},
        {"1000000000000", '/', "0.000001", nullptr},
        {"1", '/', "3", "0.333333"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + c.op + c.b);
        const Decimal a = Decimal::fromString(c.a), b = Decimal::fromString(c.b);
        // Deferred in a lambda so that only the operator can satisfy EXPECT_THROW; an operand that
        // failed to parse would throw earlier and fail the test.
        auto work = [&] { return c.op == '+' ? a + b : c.op == '-' ? a - b : c.op == '*' ? a * b : a / b; };
        if (!c.result) EXPECT_THROW(work(), zv::DecimalError);
        else EXPECT_EQ(work(), Decimal::fromString(c.result));
    }
}

TEST(Decimal, DoublesBecomeTheirFifteenDigitDecimal) {
    struct Case {
        double in;
        const char* out;  // nullptr: none
    };
    // As a double 0.1 + 0.2 is 0.30000000000000004, which is 0.3 at fifteen digits. 1e18 fits in
    // 64 bits, while 1e19 is past the limit of about 9.22e18.
    const Case cases[] = {
        {0.1 + 0.2, "0.3"},       {920000000.5, "920000000.5"},
        {9.3e8, "930000000"},     {123456789012.34, "123456789012.34"},
        {-0.000001, "-0.000001"}, {1e18, "1000000000000000000"},
        {1e19, nullptr},          {std::numeric_limits<double>::infinity(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const auto d = Decimal::fromDouble(c.in);
        if (!c.out) EXPECT_FALSE(d.has_value());
        else ASSERT_TRUE(d.has_value()) << c.out;
        if (c.out && d) {
            EXPECT_EQ(*d, Decimal::fromString(c.out));
        }
    }
}
