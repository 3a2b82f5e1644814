// The rental order's rules over its document, with no window: the cursors of a
// data session, the charge settings, and the rules keyed by the fields they read.
#include "modules/rentals/routp.h"
#include "tests/schema/rc/rcfolder.h"

#include "services/settings.h"
#include "services/text.h"

#include <gtest/gtest.h>

using zv::Decimal;
using zv::fw::Document;
using namespace zv::rentals;

namespace {

// Each test works on one new rental in memory cursors. The rules write their results into these
// cursors, and the tests read them back from there.
class RentalRules : public ::testing::Test {
protected:
    void SetUp() override {
        // Amounts are rounded to whole numbers, which the typed-tax check relies on.
        settings.amountDecimals = 0;
        rental.append();
        rental.setValue("tradeno", "O00001");
    }
    // std::any takes a copy of the settings, so a change to them must come before this call. That
    // is why the loops build a new Document for each case.
    Document doc() { return Document(f.db(), rental, {&lines}, std::any(settings), zv::fw::kAdding); }
    void line(const Decimal& gamount) {
        lines.append();
        lines.setValue("gamount", QVariant::fromValue(gamount));
    }
    void daysRule(const QString& v) { zv::setmark("1", 365, 1, v); }

    // The order of these members matters: the session needs the folder's database, and both
    // cursors are references into the session. They are destroyed in reverse.
    zv::test::RcFolder f;
    zv::db::DataSession s{"routp", &f.db()};
    zv::db::Cursor& rental = s.openView("routp_v");
    zv::db::Cursor& lines = s.openView("roitem_v");
    zv::reservations::ChargeSettings settings;
};

}  // namespace

TEST_F(RentalRules, TheRentalDaysFollowThePeriodByTheDaysRule) {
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
    // The hour cases show the steps: 48 hours make 2 days and 50 hours make 2.5. A return before
    // the rent keeps the 9 days held, but one at the same minute writes 0 and tells the user.
    const Case cases[] = {
        {"by hours, two whole days", "1", d1, "10:00", d3, "10:00", 2, false},
        {"by hours, a few hours more make a half day", "1", d1, "10:00", d3, "12:00", Decimal::fromString("2.5"), false},
        {"by hours, a return a minute early keeps the days", "1", d1, "10:00", d1, "09:59", 9, false},
        {"by hours, a return at the rent's minute is zero and said", "1", d1, "10:00", d1, "10:00", 0, true},
        {"no return date keeps the days", "1", d1, "10:00", QDate(), "10:00", 9, false},
        {"no rent date keeps the days", "0", QDate(), "10:00", d3, "10:00", 9, false},
    };
    for (const Case& c : cases) {
        daysRule(c.rule);
        rental.setValue("rentdate", c.from);
        rental.setValue("renttime", c.fromTime);
        rental.setValue("retdate", c.to);
        rental.setValue("rettime", c.toTime);
        // Resetting to 9 each time lets a kept value be told from a computed one, as no case
        // computes 9.
        rental.setValue("rdayqty", 9);
        // Messages of the previous case are dropped so that zeroSaid judges this one alone.
        f.scripted->shown.clear();
        Document d = doc();
        rentalrules::applyRentalDays(d);
        EXPECT_EQ(rental.decimal("rdayqty"), c.expected) << c.name;
        const bool said = !f.scripted->shown.empty() && f.scripted->shown.back().text.contains(QStringLiteral("租用天數為零"));
        EXPECT_EQ(said, c.zeroSaid) << c.name;
    }
}

TEST_F(RentalRules, TotalsFollowTheLinesTheTaxKindAndATypedTax) {
    struct Case {
        const char* name;
        bool taxTyped;
        int taxmark;
        Decimal heldTax;
        const char* cause;
        Decimal amount, tax, tamount;
    };
    // The field named as the cause decides about a typed tax: a change of the lines keeps 7 and
    // gives 307, while a change of taxmark replaces it with 5 % of 300 = 15.
    const Case cases[] = {
        {"tax added at 5 %", false, zv::reservations::kTaxAdded, 0, "roitem_v.gamount", 300, 15, 315},
        {"a typed tax stays when the lines change", true, zv::reservations::kTaxAdded, 7, "roitem_v", 300, 7, 307},
        {"another tax kind computes the tax afresh", true, zv::reservations::kTaxAdded, 7, "taxmark", 300, 15, 315},
        {"tax included has none", false, zv::reservations::kTaxIncluded, 0, "taxmark", 300, 0, 300},
    };
    // The lines are added once and shared by all cases; their sum of 300 must be found anew each
    // time.
    line(100);
    line(200);
    for (const Case& c : cases) {
        settings.taxTyped = c.taxTyped;
        rental.setValue("taxmark", c.taxmark);
        rental.setValue("tax", QVariant::fromValue(c.heldTax));
        Document d = doc();
        rentalrules::documentTotals(d, c.cause);
        EXPECT_EQ(rental.decimal("amount"), c.amount) << c.name;
        EXPECT_EQ(rental.decimal("tax"), c.tax) << c.name;
        EXPECT_EQ(rental.decimal("tamount"), c.tamount) << c.name;
    }
    // A typed tax: the total is the amount and the tax, at the amount decimals.
    rental.setValue("amount", 300);
    // 300 + 12.6 = 312.6, which rounds to 313 with no amount decimals.
    rental.setValue("tax", QVariant::fromValue(Decimal::fromString("12.6")));
    Document d = doc();
    rentalrules::totalOfTypedTax(d, "tax");
    EXPECT_EQ(rental.decimal("tamount"), 313);
}

TEST_F(RentalRules, AChargeItemFillsOnlyWhatTheLineLacksAndTheRentRefusalNamesItsField) {
    f.row("rc.costi", {{"itemno", "01"}, {"unit", QStringLiteral("天")}, {"amount", 1200}});
    lines.append();
    lines.setValue("itemno", "01");
    // The price typed beforehand differs from the item's 1200, so an overwrite would show. The
    // item's price goes to saleprice2 instead, and discrate becomes 100 whatever the two prices
    // are.
    lines.setValue("saleprice", 900);
    Document d = doc();
    rentalrules::itemEntered(d);
    EXPECT_EQ(lines.text("unit").trimmed(), QStringLiteral("天"));
    EXPECT_EQ(lines.decimal("saleprice"), 900);  // kept
    EXPECT_EQ(lines.decimal("saleprice2"), 1200);
    EXPECT_EQ(lines.decimal("discrate"), 100);
    EXPECT_EQ(lines.decimal("gamount"), 0);  // the total is not computed here
    // The rule reports no changed fields, so nothing further is triggered by filling the line.
    EXPECT_TRUE(d.takeChanged().isEmpty());

    // No period: the rent is refused, the focus asked for the field it names.
    f.scripted->answer(zv::kOk);
    // The answer to the refusal's message has to be queued before this call. A refused rent must
    // also leave no field marked as changed.
    rentalrules::calculateRent(d);
    EXPECT_FALSE(d.focusRequested().isEmpty());
    EXPECT_TRUE(d.takeChanged().isEmpty());
}
