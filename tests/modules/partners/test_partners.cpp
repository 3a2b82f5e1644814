/*
 * Checks how a blank short name is cut from the full name, and how replacing or posting
 * prepayments and used credit moves the stored customer balances by the difference between old and
 * new entry.
 */
#include "modules/partners/partners.h"
#include "tests/schema/st/stfolder.h"

#include <gtest/gtest.h>

using namespace zv;
using namespace zv::partners;

TEST(ShortName, ABlankShortNameTakesTheHeadOfTheName) {
    struct Case {
        QString name, shortname, want;
    };
    // The limit is 8 bytes, a Chinese character counting two: A台北汽 takes 1 + 3 x 2 = 7, and one
    // more character would make 9.
    const Case cases[] = {
        {"Rental Partners Ltd", "", "Rental P"},
        {QStringLiteral("台北汽車租賃有限公司"), "", QStringLiteral("台北汽車")},  // 8 bytes: four characters
        {QStringLiteral("A台北汽車"), "", QStringLiteral("A台北汽")},              // never half a character
        {"Rental Partners Ltd", "RP", "RP"},                                       // an existing one stays
        {"Ace", "", "Ace"},
    };
    for (const auto& c : cases) EXPECT_EQ(shortNameFor(c.name, c.shortname), c.want) << c.name.toStdString();
}

TEST(CustomerBalances, DocumentsMoveTheirContributionBetweenCustomers) {
    test::StFolder st;
    st.db().exec("INSERT INTO st.ctm (ctmno, prepay, usecredit) VALUES ('A', 0, 0), ('B', 1000000, 50)");
    auto value = [&](const char* field, const char* code) {
        return st.db().scalar(QString("SELECT %1 FROM st.ctm WHERE ctmno = ?1").arg(field), {code}).toLongLong();
    };
    st.inTransaction([&](db::Database& db) {
        replacePrepay(db, {}, {"A", 100});          // a new prepayment
        replacePrepay(db, {"A", 100}, {"A", 150});  // edited from 100 to 150
        postPrepay(db, "B", -200);                  // a receipt using more than the balance
        replaceUsecredit(db, {"A", 0}, {"A", Decimal::fromString("300.6")});
        replaceUsecredit(db, {"A", Decimal::fromString("300.6")}, {"B", 400});  // moved to another customer
        postPrepay(db, "", 999);                                                // no customer: no posting
        postPrepay(db, "NOBODY", 999);
    });
    // Prepay is stored in ten-thousandths. A gets 100, then -100 + 150, so 150 is stored as
    // 1500000; B starts at 100 and may fall below zero, to -100.
    EXPECT_EQ(value("prepay", "A"), 1500000);
    EXPECT_EQ(value("prepay", "B"), -1000000);
    // Used credit is stored in whole units. The 300.6 taken out must cancel the 300.6 put in,
    // whatever the rounding, and B ends at 50 + 400.
    EXPECT_EQ(value("usecredit", "A"), 0);
    EXPECT_EQ(value("usecredit", "B"), 450);
}
