/*
 * Checks the rules for closing a rental with a return: the overtime hours between two moments, the
 * link a return leaves on its rental row, the joined item names of a return's lines, and the
 * copying of a rental into a new return. The link tests write through relinkRental and
 * unlinkRental inside a committed transaction, then read the rental row back with SQL. That row is
 * the shared state, so the steps within a link test build on each other and their order matters.
 */
#include "modules/rentals/retcar.h"
#include "modules/rentals/returns.h"
#include "tests/schema/rc/rcfolder.h"

#include <gtest/gtest.h>

using zv::Decimal;
using namespace zv::rentals;

TEST(Overtime, HoursFromTheAgreedToTheActualReturn) {
    const QDate d(2024, 3, 5);
    struct Case {
        QDate actualDate;
        const char* actualTime;
        QDate agreedDate;
        const char* agreedTime;
        std::optional<Decimal> hours;
    };
    // Zero and nullopt are different answers: an early return gives 0, not -0.50, while a blank
    // time, an invalid date or a time without its colon gives no answer. Past midnight, 00:20 less
    // 23:00 is 80 minutes, 80 / 60 = 1.333, kept as 1.33.
    const Case cases[] = {
        {d, "12:30", d, "10:00", Decimal::fromString("2.50")},
        {d, "09:30", d, "10:00", Decimal(0)},
        {d, "10:00", d, "10:00", Decimal(0)},
        {d.addDays(1), "00:20", d, "23:00", Decimal::fromString("1.33")},  // across midnight, to 2 decimals
        {d.addDays(2), "10:00", d, "10:00", Decimal(48)},
        {d, "12:30", d, "", std::nullopt},  // a blank agreed time keeps what the field holds
        {d, "12:30", QDate(), "10:00", std::nullopt},
        {d, "1230", d, "10:00", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(overtimeHours(c.actualDate, c.actualTime, c.agreedDate, c.agreedTime), c.hours)
            << c.actualTime << " " << c.agreedTime;
}

namespace {

class ReturnLinks : public ::testing::Test {
protected:
    void SetUp() override {
        f.row("rc.routp", {{"tradeno", "O1"}});
        f.row("rc.routp", {{"tradeno", "O2"}});
    }
    // Amounts read back raw, as integers scaled by 10000: 350.5 appears as 3505000.
    QString linkOf(const char* rental) {
        return f
            .scalar(
                "SELECT rtradeno || '|' || rdate || '|' || rtime || '|' || addcash FROM rc.routp "
                "WHERE tradeno = ?",
                {rental})
            .toString();
    }
    // The first argument is the rental the return named before this save, blank if none. It is
    // what lets relinkRental clear the old rental when the return moves to another.
    void save(const QString& stored, const ReturnLink& r) {
        zv::db::Transaction t(f.db());
        relinkRental(f.db(), stored, r);
        t.commit();
    }
    zv::test::RcFolder f;
    // Joining with || gives NULL if one column is NULL, so matching this text also needs a cleared
    // link to hold blanks and a zero.
    const QString unlinked = "|||0";
};

}  // namespace

TEST_F(ReturnLinks, AReturnLinksItsRentalAndMovesOrClearsTheLink) {
    // A manually numbered return of 12 characters is stored whole.
    const ReturnLink r{"RET-20240305", "O1", QDate(2024, 3, 5), "12:30", Decimal::fromString("350.5")};
    save("", r);
    EXPECT_EQ(linkOf("O1"), "RET-20240305|2024-03-05|12:30|3505000");

    ReturnLink moved = r;
    moved.otradeno = "O2";
    save("O1", moved);
    EXPECT_EQ(linkOf("O1"), unlinked);
    EXPECT_EQ(linkOf("O2"), "RET-20240305|2024-03-05|12:30|3505000");

    ReturnLink none = moved;
    none.otradeno = "";
    save("O2", none);  // a return that closes no rental
    EXPECT_EQ(linkOf("O2"), unlinked);

    // The count covers both rentals, since O1 and O2 were cleared by the steps before.
    save("", {"RET-2", "O9", QDate(2024, 3, 5), "10:00", 1});  // a rental not on file: nothing changes
    EXPECT_EQ(f.scalar("SELECT count(*) FROM rc.routp WHERE rtradeno <> ''").toInt(), 0);

    save("", r);
    zv::db::Transaction t(f.db());
    unlinkRental(f.db(), "O1", "RET-20240305");
    t.commit();
    EXPECT_EQ(linkOf("O1"), unlinked);
}

TEST_F(ReturnLinks, ASecondReturnCannotBreakTheFirstOnesLink) {
    // otherReturnOf needs this row as well as the link on O1: once it is deleted below, the same
    // call answers blank.
    f.row("rc.retcar", {{"tradeno", "R1"}, {"otradeno", "O1"}});
    save("", {"R1", "O1", QDate(2024, 3, 5), "10:00", 100});
    EXPECT_EQ(otherReturnOf(f.db(), "O1", "R2"), "R1");
    EXPECT_EQ(otherReturnOf(f.db(), "O1", "R1"), "");  // the return itself
    EXPECT_EQ(otherReturnOf(f.db(), "O2", "R2"), "");
    EXPECT_EQ(otherReturnOf(f.db(), "", "R2"), "");

    // A return that named O1 once and is saved or deleted later leaves R1's link alone.
    zv::db::Transaction t(f.db());
    // The link goes only if the rental still names the given return; O1 names R1, so R2 removes
    // nothing.
    unlinkRental(f.db(), "O1", "R2");
    t.commit();
    EXPECT_EQ(linkOf("O1"), "R1|2024-03-05|10:00|1000000");

    // A link to a return that is gone does not hold a rental.
    f.db().exec("DELETE FROM rc.retcar");
    EXPECT_EQ(otherReturnOf(f.db(), "O1", "R2"), "");
}

TEST(ReturnItems, TheItemListJoinsTheLinesItemNamesInLineOrder) {
    zv::test::RcFolder f;
    f.row("rc.costi", {{"itemno", "I1"}, {"itemname", " 超時費 "}});
    f.row("rc.costi", {{"itemno", "I2"}, {"itemname", "油資"}});
    f.row("rc.costi", {{"itemno", "I3"}, {"itemname", "清潔"}});
    zv::db::DataSession s("retcar", &f.db());
    zv::db::Cursor& lines = s.openView("rcitem_v");
    EXPECT_EQ(itemList(f.db(), lines), "");
    // Appended out of item number order, so a list sorted by number would fail. The spaces stored
    // around I1's name must not reach the result.
    for (const char* item : {"I2", "I1", "I3"}) {
        lines.append();
        lines.setValue("itemno", item);
    }
    EXPECT_EQ(itemList(f.db(), lines), "油資,超時費,清潔");
}

// The return's take-over of its rental, over its cursors with no window.
TEST_F(ReturnLinks, TheTakeOverCopiesTheRentalOrSaysWhyNot) {
    f.row("rc.routp", {{"tradeno", "O3"},
                       {"ctmno", "C1"},
                       {"ctmname", QStringLiteral("王小明")},
                       {"carno", "ABC-1"},
                       {"retdate", QDate(2024, 3, 5)},
                       {"rettime", "10:00"}});
    f.row("rc.retcar", {{"tradeno", "R9"}, {"otradeno", "O2"}});
    save({}, {"R9", "O2", QDate(2024, 3, 5), "12:00", 0});
    zv::db::DataSession s("retcar", &f.db());
    zv::db::Cursor& ret = s.openView("retcar_v");
    zv::db::Cursor& lines = s.openView("rcitem_v");
    ret.append();
    ret.setValue("tradeno", "R1");
    zv::fw::Document d(f.db(), ret, {&lines}, std::any(zv::reservations::ChargeSettings{}), zv::fw::kAdding);
    struct Case {
        const char* rental;
        const char* refusal;  // the start of the text said; empty: none
        bool copied;
    };
    // O7 is not on file: nothing is said and nothing is copied, so silence alone doesn't prove a
    // copy. O3 comes last because the checks after the loop read what it left in the cursor.
    for (const Case& c : {Case{"", "S 租車單號不可為空白", false}, Case{"O2", "S 此租車單已還車(還車單號 R9", false},
                          Case{"O7", "", false}, Case{"O3", "", true}}) {
        ret.setValue("otradeno", c.rental);
        ret.setValue("ctmname", "");
        // Called to discard earlier changes, so the later call reports only those made by
        // takeOver.
        d.takeChanged();
        const QString said = returnrules::takeOver(d);
        if (*c.refusal) EXPECT_TRUE(said.startsWith(QString::fromUtf8(c.refusal))) << c.rental << " " << said.toStdString();
        else EXPECT_TRUE(said.isEmpty()) << c.rental << " " << said.toStdString();
        EXPECT_EQ(ret.text("ctmname").trimmed() == QStringLiteral("王小明"), c.copied) << c.rental;
        // The overtime follows a copied agreed return.
        EXPECT_EQ(d.takeChanged().contains("retdate"), c.copied) << c.rental;
    }
    EXPECT_EQ(ret.date("retdate"), QDate(2024, 3, 5));
    EXPECT_EQ(ret.text("carno").trimmed(), "ABC-1");
}
