/*
 * Checks how numbers and dates become masks, pictures and text, and how dates are read back. The
 * number tests pass width and decimals straight in. The date tests go through setting 1/31, which
 * setmark stores and the conversions then follow, so it has to be stored before each call that
 * relies on it. Tables pair an input with the exact result.
 */
#include "services/formats.h"
#include "services/settings.h"
#include "tests/support/runtimefixture.h"

using namespace zv;

class Formats : public test::RuntimeTest {};

TEST_F(Formats, MasksAndPictures) {
    // The width counts the point and the decimals: 13 less 3 for ".99" leaves ten nines.
    EXPECT_EQ(getimk(13, "2"), QString(10, '9') + ".99");
    EXPECT_EQ(getimk(13, " "), QString(13, '9'));
    EXPECT_EQ(getimk(14, "0"), QString(14, '9'));
    // Here the width counts separators too: 14 holds nine whole digits, two commas, the point and
    // two decimals.
    EXPECT_EQ(getpiccomma(14, 2), "999,999,999.99");
    EXPECT_EQ(getpiccomma(14, 0), "99,999,999,999");
    EXPECT_EQ(getpiccomma(11, 2), "9,999,999.99");
}

TEST_F(Formats, ThousandsSeparators) {
    struct Case {
        const char* value;
        int width, decimals;
        QString out;
    };
    // Padding goes beyond the width to make room for commas: width 10 with 2 decimals leaves seven
    // whole digits, so two commas and 12 characters. 999.5 rounds to 1000, too wide for 3; -0.4
    // rounds to 0 and loses its sign.
    const Case cases[] = {
        {"-12345.6", 10, 2, QString("-12,345.60").rightJustified(12)},
        {"987654321.876", 14, 2, QString("987,654,321.88").rightJustified(17)},
        {"0.004", 10, 2, QString("0.00").rightJustified(12)},
        {"-0.4", 8, 0, QString("0").rightJustified(10)},
        {"1234567", 6, 0, "1234567"},  // too wide: a whole number without separators
        {"999.5", 3, 0, "1000"},
    };
    for (const auto& c : cases) EXPECT_EQ(getcomma(Decimal::fromString(c.value), c.width, c.decimals), c.out) << c.value;
}

TEST_F(Formats, DatesFollowTheDateOrderSetting) {
    const QDate xmas(2012, 12, 25);
    struct Case {
        const char* code;
        const char* text;
    };
    const Case cases[] = {{"1", "12/25/2012"},
                          {"2", "2012/12/25"},
                          {"3", "25/12/2012"},
                          {"0", "101.12.25"},
                          {"7", "2012.12.25"}};  // 台灣年: the year from 1911
    for (const auto& c : cases) {
        setmark("1", 31, 1, c.code);
        EXPECT_EQ(dtoc(xmas), c.text) << c.code;
        EXPECT_EQ(ctod(c.text), xmas) << c.code;
    }
    setmark("1", 31, 1, "0");
    // The year is Gregorian even under code 0: February 2012 has 29 days, while 2012 + 1911 = 3923
    // is no leap year.
    EXPECT_EQ(GetMmaxday("0", "2012", "02"), 29);
    EXPECT_EQ(GetMmaxday("0", "2011", "02"), 28);
    EXPECT_EQ(GetMmaxday("0", "2012", "12"), 31);
    EXPECT_EQ(GetMmaxday("1", "2012", "02"), 0);  // a code that does not match 1/31 reads no date
    setmark("1", 31, 1, "1");
    EXPECT_EQ(GetMmaxday("1", "2000", "02"), 29);
    EXPECT_EQ(capdate(QDate(2012, 3, 5)), "MAR. 5 ,2012");
    EXPECT_EQ(capdate(QDate(2012, 5, 15)), "MAY 15 ,2012");
}

TEST_F(Formats, DatesAreReadInTheFormsClerksType) {
    struct Case {
        const char* order;  // setting 1/31
        const char* typed;
        QDate read;  // invalid: refused
    };
    const QDate may12(1980, 5, 12);
    // Under code 0 a short year counts from 1911: 69 is 1980 and 113 is 2024. Without separators
    // the length decides: seven digits hold a three-digit year, six a two-digit one, five are
    // refused. 2/30 gives an invalid date and does not roll into March.
    const Case cases[] = {
        {"0", "1980.05.12", may12},
        {"0", "19800512", may12},
        {"0", "1980/05/12", may12},
        {"0", "1980-5-12", may12},
        {"0", "1980 5 12", may12},
        {"0", "１９８０／５／１２", may12},
        {"0", "69/5/12", may12},
        {"0", "0690512", may12},
        {"0", "690512", may12},
        {"0", "113.1.31", QDate(2024, 1, 31)},
        {"2", "1980/05/12", may12},
        {"2", "19800512", may12},
        {"2", "69/5/12", QDate()},
        {"1", "05/12/1980", may12},
        {"1", "5-12-1980", may12},
        {"1", "05121980", may12},
        {"1", "19800512", may12},
        {"1", "1980/5/12", may12},
        {"3", "12/05/1980", may12},
        {"3", "12051980", may12},
        // Eight digits with a leading zero are the ROC year written in four, as the
        // numbers of that setting write it; in the Gregorian settings they stay year 113.
        {"0", "01130603", QDate(2024, 6, 3)},
        {"0", "0113.06.03", QDate(2024, 6, 3)},
        {"0", "0113/6/3", QDate(2024, 6, 3)},
        {"0", "20240603", QDate(2024, 6, 3)},
        {"2", "01130603", QDate(113, 6, 3)},
        {"2", "0113/06/03", QDate(113, 6, 3)},
        {"0", "1980/13/40", QDate()},
        {"0", "1980/2/30", QDate()},
        {"0", "80512", QDate()},
        {"0", "abc", QDate()},
        {"0", "", QDate()},
    };
    for (const Case& c : cases) {
        setmark("1", 31, 1, c.order);
        EXPECT_EQ(readTypedDate(QString::fromUtf8(c.typed)), c.read) << c.order << " " << c.typed;
    }
    setmark("1", 31, 1, "0");
}
