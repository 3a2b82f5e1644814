/*
 * Pins down the text and check-digit helpers with fixed inputs and results: amounts in Chinese
 * capital numerals, prices written in a letter code, number checks and one-line memos. Each helper
 * is called directly and needs no set-up, so the tests share nothing.
 */
#include "services/numerals.h"

#include <gtest/gtest.h>

using namespace zv;

// Amounts come out in whole units, a half rounding away from zero first: 99999999.5 becomes
// 100000000 and so 壹億. Inner zeros get no character of their own (1005 is 壹仟伍).
TEST(Numerals, CapitalNumeralsOfAmounts) {
    const struct {
        const char* amount;
        QString text;
    } cases[] = {
        {"0", "圓整"},
        {"10", "壹拾圓整"},
        {"1005", "壹仟伍圓整"},
        {"100000", "壹拾萬圓整"},
        {"1234.5", "壹仟貳佰參拾伍圓整"},
        {"12345678", "壹仟貳佰參拾肆萬伍仟陸佰柒拾捌圓整"},
        {"99999999.5", "壹億圓整"},
        {"100000000", "壹億圓整"},
        {"1234567890.5", "壹拾貳億參仟肆佰伍拾陸萬柒仟捌佰玖拾壹圓整"},
        {"100000001", "壹億壹圓整"},
        {"1000000000000", "壹兆圓整"},
        {"-250", "＜負＞貳佰伍拾圓整"},
        {"-1234567890.5", "＜負＞壹拾貳億參仟肆佰伍拾陸萬柒仟捌佰玖拾壹圓整"},
    };
    for (const auto& c : cases) EXPECT_EQ(capprice(Decimal::fromString(c.amount)), c.text) << c.amount;
}

TEST(Numerals, CostCodeReplacesCharacterByCharacter) {
    // The code's characters stand for 0 to 9, then point, plus and minus, and the last argument
    // gives the decimals: 1250.50 reads B, C, F, A, point, F, A.
    EXPECT_EQ(ntop(Decimal::fromString("1250.5"), "ABCDEFGHIJ.+-", "2"), "BCFA.FA");
    EXPECT_EQ(ntop(Decimal::fromString("-7.25"), "ABCDEFGHIJ*+N", "1"), "NH*D");  // 7.25 shown as 7.3
    EXPECT_EQ(ntop(Decimal::fromString("12"), "ABCDEFGHIJ", " "), "BC");
    // Each replacement runs over what the ones before it left: 0 becomes 1, then
    // every 1 (the new one too) becomes X.
    EXPECT_EQ(ntop(Decimal::fromString("10"), "1X23456789.+-", "0"), "XX");
}

// Blanks around a number are ignored and a lower-case letter passes, but an unknown kind fails
// even with a number that kind C accepts.
TEST(Numerals, CheckDigitsOfBusinessAndIdentityNumbers) {
    const struct {
        const char* kind;
        const char* number;
        bool passes;
    } cases[] = {
        {"C", "04595257", true},    {"C", " 04595257 ", true},  {"C", "04595258", false},
        {"C", "12345676", true},                              // sum divisible by ten
        {"C", "12345675", true},                              // seventh digit 7: the sum plus one
        {"C", "12345674", false},   {"C", "0459525", false},  // seven characters, whatever the digits
        {"C", "045952570", false},  {"P", "A123456789", true},  {"P", "a123456789", true},
        {"P", "F131104093", true},  {"P", "A123456788", false}, {"P", "Z123456789", false},
        {"P", "1123456789", false}, {"P", "", false},           {"X", "04595257", false},
    };
    for (const auto& c : cases) EXPECT_EQ(chkid(c.kind, c.number), c.passes) << c.kind << " " << c.number;
}

TEST(Numerals, MemoOnOneLine) {
    // Line breaks go without a blank in their place, so the words on either side run together.
    EXPECT_EQ(getmemotrim("  first line\r\nsecond\nthird  \r\n"), "first linesecondthird");
    EXPECT_EQ(getmemotrim("one"), "one");
}
