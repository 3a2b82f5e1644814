/*
 * Checks a repair order's arithmetic and the effects of saving, editing and deleting it on stock,
 * customer credit and vehicle dates. The plain calculations run on bare values; the rest fill a
 * header cursor and two detail cursors from one session, save them, then read the tables back with
 * SQL. newOrder comes before addLine, since the lines belong to the header row just appended.
 * Expected strings hold stored values, where quantities and order totals are in thousandths but
 * used credit is in whole units.
 */
#include "modules/repairs/repairorder.h"
#include "tests/modules/vehicles/fixture.h"

using namespace zv;
using namespace zv::repairs;

namespace {

// Amounts are written as text so that a value like 33.35 is exact and the rounding checks don't
// meet binary fractions.
Decimal dec(const char* s) { return Decimal::fromString(s); }
QVariant money(const char* s) { return QVariant::fromValue(dec(s)); }

struct Line {
    const char* goodno;
    const char* stno;
    const char* qty;
    const char* price;
    const char* cost = "0";
    const char* disprice = "0";
    const char* wkprice = "0";
};

// One order open as the repair-order window holds it: header, lines, service items.
class RepairOrderTest : public test::ModuleDataTest {
protected:
    void SetUp() override {
        ModuleDataTest::SetUp();
        addRow("goods", {{"goodno", "G1"}, {"quantity", 10}});
        addRow("dgoods", {{"stno", "W1"}, {"goodno", "G1"}, {"quantity", 10}});
        addRow("ctm", {{"ctmno", "C1"}});
        addRow("ctm", {{"ctmno", "C2"}});
        // The two dates differ on purpose: a visit on 2026-03-01 falls between them and can move
        // one without the other.
        addRow("ctmr", {{"carno", "V-1"}, {"ctmno", "C1"}, {"lastin", "2026-03-10"}, {"rvlastin", "2026-01-05"}});
        header = &session.openView("outrv_v", {}, false);
        lines = &session.openView("orvitem_v", {}, false);
        items = &session.openView("orvitems_v", {}, false);
    }

    void newOrder(const char* tradeno, const char* date, const char* ctmno, int chk5k = 0) {
        header->append();
        header->setValue("tradeno", tradeno);
        header->setValue("tradedate", date);
        header->setValue("ctmno", ctmno);
        header->setValue("carno", "V-1");
        header->setValue("chk5k", chk5k);
        header->setValue("taxmark", 1);
    }

    void addLine(const Line& l) {
        lines->append();
        // The count already includes the row just appended, so lines are placed from 1; a line
        // left at 0 is dropped on saving.
        lines->setValue("line_no", lines->count());
        lines->setValue("goodno", l.goodno);
        lines->setValue("stno", l.stno);
        lines->setValue("tradeqty", money(l.qty));
        lines->setValue("saleprice", money(l.price));
        lines->setValue("cost", money(l.cost));
        lines->setValue("disprice", money(l.disprice));
        lines->setValue("wkprice", money(l.wkprice));
    }

    void save() {
        // The ASSERT below returns from the function it stands in, which is why this helper has to
        // return void.
        const db::SaveOutcome r = saveRepairOrder(db(), *header, *lines, *items, options);
        ASSERT_TRUE(r.ok) << r.errors.join("\n").toStdString();
    }

    QString scalar(const QString& sql) { return db().scalar(sql).toString(); }
    // Stock of G1 in total and per warehouse, the used credit of C1 and C2, and the
    // vehicle's two dates, in the stored units.
    QString state() {
        // The goods and vehicle tables hold one row each here, so those queries need no WHERE. The
        // warehouses are sorted in a subquery to keep W1 ahead of W2 in the joined text.
        return scalar("SELECT quantity FROM st.goods") + " | " +
               scalar(
                   "SELECT group_concat(stno || '=' || quantity, ' ') FROM "
                   "(SELECT stno, quantity FROM st.dgoods ORDER BY stno)") +
               " | " + scalar("SELECT group_concat(ctmno || '=' || usecredit, ' ') FROM st.ctm") + " | " +
               scalar("SELECT lastin || ' ' || rvlastin FROM rv.ctmr");
    }

    // Amounts round to 0 decimals and the tax is computed; a test that types its own tax sets
    // taxTyped before saving.
    RepairOptions options{0, false};
    // The cursors below point at views opened from this session, so they are usable only while it
    // lives.
    db::DataSession session{"outrv", &folder.db()};
    db::Cursor* header = nullptr;
    db::Cursor* lines = nullptr;
    db::Cursor* items = nullptr;
};

}  // namespace

TEST(RepairTotals, TaxAndLineTotals) {
    struct Case {
        const char* amount;
        int taxmark;
        const char* typed;
        bool taxTyped;
        const char* tax;
    };
    const Case cases[] = {
        {"391", 1, "0", false, "20"},  // 19.55 rounds up
        {"10", 1, "0", false, "1"},    // 0.5 away from zero
        {"391", 0, "0", false, "0"},   // not added on top
        {"391", 1, "7", false, "20"},  // a fixed tax ignores what was typed
        {"391", 1, "7", true, "7"},    // a typed tax stays
        {"391", 1, "0", true, "20"},   // a zero tax with taxmark 1 becomes 5 %
        {"391", 0, "7", true, "7"},   {"0", 1, "0", false, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.amount) + " taxmark " + std::to_string(c.taxmark) + " typed " + c.typed);
        EXPECT_EQ(repairTax(dec(c.amount), c.taxmark, dec(c.typed), {0, c.taxTyped}), dec(c.tax));
    }
    EXPECT_EQ(taxAtRate(dec("391"), dec("5.00")), dec("20"));
    // 391 at 3 % is 11.73, which rounds to 12.
    EXPECT_EQ(taxAtRate(dec("391"), dec("3")), dec("12"));
    // Only the goods part is visibly rounded: 3 x 33.35 = 100.05 becomes 100, less 10, plus labour
    // 99.6 kept as it is, gives 189.6. With 2 decimals 100.05 stays and the total is 189.65.
    EXPECT_EQ(lineTotal(dec("3"), dec("33.35"), dec("10"), dec("99.6"), 0), dec("189.6"));
    EXPECT_EQ(lineTotal(dec("3"), dec("33.35"), dec("10"), dec("99.6"), 2), dec("189.65"));
}

TEST_F(RepairOrderTest, TotalsComeFromTheLinesEachRoundedToTheAmountDecimals) {
    newOrder("R001", "2026-04-01", "C1");
    addLine({"G1", "W1", "3", "33.35", "20.004", "10.4", "99.6"});
    addLine({"G1", "W1", "1", "0.5", "0", "0", "0.5"});
    computeTotals(*header, *lines, options);
    // parts 100 + 1 (0.5 away from zero), labour 100 + 1, discount 10, cost 60 + 0
    EXPECT_EQ(header->decimal("psamount"), dec("101"));
    // Labour is what proves the rounding is per line: 99.6 and 0.5 give 100 + 1 = 101, while their
    // sum 100.1 would round to 100. The parts come to 101 either way.
    EXPECT_EQ(header->decimal("pwamount"), dec("101"));
    EXPECT_EQ(header->decimal("pdamount"), dec("10"));
    EXPECT_EQ(header->decimal("amtcost"), dec("60"));
    EXPECT_EQ(header->decimal("amount"), dec("192"));
    EXPECT_EQ(header->decimal("tax"), dec("10"));  // 9.6
    EXPECT_EQ(header->decimal("tamount"), dec("202"));
    header->setValue("moneypay", 150);
    header->setValue("discount", money("2.4"));
    // The balance is the total less what was paid and the discount, 202 - 150 - 2.4, rounded to
    // the decimals passed in.
    EXPECT_EQ(openBalance(*header, 0), dec("50"));  // 49.6

    computeTotals(*header, *lines, {2, false});
    EXPECT_EQ(header->decimal("psamount"), dec("100.55"));
    EXPECT_EQ(header->decimal("amount"), dec("190.25"));  // 100.55 + 100.10 - 10.40
    // The tax stays a whole number even with 2 amount decimals: 5 % of 190.25 is 9.5125, stored as
    // 10.
    EXPECT_EQ(header->decimal("tax"), dec("10"));
}

TEST_F(RepairOrderTest, SaveDropsEmptyLinesAndStampsAndKeysTheRest) {
    newOrder("R001", "2026-04-01", "C1");
    addLine({"G1", "W1", "1", "10"});
    addLine({"", "W1", "1", "10"});  // no part
    addLine({"G1", "W1", "1", "10"});
    lines->setValue("line_no", 0);  // never placed
    addLine({"G1", "W2", "2", "10"});
    // A service item needs a position and either a code or a name: S2 goes for its position 0, the
    // third for having neither, and "oil" stays on its name alone.
    for (auto [pos, code, name] : {std::tuple{1, "S1", ""}, {0, "S2", "x"}, {2, "", ""}, {3, "", "oil"}}) {
        items->append();
        items->setValue("line_no", pos);
        items->setValue("sopino", code);
        items->setValue("sopiname", name);
    }
    save();
    // Keys run without gaps over the kept lines, so the fourth line typed gets pkno 2. The number,
    // date, customer and plate are copied from the header.
    EXPECT_EQ(scalar("SELECT group_concat(stno || '/' || pkno || '/' || tradeno || '/' || tradedate || '/' || ctmno || "
                     "'/' || carno || '/' || curtype || '/' || exrate, ' ') FROM rv.orvitem"),
              "W1/1/R001/2026-04-01/C1/V-1/NTD/10000 W2/2/R001/2026-04-01/C1/V-1/NTD/10000");
    EXPECT_EQ(scalar("SELECT group_concat(sopino || sopiname || '/' || pkno || '/' || tradeno || '/' || carno, ' ') "
                     "FROM rv.orvitems"),
              "S1/1/R001/V-1 oil/2/R001/V-1");
    // Both counters match the last pkno given out in their table.
    EXPECT_EQ(scalar("SELECT imaxno || ' ' || smaxno FROM rv.outrv"), "2 2");
}

TEST_F(RepairOrderTest, PostingsFollowTheOrderThroughEditAndDelete) {
    EXPECT_EQ(state(), "10000 | W1=10000 | C1=0 C2=0 | 2026-03-10 2026-01-05");

    // A maintenance order: stock leaves each line's warehouse (a missing warehouse row
    // is appended), the total goes onto the customer, both vehicle dates move forward.
    newOrder("R001", "2026-04-01", "C1", 1);
    addLine({"G1", "W1", "3", "100"});
    addLine({"G1", "W2", "2", "100"});
    save();
    EXPECT_EQ(scalar("SELECT tamount FROM rv.outrv"), "525000");  // 500 + tax 25
    // 10 - 3 - 2 leaves 5 in total; W2 had no row, so it starts from nothing and goes to -2.
    EXPECT_EQ(state(), "5000 | W1=7000 W2=-2000 | C1=525 C2=0 | 2026-04-01 2026-04-01");
    EXPECT_EQ(scalar("SELECT lastout FROM st.goods"), "2026-04-01");

    // An edit to another customer and an earlier date: the stored version is taken
    // back first; the vehicle's dates never move back.
    header->setValue("ctmno", "C2");
    header->setValue("tradedate", "2026-02-01");
    // The cursor still stands on the last line added, so it has to go back to the W1 line before
    // the quantity changes.
    lines->goTop();
    lines->setValue("tradeqty", 1);
    save();
    // W1 gets its 3 back and gives 1, leaving 9. The new total is 300 + tax 15 = 315, all on C2,
    // and C1 returns to 0.
    EXPECT_EQ(state(), "7000 | W1=9000 W2=-2000 | C1=0 C2=315 | 2026-04-01 2026-04-01");

    // A delete gives back its stock and its total and leaves the dates.
    ASSERT_TRUE(deleteRepairOrder(db(), *header, *lines, *items).ok);
    // The W2 row that the save appended stays, at zero.
    EXPECT_EQ(state(), "10000 | W1=10000 W2=0 | C1=0 C2=0 | 2026-04-01 2026-04-01");
    EXPECT_EQ(scalar("SELECT (SELECT count(*) FROM rv.outrv) + (SELECT count(*) FROM rv.orvitem)"), "0");
}

TEST_F(RepairOrderTest, OnlyALaterMaintenanceMovesTheLastMaintenance) {
    struct Case {
        const char* date;
        int chk5k;
        const char* dates;
    };
    // The cases share one vehicle and build on each other, so their order matters: each expected
    // pair starts from the dates the case before it left.
    const Case cases[] = {
        {"2026-03-01", 1, "2026-03-10 2026-03-01"},  // before the last visit, after the last maintenance
        {"2026-05-01", 0, "2026-05-01 2026-03-01"},  // not a maintenance
        {"2026-02-01", 1, "2026-05-01 2026-03-01"},  // earlier than both
        {"2026-06-01", 1, "2026-06-01 2026-06-01"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        // Each order needs its own number, because saving a new order under a number on file
        // fails.
        newOrder(qPrintable(QString("R%1").arg(++n)), c.date, "C1", c.chk5k);
        save();
        EXPECT_EQ(scalar("SELECT lastin || ' ' || rvlastin FROM rv.ctmr"), c.dates);
    }
}

TEST_F(RepairOrderTest, AnOrderWithoutLinesTakesBackItsTypedTaxFromItsCustomer) {
    // Without this the tax would be recomputed as 5 % of an amount of 0, and nothing would reach
    // the customer.
    options.taxTyped = true;
    newOrder("R001", "2026-04-01", "C1");
    header->setValue("tax", 30);
    save();
    EXPECT_EQ(scalar("SELECT usecredit FROM st.ctm WHERE ctmno = 'C1'"), "30");
    header->setValue("tax", 40);
    save();
    // 40 and not 70: the 30 from the first save is taken back before the new total is added.
    EXPECT_EQ(scalar("SELECT usecredit FROM st.ctm WHERE ctmno = 'C1'"), "40");
    ASSERT_TRUE(deleteRepairOrder(db(), *header, *lines, *items).ok);
    EXPECT_EQ(scalar("SELECT usecredit FROM st.ctm WHERE ctmno = 'C1'"), "0");
}

TEST_F(RepairOrderTest, AFailedSavePostsNothingAndKeepsTheTyping) {
    newOrder("R001", "2026-04-01", "C1", 1);
    addLine({"G1", "W1", "3", "100"});
    save();
    const QString before = state();

    addLine({"G1", "W1", "4", "100"});
    lines->setValue("pkno", 1);  // repeats the first line's key
    // A maintenance order with this later date would move both vehicle dates if it posted, so the
    // unchanged state also covers them.
    header->setValue("tradedate", "2026-09-09");
    const db::SaveOutcome r = saveRepairOrder(db(), *header, *lines, *items, options);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(state(), before);
    // The cursors keep the rejected line and the new date, so the clerk can correct the order and
    // save again.
    EXPECT_EQ(lines->count(), 2);
    EXPECT_EQ(header->date("tradedate"), QDate(2026, 9, 9));

    // A second order under a number on file fails the same way.
    db::DataSession other("outrv2", &db());
    db::Cursor& h2 = other.openView("outrv_v", {}, false);
    db::Cursor& l2 = other.openView("orvitem_v", {}, false);
    db::Cursor& i2 = other.openView("orvitems_v", {}, false);
    h2.append();
    h2.setValue("tradeno", "R001");
    h2.setValue("ctmno", "C2");
    h2.setValue("taxmark", 1);
    // A typed tax gives this order a total of its own without lines, so a posting that slipped
    // through would show in C2's credit.
    h2.setValue("tax", 5);
    EXPECT_FALSE(saveRepairOrder(db(), h2, l2, i2, {0, true}).ok);
    EXPECT_EQ(state(), before);
}
