/*
 * Tests the forms a user's rights take: ten flags packed into a string of ones and zeros, a
 * function number split into the two indexes of a cell, and stored lines that a login loads into
 * the environment's cells. The last test goes the whole way, from a cursor through packing and
 * saving to loading. The cells are shared by the process, so it clears them before and after.
 */
#include "app/rights.h"
#include "services/env.h"
#include "tests/schema/rc/rcfolder.h"

#include <gtest/gtest.h>

using namespace zv::app;

TEST(Rights, FlagsPackIntoTenCharactersAndBack) {
    RightsFlags all;
    all.fill(true);
    EXPECT_EQ(packRights(all), "1111111111");
    RightsFlags openAndPrint{};
    openAndPrint[0] = openAndPrint[5] = true;  // "可用" and "列印"
    EXPECT_EQ(packRights(openAndPrint), "1000010000");
    EXPECT_EQ(unpackRights("1000010000"), openAndPrint);
    EXPECT_EQ(unpackRights("10000"), (RightsFlags{true}));  // missing characters are unset
    EXPECT_EQ(unpackRights(""), RightsFlags{});
}

TEST(Rights, FunctionNumbersNameTheirCellOfTheMatrix) {
    EXPECT_EQ(functionPair("01-03"), std::optional(std::pair{1, 3}));
    EXPECT_EQ(functionPair("10 12"), std::optional(std::pair{10, 12}));
    EXPECT_EQ(functionPair(" 9- 1"), std::optional(std::pair{9, 1}));
    EXPECT_EQ(functionPair("AB-01"), std::nullopt);
    EXPECT_EQ(functionPair("01"), std::nullopt);

    EXPECT_TRUE(rightGranted("", 4));  // an unfilled cell grants every right
    EXPECT_TRUE(rightGranted("1111111111", 4));
    // The right is counted from 1 here: the "0" of 1110111111 is its fourth character. The flags
    // above are indexed from 0, so openAndPrint[5] is the sixth.
    EXPECT_FALSE(rightGranted("1110111111", 4));
    EXPECT_TRUE(rightGranted("111", 4));  // only a "0" denies
}

TEST(Rights, TheUsersWindowPacksEveryLineAndTheLoginFillsTheUsersCells) {
    zv::test::RcFolder f;
    zv::db::DataSession s("usermark", &f.db());
    zv::db::Cursor& lines = s.openView("useritem_v");
    for (const char* funno : {"01-01", "02-03"}) {
        lines.append();
        lines.setValue("logno", "ADMINISTRATOR");  // 13 characters
        lines.setValue("funno", funno);
        lines.setValue("ok0", true);
    }
    lines.goTop();
    // Fills the first line alone; the second keeps just the ok0 it was appended with and so packs
    // to 1000000000.
    for (int i = 0; i < kRightsFlags; ++i) lines.setValue("ok" + QString::number(i), true);
    packLineRights(lines);
    lines.goTop();
    EXPECT_EQ(lines.text("usright"), "1111111111");
    lines.skip();
    EXPECT_EQ(lines.text("usright"), "1000000000");
    ASSERT_TRUE(zv::db::saveCursors(f.db(), {{&lines, true}}).ok);
    f.row("rc.useritem", {{"logno", "ADMINISTRATOR"}, {"funno", "02-03"}, {"usright", "1011111111"}});
    f.row("rc.useritem", {{"logno", "ADMINISTRATOR"}, {"funno", "99-01"}, {"usright", "0000000000"}});
    // ADMINISTRA is the first ten characters of ADMINISTRATOR: were names compared at that length,
    // this line would fill cell (5, 1) for the wrong account.
    f.row("rc.useritem", {{"logno", "ADMINISTRA"}, {"funno", "05-01"}, {"usright", "0000000000"}});

    zv::env().clearRights();
    EXPECT_EQ(loadUserRights(f.db(), "ADMINISTRATOR"), 3);
    EXPECT_EQ(zv::env().right(1, 1), "1111111111");
    EXPECT_EQ(zv::env().right(2, 3), "1011111111");  // a later line for the same cell replaces an earlier one
    EXPECT_EQ(zv::env().right(5, 1), "");            // another account's line
    EXPECT_EQ(zv::env().right(3, 1), "");            // a function without a line stays unfilled
    zv::env().clearRights();
}
