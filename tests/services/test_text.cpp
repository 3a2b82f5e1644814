/*
 * Checks the text helpers that measure, cut, pad, convert and order strings by their CP950 bytes
 * instead of their Unicode characters. A Chinese character counts as two columns and an ASCII one
 * as one, so cutting and padding must never leave half a character.
 */
#include "services/text.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>

using namespace zv::text;

TEST(Text, WidthCutAndPadCountBig5Bytes) {
    struct Case {
        QString in;
        int width;
        int cutTo;
        QString cut;
    };
    const Case cases[] = {
        {"ABC", 3, 3, "ABC"},
        {"ABC", 3, 2, "AB"},
        {QStringLiteral("台北"), 4, 4, QStringLiteral("台北")},
        {QStringLiteral("台北"), 4, 3, QStringLiteral("台")},  // would split the second character
        {QStringLiteral("A台B"), 4, 2, "A"},
        {QStringLiteral("A台B"), 4, 3, QStringLiteral("A台")},
        {QStringLiteral("A台B"), 4, 5, QStringLiteral("A台B")},
        {"", 0, 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(big5Width(c.in), c.width);
        EXPECT_EQ(big5Cut(c.in, c.cutTo), c.cut);
        // Padding also cuts: whether the text is shorter or longer than `cutTo`, the result is
        // exactly that wide.
        EXPECT_EQ(big5Width(big5Pad(c.in, c.cutTo)), c.cutTo);
    }
    // Cutting to 3 leaves one character of width 2, and a blank fills the third column.
    EXPECT_EQ(big5Pad(QStringLiteral("台北"), 3), QStringLiteral("台 "));
}

TEST(Text, Cp950AndCp936RoundTrip) {
    const QString s = QStringLiteral("汽車租賃 ABC");
    const QByteArray b = toCp950(s);
    // Four Chinese characters of two bytes each, then a blank and three letters: 12 bytes.
    EXPECT_EQ(b.size(), 4 * 2 + 4);
    EXPECT_EQ(fromCp950(b), s);
    EXPECT_EQ(fromCp936(toCp936(QStringLiteral("汽车租赁"))), QStringLiteral("汽车租赁"));
    // A character CP950 cannot hold is replaced, not dropped silently.
    EXPECT_EQ(toCp950(QStringLiteral("A😀B")), QByteArray("A?B"));
}

TEST(Text, Big5OrderIsTheByteOrderOfCp950NotUnicode) {
    QStringList names = {QStringLiteral("王小明"), QStringLiteral("陳大文"), QStringLiteral("李四"),
                         QStringLiteral("張三"),   QStringLiteral("林一"),   "Amy"};
    QStringList byBytes = names;
    // Sorting by the converted bytes gives the expected order independently of `compareBig5`.
    std::sort(byBytes.begin(), byBytes.end(), [](const QString& a, const QString& b) { return toCp950(a) < toCp950(b); });
    QStringList byCollation = names;
    std::sort(byCollation.begin(), byCollation.end(), [](const QString& a, const QString& b) { return compareBig5(a, b) < 0; });
    EXPECT_EQ(byCollation, byBytes);
    QStringList byUnicode = names;
    std::sort(byUnicode.begin(), byUnicode.end());
    EXPECT_NE(byCollation, byUnicode);        // the fixture is chosen so the two orders differ
    EXPECT_EQ(compareBig5("AB  ", "AB"), 0);  // trailing blanks do not count
}
