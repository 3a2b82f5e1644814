// The free-vehicles report through its window: one row per vehicle and free day,
// what takes a vehicle (reservations taken over or not, rentals by their agreed
// period, a rental still out past it), the criteria, "S查無資料" when nothing is
// free, and the rows printed to PDF.
#include "tests/support/sourcefile.h"
#include "modules/reservations/availability.h"
#include "modules/rentals/freevehicles.h"

#include "framework/controls/inputboxes.h"
#include "services/clock.h"
#include "services/db/database.h"
#include "services/env.h"
#include "ui/printer.h"
#include "tests/support/reporttext.h"
#include "tests/support/tablerows.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QToolButton>

using namespace zv;
using namespace zv::test;

namespace {

const QDate kFreeDay(2024, 12, 20);

class FreeVehicles : public ReportWindowTest {
protected:
    void SetUp() override {
        ReportWindowTest::SetUp();
        createDeclaredDatabases();
        rentals::registerFreeVehicleWindows();
        QDir().mkpath(dir.filePath("rpt"));
        QFile::copy(zv::test::sourceFile(__FILE__).dir().absoluteFilePath("../../../rpt/rpnuselist.rpt"),
                    dir.filePath("rpt/rpnuselist.rpt"));
        Clock::fix(QDateTime(kFreeDay, QTime(9, 0)));
        env().set("_xtoday", kFreeDay);
        car("A100", "TOYOTA", "ALTIS", "轎車");
        car("A200", "FORD", "FOCUS", "轎車");
        car("A300", "HONDA", "FIT", "小型車");
        car("A400", "TOYOTA", "WISH", "休旅車");
        car("A500", "TOYOTA", "YARIS", "小型車");
        car("A900", "TOYOTA", "ALTIS", "轎車", 1);  // out of service
    }
    void TearDown() override {
        ReportWindowTest::TearDown();
        Clock::release();
    }
    void row(const QString& qualified, const QVariantMap& fields) { addRow(qualified.section('.', 1), fields); }
    void car(const char* no, const char* brand, const char* model, const QString& kind, int stop = 0) {
        row("rv.ctmr", {{"carno", no},
                        {"carbrand", brand},
                        {"carsize", model},
                        {"ckdname", kind},
                        {"stopmk", stop},
                        {"capacity", QVariant::fromValue(Decimal(5))},
                        {"colorname", QStringLiteral("白")}});
    }
    static QDate day(int n) { return kFreeDay.addDays(n - 1); }
    void reservation(const char* no, const char* car, int from, int to, QVariantMap more = {}) {
        QVariantMap fields{{"rsalcno", no}, {"carno", car}, {"rentdate", day(from)}, {"retdate", day(to)}};
        fields.insert(more);
        row("rc.rsalc", fields);
    }
    void rental(const char* no, const char* car, int from, int to, const char* returned = "T1") {
        row("rc.routp", {{"tradeno", no}, {"carno", car}, {"rentdate", day(from)}, {"retdate", day(to)}, {"rtradeno", returned}});
    }
    // The window opened as the menu opens it, its criteria filled, printed to PDF.
    QString printed(int fromDay, int toDay, const QString& kind = {}, const QString& brand = {}, const QString& model = {}) {
        return run("pnuselist",
                   [&] {
                       qobject_cast<fw::STextBox*>(box("ldBdate"))->showValue(day(fromDay));
                       qobject_cast<fw::STextBox*>(box("ldEdate"))->showValue(day(toDay));
                       box("lcCkdname")->setText(kind);
                       box("lcCarbrand")->setText(brand);
                       box("lcCarsize")->setText(model);
                   },
                   {2, 6});
    }
    // The rows of a run as "day carno", straight from the fill.
    QStringList freeDays(const reservations::FreeDaysQuery& q) {
        db::Cursor rows("rows", reservations::freeDayFields());
        reservations::fillFreeDays(*Runtime::instance().database(), rows, q);
        QStringList out;
        for (rows.goTop(); !rows.eof(); rows.skip())
            out << QString("%1 %2").arg(kFreeDay.daysTo(rows.date("datadate")) + 1).arg(rows.text("carno"));
        return out;
    }
};

TEST_F(FreeVehicles, ListsEachVehicleOnTheDaysNothingTakesIt) {
    reservation("R1", "A100", 2, 2);                     // inside the period: free on days 1 and 3
    reservation("R2", "A200", 1, 1, {{"obmark", 1}});    // taken over: still takes day 1
    reservation("R3", "A200", 2, 3, {{"cancelmk", 1}});  // cancelled: takes nothing
    rental("O1", "A300", -3, 1);                         // returned early or not, up to its agreed day
    rental("O2", "A400", -5, -1, "");                    // overdue and not yet returned: not free
    reservation("R4", "A500", 4, 9);                     // a future booking: free today
    const QStringList want = {"1 A100", "1 A500", "2 A200", "2 A300", "2 A500", "3 A100", "3 A200", "3 A300", "3 A500"};
    EXPECT_EQ(freeDays({day(1), day(3), kFreeDay}), want);
    EXPECT_EQ(freeDays({day(3), day(1), kFreeDay}), QStringList{});  // first day after the last
    // Criteria contain their text anywhere, literally.
    EXPECT_EQ(freeDays({day(1), day(1), kFreeDay, {}, "OY"}), (QStringList{"1 A100", "1 A500"}));
    EXPECT_EQ(freeDays({day(3), day(3), kFreeDay, QStringLiteral("小型")}), (QStringList{"3 A300", "3 A500"}));
    EXPECT_EQ(freeDays({day(3), day(3), kFreeDay, {}, {}, "%"}), QStringList{});

    const QString text = printed(1, 3);
    EXPECT_TRUE(text.contains(QStringLiteral("當日待租車輛明細")) && text.contains("2024.12.20") && text.contains("2024.12.22"))
        << text.toStdString();
    for (const char* car : {"A100", "A200", "A300", "A500"}) EXPECT_TRUE(text.contains(car)) << car;
    EXPECT_FALSE(text.contains("A400")) << text.toStdString();
    EXPECT_FALSE(text.contains("A900")) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("合計: 9 筆"))) << text.toStdString();
    EXPECT_TRUE(text.contains("TOYOTA") && text.contains("YARIS")) << text.toStdString();
}

TEST_F(FreeVehicles, NothingFreeSaysSoAndPrintsNothing) {
    for (const char* car : {"A100", "A200", "A300", "A400", "A500"}) reservation(car, car, 1, 1);
    EXPECT_TRUE(printed(1, 1).isEmpty());
    EXPECT_EQ(lastMessage(), QStringLiteral("查無資料"));
    EXPECT_TRUE(printed(2, 2, {}, "NISSAN").isEmpty());  // a brand nobody has
    EXPECT_EQ(lastMessage(), QStringLiteral("查無資料"));
    // The kind list with no kinds on file says so and leaves the box as it was.
    box("lcCkdname")->setText(QStringLiteral("轎"));
    window->findChild<QToolButton*>("List_lcCkdname")->click();
    EXPECT_EQ(lastMessage(), QStringLiteral("查無資料!"));
    EXPECT_EQ(box("lcCkdname")->text(), QStringLiteral("轎"));
}

}  // namespace
