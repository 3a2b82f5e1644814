#include "modules/goodslines/accountmonth.h"
#include "modules/shared/currency.h"
#include "modules/goodslines/totals.h"
#include "tests/schema/st/stfolder.h"

#include <gtest/gtest.h>

using namespace zv;
using namespace zv::purchasing;

namespace {
Decimal d(const char* s) { return Decimal::fromString(s); }
}  // namespace

TEST(PurchaseTotals, LinesRoundBeforeSummingAndTaxFollowsKindAndSetting) {
    struct Case {
        QVector<PriceLine> lines;
        int taxmark;
        const char* currentTax;
        bool typed;
        const char *amount, *tax;
    };
    const QVector<PriceLine> halfs{{1, d("0.5")}, {1, d("0.5")}};
    const QVector<PriceLine> l1250{{10, 125}};
    const Case cases[] = {
        {halfs, kTaxAdded, "0", false, "2", "0"},      // each line rounded first: 1 + 1, tax 0.1 rounds to 0
        {l1250, kTaxAdded, "0", false, "1250", "63"},  // 62.5 rounds away from zero
        {l1250, kTaxIncluded, "0", false, "1250", "0"},  {l1250, kZeroRated, "0", false, "1250", "0"},
        {l1250, kTaxAdded, "70", false, "1250", "63"},    // a tax is typed only under the setting
        {l1250, kTaxIncluded, "70", true, "1250", "70"},  // a typed tax stays whatever the kind
        {l1250, kTaxAdded, "0", true, "1250", "63"},      // a tax of 0 on kind 1 is computed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.amount) + " kind " + std::to_string(c.taxmark));
        TaxOptions o;
        o.taxTyped = c.typed;
        const Totals t = documentTotals(c.lines, c.taxmark, d(c.currentTax), o);
        EXPECT_EQ(t.amount, d(c.amount));
        EXPECT_EQ(t.tax, d(c.tax));
        EXPECT_EQ(t.tamount, t.amount + t.tax);
    }
    TaxOptions eight;
    eight.taxRate = 8;
    EXPECT_EQ(documentTotals(l1250, kTaxAdded, 0, eight).tax, 100);
    EXPECT_EQ(taxAtRate(1250, d("5.00")), 63);
}

// As lines are typed the tax follows them where it is computed; a typed one stays.
TEST(PurchaseTotals, AComputedTaxFollowsTheLinesAndATypedOneStays) {
    struct Case {
        bool typed;
        int taxmark;
        const char *amountBefore, *currentTax;
        const char* expected;  // amount tax total, over lines summing to 1250
    };
    const Case cases[] = {
        {false, kTaxAdded, "1000", "50", "1250 63 1313"},    // computed: follows
        {false, kTaxAdded, "1000", "70", "1250 63 1313"},    // no typed taxes: computed whatever it held
        {false, kTaxIncluded, "1000", "50", "1250 0 1250"},  // another kind computes none
        {true, kTaxAdded, "0", "0", "1250 63 1313"},         // the first line of a new document
        {true, kTaxAdded, "1000", "50", "1250 63 1313"},     // the tax the amount before gave: computed
        {true, kTaxAdded, "1000", "70", "1250 70 1320"},     // typed: stays
        {true, kTaxIncluded, "1000", "30", "1250 30 1280"},  // typed under kind 2: stays
        {true, kTaxIncluded, "1250", "63", "1250 0 1250"},   // the computed tax, kind 2 chosen: none
        {true, kZeroRated, "1000", "0", "1250 0 1250"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed ? "typed " : "computed ") + std::to_string(c.taxmark) + " " + c.currentTax);
        TaxOptions o;
        o.taxTyped = c.typed;
        const Totals t = followingTotals({{10, 125}}, c.taxmark, d(c.currentTax), d(c.amountBefore), o);
        EXPECT_EQ(QString("%1 %2 %3").arg(t.amount.toString(0), t.tax.toString(0), t.tamount.toString(0)).toStdString(),
                  c.expected);
    }
}

TEST(PurchaseTotals, TaxInclusivePricesDivideByTheConfiguredRate) {
    TaxOptions o;
    o.amountDecimals = 0;
    o.priceDecimals = 2;
    const TaxExclusive r = pricesWithoutTax({{2, 105}, {1, 100}}, o);
    ASSERT_EQ(r.prices.size(), 2);
    EXPECT_EQ(r.prices[0], 100);
    EXPECT_EQ(r.prices[1], d("95.24"));
    EXPECT_EQ(r.totals.amount, 295);  // 200 + 95
    EXPECT_EQ(r.totals.tax, 15);      // 310 - 295
    EXPECT_EQ(r.totals.tamount, 310);
    EXPECT_EQ(r.taxmark, kTaxAdded);

    o.taxRate = 10;
    EXPECT_EQ(pricesWithoutTax({{1, 110}}, o).prices[0], 100);
}

TEST(AccountMonth, ClosingDayDecidesTheMonthInEitherForm) {
    struct Case {
        int day;
        QDate date;
        const char *shortRoc, *longRoc, *shortAd, *longAd;
    };
    const Case cases[] = {
        {25, {2024, 3, 25}, "1303", "011303", "2403", "202403"},
        {25, {2024, 3, 26}, "1304", "011304", "2404", "202404"},
        {31, {2024, 4, 30}, "1304", "011304", "2404", "202404"},  // 31 counts as 30
        {31, {2024, 3, 31}, "1304", "011304", "2404", "202404"},
        {30, {2024, 2, 28}, "1302", "011302", "2402", "202402"},  // in February 28
        {29, {2024, 2, 29}, "1303", "011303", "2403", "202403"},
        {25, {2024, 12, 26}, "1401", "011401", "2501", "202501"},  // year end
        {10, {2023, 12, 20}, "1301", "011301", "2401", "202401"},
        {0, {2024, 1, 31}, "1301", "011301", "2401", "202401"},    // no closing day
        {15, {2010, 12, 31}, "0001", "010001", "1101", "201101"},  // Republic year 99 ends, 100 begins
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString() + " day " + std::to_string(c.day));
        EXPECT_EQ(getdebtm(c.day, c.date, {true, true}), c.shortRoc);
        EXPECT_EQ(getdebtm(c.day, c.date, {false, true}), c.longRoc);
        EXPECT_EQ(getdebtm(c.day, c.date, {true, false}), c.shortAd);
        EXPECT_EQ(getdebtm(c.day, c.date, {false, false}), c.longAd);
    }
}

TEST(CurrencyRate, TheEarliestStoredRowOfACodeGivesTheRate) {
    test::StFolder st;
    st.db().exec(
        "INSERT INTO st.currency (curtype, exrate, datadate, pkno) VALUES "
        "('USD', 305000, '2024-01-01', 9), ('JPY', 2100, '', 1), ('USD', 320000, '2024-06-01', 2)");
    EXPECT_EQ(*currencyRate(st.db(), "USD"), d("30.5"));
    EXPECT_EQ(*currencyRate(st.db(), "JPY"), d("0.21"));
    EXPECT_FALSE(currencyRate(st.db(), "EUR"));
    EXPECT_EQ(conversionRate(0), 1);
    EXPECT_EQ(conversionRate(d("30.5")), d("30.5"));
}
