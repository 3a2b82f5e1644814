/*
 * Checks how a rent is worked out, from single formulas up to a price list edited and saved. The
 * plain tests cover percentages, tiers and the count of rental days without a database. The
 * fixture tests store two entries for one model with special prices, then ask for the rent day by
 * day, where the first rule that applies sets each day's price. The last test follows an entry
 * through the steps of its window: start, percentages, recalculation, preparation and save, in
 * that order. Amounts are compared as decimals, so a wrong rounding shows up as a failure.
 */
#include "fixture.h"
#include "modules/vehicles/pricelist.h"
#include "modules/vehicles/pricing.h"

using namespace zv;
using namespace zv::vehicles;

namespace {

// Decimals are built from text, so a value such as 333.3333 is exact and not a binary
// approximation.
Decimal dec(const char* s) { return Decimal::fromString(s); }
QVariant money(const char* s) { return QVariant::fromValue(dec(s)); }

// A fixture price list: one entry with every rule, a second entry for the same
// model stored later, and special prices for a named customer C1 and for the
// general customer G.
class PriceListTest : public test::ModuleDataTest {
protected:
    void SetUp() override {
        ModuleDataTest::SetUp();
        QVector<QPair<QString, QVariant>> e = {{"chargeno", "P1"}, {"carbrand", "TOYOTA"},      {"carsize", "ALTIS"},
                                               {"carcap", "1800"}, {"dayprice", money("1000")}, {"rentprice", money("2000")}};
        // Each amount tells which rule and number produced it. Without a driver a weekday costs
        // 100 times its number and a tier 10 times; with a driver both are doubled. So 600 is
        // weekday 6, Saturday, and 70 is tier 7.
        for (int n = 1; n <= 7; ++n) {
            const QString i = QString::number(n);
            e << QPair<QString, QVariant>{"wdcharge" + i, 100 * n} << QPair<QString, QVariant>{"wrcharge" + i, 200 * n}
              << QPair<QString, QVariant>{"ddcharge" + i, 10 * n} << QPair<QString, QVariant>{"drcharge" + i, 20 * n};
        }
        // Tiers 1, 2 and 3 begin at 1, 3 and 7 days; the limits of tiers 4 to 7 are not set.
        e << QPair<QString, QVariant>{"damount1", 1} << QPair<QString, QVariant>{"damount2", 3}
          << QPair<QString, QVariant>{"damount3", 7};
        addRow("carcharge", e);
        // The base price 9999 would stand out in the results if this second entry were taken
        // instead of P1.
        addRow(
            "carcharge",
            {{"chargeno", "P2"}, {"carbrand", "TOYOTA"}, {"carsize", "ALTIS"}, {"carcap", "1800"}, {"dayprice", money("9999")}});
        // Overlaps with the next line on 2026-05-02 for the same customer. The expected 500 for
        // that day shows that the special price stored first wins over the 1 stored later.
        addSpecial("P1", "2026-05-01", "2026-05-03", "C1", "500", "900");
        addSpecial("P2", "2026-05-02", "2026-05-02", "C1", "1", "2");  // later in stored order
        // Belongs to P2, but the expected prices use it although P1 is the entry found: special
        // prices are gathered from all entries of the model.
        addSpecial("P2", "2026-05-04", "2026-05-04", "G", "400", "800");
        addSpecial("P1", "", "2026-04-30", "G", "300", "600");  // open towards the past
        addSpecial("P1", "2026-05-06", "", "C1", "7", "7");     // no end date: covers no day
    }

    // The last two amounts are the daily price without and with a driver. An empty date text
    // leaves that end of the period blank.
    void addSpecial(const char* chargeno, const char* from, const char* to, const char* ctmno, const char* d, const char* r) {
        addRow("carchargei", {{"chargeno", chargeno},
                              {"begindate", from},
                              {"enddate", to},
                              {"ctmno", ctmno},
                              {"dcharge", money(d)},
                              {"rcharge", money(r)}});
    }

    // Switches the first entry's rules on or off.
    void setFlags(int holiday, int tiers, int weekdays) {
        // The order of the parameters is special prices, tiers, weekdays. P2 keeps its own flags,
        // which play no part as long as P1 is the entry found.
        db().exec("UPDATE rv.carcharge SET holidaymk = ?, muldmk = ?, dmk = ? WHERE chargeno = 'P1'", {holiday, tiers, weekdays});
    }

    // The number of days is passed in and not worked out from the two dates, so a case has to keep
    // them in agreement itself. G is the general customer, whose special prices serve a blank
    // customer and any customer without one of their own.
    PriceListRent rent(const char* from, const char* to, const char* days, bool driver, const char* ctmno, PriceSource source,
                       bool hours = false) {
        RentRequest r{{"TOYOTA", "ALTIS", "1800"},
                      QDate::fromString(from, Qt::ISODate),
                      QDate::fromString(to, Qt::ISODate),
                      dec(days),
                      driver,
                      ctmno};
        return priceListRent(db(), r, {source, "G", hours, 4}, {});
    }
};

// Turns the daily prices into whole-number texts, so that a list can be compared in one step and a
// failure prints every day.
QStringList prices(const PriceListRent& r) {
    QStringList out;
    for (const auto& d : r.days) out << d.price.toString(0);
    return out;
}

}  // namespace

// The amount is rounded once, from the full product. 1234.5 at 33.3333 percent is about 411.4996,
// which gives 411.50 with two decimals but 411 with none; rounding the 411.50 again would give
// 412. Exact halves go up: 5 at 10 percent is 0.5 and becomes 1, and 0.125 becomes 0.13.
TEST(Pricing, PercentagesRoundToTheAmountDecimalsHalfAwayFromZero) {
    struct Case {
        const char* base;
        const char* percent;
        int decimals;
        const char* amount;
    };
    const Case cases[] = {
        {"1000", "50", 0, "500"},
        {"1000", "33.3333", 0, "333"},
        {"1000", "0", 0, "0"},
        {"5", "10", 0, "1"},
        {"0.25", "50", 2, "0.13"},
        {"1000", "33.3333", 2, "333.33"},
        {"1234.5", "33.3333", 2, "411.50"},
        {"1234.5", "33.3333", 0, "411"},
        {"0", "80", 2, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " x " + c.percent + "%");
        EXPECT_EQ(percentAmount(dec(c.base), dec(c.percent), c.decimals), dec(c.amount));
    }
}

// A tier runs from its own limit up to the next one, so 2.5 days are still tier 1 and 6.5 still
// tier 2. The limits left at 0 close tier 3 from above, and both 7 or more days and the 0.5 below
// the first limit end up in tier 7, the last one.
TEST(Pricing, TiersByTotalDays) {
    PriceEntry e;
    e.damount[1] = 1;
    e.damount[2] = 3;
    e.damount[3] = 7;  // tiers 4 to 7 left at 0
    const std::pair<const char*, int> cases[] = {{"1", 1},   {"2", 1}, {"2.5", 1}, {"3", 2},  {"5", 2},
                                                 {"6.5", 2}, {"7", 7}, {"10", 7},  {"0.5", 7}};
    for (auto [days, tier] : cases) EXPECT_EQ(tierFor(e, dec(days)), tier) << days;

    PriceEntry rising;
    // Limits 2, 4, 6 up to 14. One day is below the first and gives 0, meaning no tier; 7 lies
    // between 6 and 8 and gives tier 3; 30 is beyond the last limit and stays in tier 7.
    for (int n = 1; n <= 7; ++n) rising.damount[n] = n * 2;
    EXPECT_EQ(tierFor(rising, dec("1")), 0);
    EXPECT_EQ(tierFor(rising, dec("7")), 3);
    EXPECT_EQ(tierFor(rising, dec("30")), 7);

    // With tiers in use but none covering the total, the day falls through to the base price.
    PriceList list{rising, {}};
    list.entry.muldmk = true;
    list.entry.dayprice = Decimal(1000);
    const DayPrice p = dayPrice(list, QDate(2026, 5, 1), tierFor(rising, dec("1")), false, {});
    EXPECT_EQ(p.rule, DayRule::Base);
    EXPECT_EQ(p.price, Decimal(1000));
}

// Without hours both end dates count, so 1 to 3 May is 3 days, and a reversed pair gives -1. With
// hours the elapsed time is rounded to one decimal and then up to the next half day. A blank time
// counts as midnight: from there to 14:24 two days later is 2.6, charged as 3.0. One hour is 0.04,
// which the first rounding already turns into 0.
TEST(Pricing, RentDaysFromDatesOrHours) {
    struct Case {
        const char* from;
        const char* fromTime;
        const char* to;
        const char* toTime;
        bool hours;
        const char* days;
    };
    const Case cases[] = {
        {"2026-05-01", "", "2026-05-03", "", false, "3"},
        {"2026-05-01", "10:00", "2026-05-01", "18:00", true, "0.5"},  // 0.33 -> 0.3 -> 0.5
        {"2026-05-01", "10:00", "2026-05-02", "02:00", true, "1.0"},  // 0.67 -> 0.7 -> 1.0
        {"2026-05-01", "10:00", "2026-05-03", "20:00", true, "2.5"},  // 2.42 -> 2.4 -> 2.5
        {"2026-05-01", "", "2026-05-03", "14:24", true, "3.0"},       // 2.6 -> 3.0
        {"2026-05-01", "00:00", "2026-05-03", "12:00", true, "2.5"},  // stays
        {"2026-05-01", "10:00", "2026-05-01", "11:00", true, "0.0"},  // the windows refuse 0
        {"2026-05-03", "", "2026-05-01", "", false, "-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.fromTime + " .. " + c.to + " " + c.toTime);
        EXPECT_EQ(
            rentDays(QDate::fromString(c.from, Qt::ISODate), c.fromTime, QDate::fromString(c.to, Qt::ISODate), c.toTime, c.hours),
            dec(c.days));
    }
}

// The product is rounded, not the daily rate: 333.3333 times 1.5 is 499.99995, which becomes
// 500.00. Rounding the rate to 333.33 first would give 500.00 as well at two decimals, but
// 499.9950 at four. A plate number not on file gives 0 and no error.
TEST_F(PriceListTest, TheVehiclesOwnRateTimesTheDays) {
    addRow("ctmr", {{"carno", "AB-1234"}, {"dayprice", money("333.3333")}, {"rentprice", money("1500")}});
    EXPECT_EQ(vehicleRent(db(), "AB-1234", dec("1.5"), false, 2), dec("500.00"));
    EXPECT_EQ(vehicleRent(db(), "AB-1234", dec("1.5"), false, 4), dec("500.0000"));
    EXPECT_EQ(vehicleRent(db(), "AB-1234", dec("3"), true, 0), dec("4500"));
    EXPECT_EQ(vehicleRent(db(), "ZZ-0000", dec("3"), true, 0), dec("0"));
}

// The order is the customer's special price, the general customer's special price, the tier, the
// weekday and last the base price. Each rule except the base applies only while its flag is on,
// and a day that no rule covers falls through to the next one.
TEST_F(PriceListTest, EachDayTakesTheFirstRuleThatApplies) {
    struct Case {
        const char* what;
        int holiday, tiers, weekdays;
        const char* from;
        const char* to;
        const char* days;
        bool driver;
        const char* ctmno;
        PriceSource source;
        QStringList prices;
    };
    // In the longest case below, 30 April has just the general 300, 1 to 3 May take the customer's
    // 500, and 4 May takes the general 400 stored under P2. No special price covers 5 May, so it
    // takes the tier, and the 6 days of the whole rent make that tier 2, which is 20.
    const auto both = PriceSource::PriceListAndCustomer;
    const auto general = PriceSource::PriceList;
    // 2026-05-02 is a Saturday.
    const Case cases[] = {
        {"base prices", 0, 0, 0, "2026-05-01", "2026-05-02", "2", false, "C1", both, {"1000", "1000"}},
        {"base with a driver", 0, 0, 0, "2026-05-01", "2026-05-01", "1", true, "C1", both, {"2000"}},
        {"weekdays Saturday to Monday", 0, 0, 1, "2026-05-02", "2026-05-04", "3", false, "", both, {"600", "700", "100"}},
        {"weekdays with a driver", 0, 0, 1, "2026-05-02", "2026-05-04", "3", true, "", both, {"1200", "1400", "200"}},
        {"a tier comes before the weekday", 0, 1, 1, "2026-05-02", "2026-05-04", "3", false, "", both, {"20", "20", "20"}},
        {"ten days take tier 7", 0, 1, 0, "2026-05-10", "2026-05-19", "10", false, "", both, QStringList(10, "70")},
        {"the customer's special price first, both entries' specials, then the general one",
         1,
         1,
         1,
         "2026-04-30",
         "2026-05-05",
         "6",
         false,
         "C1",
         both,
         {"300", "500", "500", "500", "400", "20"}},
        {"a blank customer is the general customer",
         1,
         0,
         0,
         "2026-04-30",
         "2026-05-04",
         "5",
         true,
         "",
         both,
         {"600", "2000", "2000", "2000", "800"}},
        {"with the price list alone a named customer's price is never used",
         1,
         0,
         0,
         "2026-05-01",
         "2026-05-04",
         "4",
         false,
         "C1",
         general,
         {"1000", "1000", "1000", "400"}},
        {"special prices switched off", 0, 0, 0, "2026-05-01", "2026-05-01", "1", false, "C1", both, {"1000"}},
        {"no end date covers no day", 1, 0, 0, "2026-05-06", "2026-05-07", "2", false, "C1", both, {"1000", "1000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setFlags(c.holiday, c.tiers, c.weekdays);
        const PriceListRent r = rent(c.from, c.to, c.days, c.driver, c.ctmno, c.source);
        ASSERT_TRUE(r.entryFound);
        EXPECT_EQ(prices(r), c.prices);
        // With whole days the total has to be the plain sum of the daily prices; half days are
        // covered by the hours test.
        Decimal sum;
        for (const auto& p : c.prices) sum += Decimal::fromString(p);
        EXPECT_EQ(r.total, sum);
    }
}

// An odd half day is charged on the first day, not the last: 1.5 days from Friday are 250 for half
// of Friday plus 600 for Saturday, 850 in all. The count also ends the rent early: 2.0 days over
// three dates are 500 plus 600, and Sunday costs nothing.
TEST_F(PriceListTest, HoursModeChargesHalfDaysUntilTheCountIsUsedUp) {
    setFlags(0, 0, 1);  // Friday 500, Saturday 600, Sunday 700
    EXPECT_EQ(rent("2026-05-01", "2026-05-02", "1.5", false, "", PriceSource::PriceList, true).total, dec("850"));
    EXPECT_EQ(rent("2026-05-01", "2026-05-03", "2.0", false, "", PriceSource::PriceList, true).total, dec("1100"));
    EXPECT_EQ(rent("2026-05-01", "2026-05-01", "0.5", false, "", PriceSource::PriceList, true).total, dec("250"));
    EXPECT_EQ(rent("2026-05-01", "2026-05-03", "2.5", false, "", PriceSource::PriceList, true).total, dec("1550"));
}

TEST_F(PriceListTest, WhichEntryMatches) {
    addRow("carcharge", {{"chargeno", "P3"}, {"carbrand", "FORD"}, {"carsize", "FOCUS"}, {"carcap", "2000"}});
    // Gives the number of the entry found, or a dash when there is none, so both outcomes can be
    // compared as text.
    auto found = [&](const char* brand, const char* size, const char* cap, EntryMatch m) {
        auto l = findPriceList(db(), {brand, size, cap}, m);
        return l ? l->entry.chargeno : QString("-");
    };
    EXPECT_EQ(found("TOYOTA", "ALTIS", "1800", {}), "P1");  // the first stored of two
    EXPECT_EQ(found(" TOYOTA ", "ALTIS ", "1800", {}), "P1");
    EXPECT_EQ(found("FORD", "FOCUS", "1600", {}), "-");
    // FORD FOCUS is stored with 2000, so a search for 1600 finds it just when the engine size is
    // left out of the comparison. With the prefix match FOC finds FOCUS, and a blank engine size
    // fits any stored one.
    EXPECT_EQ(found("FORD", "FOCUS", "1600", {.engineSize = false}), "P3");
    EXPECT_EQ(found("FORD", "FOC", "", {.prefix = true}), "P3");
    EXPECT_EQ(found("FORD", "FOC", "", {}), "-");

    // With the vehicle's own rate as the source, no entry is reported even though the model has
    // one in the list.
    EXPECT_FALSE(rent("2026-05-01", "2026-05-01", "1", false, "", PriceSource::Vehicle).entryFound);
    RentRequest none{{"NISSAN", "MARCH", "1200"}, QDate(2026, 5, 1), QDate(2026, 5, 1), dec("1"), false, ""};
    EXPECT_FALSE(priceListRent(db(), none, {PriceSource::PriceList, "G"}).entryFound);
}

TEST_F(PriceListTest, TheWindowComputesAmountsFromPercentagesAndSavesSpecialPrices) {
    db::DataSession s("carcharge", &db());
    db::Cursor& entry = s.openView("carcharge_v", {}, false);
    db::Cursor& specials = s.openView("carchargei_v", {}, false);
    entry.append();
    startEntry(entry, QDate(2026, 5, 1));
    // A new entry starts at 100 percent for each weekday and tier but with all amounts at zero;
    // they stay so until a percentage is applied or everything is recalculated.
    for (int n = 1; n <= 7; ++n) {
        EXPECT_EQ(entry.decimal("wdisc" + QString::number(n)), Decimal(100));
        EXPECT_EQ(entry.decimal("ddisc" + QString::number(n)), Decimal(100));
        EXPECT_TRUE(entry.decimal("wdcharge" + QString::number(n)).isZero());
    }
    EXPECT_EQ(entry.integer("dmk") + entry.integer("muldmk") + entry.integer("holidaymk"), 0);

    entry.setValue("dayprice", money("1000"));
    entry.setValue("rentprice", money("1500"));
    entry.setValue("wdisc6", money("33.3333"));
    entry.setValue("ddisc2", 0);
    // Works out one weekday from both base prices with no decimals: 33.3333 percent of 1000 is
    // 333, and of 1500 is 499.9995, which becomes 500.
    applyWeekdayPercent(entry, 6, 0);
    EXPECT_EQ(entry.decimal("wdcharge6"), dec("333"));
    EXPECT_EQ(entry.decimal("wrcharge6"), dec("500"));
    EXPECT_TRUE(entry.decimal("wdcharge1").isZero());  // only the box that was left

    specials.append();
    specials.setValue("disc", 50);
    specials.setValue("begindate", "2026-05-01");
    specials.append();  // both dates empty: removed at save
    specials.setValue("disc", 70);
    // Goes over the whole entry and the special prices, unlike the single step above, and with two
    // decimals. Weekday 1 gets the full 1000 from its 100 percent, tier 2 gets 0 from its 0
    // percent, and the special price gets half of both base prices, 500 and 750.
    recomputeAmounts(entry, specials, 2);
    EXPECT_EQ(entry.decimal("wdcharge1"), dec("1000"));
    EXPECT_EQ(entry.decimal("wdcharge6"), dec("333.33"));  // now to two decimals
    EXPECT_TRUE(entry.decimal("ddcharge2").isZero());
    specials.goTop();
    EXPECT_EQ(specials.decimal("dcharge"), dec("500"));
    EXPECT_EQ(specials.decimal("rcharge"), dec("750"));

    // A blank number is refused; then the save cleans and stamps the special prices.
    ASSERT_FALSE(prepareEntrySave(entry, specials, {{true, QDate(2026, 6, 1)}, "G"}));
    // The refusal brings one message and stops there: the notice about blank customer codes does
    // not appear until the second attempt, when the entry has a number.
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].text, QStringLiteral("價目編號不可為空白"));
    entry.setValue("chargeno", "P9");
    ASSERT_TRUE(prepareEntrySave(entry, specials, {{true, QDate(2026, 6, 1)}, "G"}));
    ASSERT_EQ(ui->shown.size(), 2u);
    EXPECT_EQ(ui->shown[1].text, QStringLiteral("特別價目中，空白客戶代號將以G填入"));
    EXPECT_EQ(specials.count(), 1);
    specials.goTop();
    // The preparation copies the entry's number into the special price and puts G in place of the
    // blank customer. The row with 70 percent is gone by now, which is why the count is 1.
    EXPECT_EQ(specials.text("chargeno"), "P9");
    EXPECT_EQ(specials.text("ctmno"), "G");
    EXPECT_EQ(specials.date("datadate"), QDate(2026, 5, 1));  // the date shown before the stamp
    EXPECT_EQ(entry.date("datadate"), QDate(2026, 6, 1));
    // Both cursors go through one save, the entry listed before the special prices that carry its
    // number.
    const db::SaveResult r = db::saveCursors(db(), {{&entry, true}, {&specials, true}});
    ASSERT_TRUE(r.ok) << r.errors.join("\n").toStdString();
    EXPECT_EQ(db().scalar("SELECT count(*) FROM rv.carchargei WHERE chargeno = 'P9'").toInt(), 1);
}
