/*
 * Checks the claim and ticket rules at three levels. Plain functions are called on values, rules
 * over line cursors run on rows appended to a view, and the summary of a rental's claims and
 * tickets is read back from rows inserted into a test database. The last test joins the pieces: a
 * header and its lines are bound in a document, an amount rule runs first, and the header total is
 * then taken from the lines.
 */
#include "modules/receivables/claims.h"
#include "modules/receivables/rcdebt.h"
#include "framework/controls/stdforms.h"
#include "tests/schema/rc/rcfolder.h"

#include <gtest/gtest.h>

using zv::Decimal;
using namespace zv::receivables;

namespace {
Decimal dec(const char* s) { return Decimal::fromString(s); }
}  // namespace

// The two 2s are the decimals kept for price and amount. With quantity 3 and a typed 100, the
// price becomes 100 / 3 = 33.33 and the amount 3 × 33.33 = 99.99, so the typed figure itself is
// not kept. Quantity 0 leaves nothing to divide by, and both values come back 0.
TEST(Claims, ATypedLineTotalSetsThePriceAndIsRoundedBack) {
    struct Case {
        ClaimLine before, after;
    };
    const Case cases[] = {
        {{3, 10, 30}, {3, 10, 30}},                       // agrees: nothing changes
        {{3, 10, 100}, {3, dec("33.33"), dec("99.99")}},  // the price from the total, the total from the price
        {{0, 10, 100}, {0, 0, 0}},                        // no quantity
    };
    for (const auto& c : cases) {
        ClaimLine l = c.before;
        enterClaimTotal(l, 2, 2);
        EXPECT_EQ(l.saleprice, c.after.saleprice);
        EXPECT_EQ(l.gamount, c.after.gamount);
    }
}

TEST(Claims, TheTotalAddsTheRoundedLinesAndTheSaveKeepsPricedNamedLines) {
    // Declared before the session so that it is destroyed after it: the session was given a
    // pointer to this folder's database.
    zv::test::RcFolder f;
    zv::db::DataSession s("rcdebt", &f.db());
    zv::db::Cursor& lines = s.openView("rcditem_v");
    struct Line {
        const char* goodno;
        const char* itkno;
        int line_no;
        const char* price;
        const char* amount;
        bool kept;
    };
    const Line rows[] = {
        {"G1", "", 1, "10", "100.004", true}, {"", "板金", 2, "10", "200.004", true},  // a category without a goods code
        {"G3", "", 3, "0", "300.004", false},                                          // priced 0
        {"", "", 4, "10", "0", false},                                                 // neither code nor category
        {"G5", "", 0, "10", "0", false},                                               // no line number
    };
    for (const auto& r : rows) {
        lines.append();
        lines.setValue("goodno", r.goodno);
        lines.setValue("itkno", r.itkno);
        lines.setValue("line_no", r.line_no);
        lines.setValue("saleprice", r.price);
        lines.setValue("gamount", r.amount);
    }
    // Each line is rounded before it is added: 100.00 + 200.00 + 300.00 = 600.00. Rounding the
    // plain sum, 600.012, would give 600.01 instead. The line priced 0 counts here too, as the
    // total does not apply the keep rule.
    EXPECT_EQ(claimTotal(lines, 2), dec("600.00"));
    int i = 0;
    for (lines.goTop(); !lines.eof(); lines.skip(), ++i) EXPECT_EQ(keepClaimLine(lines), rows[i].kept) << i;
}

// With currencies off, the setting is ignored: the code is blank and the rate 0, not 1. A ticket's
// currency takes no setting at all, so it is NTD or blank.
TEST(Claims, CurrencyOnlyWhileDocumentsCarryOne) {
    struct Case {
        bool onDocuments;
        const char* setting;
        const char* curtype;
        int exrate;
    };
    // Only a blank setting gives "NTD"; "000" is a currency code to a claim.
    const Case cases[] = {
        {false, "USD", "", 0}, {true, "USD", "USD", 1}, {true, "", "NTD", 1}, {true, "   ", "NTD", 1}, {true, "000", "000", 1}};
    for (const Case& c : cases) {
        const DocumentCurrency d = claimCurrency(c.onDocuments, c.setting);
        EXPECT_EQ(d.curtype, c.curtype) << c.setting;
        EXPECT_EQ(d.exrate, c.exrate) << c.setting;
    }
    EXPECT_EQ(ticketCurrency(true).curtype, "NTD");
    EXPECT_EQ(ticketCurrency(true).exrate, 1);
    EXPECT_EQ(ticketCurrency(false).curtype, "");
}

TEST(Claims, ARentalIsFullyClosedWhenEveryClaimAndTicketIs) {
    zv::test::RcFolder f;
    EXPECT_EQ(casesOf(f.db(), "O1").status(), "完全結案");  // none at all
    // O1 gets one closed claim and one closed ticket; marks 1 and 2 both count as closed. D2
    // belongs to O2, so its 50 must stay out of O1's sums.
    f.row("rc.rcdebt", {{"tradeno", "D1"}, {"otradeno", "O1"}, {"tamount", "100.5"}, {"clsmark", 1}});
    f.row("rc.rpunish", {{"tradeno", "P1"}, {"otradeno", "O1"}, {"punamo", 900}, {"okmark", 2}});
    f.row("rc.rcdebt", {{"tradeno", "D2"}, {"otradeno", "O2"}, {"tamount", 50}});
    RentalCases c = casesOf(f.db(), "O1");
    EXPECT_TRUE(c.allClosed);
    EXPECT_EQ(c.claims, dec("100.5"));
    EXPECT_EQ(c.tickets, 900);
    // One open claim is enough to reopen the rental, and its 10 still joins the sum: 100.5 + 10 =
    // 110.5.
    f.row("rc.rcdebt", {{"tradeno", "D3"}, {"otradeno", "O1"}, {"tamount", 10}, {"clsmark", 0}});
    c = casesOf(f.db(), "O1");
    EXPECT_EQ(c.status(), "未完全結案");
    EXPECT_EQ(c.claims, dec("110.5"));
    f.row("rc.rpunish", {{"tradeno", "P2"}, {"otradeno", "O2"}, {"okmark", 0}});
    EXPECT_FALSE(casesOf(f.db(), "O2").allClosed);
}

// The claim's rules over its document with no window: the quantity or the price
// entered gives the amount, a typed amount (where amounts are typed) moves the price,
// and the total follows the lines with the current line kept.
TEST(Claims, TheLineRulesKeepAmountPriceAndTotalInStep) {
    zv::test::RcFolder f;
    zv::db::DataSession s("rcdebt", &f.db());
    zv::db::Cursor& h = s.openView("rcdebt_v");
    zv::db::Cursor& lines = s.openView("rcditem_v");
    h.append();
    lines.append();
    // This line is never edited again; its 50 is the fixed part of each expected total. The line
    // appended after it stays current and is reused by the cases.
    lines.setValue("gamount", QVariant::fromValue(dec("50")));
    lines.append();
    struct Case {
        const char* what;
        bool amountTyped;
        const char* qty;
        const char* price;
        const char* amount;  // typed; nullptr: the quantity or the price was entered
        const char* priceAfter;
        const char* amountAfter;
        const char* total;
    };
    const Case cases[] = {
        {"quantity × price", false, "3", "10", nullptr, "10", "30", "80"},
        {"typed amount, typing off: kept as typed", false, "3", "10", "100", "10", "100", "150"},
        {"typed amount moves the price", true, "3", "10", "100", "33.33", "99.99", "149.99"},
        {"typed amount that agrees", true, "3", "10", "30", "10", "30", "80"},
        {"no quantity", true, "0", "10", "100", "0", "0", "50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new document for each case, because whether amounts are typed is handed over with the
        // settings when it is built.
        zv::fw::Document doc(f.db(), h, {&lines}, ClaimSettings{2, 2, c.amountTyped}, zv::fw::kAdding);
        // Quantity and price are set afresh, since the case before may have moved the price, as 10
        // to 33.33.
        lines.setValue("tradeqty", QVariant::fromValue(dec(c.qty)));
        lines.setValue("saleprice", QVariant::fromValue(dec(c.price)));
        if (c.amount) {
            lines.setValue("gamount", QVariant::fromValue(dec(c.amount)));
            claimrules::typedAmount(doc);
        } else {
            claimrules::lineAmount(doc);
        }
        // If the total left the cursor on another line, the price and amount checks below would
        // read the wrong row.
        const int at = lines.recno();
        claimrules::total(doc);
        EXPECT_EQ(lines.recno(), at);
        EXPECT_EQ(lines.decimal("saleprice"), dec(c.priceAfter));
        EXPECT_EQ(lines.decimal("gamount"), dec(c.amountAfter));
        EXPECT_EQ(h.decimal("tamount"), dec(c.total));
    }
}
