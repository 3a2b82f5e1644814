/*
 * Runs the rental rules over real view cursors and a test database: taking a reservation over and
 * marking it, joining identity texts, and working out days, totals and line prices. The fixture
 * holds one header row and a line cursor to which a test adds its own rows. Some functions take
 * the cursors directly, others take a Document built over the same cursors, so in both cases
 * results are read back from the cursors. The fixture is fresh for each test, but looped cases
 * share its rows, so a case has to reset the values it depends on.
 */
#include "modules/rentals/rental.h"
#include "modules/rentals/routp.h"
#include "modules/shared/docrules.h"
#include "tests/schema/rc/rcfolder.h"

#include "services/settings.h"

#include <gtest/gtest.h>

using zv::Decimal;
using namespace zv::rentals;

namespace {

// Member order matters: the session is built from the folder's database and both cursors come from
// the session, so f must precede s, and s must precede rental and lines.
class Rental : public ::testing::Test {
protected:
    void SetUp() override {
        // With no decimals, totals come out whole, which is what makes the typed tax of 12.6 end
        // in a rounded total further down.
        settings.amountDecimals = 0;
        rental.append();
        rental.setValue("tradeno", "O00001");
        rental.setValue("ctmname", "王小明");
        // Currency and payment differ from those of the reservation taken over later (JPY and
        // 999), so a wrongly copied value would show.
        rental.setValue("curtype", "USD");
        rental.setValue("moneypay", 50);
    }
    zv::test::RcFolder f;
    zv::db::DataSession s{"routp", &f.db()};
    zv::db::Cursor& rental = s.openView("routp_v");
    zv::db::Cursor& lines = s.openView("roitem_v");
    zv::reservations::ChargeSettings settings;

    // The rental's rules run over these cursors, with no window.
    zv::fw::Document doc() { return zv::fw::Document(f.db(), rental, {&lines}, std::any(settings), zv::fw::kAdding); }
    // Adds a line holding only its amount, enough for the totals. Decimal is not a type QVariant
    // has built in, hence fromValue.
    void line(const Decimal& gamount) {
        lines.append();
        lines.setValue("gamount", QVariant::fromValue(gamount));
    }
};

}  // namespace

// Both end days count, so 1 to 3 March is 3 days and a single day is 1. A reversed period or a
// null date gives 0, not a negative number.
TEST_F(Rental, TakeOverDaysCountBothEndsOnlyForAPeriodInOrder) {
    EXPECT_EQ(takeOverDays(QDate(2024, 3, 1), QDate(2024, 3, 3)), 3);
    EXPECT_EQ(takeOverDays(QDate(2024, 3, 1), QDate(2024, 3, 1)), 1);
    EXPECT_EQ(takeOverDays(QDate(2024, 3, 4), QDate(2024, 3, 3)), 0);
    EXPECT_EQ(takeOverDays(QDate(), QDate(2024, 3, 3)), 0);
}

TEST_F(Rental, TakingAReservationOverCopiesItsHeaderAndReplacesTheLines) {
    f.row("rc.rsalc", {{"rsalcno", "R00001"},
                       {"ctmno", "C001"},
                       {"ctmname", "陳大文"},
                       {"sex", 2},
                       {"remark", QString(70, 'r')},
                       {"taxmark", 1},
                       {"rentdate", QDate(2024, 3, 1)},
                       {"retdate", QDate(2024, 3, 4)},
                       {"renttime", "09:00"},
                       {"carno", "ABC-123"},
                       {"drimark", 1},
                       {"rlist", "台北-台中"},
                       {"curtype", "JPY"},
                       {"moneypay", 999},
                       {"octmno", "X"}});
    // The lines are stored in reverse, with pkno 7 and 3, so the checks below can tell sorted and
    // renumbered lines from plain copies.
    f.row("rc.rsitem", {{"rsalcno", "R00001"}, {"pkno", 7}, {"line_no", 2}, {"itemno", "B"}, {"gamount", 300}});
    f.row("rc.rsitem", {{"rsalcno", "R00001"},
                        {"pkno", 3},
                        {"line_no", 1},
                        {"itemno", "A"},
                        {"gamount", 100},
                        {"saleprice2", 100},
                        {"unit", "天"}});
    // Belongs to another reservation, so it must not turn up among the lines taken over.
    f.row("rc.rsitem", {{"rsalcno", "R00002"}, {"pkno", 1}, {"line_no", 1}, {"itemno", "Z"}});
    // A line already on the rental. It has to be gone afterwards, or the count would be 3.
    lines.append();
    lines.setValue("itemno", "OLD");

    ASSERT_TRUE(takeOverReservation(f.db(), "R00001", rental, lines, settings));
    EXPECT_EQ(rental.text("rsalcno"), "R00001");
    EXPECT_EQ(rental.text("ctmname"), "陳大文");
    EXPECT_EQ(rental.integer("sex"), 2);
    EXPECT_EQ(rental.text("remark"), QString(60, 'r'));  // cut to the rental's width
    EXPECT_EQ(rental.text("renttime"), "09:00");
    EXPECT_EQ(rental.text("carno"), "ABC-123");
    EXPECT_EQ(rental.text("rlist"), "台北-台中");
    // 1 to 4 March with both ends counted.
    EXPECT_EQ(rental.decimal("rdayqty"), 4);
    // Payments, currency and the fields no window sets stay the rental's own.
    EXPECT_EQ(rental.text("curtype"), "USD");
    EXPECT_EQ(rental.decimal("moneypay"), 50);
    EXPECT_EQ(rental.text("octmno"), "");

    ASSERT_EQ(lines.count(), 2);
    lines.goTop();
    EXPECT_EQ(lines.text("itemno"), "A");
    // pkno is numbered afresh from 1 (3 becomes 1, 7 becomes 2), and imaxno ends at the last
    // number given.
    EXPECT_EQ(lines.integer("pkno"), 1);
    EXPECT_EQ(lines.decimal("line_no"), 1);
    EXPECT_EQ(lines.text("unit"), "天");
    lines.skip();
    EXPECT_EQ(lines.text("itemno"), "B");
    EXPECT_EQ(lines.integer("pkno"), 2);
    EXPECT_EQ(rental.integer("imaxno"), 2);
    EXPECT_EQ(rental.decimal("amount"), 400);
    // The tax kind came over with the header: 100 + 300 = 400, 5 % of it is 20, and the total is
    // 420.
    EXPECT_EQ(rental.decimal("tax"), 20);
    EXPECT_EQ(rental.decimal("tamount"), 420);

    // A reservation without lines leaves none; one running backwards gives 0 days.
    f.row("rc.rsalc", {{"rsalcno", "R00003"}, {"rentdate", QDate(2024, 3, 5)}, {"retdate", QDate(2024, 3, 4)}});
    // The two lines of the first take-over are still there at this point, so a count of 0 shows
    // they are removed even when nothing replaces them.
    ASSERT_TRUE(takeOverReservation(f.db(), "R00003", rental, lines, settings));
    EXPECT_EQ(lines.count(), 0);
    EXPECT_EQ(rental.integer("imaxno"), 0);
    EXPECT_EQ(rental.decimal("rdayqty"), 0);
    EXPECT_EQ(rental.decimal("tamount"), 0);

    // An unknown number returns false and leaves the rental as the previous take-over left it.
    EXPECT_FALSE(takeOverReservation(f.db(), "R99999", rental, lines, settings));
    EXPECT_EQ(rental.text("rsalcno"), "R00003");
}

TEST_F(Rental, ATypedReservationNumberCopiesThePeriodAndComparesTheNames) {
    f.row("rc.rsalc",
          {{"rsalcno", "R1"}, {"ctmname", "王小明 "}, {"rentdate", QDate(2024, 3, 1)}, {"rettime", "18:00"}, {"carno", "X"}});
    // The result has three states: no value when the reservation is not found, true when the
    // customer names differ, false when they agree. The trailing space in the stored name does not
    // count as a difference.
    EXPECT_EQ(copyReservationPeriod(f.db(), "R1", rental), std::optional<bool>(false));
    EXPECT_EQ(rental.date("rentdate"), QDate(2024, 3, 1));
    EXPECT_EQ(rental.text("rettime"), "18:00");
    // Only the period is copied here; the reservation's car number X stays behind, unlike in a
    // full take-over.
    EXPECT_EQ(rental.text("carno"), "");
    rental.setValue("ctmname", "李四");
    EXPECT_EQ(copyReservationPeriod(f.db(), "R1", rental), std::optional<bool>(true));
    EXPECT_EQ(copyReservationPeriod(f.db(), "R2", rental), std::nullopt);
}

TEST_F(Rental, TheTakeOverMarkMovesWithTheReservationTheRentalNames) {
    f.row("rc.rsalc", {{"rsalcno", "R1"}});
    f.row("rc.rsalc", {{"rsalcno", "R2"}});
    // Joins mark and date into one text. A NULL date would make the whole result NULL, so "0 "
    // also shows that a cleared date is stored as empty text.
    auto mark = [&](const char* no) {
        return f.scalar("SELECT obmark || ' ' || obtdate FROM rc.rsalc WHERE rsalcno = ?", {no}).toString();
    };
    zv::db::Transaction t(f.db());
    moveTakeOverMark(f.db(), "", "R1", QDate(2024, 3, 1));
    EXPECT_EQ(mark("R1"), "1 2024-03-01");
    moveTakeOverMark(f.db(), "R1", "R2", QDate(2024, 3, 2));
    EXPECT_EQ(mark("R1"), "0 ");
    EXPECT_EQ(mark("R2"), "1 2024-03-02");
    // Old and new number are the same, so the mark must end up set with the new date. Clearing the
    // old number after setting the new one would leave it at 0.
    moveTakeOverMark(f.db(), "R2", "R2", QDate(2024, 3, 3));  // saved again under the same number
    EXPECT_EQ(mark("R2"), "1 2024-03-03");
    moveTakeOverMark(f.db(), "R2", "", QDate(2024, 3, 3));
    EXPECT_EQ(mark("R2"), "0 ");
    t.commit();
    // The transaction has been committed, so none is open and the call throws instead of writing.
    EXPECT_THROW(moveTakeOverMark(f.db(), "", "R1", QDate(2024, 3, 1)), std::logic_error);  // outside a save
}

TEST_F(Rental, ExtraDocumentsAndTickedIdTypesJoinTheirTexts) {
    rental.setValue("idcno", "A123");
    EXPECT_EQ(applyExtraIdNumbers(rental), "");
    EXPECT_EQ(rental.text("idcno"), "A123");  // nothing filled in: unchanged
    rental.setValue("idcno3", " P55 ");
    rental.setValue("idcno5", "D-9");
    // The filled fields are trimmed, joined by commas in field order, and replace idcno, so A123
    // is gone.
    EXPECT_EQ(applyExtraIdNumbers(rental), "P55,D-9");
    EXPECT_EQ(rental.text("idcno"), "P55,D-9");
    rental.setValue("idcno2", "12345678901234");
    rental.setValue("idcno4", "X");
    applyExtraIdNumbers(rental);
    // The full join, 12345678901234,P55,X,D-9, has 24 characters. The first 20 end exactly after
    // X, so the last number drops out.
    EXPECT_EQ(rental.text("idcno"), "12345678901234,P55,X");  // cut to 20

    for (const char* name : {"身分證", "駕照", "護照"}) f.row("rc.idtype", {{"idname", name}, {"chk", 1}});
    zv::db::Cursor& types = s.openView("idtype_tv", {}, false);
    fillIdTypes(f.db(), types);
    ASSERT_EQ(types.count(), 3);
    rental.setValue("idname", "舊");
    // The stored rows have chk 1, yet the filled view starts at 0, so nothing is joined and the
    // old text stays.
    EXPECT_EQ(applyTickedIdTypes(types, rental), "");  // every row starts unticked
    EXPECT_EQ(rental.text("idname"), "舊");
    types.goTop();
    types.setValue("chk", 1);
    // From the first row to the third, leaving the middle one unticked.
    types.skip(2);
    types.setValue("chk", 1);
    EXPECT_EQ(applyTickedIdTypes(types, rental), "身分證,護照");
    EXPECT_EQ(rental.text("idname"), "身分證,護照");
}

TEST_F(Rental, TheRentalDaysFollowThePeriodByTheDaysRule) {
    struct Case {
        const char* name;
        const char* rule;  // setting 1/365: "0" whole days, else by hours
        QDate from;
        const char* fromTime;
        QDate to;
        const char* toTime;
        Decimal expected;  // the days held before are 9
        bool zeroSaid;
    };
    const QDate d1(2024, 3, 1), d3(2024, 3, 3);
    // By hours, 1 March 10:00 to 3 March 12:00 is 50 hours: two days and a part, giving 2.5. A
    // return before the rent, or a missing date, leaves the 9 held before. Equal times give 0 and
    // a message.
    const Case cases[] = {
        {"by hours, two whole days", "1", d1, "10:00", d3, "10:00", 2, false},
        {"by hours, a few hours more make a half day", "1", d1, "10:00", d3, "12:00", Decimal::fromString("2.5"), false},
        {"by hours, a return a minute early keeps the days", "1", d1, "10:00", d1, "09:59", 9, false},
        {"by hours, a return at the rent's minute is zero and said", "1", d1, "10:00", d1, "10:00", 0, true},
        {"no return date keeps the days", "1", d1, "10:00", QDate(), "10:00", 9, false},
        {"no rent date keeps the days", "0", QDate(), "10:00", d3, "10:00", 9, false},
    };
    for (const Case& c : cases) {
        zv::setmark("1", 365, 1, c.rule);
        rental.setValue("rentdate", c.from);
        rental.setValue("renttime", c.fromTime);
        rental.setValue("retdate", c.to);
        rental.setValue("rettime", c.toTime);
        // Set again for each case, since the one before may have overwritten it; 9 is no case's
        // computed result, so finding it means the rule left the field alone.
        rental.setValue("rdayqty", 9);
        f.scripted->shown.clear();
        zv::fw::Document d = doc();
        rentalrules::applyRentalDays(d);
        EXPECT_EQ(rental.decimal("rdayqty"), c.expected) << c.name;
        // The emptiness test must come first, because back() on an empty container is undefined.
        const bool said = !f.scripted->shown.empty() && f.scripted->shown.back().text.contains(QStringLiteral("租用天數為零"));
        EXPECT_EQ(said, c.zeroSaid) << c.name;
    }
}

TEST_F(Rental, TotalsFollowTheLinesTheTaxKindAndATypedTax) {
    struct Case {
        const char* name;
        bool taxTyped;
        int taxmark;
        Decimal heldTax;
        const char* cause;
        Decimal amount, tax, tamount;
    };
    // The cause decides whether a typed tax survives. With 7 typed on 300, a change in the lines
    // keeps it (307), while a change of tax kind computes 5 % again (15, so 315).
    const Case cases[] = {
        {"tax added at 5 %", false, zv::reservations::kTaxAdded, 0, "roitem_v.gamount", 300, 15, 315},
        {"a typed tax stays when the lines change", true, zv::reservations::kTaxAdded, 7, "roitem_v", 300, 7, 307},
        {"another tax kind computes the tax afresh", true, zv::reservations::kTaxAdded, 7, "taxmark", 300, 15, 315},
        {"tax included has none", false, zv::reservations::kTaxIncluded, 0, "taxmark", 300, 0, 300},
    };
    line(100);
    line(200);
    for (const Case& c : cases) {
        // Must be set before doc(), which copies the settings into the document; a later change
        // would not reach the rule.
        settings.taxTyped = c.taxTyped;
        rental.setValue("taxmark", c.taxmark);
        rental.setValue("tax", QVariant::fromValue(c.heldTax));
        zv::fw::Document d = doc();
        rentalrules::documentTotals(d, c.cause);
        EXPECT_EQ(rental.decimal("amount"), c.amount) << c.name;
        EXPECT_EQ(rental.decimal("tax"), c.tax) << c.name;
        EXPECT_EQ(rental.decimal("tamount"), c.tamount) << c.name;
    }
    // A typed tax: the total is the amount and the tax, at the amount decimals.
    rental.setValue("amount", 300);
    rental.setValue("tax", QVariant::fromValue(Decimal::fromString("12.6")));
    zv::fw::Document d = doc();
    zv::reservations::typedTaxTotal().rule(d, "tax");
    // 300 + 12.6 = 312.6, rounded to 313 at zero decimals.
    EXPECT_EQ(rental.decimal("tamount"), 313);
}

TEST_F(Rental, AChargeItemFillsOnlyWhatTheLineLacksAndTheRentRefusalNamesItsField) {
    f.row("rc.costi", {{"itemno", "01"}, {"unit", QStringLiteral("天")}, {"amount", 1200}});
    lines.append();
    lines.setValue("itemno", "01");
    lines.setValue("saleprice", 900);
    zv::fw::Document d = doc();
    rentalrules::itemEntered(d);
    EXPECT_EQ(lines.text("unit").trimmed(), QStringLiteral("天"));
    EXPECT_EQ(lines.decimal("saleprice"), 900);  // kept
    EXPECT_EQ(lines.decimal("saleprice2"), 1200);
    // The rate is filled as 100 and not derived from the prices; 900 against 1200 would be 75.
    EXPECT_EQ(lines.decimal("discrate"), 100);
    EXPECT_EQ(lines.decimal("gamount"), 0);  // the total is not computed here
    EXPECT_TRUE(d.takeChanged().isEmpty());

    // No period: the rent is refused, the focus asked for the field it names.
    f.scripted->answer(zv::kOk);
    rentalrules::calculateRent(d);
    EXPECT_FALSE(d.focusRequested().isEmpty());
    EXPECT_TRUE(d.takeChanged().isEmpty());
}
