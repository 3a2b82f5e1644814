/*
 * Checks the schedule functions directly on tables, without windows. One group of calls selects
 * the vehicle or driver keys that a filter lets through; the other takes a list of keys and fills
 * a cursor with one row per key. In such a row the sec fields hold a mark per day, the sersalc
 * fields the document numbers of a day, and secmemo the numbers for the whole period. The tests
 * write bookings relative to a common start date, fill the cursor and read the fields back.
 */
#include "modules/reservations/schedule.h"
#include "tests/schema/rc/rcfolder.h"

#include <gtest/gtest.h>

using namespace zv::reservations;

namespace {

// Day 1 of the schedule, so day n is kStart.addDays(n - 1) and day 31 is kStart.addDays(30).
const QDate kStart(2024, 3, 10);

class Schedule : public ::testing::Test {
protected:
    // The vehicle number is also stored as the driver number, so the same rows can serve the
    // driver schedule.
    void reservation(const char* no, const char* carno, QDate from, QDate to, int cancelled = 0, int taken = 0,
                     const char* dept = "D1") {
        f.row("rc.rsalc", {{"rsalcno", no},
                           {"carno", carno},
                           {"driverno", carno},
                           {"rentdate", from},
                           {"retdate", to},
                           {"cancelmk", cancelled},
                           {"obmark", taken},
                           {"deptno", dept}});
    }
    // rtradeno is filled in for each rental, so none of them counts as a vehicle still out and the
    // marks end at retdate.
    void rental(const char* no, const char* carno, QDate from, QDate to, const char* dept = "D1") {
        f.row("rc.routp", {{"tradeno", no},
                           {"carno", carno},
                           {"driverno", carno},
                           {"rentdate", from},
                           {"retdate", to},
                           {"deptno", dept},
                           {"rtradeno", "R9"}});
    }
    // Joins the 31 day fields into one string with a dot for each blank day, so that character n
    // stands for day n as long as a mark is a single character.
    QString cells(zv::db::Cursor& rows) {
        QString out;
        for (int n = 1; n <= 31; ++n) {
            const QString cell = rows.text("sec" + QString::number(n));
            out += cell.isEmpty() ? QString(".") : cell;
        }
        return out;
    }
    zv::test::RcFolder f;
    // The session takes the address of the folder's database, so it has to be declared after f;
    // members are built in the order of their declaration.
    zv::db::DataSession session{"schedule", &f.db()};
};

}  // namespace

TEST_F(Schedule, SelectsVehiclesInServiceAndDriversWhoStay) {
    // The vehicles are added out of order, so the expected lists also show that the result is
    // sorted by carno.
    f.row("rv.ctmr", {{"carno", "B300"}, {"ckdname", "轎車"}, {"carbrand", "TOYOTA"}});
    f.row("rv.ctmr", {{"carno", "A100"}, {"ckdname", "SUV 休旅"}, {"carbrand", "FORD"}, {"carcap", "2000"}});
    f.row("rv.ctmr", {{"carno", "A200"}, {"ckdname", "SUV"}, {"stopmk", 1}});
    f.row("rv.ctmr", {{"carno", "AB123"}, {"ckdname", "SUV"}});
    EXPECT_EQ(scheduleVehicles(f.db(), {}), QStringList({"A100", "AB123", "B300"}));
    // The upper bound also takes numbers that begin with it: AB123 sorts after AB but is kept. An
    // empty bound leaves its side of the range open.
    EXPECT_EQ(scheduleVehicles(f.db(), {.carno = {"", "AB"}}), QStringList({"A100", "AB123"}));
    EXPECT_EQ(scheduleVehicles(f.db(), {.carno = {"AB", ""}}), QStringList({"AB123", "B300"}));
    EXPECT_EQ(scheduleVehicles(f.db(), {.ckdname = "SUV"}), QStringList({"A100", "AB123"}));
    EXPECT_EQ(scheduleVehicles(f.db(), {.carbrand = "FO", .carcap = "2000"}), QStringList({"A100"}));

    f.row("st.driver", {{"driverno", "D2"}, {"drname", "王大明"}, {"tel", "02-1234"}});
    f.row("st.driver", {{"driverno", "D1"}, {"drname", "李大同"}});
    // This name contains the text searched for below, so only the filled leftdate keeps D3 out of
    // that result.
    f.row("st.driver", {{"driverno", "D3"}, {"drname", "陳大明"}, {"leftdate", QDate(2024, 5, 1)}});
    EXPECT_EQ(scheduleDrivers(f.db(), {}), QStringList({"D1", "D2"}));
    EXPECT_EQ(scheduleDrivers(f.db(), {.drname = "大明"}), QStringList({"D2"}));  // anywhere in the name
    EXPECT_EQ(scheduleDrivers(f.db(), {.tel = "1234"}), QStringList({"D2"}));
}

TEST_F(Schedule, MarksReservedAndRentedDaysWithTheirNumbers) {
    reservation("R1", "A100", kStart.addDays(-3), kStart.addDays(2));             // began before day 1: days 1 to 3
    rental("O1", "A100", kStart.addDays(1), kStart.addDays(1));                   // day 2, also reserved
    reservation("R2", "A100", kStart.addDays(3), kStart.addDays(4), 1);           // cancelled
    reservation("R3", "A100", kStart.addDays(3), kStart.addDays(4), 0, 1);        // taken over
    reservation("R4", "A100", kStart.addDays(25), kStart.addDays(60));            // beyond day 31
    reservation("R5", "A100", kStart.addDays(31), kStart.addDays(33));            // the hidden day after the period
    reservation("R6", "A100", kStart.addDays(9), kStart.addDays(8));              // ends before it starts
    reservation("R7", "A100", kStart.addDays(32), kStart.addDays(33));            // after the period
    reservation("R8", "A100", kStart.addDays(5), kStart.addDays(5), 0, 0, "X9");  // another department
    reservation("R9", "B300", kStart, kStart);

    zv::db::Cursor& rows = session.openView("vehisch_tv", {}, false);
    // No vehicle master rows exist in this test. The keys are taken as given, and C500 gets a row
    // although nothing is booked on it.
    fillSchedule(f.db(), rows, ScheduleKind::Vehicles, {"A100", "B300", "C500"},
                 {.start = kStart, .span = 31, .departments = CodeRange{"D", "D9"}});
    ASSERT_EQ(rows.count(), 3);
    rows.goTop();
    EXPECT_EQ(rows.text("carno"), "A100");
    const QString reserved = kReservedMark, rented = kRentedMark;
    // R1 covers days 1 to 3 and O1 takes over day 2. R4 starts on day 26 and is cut at day 31,
    // which gives 3 + 22 + 6 = 31 cells.
    EXPECT_EQ(cells(rows), reserved + rented + reserved + QString(22, '.') + reserved.repeated(6));
    EXPECT_EQ(rows.text("sersalc1"), "R1");
    EXPECT_EQ(rows.text("sersalc2"), "R1,O1");  // the reservation before the rental
    EXPECT_EQ(rows.text("sersalc4"), "");
    // Reservations come first, by start date, then rentals. R6 covers no day and R5 starts on day
    // 32, yet both are listed; R7 starts on day 33 and is not.
    EXPECT_EQ(rows.text("secmemo"), "R1,R6,R4,R5,O1");
    rows.skip();
    EXPECT_EQ(cells(rows), reserved + QString(30, '.'));
    rows.skip();
    EXPECT_EQ(rows.text("carno"), "C500");
    EXPECT_EQ(cells(rows), QString(31, '.'));
    rows.goTop();
    EXPECT_EQ(rows.recno(), 1);

    // The availability picker counts every department.
    fillSchedule(f.db(), rows, ScheduleKind::Vehicles, {"A100"}, {.start = kStart, .span = 7});
    // The cursor held three rows, so a count of 1 shows that a fill replaces the earlier rows and
    // does not add to them.
    ASSERT_EQ(rows.count(), 1);
    EXPECT_EQ(rows.text("sec6"), "☆");
    EXPECT_EQ(rows.text("secmemo"), "R1,R8,O1");  // R4 lies beyond the 7-day period

    // Drivers: the documents that name the driver.
    zv::db::Cursor& drivers = session.openView("drvsch_tv", {}, false);
    fillSchedule(f.db(), drivers, ScheduleKind::Drivers, {"B300"}, {.start = kStart});
    EXPECT_EQ(drivers.text("driverno"), "B300");
    EXPECT_EQ(drivers.text("sec1"), "☆");
}

TEST_F(Schedule, NumberListsAreCutAtTheirFieldsWidths) {
    QStringList numbers;
    for (int i = 0; i < 40; ++i) {
        // Padding to four digits makes text order and number order agree, so the joined list is
        // the same under either.
        numbers << QString("RSV%1").arg(i, 4, 10, QChar('0'));
        reservation(qPrintable(numbers.last()), "A100", kStart, kStart);
    }
    zv::db::Cursor& rows = session.openView("vehisch_tv", {}, false);
    fillSchedule(f.db(), rows, ScheduleKind::Vehicles, {"A100"}, {.start = kStart});
    // Each number takes 8 characters with its comma. The cut goes by length and not by whole
    // numbers: 60 characters hold seven numbers and then RSV0, and 150 hold eighteen and then
    // RSV001.
    EXPECT_EQ(rows.text("sersalc1"), numbers.join(",").left(60));
    EXPECT_EQ(rows.text("secmemo"), numbers.join(",").left(150));
}
