/*
 * Checks how a field declaration turns values into what a table can hold, and how a table
 * declaration becomes SQL. normalize() gives a typed value or throws FieldError, and toStorage()
 * gives the form kept in the database. tableDdl() and Catalog::check() work on whole declarations,
 * so no database is opened here.
 */
#include "services/db/schema.h"
#include "services/decimal.h"

#include <gtest/gtest.h>

#include <QDate>

using namespace zv::db;
using zv::Decimal;

TEST(Schema, CharFieldsRefuseWhatIsWiderThanTheirBig5Bytes) {
    FieldDef f = C("name", 4);
    struct Case {
        QString in;
        bool fits;
    };
    // Width counts Big5 bytes, two for a Chinese character, once trailing blanks are dropped: A台B
    // is 1 + 2 + 1 = 4 and fits, AB台B is 5 and does not.
    const Case cases[] = {
        {"ABCD", true},
        {"ABCDE", false},
        {QStringLiteral("台北"), true},
        {QStringLiteral("台北市"), false},
        {QStringLiteral("A台B"), true},
        {QStringLiteral("AB台B"), false},
        {"AB  ", true},
        {"ABCD   ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        if (c.fits) EXPECT_EQ(f.normalize(c.in).toString(), c.in.trimmed());
        else EXPECT_THROW(f.normalize(c.in), FieldError);
    }
}

TEST(Schema, NumericFieldsRoundToTheirDecimalsAndRefuseOverflow) {
    // The width takes in the point: five digits, the point and two decimals make 8.
    FieldDef f = N("amt", 8, 2);  // at most 99999.99
    EXPECT_EQ(f.normalize("99999.99").value<Decimal>().toString(), "99999.99");
    EXPECT_EQ(f.normalize("12.345").value<Decimal>().toString(), "12.35");
    // The double nearest to -1.005 lies just short of it, so rounding its binary value would give
    // -1.00; -1.01 needs the decimal reading, with halves going away from zero.
    EXPECT_EQ(f.normalize(-1.005).value<Decimal>().toString(), "-1.01");
    EXPECT_EQ(f.normalize(7).value<Decimal>().toString(), "7.00");
    EXPECT_THROW(f.normalize("100000.00"), FieldError);
    EXPECT_THROW(f.normalize("99999.995"), FieldError);  // rounds up past the width
    EXPECT_THROW(f.normalize("-99999.99"), FieldError);  // the sign takes a place too
    EXPECT_THROW(f.normalize("abc"), FieldError);
    EXPECT_EQ(N("small", 5, 2).normalize("-0.05").value<Decimal>().toString(), "-0.05");
    EXPECT_THROW(N("small", 4, 2).normalize("-0.05"), FieldError);  // the leading zero takes a place
    FieldDef n1 = N("flag", 1);
    EXPECT_EQ(n1.normalize(9).value<Decimal>().toString(), "9");
    EXPECT_THROW(n1.normalize(10), FieldError);
}

TEST(Schema, OtherTypesAndEmptyValues) {
    EXPECT_EQ(D("d").normalize("2026-12-21").toDate(), QDate(2026, 12, 21));
    EXPECT_FALSE(D("d").normalize("").toDate().isValid());
    EXPECT_THROW(D("d").normalize("2026-13-01"), FieldError);
    // No date is an invalid QDate in memory and empty text in storage.
    EXPECT_EQ(D("d").toStorage(QDate()).toString(), "");
    // Integer fields refuse a fraction, where numeric fields round it.
    EXPECT_THROW(I("i").normalize("1.5"), FieldError);
    EXPECT_THROW(I("i").normalize(qint64(1) << 40), FieldError);
    EXPECT_TRUE(L("l").normalize(".T.").toBool());
    // Stored as a whole number scaled by the decimals: 1.5 with 4 decimals is 1.5 * 10000 = 15000.
    EXPECT_EQ(N("a", 14, 4).toStorage(QVariant::fromValue(Decimal::fromString("1.5"))).toLongLong(), 15000);
    EXPECT_EQ(N("a", 14, 4).emptyValue().value<Decimal>(), Decimal(0));
}

TEST(Schema, DdlAndChecksComeFromTheDeclaration) {
    TableDef t{"rc",
               "rsitem",
               {C("rsalcno", 15), N("pkno", 5), D("datadate"), M("memo")},
               {{"rsitemn", "rsalcno + STR(pkno, 5, 0)", {"rsalcno", "pkno"}, false}}};
    QStringList ddl = tableDdl(t);
    ASSERT_EQ(ddl.size(), 2);
    EXPECT_TRUE(ddl[0].startsWith("CREATE TABLE rc.rsitem (_recno INTEGER PRIMARY KEY, rsalcno TEXT NOT NULL"));
    // The index is built on the listed columns, not on the STR() expression. SQLite wants the
    // database name before the index and not before the table.
    EXPECT_EQ(ddl[1], "CREATE INDEX rc.rsitem_rsitemn ON rsitem (rsalcno, pkno)");

    DatabaseDef def{"rc",
                    {t},
                    {{"rsitem_v",
                      ViewFamily::Edit,
                      "rsitem",
                      {},
                      ViewRows::KeyEquals,
                      "rsalcno",
                      "rsalc_v",
                      {"rsalcno"},
                      {"rsalcno", "pkno"},
                      true,
                      {}},
                     {"bad_v", ViewFamily::Edit, "rsitem", {"nosuch"}, ViewRows::All, {}, {}, {}, {}, true, {}}}};
    QStringList problems = Catalog::check(def);
    EXPECT_EQ(problems.size(), 2) << problems.join("\n").toStdString();  // unknown field; updates without a key
}
