/*
 * Checks the money rules from a single line up to a whole reservation. enterLine changes a
 * ChargeLine in place after one box is entered, documentTotals adds tax to an amount, and
 * splitTotal goes the other way from a total. All of them take a ChargeSettings, which decides
 * rounding and whether a typed amount or tax is kept. The later tests run the same rules over
 * database cursors, where a header row must exist before lines are added or totals are written.
 */
#include "modules/shared/charges.h"
#include "modules/shared/docrules.h"
#include "modules/reservations/rsalc.h"
#include "tests/schema/rc/rcfolder.h"

#include "services/env.h"

#include <gtest/gtest.h>

using zv::Decimal;
using namespace zv::reservations;

namespace {

// Builds fractions from text, so an expected value such as 66.6666 never passes through binary
// floating point.
Decimal dec(const char* s) { return Decimal::fromString(s); }

// One entry into one box: the line before it, which box was entered, and the line expected
// afterwards.
struct LineCase {
    const char* name;
    LineRules rules;
    LineInput input;
    bool amountTyped;
    ChargeLine before;  // qty, list, rate, net, amount
    ChargeLine after;
};

}  // namespace

TEST(ChargeLines, EnteringABoxUpdatesTheLine) {
    const auto R = LineRules::Reservation;
    const auto O = LineRules::Rental;
    // The first case takes 90 % of 200 for a net price of 180, and 2 × 180 gives 360. A typed 100
    // over 3 pieces gives 33.3333, which is 66.6666 % of 50, both held to four decimals. In the
    // last case 1.5 × 33.33 is 49.995, rounded to 50. The two rule sets differ when there is no
    // list price to derive a rate from: 100 for a reservation, 0 for a rental.
    const LineCase cases[] = {
        {"list price sets a zero net price", R, LineInput::ListPrice, false, {2, 200, 90, 0, 0}, {2, 200, 90, 180, 360}},
        {"rate keeps a net price already set", O, LineInput::Rate, false, {2, 200, 90, 150, 0}, {2, 200, 90, 150, 300}},
        {"net price derives the rate", R, LineInput::NetPrice, false, {1, 200, 100, 150, 0}, {1, 200, 75, 150, 150}},
        {"reservation: no list price gives 100", R, LineInput::NetPrice, false, {1, 0, 0, 80, 0}, {1, 0, 100, 80, 80}},
        {"rental: no list price gives 0", O, LineInput::NetPrice, false, {1, 0, 0, 80, 0}, {1, 0, 0, 80, 80}},
        {"rental keeps a rate already set", O, LineInput::NetPrice, false, {1, 200, 90, 150, 0}, {1, 200, 90, 150, 150}},
        {"typed amount derives the price",
         R,
         LineInput::Amount,
         true,
         {3, 50, 0, 0, 100},
         {3, 50, dec("66.6666"), dec("33.3333"), 100}},
        {"typed amount without quantity", O, LineInput::Amount, true, {0, 50, 0, 20, 100}, {0, 50, 0, 0, 100}},
        {"amount not typed is recomputed", O, LineInput::Amount, false, {2, 50, 100, 50, 7}, {2, 50, 100, 50, 100}},
        {"quantity recomputes the amount",
         R,
         LineInput::Quantity,
         false,
         {dec("1.5"), 0, 0, dec("33.33"), 0},
         {dec("1.5"), 0, 0, dec("33.33"), 50}},
    };
    for (const auto& c : cases) {
        ChargeSettings s;
        s.amountDecimals = 0;
        s.amountTyped = c.amountTyped;
        // A copy, because enterLine writes its results into the line it is given.
        ChargeLine l = c.before;
        enterLine(l, c.input, c.rules, s);
        EXPECT_EQ(l.tradeqty, c.after.tradeqty) << c.name;
        EXPECT_EQ(l.saleprice2, c.after.saleprice2) << c.name;
        EXPECT_EQ(l.discrate, c.after.discrate) << c.name;
        EXPECT_EQ(l.saleprice, c.after.saleprice) << c.name;
        EXPECT_EQ(l.gamount, c.after.gamount) << c.name;
    }
}

TEST(ChargeTotals, TaxFollowsTheKindTheRateAndATypedTax) {
    struct Case {
        const char* name;
        int taxmark;
        bool custom;
        bool typed;
        Decimal held, amount, tax, tamount, rate;
    };
    // 5 % of 200 is 10, and the custom rate of 10 % gives 20. In the last case 5 % of 33.3 is
    // 1.665, rounded to 2; the amount itself is not rounded, so the total is 35.3. A held tax
    // survives only when typing is allowed and it is not 0.
    const Case cases[] = {
        {"kind 1 at 5 %", kTaxAdded, false, false, 0, 200, 10, 210, 5},
        {"kind 2 has no tax and stores 5", kTaxIncluded, false, false, 0, 200, 0, 200, 5},
        {"kind 1 at the custom rate", kTaxAdded, true, false, 0, 200, 20, 220, 10},
        {"kind 2 stores 5 beside a custom rate", kTaxIncluded, true, false, 0, 200, 0, 200, 5},
        {"a typed tax stays", kTaxAdded, false, true, 7, 200, 7, 207, 5},
        {"a typed 0 is computed", kTaxAdded, false, true, 0, 200, 10, 210, 5},
        {"a typed tax stays on kind 3", kZeroRated, false, true, 3, 200, 3, 203, 5},
        {"tax held without typing is computed", kTaxAdded, false, false, 3, dec("33.3"), 2, dec("35.3"), 5},
    };
    for (const auto& c : cases) {
        ChargeSettings s;
        s.amountDecimals = 0;
        s.customTaxRate = c.custom;
        // Set in every case, but it counts only when customTaxRate is on; the others still expect
        // 5.
        s.taxRate = 10;
        s.taxTyped = c.typed;
        const Totals t = documentTotals(c.amount, c.taxmark, c.held, s);
        EXPECT_EQ(t.tax, c.tax) << c.name;
        EXPECT_EQ(t.tamount, c.tamount) << c.name;
        EXPECT_EQ(taxRateFor(c.taxmark, s), c.rate) << c.name;
    }

    ChargeSettings s;
    s.amountDecimals = 0;
    // 210 / 1.05 is exactly 200, so nothing is rounded here.
    EXPECT_EQ(splitTotal(210, kTaxAdded, s).amount, 200);
    EXPECT_EQ(splitTotal(210, kTaxAdded, s).tax, 10);
    EXPECT_EQ(splitTotal(1000, kTaxAdded, s).amount, 952);  // 952.38 rounded, the tax takes the rest
    // 1000 - 952 = 48, so amount and tax add up to the total again.
    EXPECT_EQ(splitTotal(1000, kTaxAdded, s).tax, 48);
    // Kind 2 carries no separate tax, so the whole total is the amount.
    EXPECT_EQ(splitTotal(210, kTaxIncluded, s).amount, 210);
    EXPECT_EQ(splitTotal(210, kTaxIncluded, s).tax, 0);
}

TEST(ChargeDefaults, TaxKindAndCurrencyOfANewDocument) {
    // The setting counts from 0 and the kind from 1. Any other text, a blank included, falls to
    // kind 3.
    for (auto [setting, kind] : {std::pair{"0", 1}, {"1", 2}, {"2", 3}, {" ", 3}, {"7", 3}}) {
        ChargeSettings s;
        s.taxKind = setting;
        EXPECT_EQ(defaultTaxKind(s), kind) << setting;
    }
    EXPECT_EQ(defaultCurrency(""), "NTD");
    EXPECT_EQ(defaultCurrency("000"), "NTD");
    EXPECT_EQ(defaultCurrency("USD"), "USD");

    zv::test::RcFolder f;
    f.row("st.currency", {{"curtype", "USD"}, {"exrate", "30.5"}});
    f.row("st.currency", {{"curtype", "USD"}, {"exrate", "31"}});
    EXPECT_EQ(currencyRateOrOne(f.db(), "USD"), dec("30.5"));  // the first row of the code
    // A currency without a row gets the rate 1, so amounts pass through unchanged.
    EXPECT_EQ(currencyRateOrOne(f.db(), "JPY"), 1);
}

TEST(ChargeDefaults, ANewDocumentStartsWithTheDefaultItemsInStoredOrder) {
    zv::test::RcFolder f;
    zv::db::DataSession s("rsalc", &f.db());
    zv::db::Cursor& header = s.openView("rsalc_v");
    zv::db::Cursor& lines = s.openView("rsitem_v");
    // The header needs a current row, since adding lines also updates its imaxno.
    header.append();
    ChargeSettings settings;
    settings.amountDecimals = 0;
    EXPECT_EQ(addDefaultLines(f.db(), header, lines, settings), 0);  // no default items
    EXPECT_EQ(lines.count(), 0);
    EXPECT_EQ(header.integer("imaxno"), 0);

    f.row("rc.costi", {{"itemno", "Z9"}, {"unit", "次"}, {"amount", "99.5"}, {"bmark", 1}});
    // bmark 0 keeps A1 out of a new document.
    f.row("rc.costi", {{"itemno", "A1"}, {"amount", "500"}, {"bmark", 0}});
    f.row("rc.costi", {{"itemno", "B2"}, {"unit", "天"}, {"amount", "1200"}, {"bmark", 1}});
    // The sum is taken over rounded lines: 99.5 becomes 100, and 100 + 1200 = 1300.
    EXPECT_EQ(addDefaultLines(f.db(), header, lines, settings), 1300);
    ASSERT_EQ(lines.count(), 2);
    // The header holds the highest line key handed out, here the 2 of the second line.
    EXPECT_EQ(header.integer("imaxno"), 2);
    lines.goTop();
    // Z9 before B2 shows that lines follow storage order and not item number.
    EXPECT_EQ(lines.text("itemno"), "Z9");
    EXPECT_EQ(lines.text("unit"), "次");
    EXPECT_EQ(lines.decimal("saleprice2"), dec("99.5"));
    EXPECT_EQ(lines.decimal("saleprice"), dec("99.5"));
    EXPECT_EQ(lines.decimal("discrate"), 100);
    EXPECT_EQ(lines.decimal("tradeqty"), 1);
    EXPECT_EQ(lines.decimal("gamount"), 100);  // rounded to the amount decimals
    EXPECT_EQ(lines.integer("pkno"), 1);
    lines.skip();
    EXPECT_EQ(lines.text("itemno"), "B2");
    EXPECT_EQ(lines.integer("pkno"), 2);
    EXPECT_EQ(lines.decimal("line_no"), 2);
}

// The reservation's rules over its cursors, with no window.
TEST(ReservationRules, TotalsTakeTheTaxAfreshAndATickedMarkIsDatedToday) {
    zv::test::RcFolder f;
    zv::db::DataSession s("rsalc", &f.db());
    zv::db::Cursor& header = s.openView("rsalc_v");
    zv::db::Cursor& lines = s.openView("rsitem_v");
    header.append();
    // No gamount is set here; the expected 300 comes from 2 × 50 + 2 × 100.
    for (int price : {50, 100}) {  // two of each
        lines.append();
        lines.setValue("tradeqty", 2);
        lines.setValue("saleprice", price);
    }
    ChargeSettings settings;
    settings.amountDecimals = 0;
    settings.taxTyped = true;
    // std::any keeps its own copy, so the settings must be complete before this line.
    zv::fw::Document d(f.db(), header, {&lines}, std::any(settings), zv::fw::kEditing);

    // A typed tax stays only until a line or the tax kind changes.
    header.setValue("taxmark", kTaxAdded);
    // Differs from the computed 5 % of 300, which is 15, so the check shows the held tax being
    // replaced.
    header.setValue("tax", 7);
    reservationrules::documentTotals(d, "rsitem_v.gamount");
    EXPECT_EQ(header.decimal("amount"), 300);
    EXPECT_EQ(header.decimal("tax"), 15);
    EXPECT_EQ(header.decimal("tamount"), 315);
    header.setValue("tax", 7);
    // Runs the rule for a tax entry alone: the 7 stays and the total becomes 300 + 7.
    typedTaxTotal().rule(d, "tax");
    EXPECT_EQ(header.decimal("tamount"), 307);

    // The marks as the window declares them.
    const QDate today(2024, 5, 6);
    zv::env().set("_xtoday", today);
    struct Case {
        const char* mark;
        const char* date;
        int ticked;
        QDate expected;
    };
    // The last case clears a mark and expects the old date to stay.
    for (const Case& c : {Case{"chkmark", "chkdate", 1, today}, Case{"cancelmk", "cldate", 1, today},
                          Case{"obmark", "obtdate", 1, today}, Case{"chkmark", "chkdate", 0, QDate(2020, 1, 1)}}) {
        // An old date goes in first, so a rule that writes nothing can be told from one that
        // writes today.
        header.setValue(c.date, QDate(2020, 1, 1));
        header.setValue(c.mark, c.ticked);
        int ran = 0;
        for (const zv::fw::FieldRule& r : reservationDocument().rules)
            if (r.field == c.mark) {
                r.rule(d, c.mark);
                // Counted because a mark with no rule would pass the unticked case unnoticed, and
                // one with two rules would pass them all.
                ++ran;
            }
        EXPECT_EQ(ran, 1) << c.mark;
        EXPECT_EQ(header.date(c.date), c.expected) << c.mark << " " << c.ticked;
    }
}
