// The vehicle and driver schedules and the availability picker through their
// widgets: the day cells of overlapping, adjacent, inside and outside bookings,
// headings and spans, the double-click that opens a document with the rights
// check, the prints to PDF, and the picker's hand-back of a free period.
#include "tests/support/sourcefile.h"
#include "modules/reservations/schedulewindows.h"
#include "modules/reservations/windows.h"

#include "framework/controls/cursorgrid.h"
#include "framework/controls/inputboxes.h"
#include "framework/controls/controls.h"
#include "framework/controls/windowregistry.h"
#include "services/clock.h"
#include "services/db/database.h"
#include "services/env.h"
#include "ui/printer.h"
#include "services/settings.h"
#include "services/text.h"
#include "tests/support/reporttext.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/tablerows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QToolButton>

using namespace zv;
using namespace zv::test;
using reservations::DayGrid;
using reservations::GridRole;
using reservations::ScheduleForm;

namespace {

const QDate kScheduleToday(2024, 12, 20);

class ScheduleWindows : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        createDeclaredDatabases();
        reservations::registerWindows();
        reservations::registerScheduleWindows();
        // The documents a double-click opens, as their windows receive them.
        for (const char* name : {"rsalc", "routp"})
            fw::registerWindowFactory(name, [this, name](const QVariantList& args) -> QWidget* {
                opened << QString("%1 %2 %3 %4")
                              .arg(name, args.value(0).toString(), args.value(1).toString(), args.value(2).toString());
                return nullptr;
            });
        QDir().mkpath(dir.filePath("rpt"));
        for (const char* layout : {"rpvehisch", "rpvehisch1", "rpvehisch2", "rpdrvsch", "rpdrvsch1", "rpdrvsch2"})
            QFile::copy(zv::test::sourceFile(__FILE__).dir().absoluteFilePath(QString("../../../rpt/%1.rpt").arg(layout)),
                        dir.filePath(QString("rpt/%1.rpt").arg(layout)));
        Clock::fix(QDateTime(kScheduleToday, QTime(9, 0)));
        env().set("_xtoday", kScheduleToday);
        for (const char* car : {"A100", "A200", "A300", "A400", "A500"}) row("rv.ctmr", {{"carno", car}, {"ckdname", "轎車"}});
        row("rv.ctmr", {{"carno", "A900"}, {"stopmk", 1}});
        row("ga.dept", {{"deptno", "D1"}});
        row("ga.dept", {{"deptno", "D2"}});
    }
    void TearDown() override {
        delete form;
        Clock::release();
        RuntimeTest::TearDown();
    }
    void row(const QString& qualified, const QVariantMap& fields) { addRow(qualified.section('.', 1), fields); }
    // Days counted from the start date: day 1 is the start.
    static QDate day(int n) { return kScheduleToday.addDays(n - 1); }
    void reservation(const char* no, const char* car, int from, int to, QVariantMap more = {}) {
        QVariantMap fields{{"rsalcno", no}, {"carno", car}, {"rentdate", day(from)}, {"retdate", day(to)}, {"deptno", "D1"}};
        fields.insert(more);
        row("rc.rsalc", fields);
    }
    void rental(const char* no, const char* car, int from, int to, const char* returned = "T1", QVariantMap more = {}) {
        QVariantMap fields{{"tradeno", no},      {"carno", car},   {"rentdate", day(from)},
                           {"retdate", day(to)}, {"deptno", "D1"}, {"rtradeno", returned}};
        fields.insert(more);
        row("rc.routp", fields);
    }
    void open(const char* name, int function) {
        form = qobject_cast<ScheduleForm*>(fw::openWindow(name, {1, function}));
        ASSERT_NE(form, nullptr);
        form->resize(1200, 700);
        QApplication::processEvents();
    }
    DayGrid& grid() const { return *form->dayGrid(); }
    // The day cells of a grid row as shown, "." for a blank cell.
    static QString cells(const DayGrid& g, int row, int firstDayColumn = 1) {
        QString out;
        const QAbstractItemModel* m = g.grid()->model();
        for (int n = 0; n < 31; ++n) {
            const QString c = m->data(m->index(row, firstDayColumn + n), Qt::DisplayRole).toString().trimmed();
            out += c.isEmpty() ? QString(".") : c;
        }
        return out;
    }
    static QString shownKey(const DayGrid& g, int row) {
        return g.grid()->model()->data(g.grid()->model()->index(row, 0), Qt::DisplayRole).toString().trimmed();
    }
    void setStart(DayGrid& g, const QDate& d) {
        g.startBox()->text1()->showValue(d);
        emit g.startBox()->text1()->editingFinished();
    }
    // What the print window of the schedule printed, by its print button.
    QString printed(const char* dialog, const QString& caption) {
        QString text;
        ui->onDialog(dialog, [&](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), caption);
            text = printedText(&d, dir.filePath(QString(dialog) + ".pdf"));
            return 0;
        });
        grid().printButton()->click();
        return text;
    }
    QStringList messages() const {
        QStringList out;
        for (const Message& m : ui->shown) out << m.text;
        return out;
    }
    ScheduleForm* form = nullptr;
    QStringList opened;
};

const QString R = QStringLiteral("☆"), O = QStringLiteral("★");
QString dots(int n) { return QString(n, '.'); }

TEST_F(ScheduleWindows, TheVehicleScheduleMarksEachBookingOnTheDaysItCovers) {
    reservation("R1", "A100", 3, 5);                        // inside the period
    rental("O1", "A100", 5, 6);                             // overlaps R1 on day 5: the rental wins
    reservation("R2", "A200", -2, 2);                       // began before the start: days 1 and 2
    rental("O2", "A200", 3, 4);                             // adjacent: starts the day after R2 ends
    reservation("R3", "A300", 33, 40);                      // after the period
    rental("O3", "A300", -9, 0);                            // ended the day before the start
    reservation("R4", "A300", 2, 3, {{"cancelmk", 1}});     // cancelled
    reservation("R5", "A300", 4, 5, {{"obmark", 1}});       // taken over
    reservation("R6", "A400", 30, 45);                      // runs past day 31
    reservation("R7", "A400", 10, 11, {{"deptno", "X9"}});  // a department outside the range
    rental("O5", "A500", 1, 2, "");                         // overdue, not returned: its agreed days only
    open("vehisch", 2);
    grid().queryButton()->click();
    const struct {
        const char* car;
        QString cells;
    } want[] = {
        {"A100", dots(2) + R + R + O + O + dots(25)},
        {"A200", R + R + O + O + dots(27)},
        {"A300", dots(31)},
        {"A400", dots(29) + R + R},
        {"A500", O + O + dots(29)},
    };
    ASSERT_EQ(grid().grid()->model()->rowCount(), 5);  // A900 is out of service
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(want[i].car);
        EXPECT_EQ(shownKey(grid(), i), want[i].car);
        EXPECT_EQ(cells(grid(), i), want[i].cells);
    }
    db::Cursor& rows = grid().rows();
    rows.goTop();
    EXPECT_EQ(rows.text("sersalc5"), "R1,O1");  // the reservation's number before the rental's
    EXPECT_EQ(rows.text("secmemo"), "R1,O1");
    EXPECT_EQ(env().date("ldEdate"), day(32));

    // The span shows or hides day columns; the rows stay.
    grid().spanGroup()->findChildren<QRadioButton*>()[0]->setChecked(true);
    EXPECT_FALSE(grid().grid()->isColumnHidden(7));
    EXPECT_TRUE(grid().grid()->isColumnHidden(8));
    EXPECT_EQ(rows.count(), 5);
    // Headings across the year's end; leaving the start date box empties the rows.
    EXPECT_EQ(grid().grid()->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "12/20");
    EXPECT_EQ(grid().grid()->model()->headerData(31, Qt::Horizontal, Qt::DisplayRole).toString(), "1/19");
    setStart(grid(), kScheduleToday);
    EXPECT_EQ(grid().grid()->model()->rowCount(), 0);
}

TEST_F(ScheduleWindows, ADoubleClickOpensTheDocumentBehindTheDayWithTheRightToOpenIt) {
    reservation("R1", "A100", 1, 3);
    reservation("R2", "A100", 2, 2, {{"cancelmk", 1}});  // the list offers it too
    rental("O1", "A200", 2, 4);
    open("vehisch", 2);
    grid().queryButton()->click();
    grid().dayClicked(1, 1);  // one reservation covers day 1
    grid().dayClicked(2, 3);  // one rental covers day 3
    grid().dayClicked(2, 9);  // a blank day
    EXPECT_EQ(opened, (QStringList{"rsalc 1 1 R1", "routp 2 1 O1"}));
    EXPECT_EQ(env().text("lcMd"), "12/22");

    // Two reservations cover day 2: the list first; its answer opens.
    ui->onDialog("lookrsalc", [](QDialog& d) {
        auto* g = d.findChild<fw::CursorGrid*>();
        EXPECT_EQ(g->model()->rowCount(), 2);
        d.findChild<QToolButton*>("Command1")->click();
        return 1;
    });
    opened.clear();
    grid().dayClicked(1, 2);
    EXPECT_EQ(opened, QStringList{"rsalc 1 1 R1"});

    // With login on, a user without the right to open reservations opens none.
    setmark("1", 40, 1, "1");
    env().setRight(1, 1, "0111111111");
    opened.clear();
    grid().dayClicked(1, 1);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(messages().value(messages().size() - 1), QStringLiteral("使用權限不足,不可使用此功能"));
    grid().dayClicked(2, 3);
    EXPECT_EQ(opened, QStringList{"routp 2 1 O1"});
}

TEST_F(ScheduleWindows, TheDriverScheduleCountsADocumentByItsDriver) {
    row("st.driver", {{"driverno", "V1"}, {"drname", "王大明"}});
    row("st.driver", {{"driverno", "V2"}, {"drname", "李小華"}});
    row("st.driver", {{"driverno", "V3"}, {"drname", "陳大明"}, {"leftdate", QDate(2025, 3, 1)}});
    reservation("R1", "A100", 1, 2, {{"driverno", "V1"}, {"drimark", 0}});
    rental("O1", "A200", 2, 3, "T1", {{"driverno", "V1"}});
    open("drvsch", 3);
    grid().queryButton()->click();
    ASSERT_EQ(grid().grid()->model()->rowCount(), 2);  // V3 has left
    EXPECT_EQ(grid().grid()->model()->data(grid().grid()->model()->index(0, 1)).toString(), QStringLiteral("王大明"));
    EXPECT_EQ(cells(grid(), 0, 2), R + O + O + dots(28));
    grid().rows().goTop();
    EXPECT_EQ(grid().rows().text("sersalc2"), "R1,O1");
    EXPECT_EQ(cells(grid(), 1, 2), dots(31));

    // Dates written with dots: "/" at opening, "." once the start date box was left.
    setmark("1", 31, 1, "0");
    delete form;
    form = nullptr;
    open("drvsch", 3);
    EXPECT_EQ(grid().grid()->model()->headerData(2, Qt::Horizontal).toString(), "12/20");
    setStart(grid(), QDate(2025, 3, 5));
    EXPECT_EQ(grid().grid()->model()->headerData(2, Qt::Horizontal).toString(), "3.5");
}

TEST_F(ScheduleWindows, ThePrintsTheSpanLayoutOverTheRowsOfTheLastQuery) {
    reservation("R1", "A100", 1, 3);
    rental("O1", "A100", 3, 3);
    open("vehisch", 2);
    grid().queryButton()->click();
    const struct {
        int span;  // option 1, 2, 3
        QStringList printed;
        QString absent;
    } cases[] = {
        {1, {"A100", "12/20", "12/26", "R1,O1", QStringLiteral("車輛排程表")}, "12/27"},
        {2, {"A100", "12/20", "1/3"}, "1/4"},
        {3, {"A100", "12/20", "1/19"}, "R1,O1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.span);
        grid().spanGroup()->findChildren<QRadioButton*>()[c.span - 1]->setChecked(true);
        const QString printed = this->printed("pvehisch", QStringLiteral("車量排程列印"));
        for (const QString& t : c.printed) EXPECT_TRUE(printed.contains(t)) << t.toStdString() << "\n" << printed.toStdString();
        EXPECT_FALSE(printed.contains(c.absent)) << printed.toStdString();
        EXPECT_TRUE(printed.contains(R) && printed.contains(O)) << printed.toStdString();
    }
    EXPECT_TRUE(ui->unexpected.isEmpty()) << ui->unexpected.join("|").toStdString();

    // The driver print, over its own rows.
    row("st.driver", {{"driverno", "V1"}, {"drname", "王大明"}});
    reservation("R9", "A300", 2, 2, {{"driverno", "V1"}});
    delete form;
    form = nullptr;
    open("drvsch", 3);
    grid().queryButton()->click();
    const QString printed = this->printed("pdrvsch", QStringLiteral("司機排程列印"));
    EXPECT_TRUE(printed.contains(QStringLiteral("司機排程表")) && printed.contains("V1") && printed.contains("1/19"))
        << printed.toStdString();
}

TEST_F(ScheduleWindows, ThePrintBarFollowsTheScheduleRights) {
    setmark("1", 40, 1, "1");
    env().setRight(1, 2, "1111110111");  // no adjusting
    open("vehisch", 2);
    bool adjustShown = true;
    ui->onDialog("pvehisch", [&](QDialog& d) {
        QToolButton* adjust = d.findChild<QToolButton*>("prgsetbtn");
        adjustShown = adjust && adjust->isVisibleTo(&d) && adjust->isEnabled();
        return 0;
    });
    grid().printButton()->click();
    EXPECT_FALSE(adjustShown);
}

// ---------------------------------------------------------------- the availability picker

class Availability : public ScheduleWindows {
protected:
    void SetUp() override {
        ScheduleWindows::SetUp();
        caller = std::make_unique<fw::StdForm>("routp", "rental", true);
    }
    void TearDown() override {
        caller.reset();
        ScheduleWindows::TearDown();
    }
    // Opens the picker; `inPicker` acts on it as the clerk does.
    QVariant pick(std::function<void(reservations::AvailabilityPicker&)> inPicker) {
        env().set("ldRentdate", QDate());
        env().set("ldRetdate", QDate());
        env().set("lcCarno", QString());
        ui->onDialog("rentcar", [inPicker](QDialog& d) {
            inPicker(static_cast<reservations::AvailabilityPicker&>(d));
            return 0;
        });
        return fw::runPick("rentcar", {}, caller.get());
    }
    // The period dialog's answer: the typed return date and confirm, or cancel.
    void period(const QDate& back, bool confirm = true) {
        ui->onDialog("rentrange", [back, confirm](QDialog& d) {
            auto* to = d.findChild<fw::STextBox*>("Stextbox2");
            EXPECT_EQ(d.findChild<fw::STextBox*>("Stextbox1")->value().toDate(), to->value().toDate());
            to->showValue(back);
            d.findChild<QToolButton*>(confirm ? "Command1" : "Command2")->click();
            return d.result();
        });
    }
    std::unique_ptr<fw::StdForm> caller;
};

TEST_F(Availability, APickedFreeDayAndPeriodGoBackToTheRentalOrder) {
    reservation("R1", "A100", 3, 4, {{"deptno", "X9"}});  // every department counts
    rental("O1", "A200", -5, -1, "");                     // overdue and still out
    rental("O2", "A300", 1, 2);                           // returned
    period(day(9));
    QString a100, a200, a300;
    const QVariant answer = pick([&](reservations::AvailabilityPicker& p) {
        DayGrid& g = *p.dayGrid();
        EXPECT_EQ(g.grid()->model()->rowCount(), 5);  // queried at opening
        a100 = cells(g, 0);
        a200 = cells(g, 1);
        a300 = cells(g, 2);
        g.dayClicked(1, 3);  // reserved: nothing
        g.dayClicked(1, 6);  // free
    });
    EXPECT_EQ(a100, dots(2) + R + R + dots(27));
    EXPECT_EQ(a200, O.repeated(31));  // a vehicle not yet returned is not free
    EXPECT_EQ(a300, O + O + dots(29));
    EXPECT_EQ(env().date("ldRentdate"), day(6));
    EXPECT_EQ(env().date("ldRetdate"), day(9));
    EXPECT_EQ(env().text("lcCarno"), "A100");
    EXPECT_EQ(answer.toDate(), day(9));
}

TEST_F(Availability, APeriodThatHoldsAnotherBookingIsRefusedAndACancelGivesNothing) {
    reservation("R1", "A100", 5, 6);  // wholly inside day 2 to day 8
    reservation("R2", "A100", 12, 13, {{"cancelmk", 1}});
    // Asked past R1: refused and the dialog stays; then a period ending the day before R1.
    ui->onDialog("rentrange", [](QDialog& d) {
        auto* to = d.findChild<fw::STextBox*>("Stextbox2");
        to->showValue(day(8));
        d.findChild<QToolButton*>("Command1")->click();
        to->showValue(day(4));
        d.findChild<QToolButton*>("Command1")->click();
        return d.result();
    });
    pick([](reservations::AvailabilityPicker& p) { p.dayGrid()->dayClicked(1, 2); });
    EXPECT_TRUE(messages().join("|").contains(QStringLiteral("此期間車輛已被預約或出租: R1")))
        << messages().join("|").toStdString();
    EXPECT_EQ(env().date("ldRetdate"), day(4));

    // A cancelled reservation takes no day; cancelling the dialog hands back nothing.
    period(day(14), false);
    pick([](reservations::AvailabilityPicker& p) { p.dayGrid()->dayClicked(1, 12); });
    EXPECT_FALSE(env().date("ldRetdate").isValid());
    EXPECT_EQ(env().date("ldRentdate"), day(12));
    // Closing the picker hands back nothing either.
    pick([](reservations::AvailabilityPicker& p) { p.dayGrid()->closeButton()->click(); });
    EXPECT_FALSE(env().date("ldRetdate").isValid());
}

TEST_F(Availability, ANewStartDateClearsTheMarksOfTheOldOne) {
    reservation("R1", "A100", 1, 1);
    period(day(40));
    pick([&](reservations::AvailabilityPicker& p) {
        DayGrid& g = *p.dayGrid();
        EXPECT_EQ(cells(g, 0).left(1), R);
        setStart(g, day(35));
        EXPECT_EQ(g.grid()->model()->rowCount(), 0);  // no stale marks under new headings
        g.queryButton()->click();
        EXPECT_EQ(g.grid()->model()->headerData(1, Qt::Horizontal).toString(), "1/23");
        g.dayClicked(1, 1);
    });
    EXPECT_EQ(env().date("ldRentdate"), day(35));
    EXPECT_EQ(env().date("ldRetdate"), day(40));
}

}  // namespace
