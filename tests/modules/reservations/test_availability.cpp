/*
 * Fills the counter's cursors from fixture rows and compares whole columns in cursor order. Rows
 * go into the folder database first; fillFreeVehicles then builds the vehicle and model lists for
 * one day, and pickFreeGroup copies the vehicles of whichever model row is current. The second
 * test refills one list of open rentals in three orders. Cursor position is shared state: the
 * picking and ticking calls act on the current row, so each test positions the cursor just before
 * them.
 */
#include "modules/reservations/availability.h"
#include "tests/schema/rc/rcfolder.h"

#include <gtest/gtest.h>

using namespace zv::reservations;

namespace {

// Rental and reservation dates in the first test are offsets from this day, so kDay + 4 is the
// 2024-03-14 expected below.
const QDate kDay(2024, 3, 10);

class Counter : public ::testing::Test {
protected:
    // Class name and capacity are the same for all vehicles, so only brand and size can separate
    // the models.
    void vehicle(const char* carno, const char* brand, const char* size, int stop = 0, const char* colour = "白") {
        f.row("rv.ctmr", {{"carno", carno},
                          {"carbrand", brand},
                          {"carsize", size},
                          {"ckdname", "轎車"},
                          {"carcap", "1800"},
                          {"colorname", colour},
                          {"stopmk", stop}});
    }
    // Reads every value as text, so numbers and dates compare as strings. It leaves the cursor on
    // the first row whatever its position was before.
    QStringList column(zv::db::Cursor& c, const QString& field) {
        QStringList out;
        for (c.goTop(); !c.eof(); c.skip()) out << c.value(field).toString();
        c.goTop();
        return out;
    }
    // Declared before the session because s is built on its database; members are constructed in
    // this order.
    zv::test::RcFolder f;
    zv::db::DataSession s{"counter", &f.db()};
    zv::db::Cursor& all = s.openView("unrent_tv", {}, false);
    zv::db::Cursor& groups = s.openView("unrent2_tv", {}, false);
    zv::db::Cursor& picked = s.openView("unrent3_tv", {}, false);
};

}  // namespace

TEST_F(Counter, FreeVehiclesAreThoseNothingTakesOnTheDayGroupedByModel) {
    // Stored out of order on purpose: C3 comes before C1, and TOYOTA before FORD, so the expected
    // lists prove sorting by model and then number.
    vehicle("C3", "TOYOTA", "ALTIS");
    vehicle("C1", "TOYOTA", "ALTIS", 0, "黑");
    vehicle("C2", "TOYOTA", "ALTIS");
    vehicle("B1", "FORD", "FOCUS");
    vehicle("X1", "FORD", "FOCUS", 1);  // out of service
    vehicle("R1", "FORD", "FOCUS");     // rented, returned early: still taken by its agreed period
    vehicle("R2", "FORD", "FOCUS");     // overdue and not returned: still out, never free
    vehicle("S1", "FORD", "FOCUS");     // reserved
    vehicle("S2", "FORD", "FOCUS");     // reservation cancelled
    vehicle("S3", "FORD", "FOCUS");     // reservation taken over
    f.row("rc.routp", {{"tradeno", "O1"},
                       {"carno", "R1"},
                       {"rentdate", kDay.addDays(-2)},
                       {"retdate", kDay},
                       {"rtradeno", "T1"},
                       {"rdate", kDay.addDays(-1)}});
    // No rtradeno and a return date one day before kDay: the dates alone would make R2 look free.
    f.row("rc.routp", {{"tradeno", "O2"}, {"carno", "R2"}, {"rentdate", kDay.addDays(-5)}, {"retdate", kDay.addDays(-1)}});
    f.row("rc.rsalc", {{"rsalcno", "V1"}, {"carno", "S1"}, {"rentdate", kDay}, {"retdate", kDay.addDays(2)}});
    f.row("rc.rsalc", {{"rsalcno", "V2"}, {"carno", "S2"}, {"rentdate", kDay}, {"retdate", kDay}, {"cancelmk", 1}});
    f.row("rc.rsalc", {{"rsalcno", "V3"}, {"carno", "S3"}, {"rentdate", kDay}, {"retdate", kDay}, {"obmark", 1}});
    // The later reservation is stored first, so taking the first row found would give kDay + 9
    // instead of kDay + 4.
    f.row("rc.rsalc", {{"rsalcno", "V4"}, {"carno", "C2"}, {"rentdate", kDay.addDays(9)}, {"retdate", kDay.addDays(9)}});
    f.row("rc.rsalc", {{"rsalcno", "V5"}, {"carno", "C2"}, {"rentdate", kDay.addDays(4)}, {"retdate", kDay.addDays(5)}});
    f.row("rc.rsalc", {{"rsalcno", "V6"}, {"carno", "C3"}, {"rentdate", kDay.addDays(-4)}, {"retdate", kDay.addDays(-3)}});

    fillFreeVehicles(f.db(), all, groups, picked, kDay);
    EXPECT_EQ(column(all, "carno"), QStringList({"B1", "S2", "S3", "C1", "C2", "C3"}));
    EXPECT_EQ(column(all, "unrent"), QStringList(6, "1"));
    EXPECT_EQ(column(groups, "carbrand"), QStringList({"FORD", "TOYOTA"}));
    EXPECT_EQ(column(groups, "rentcount"), QStringList({"3", "3"}));
    EXPECT_EQ(unreturnedRentalOf(f.db(), "R2"), "O2");
    EXPECT_EQ(unreturnedRentalOf(f.db(), "R1"), "");
    // A rental due back on the day itself is not overdue; one day later it is.
    EXPECT_TRUE(overdue(kDay.addDays(-1), kDay));
    EXPECT_FALSE(overdue(kDay, kDay));
    EXPECT_EQ(picked.count(), 0);

    // column() left the cursor on FORD, so one skip selects TOYOTA, the row pickFreeGroup reads.
    groups.goTop();
    groups.skip();
    pickFreeGroup(f.db(), all, groups, picked, kDay);
    EXPECT_EQ(column(picked, "carno"), QStringList({"C1", "C2", "C3"}));
    EXPECT_EQ(column(picked, "colorname"), QStringList({"黑", "白", "白"}));
    // The earliest live reservation from the day on; none before it counts.
    EXPECT_EQ(column(picked, "rentdate"), QStringList({"", "2024-03-14", ""}));

    picked.goTop();
    picked.skip();
    // Marks the current row and clears the others; the second call shows the earlier tick going
    // away.
    tickOnly(picked, "rentmark");
    EXPECT_EQ(column(picked, "rentmark"), QStringList({"0", "1", "0"}));
    picked.goTop();
    tickOnly(picked, "rentmark");
    EXPECT_EQ(column(picked, "rentmark"), QStringList({"1", "0", "0"}));
}

// O3 carries a return number, so it appears in none of the three orders.
TEST_F(Counter, UnreturnedRentalsInTheChosenOrder) {
    f.row("rc.routp", {{"tradeno", "O1"},
                       {"carno", "B"},
                       {"ctmname", "乙"},
                       {"tel1", "02-12345678-999999"},
                       {"mobtel", "0912345678"},
                       {"rentdate", QDate(2024, 3, 2)},
                       {"retdate", QDate(2024, 3, 9)},
                       {"rettime", "14:30"}});
    f.row("rc.routp", {{"tradeno", "O2"}, {"carno", "A"}, {"rentdate", QDate(2024, 3, 1)}, {"retdate", QDate(2024, 3, 12)}});
    f.row("rc.routp", {{"tradeno", "O3"}, {"carno", "C"}, {"rentdate", QDate(2024, 3, 1)}, {"rtradeno", "T3"}});
    zv::db::Cursor& list = s.openView("unret_tv", {}, false);
    fillUnreturned(f.db(), list, UnreturnedOrder::RentDate);
    EXPECT_EQ(column(list, "tradeno"), QStringList({"O2", "O1"}));
    // The refill replaces the earlier rows; appending would list each rental twice.
    fillUnreturned(f.db(), list, UnreturnedOrder::Carno);
    EXPECT_EQ(column(list, "tradeno"), QStringList({"O2", "O1"}));
    fillUnreturned(f.db(), list, UnreturnedOrder::RetDate);
    EXPECT_EQ(column(list, "tradeno"), QStringList({"O1", "O2"}));
    // In return-date order the first row is O1, the rental with the contact data.
    list.goTop();
    EXPECT_EQ(list.text("tel1"), "02-12345678-999999");  // whole, as the rental holds it
    EXPECT_EQ(list.text("mobtel"), "0912345678");
    EXPECT_EQ(list.text("rettime"), "14:30");
    EXPECT_EQ(list.text("ctmname"), "乙");
    EXPECT_EQ(list.integer("retmark"), 0);
}
