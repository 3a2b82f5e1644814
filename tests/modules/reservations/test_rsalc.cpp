// The reservation form through its widgets: a booking added with its default lines,
// priced, saved under its number, edited and deleted; a failed save that keeps the
// typing; the rent calculation over the vehicle's prices and the price list; the
// time dialog.
#include "modules/reservations/rsalc.h"
#include "modules/reservations/schedule.h"
#include "modules/reservations/windows.h"

#include "framework/controls/cmdmenu.h"
#include "framework/controls/cursorgrid.h"
#include "framework/controls/xbrowse.h"
#include "schema/schema.h"
#include "services/db/rows.h"
#include "services/clock.h"
#include "services/db/database.h"
#include "services/env.h"
#include "services/settings.h"
#include "services/text.h"
#include "tests/support/busyholder.h"
#include "tests/support/documentformtest.h"

#include "ui/printer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QToolButton>

using namespace zv;
using namespace zv::test;
using reservations::ReservationForm;

namespace {

using zv::test::plainNumber;
const auto num = &plainNumber;

// Runs the reservation form against a test database with serial numbering and the prefix R as the
// starting state. A test that needs other settings changes them before open(), and one that opens
// the form repeatedly deletes it and clears the pointer first.
class Reservation : public DocumentFormTest<ReservationForm> {
protected:
    Reservation() : DocumentFormTest("rsalc_v") {}
    // The override replaces the base set-up, so the base has to be called explicitly.
    void SetUp() override {
        DocumentFormTest::SetUp();
        reservations::registerWindows();
        installLayout("rprsalc.rpt");
        chargeDocumentDay();
        setting(113, "1");  // no "continue?" after a save
        setting(267, "0");  // serial numbers
        setting(268, "R");
    }
    // Opens the form non-modal; the counter test passes a fourth value to get the modal one.
    void open() { openWith(&reservations::openReservationForm, {1, 1}); }
};

TEST_F(Reservation, IsBookedPricedSavedEditedAndDeleted) {
    open();
    click(fw::CmdMenu::New);
    db::Cursor& h = form->reservation();
    EXPECT_EQ(h.text("rsalcno"), "R00001");  // the number peeked at New
    EXPECT_EQ(h.date("datadate"), QDate(2024, 5, 20));
    EXPECT_EQ(h.integer("taxmark"), 1);
    EXPECT_EQ(h.text("curtype"), "NTD");
    EXPECT_EQ(num(h.decimal("exrate")), "1");
    // Each line reads as item, quantity, net price and amount. The default item INS is there
    // before anything is typed.
    EXPECT_EQ(lines(), QStringList{"INS 1 100 100"});
    // The default line's 100 plus 5 % tax.
    EXPECT_EQ(num(h.decimal("tamount")), "105");

    // Typed into the box rather than stored in the cursor, so that the lookup which copies the
    // customer's name and sex runs.
    typeInto("Fgetkey2", "C1");  // the customer's snapshot
    EXPECT_EQ(h.text("ctmname"), QStringLiteral("大安租車"));
    EXPECT_EQ(h.integer("sex"), 2);
    typeInto("Fgetkey5", "AB-1234");  // the vehicle's model
    EXPECT_EQ(h.text("carcap"), "1800");
    put("rentdate", QDate(2024, 5, 21));
    put("retdate", QDate(2024, 5, 23));
    // Both the first and the last day count: the 21st to the 23rd is 3 days at 1000.
    form->calculateRent();
    EXPECT_EQ(lines(), (QStringList{"INS 1 100 100", "RENT 3 1000 3000"}));
    EXPECT_EQ(num(h.decimal("amount")), "3100");
    // 3100 plus 5 %, which is 155.
    EXPECT_EQ(num(h.decimal("tamount")), "3255");
    EXPECT_EQ(h.integer("imaxno"), 2);
    // A blank line goes at the save; the rest keep their keys and get the header's values
    // (line_no is stored in tenths).
    form->lines().append();
    click(fw::CmdMenu::Save);
    // Stops the test on a failed save, since editing, printing and deleting below all need the
    // stored booking.
    ASSERT_EQ(form->condflag(), fw::kIdle) << messages().join("|").toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM rc.rsalc WHERE rsalcno = 'R00001'").toInt(), 1);
    // The inner query sorts before group_concat joins the rows. Dividing by 10 turns the stored 10
    // and 20 back into line numbers 1 and 2. Customer and vehicle appear on both lines although
    // they were entered only in the header.
    EXPECT_EQ(scalar("SELECT group_concat(itemno || ':' || (line_no / 10) || ':' || pkno || ':' || ctmno || ':' || carno, ',') "
                     "FROM (SELECT * FROM rc.rsitem WHERE rsalcno = 'R00001' ORDER BY line_no)")
                  .toString()
                  .toStdString(),
              "INS:1:1:C1:AB-1234,RENT:2:2:C1:AB-1234");

    // Edited: a second rent press replaces the rent line rather than adding one.
    click(fw::CmdMenu::Edit);
    // One day more makes 4 days, so the replaced line reads 4 × 1000.
    put("retdate", QDate(2024, 5, 24));
    form->calculateRent();
    EXPECT_EQ(lines(), (QStringList{"INS 1 100 100", "RENT 4 1000 4000"}));
    click(fw::CmdMenu::Save);
    // 4100 × 1.05 = 4305, and 4305 × 10000 is the stored integer.
    EXPECT_EQ(scalar("SELECT tamount FROM rc.rsalc").toLongLong(), 43050000);  // 4100 + 5 %, four decimals

    // Printed from the bar: the stored lines under the reservation's header.
    const QString pdf = dir.filePath("rsalc.pdf");
    // Set before the print command, so the shared printer writes a file that can be read back.
    currentPrinter().setOutputFormat(QPrinter::PdfFormat);
    currentPrinter().setOutputFileName(pdf);
    // Registered before the click because the print dialog opens, and must be answered, while that
    // click is still running.
    ui->onDialog("prsalc", [](QDialog& d) {
        d.findChild<QToolButton*>("prtbtn")->click();
        return 0;
    });
    click(fw::CmdMenu::Print);
    QProcess text;
    // Needs the pdftotext program on the path. The layout option keeps columns together, and the
    // final dash sends the text to standard output.
    text.start("pdftotext", {"-layout", pdf, "-"});
    // The output is complete only once the process has ended, so this wait must come before the
    // read.
    text.waitForFinished();
    // Text taken from a PDF can hold compatibility forms of characters that look the same but
    // compare unequal; NFKC folds them to the plain ones.
    const QString printed = QString::fromUtf8(text.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    EXPECT_TRUE(printed.contains("R00001")) << printed.toStdString() << messages().join("|").toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("大安租車"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains("4,000.00")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("4305")) << printed.toStdString();

    // Queued before the click, since the question is asked inside the delete command.
    ui->answer(6);  // 是否確定刪除? Yes
    click(fw::CmdMenu::Delete);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM rc.rsalc").toInt(), 0);
    // The lines go together with their header; none may stay behind under a number that no longer
    // exists.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM rc.rsitem").toInt(), 0);
}

// A save that fails has to leave the form adding, with the same values and lines, and nothing in
// the table, so that pressing Save again is enough.
TEST_F(Reservation, AFailedSaveKeepsEveryTypedValueAndLine) {
    open();
    click(fw::CmdMenu::New);
    put("ctmno", "C1");
    put("remark", QStringLiteral("靠窗"));
    put("carno", "AB-1234");
    put("rentdate", QDate(2024, 5, 21));
    put("retdate", QDate(2024, 5, 21));
    form->calculateRent();
    // The save runs while the database is held busy, so the write cannot go through.
    saveWhileHeldBusy();
    EXPECT_FALSE(ui->shown.empty());
    EXPECT_EQ(form->condflag(), fw::kAdding);
    EXPECT_EQ(form->reservation().text("remark"), QStringLiteral("靠窗"));
    EXPECT_EQ(lines(), (QStringList{"INS 1 100 100", "RENT 1 1000 1000"}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM rc.rsalc").toInt(), 0);
    // Saved again once the database is free.
    click(fw::CmdMenu::Save);
    // Exactly the default line and the rent line: the failed attempt left none behind to be
    // doubled.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM rc.rsitem").toInt(), 2);
}

TEST_F(Reservation, RentFollowsTheDaysRuleAndThePriceList) {
    // The price list of the ALTIS: 800 a day, tiers from 3 and 7 days, weekday prices,
    // special prices for C1 and for the general customer GEN.
    QVariantMap entry{{"chargeno", "P1"},
                      {"carbrand", "TOYOTA"},
                      {"carsize", "ALTIS"},
                      {"carcap", ""},
                      {"dayprice", QVariant::fromValue(Decimal(800))},
                      {"rentprice", QVariant::fromValue(Decimal(1200))}};
    // One booking per case, priced under its own settings and price-list marks. want holds either
    // the finished rent line or the message that takes its place.
    struct Case {
        const char* name;
        QString source, hours;  // 1/265, 1/365
        int holidaymk, muldmk, dmk;
        QString ctmno;
        QDate rent, ret;
        QString renttime, rettime;
        bool withDriver;
        QString want;  // the rent line, or the message
    };
    // The weekdays matter: weekday prices and the dated special prices depend on the 20th being a
    // Monday and the 26th a Sunday.
    const QDate mon(2024, 5, 20), tue(2024, 5, 21), wed(2024, 5, 22), sun(2024, 5, 26);
    // With hours on, Monday 10:00 to Wednesday 13:00 is 51 hours, or 2.125 days, charged as 2.5;
    // until 02:00 it is 40 hours, or 1.667 days, charged as 2. Monday 10:00 to Tuesday 22:00 is
    // exactly 1.5 days, so 1.5 × 800 = 1200. One hour is below the limit and counts as 0 days,
    // which gives the message instead of a line.
    const Case cases[] = {
        {"vehicle prices by days", "0", "0", 0, 0, 0, "C1", mon, wed, "", "", false, "RENT 3 1000 3000"},
        {"vehicle prices with a driver", "0", "0", 0, 0, 0, "C1", mon, mon, "", "", true, "RENT 1 1500 1500"},
        {"hours: 2.125 days count 2.5", "0", "1", 0, 0, 0, "C1", mon, wed, "10:00", "13:00", false, "RENT 2.5 1000 2500"},
        {"hours: 1.667 days count 2", "0", "1", 0, 0, 0, "C1", mon, wed, "10:00", "02:00", false, "RENT 2 1000 2000"},
        {"hours: under 1.2 hours", "0", "1", 0, 0, 0, "C1", mon, mon, "10:00", "11:00", false, "預租天數為0，請確認"},
        {"hours: return before rent", "0", "1", 0, 0, 0, "C1", mon, mon, "12:00", "10:00", false, "預租天數為0，請確認"},
        {"return before rent", "0", "0", 0, 0, 0, "C1", wed, mon, "", "", false, "預還日期小於預租日期，請確認"},
        {"no rent date", "0", "0", 0, 0, 0, "C1", {}, mon, "", "", false, "租車日期未輸入，請確認"},
        {"plain list price", "1", "0", 0, 0, 0, "C1", mon, tue, "", "", false, "RENT 2 800 1600"},
        {"tier of 3 days", "1", "0", 0, 1, 0, "C1", mon, wed, "", "", false, "RENT 3 700 2100"},
        {"weekday prices, Sunday free", "1", "0", 0, 0, 1, "C1", sun, sun.addDays(1), "", "", false, "RENT 2 450 900"},
        {"a list that yields 0 falls back to the vehicle", "1", "0", 0, 0, 1, "C1", sun, sun, "", "", false, "RENT 1 1000 1000"},
        // Tuesday C1's own price, the other days the general customer's, before any tier.
        {"customer's own special price", "2", "0", 1, 1, 0, "C1", mon, wed, "", "", false, "RENT 3 600 1800"},
        // Monday the 27th is past both special prices: band 7 (bound 0, price 0) applies.
        {"special prices only where they cover", "2", "0", 1, 1, 0, "C1", mon, sun.addDays(1), "", "", false, "RENT 8 550 4400"},
        {"general customer's special price", "2", "0", 1, 0, 0, "C9", mon, tue, "", "", false, "RENT 2 650 1300"},
        {"source 1 ignores the customer's own", "1", "0", 1, 0, 0, "C1", mon, tue, "", "", false, "RENT 2 650 1300"},
        {"hours: half of the first day", "1", "1", 0, 0, 0, "C1", mon, tue, "10:00", "22:00", false, "RENT 1.5 800 1200"},
    };
    for (const Case& c : cases) {
        // Each case stores its own P1, so the entry and special prices of the case before must go
        // first.
        Runtime::instance().database()->exec("DELETE FROM rv.carcharge", {});
        Runtime::instance().database()->exec("DELETE FROM rv.carchargei", {});
        QVariantMap e = entry;
        e["holidaymk"] = c.holidaymk;
        e["muldmk"] = c.muldmk;
        e["dmk"] = c.dmk;
        // Lower bounds of the three bands. Three days reach the second band, so 3 × 700 = 2100.
        // The third band gets a bound but no price.
        e["damount1"] = 1;
        e["damount2"] = 3;
        e["damount3"] = 7;
        e["ddcharge1"] = QVariant::fromValue(Decimal(800));
        e["ddcharge2"] = QVariant::fromValue(Decimal(700));
        // Six weekday prices and none for Sunday. Sunday and Monday together cost 0 + 900, shown
        // as 450 a day over 2 days; Sunday alone yields 0 and falls back to the vehicle's 1000.
        for (int d = 1; d <= 6; ++d) e[QString("wdcharge%1").arg(d)] = QVariant::fromValue(Decimal(900));
        row("rv.carcharge", e);
        // C1: 500 on Tuesday only; GEN: 650 all week.
        row("rv.carchargei", {{"chargeno", "P1"},
                              {"begindate", tue},
                              {"enddate", tue},
                              {"ctmno", "C1"},
                              {"dcharge", QVariant::fromValue(Decimal(500))}});
        // Monday to Wednesday for C1 is 650 + 500 + 650 = 1800, an average of 600. Over eight days
        // it is 650 + 500 + 5 × 650 = 4400, with nothing for Monday the 27th, and 4400 / 8 = 550.
        row("rv.carchargei", {{"chargeno", "P1"},
                              {"begindate", mon},
                              {"enddate", sun},
                              {"ctmno", "GEN"},
                              {"dcharge", QVariant::fromValue(Decimal(650))}});
        setting(265, c.source);
        setting(365, c.hours);
        // Names GEN as the general customer, whose special prices serve customers without their
        // own, such as C9.
        setmark("1", 366, 10, "GEN");
        open();
        click(fw::CmdMenu::New);
        form->lines().goTop();
        // Leaves the rent line as the only one, so lines() can be compared with a single text.
        form->lines().deleteRow();  // without the default line
        put("ctmno", c.ctmno);
        put("carno", "AB-1234");
        put("carbrand", "TOYOTA");
        put("carsize", "ALTIS");
        put("carcap", "1800");
        put("drimark", c.withDriver ? 1 : 0);
        put("rentdate", c.rent);
        put("retdate", c.ret);
        put("renttime", c.renttime);
        put("rettime", c.rettime);
        // Drops messages from opening and filling the form; otherwise one of them could be taken
        // for the result of the calculation.
        ui->shown.clear();
        form->calculateRent();
        // A message counts as the result before any line does, so a case that expects a price also
        // fails when a message appears.
        const QString got = ui->shown.empty() ? lines().join("|") : ui->shown.back().text;
        EXPECT_EQ(got.toStdString(), c.want.toStdString()) << c.name;
        // Gives up the unsaved booking before the form is deleted, so no case leaves a reservation
        // in the table.
        click(fw::CmdMenu::Undo);
        delete form;
        form = nullptr;
    }
}

TEST_F(Reservation, TheQueryFindsByNumberOrCriteriaAndTheFormMovesThere) {
    const QString longNumber = "M2024052000001X";  // a manual number of fifteen characters
    row("rc.rsalc", {{"rsalcno", "R00001"}, {"tel1", "02-1111"}, {"datadate", QDate(2024, 5, 1)}});
    row("rc.rsalc", {{"rsalcno", longNumber}, {"tel1", "02-2222"}, {"datadate", QDate(2024, 5, 2)}});
    // Has the same phone number as the second row, but its later date keeps it out, so the phone
    // search ends with a single hit.
    row("rc.rsalc", {{"rsalcno", "R00003"}, {"tel1", "02-2222"}, {"datadate", QDate(2024, 6, 1)}});  // after today
    open();
    struct Case {
        const char* what;
        QString box, text;
        QString shown;
    };
    // The cases share one form and run in order: the last one expects the record that the case
    // before it left on display.
    const Case cases[] = {
        {"a typed number is taken whole", "Fgetkey1", longNumber, longNumber},
        {"one hit by phone, booked by today", "Getkey2", "2222", longNumber},
        {"no hit leaves the form where it is", "Getkey2", "9999", longNumber},
    };
    for (const Case& c : cases) {
        // Registered before the Query click, which opens the dialog. The case is captured by
        // value, so the handler holds no reference to the loop variable.
        ui->onDialog("rsalcsfmt", [c](QDialog& d) {
            QWidget* w = d.findChild<QWidget*>(c.box);
            // The named widget is a compound box; the text goes into the line edit inside it.
            QLineEdit* box = w->findChild<QLineEdit*>("Text1");
            box->setText(c.text);
            d.findChild<QToolButton*>("Command1")->click();
            return d.result();
        });
        click(fw::CmdMenu::Query);
        EXPECT_EQ(form->reservation().text("rsalcno").toStdString(), c.shown.toStdString()) << c.what;
    }
}

TEST_F(Reservation, AVehicleBookedForAnOverlappingPeriodIsFoundAndTheSaveAsks) {
    const QDate d21(2024, 5, 21), d23(2024, 5, 23);
    // Takes the vehicle from the 21st at 10:00 to the 23rd at 10:00; the cases below probe both
    // sides of that end.
    row("rc.rsalc", {{"rsalcno", "R1"},
                     {"carno", "AB-1234"},
                     {"rentdate", d21},
                     {"renttime", "10:00"},
                     {"retdate", d23},
                     {"rettime", "10:00"}});
    // Same vehicle and days as R1 but cancelled, so it must not show up in any result.
    row("rc.rsalc", {{"rsalcno", "R2"}, {"carno", "AB-1234"}, {"rentdate", d21}, {"retdate", d23}, {"cancelmk", 1}});
    // A rental from the 25th to the 26th without times, so both days count whole.
    row("rc.routp", {{"tradeno", "T1"}, {"carno", "AB-1234"}, {"rentdate", d23.addDays(2)}, {"retdate", d23.addDays(3)}});
    struct Case {
        const char* what;
        QDate from;
        QString fromTime;
        QDate to;
        QString toTime;
        QString own;
        QStringList want;
    };
    // Touching ends do not overlap: a start at 10:00 on the 23rd is free, one at 09:59 is not. The
    // rental keeps the whole 26th, so the 27th is the first free day. Passing a reservation's own
    // number leaves it out, so that it does not collide with itself when it is checked again.
    const Case cases[] = {
        {"inside", d21, "12:00", d21, "18:00", "", {"R1"}},
        {"back to back: out when R1 comes back", d23, "10:00", d23, "20:00", "", {}},
        {"one minute early", d23, "09:59", d23, "20:00", "", {"R1"}},
        {"its own reservation", d21, "12:00", d21, "18:00", "R1", {}},
        {"a rental's return day counts whole", d23.addDays(3), "", d23.addDays(4), "", "", {"T1"}},
        {"the day after a rental", d23.addDays(4), "", d23.addDays(5), "", "", {}},
        {"both", d21, "", d23.addDays(4), "", "", {"R1", "T1"}},
    };
    db::Database& db = *Runtime::instance().database();
    for (const Case& c : cases)
        EXPECT_EQ(
            reservations::overlappingBookings(db, {"AB-1234", c.from, c.fromTime, c.to, c.toTime}, c.own).join(",").toStdString(),
            c.want.join(",").toStdString())
            << c.what;

    open();
    click(fw::CmdMenu::New);
    put("carno", "AB-1234");
    put("rentdate", d21);
    // Without times the booking covers the whole 21st and so overlaps R1, which starts at 10:00
    // that day.
    put("retdate", d21);
    ui->answer(7);  // No: not saved
    click(fw::CmdMenu::Save);
    EXPECT_EQ(form->condflag(), fw::kAdding);
    EXPECT_TRUE(messages().join("|").contains("R1")) << messages().join("|").toStdString();
    // Only the two rows stored above; the refused booking is not among them.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM rc.rsalc").toInt(), 2);
}

TEST_F(Reservation, IsNumberedByEveryModeAndTheNumberIsTakenAtTheSave) {
    // Supplies the AB that mode 5 puts in front of the R prefix.
    setmark("1", 376, 2, "AB");
    setting(31, "1");  // plain years
    struct Case {
        QString mode;
        QString typed;   // manual mode: the number typed
        QString prefix;  // of the number peeked at New and taken at the save
        // 0 means the number is exactly the prefix, as in manual mode; -1 leaves the length
        // unchecked.
        int digits;      // after the prefix
    };
    // Mode 2 is the full date and 2 digits, mode 3 the prefix, year and month and 4 digits, and
    // mode 4 the date without its first digit and 3 digits. Mode 0 is just the prefix and 5
    // digits, as in R00001.
    const Case cases[] = {
        {"0", "", "R", 5},     {"1", "M-0001", "M-0001", 0}, {"2", "", "20240520", 2},
        {"3", "", "R2405", 4}, {"4", "", "0240520", 3},      {"5", "", "ABR", -1},
    };
    for (const Case& c : cases) {
        setting(267, c.mode);
        open();
        click(fw::CmdMenu::New);
        // Read before a manual number is typed over it, because the save is expected to take this
        // same number.
        const QString peeked = form->reservation().text("rsalcno");
        // The number can be typed only in manual mode; in the others the box is disabled.
        EXPECT_EQ(form->control("Fgetkey1")->isEnabled(), c.mode == "1") << c.mode.toStdString();
        if (!c.typed.isEmpty()) put("rsalcno", c.typed);
        click(fw::CmdMenu::Save);
        // Saved rows from earlier cases stay in the table, so the highest rowid picks out the one
        // just added.
        const QString saved = scalar("SELECT rsalcno FROM rc.rsalc ORDER BY rowid DESC LIMIT 1").toString();
        EXPECT_EQ(saved, c.typed.isEmpty() ? peeked : c.typed) << c.mode.toStdString();
        EXPECT_TRUE(saved.startsWith(c.prefix)) << saved.toStdString();
        if (c.digits >= 0) {
            EXPECT_EQ(saved.size(), c.prefix.size() + c.digits) << saved.toStdString();
        }
        delete form;
        form = nullptr;
    }
    // Manual mode refuses a blank number; a date mode refuses an empty booking date.
    for (const auto& [mode, message] : {std::pair{"1", "預約單號未輸入"}, {"2", "訂單日期未輸入"}}) {
        setting(267, mode);
        open();
        click(fw::CmdMenu::New);
        // Both fields are emptied for both modes; which message appears shows which field the mode
        // depends on.
        put("rsalcno", "");
        put("datadate", QDate());
        ui->shown.clear();
        click(fw::CmdMenu::Save);
        EXPECT_EQ(form->condflag(), fw::kAdding) << mode;
        // The list is searched for the whole message, not for a part of one.
        EXPECT_TRUE(messages().contains(QString::fromUtf8(message))) << messages().join("|").toStdString();
        delete form;
        form = nullptr;
    }
}

TEST_F(Reservation, MarksTakeTodayWhenTickedAndLinesFollowWhatIsTyped) {
    open();
    click(fw::CmdMenu::New);
    db::Cursor& h = form->reservation();
    // Ticking sets today; clearing keeps the date; ticking again sets today again.
    auto* confirmed = form->findChild<QCheckBox*>("Check1");
    // An old date shows that the tick overwrites what is there and does not merely fill an empty
    // field.
    put("chkdate", QDate(2024, 1, 1));
    confirmed->click();
    EXPECT_EQ(h.date("chkdate"), QDate(2024, 5, 20));
    // Moving today on by a day tells a kept date, the 20th, from one set again, the 21st.
    env().set("_xtoday", QDate(2024, 5, 21));
    confirmed->click();
    EXPECT_EQ(h.integer("chkmark"), 0);
    EXPECT_EQ(h.date("chkdate"), QDate(2024, 5, 20));
    confirmed->click();
    EXPECT_EQ(h.date("chkdate"), QDate(2024, 5, 21));

    // The default line INS 1 × 100: a net price derives the discount, a list price
    // leaves a net price already set, a quantity recomputes amount and totals.
    db::Cursor& l = form->lines();
    l.goTop();
    fw::CursorGrid* grid = form->lineGrid()->grid1();
    // Does what an edit in the grid does: stores the value, then emits the signal that makes the
    // form recalculate. Without the signal, price, amount and totals would keep their old values.
    // Columns count from 1 here and from 0 in the specs, hence the - 1.
    auto enter = [&](int column, const Decimal& v) {
        l.setValue(grid->columnSpecs()[column - 1].field, QVariant::fromValue(v));
        emit grid->valueStored(1, column);
    };
    EXPECT_EQ(grid->cursorModel()->index(0, 2).data().toString(), QStringLiteral("保險"));  // 科目名稱
    // 90 against the list price of 100 gives a rate of 90 %.
    enter(8, Decimal(90));                                                                  // 單價
    EXPECT_EQ(lines(), QStringList{"INS 1 90 90"});
    EXPECT_EQ(num(l.decimal("discrate")), "90");
    // Doubling the list price must not touch the net price, so the line stays at 1 × 90.
    enter(6, Decimal(200));  // 單位金額
    EXPECT_EQ(lines(), QStringList{"INS 1 90 90"});
    // 3 × 90 = 270, which also becomes the header's amount.
    enter(4, Decimal(3));  // 數量
    EXPECT_EQ(lines(), QStringList{"INS 3 90 270"});
    EXPECT_EQ(num(h.decimal("amount")), "270");
    EXPECT_EQ(num(h.decimal("tamount")), "284");  // 270 + 13.5 rounded to whole amounts
    // The tax is not typed unless setting 2/121 allows it; the total never is.
    EXPECT_TRUE(form->findChild<QLineEdit*>("Text21")->isReadOnly());
    EXPECT_TRUE(form->findChild<QLineEdit*>("Text22")->isReadOnly());
    EXPECT_FALSE(form->findChild<QLineEdit*>("Text2")->isReadOnly());
    // A zero-rated invoice has no tax.
    form->findChild<QWidget*>("Opkey2")->findChildren<QAbstractButton*>().at(2)->click();
    // The buttons count from 0 and the kinds from 1, so the third button gives kind 3.
    EXPECT_EQ(h.integer("taxmark"), 3);
    // The total drops from 284 to the bare amount as soon as the kind changes.
    EXPECT_EQ(num(h.decimal("tamount")), "270");
}

// The counter passes its values through env. A customer code or a name starts a booking at once;
// with neither, the form opens idle.
TEST_F(Reservation, TheCounterOpensItModalAndStartsABookingFromItsValues) {
    struct Case {
        const char* what;
        QString ctmno, ctmname, carno;
        bool started;
        QString name;  // the reservation's customer name
    };
    // In the second case the counter sends a different name along with C1, and the name on file
    // wins. Without a code there is nothing to look up, so the third case keeps the name as given.
    const Case cases[] = {
        {"nothing from the counter: no booking", "", "", "", false, ""},
        {"a customer code: the snapshot from file", "C1", QStringLiteral("別的名字"), "", true, QStringLiteral("大安租車")},
        {"a walk-in: the counter's name", "", QStringLiteral("路人甲"), "AB-1234", true, QStringLiteral("路人甲")},
    };
    for (const Case& c : cases) {
        // All values are set in every case, empty ones too, because env keeps what the case before
        // put there.
        env().set("lcCtmno", c.ctmno);
        env().set("lcCtmname", c.ctmname);
        env().set("lcTel1", QString());
        env().set("lcMobtel", QString());
        env().set("lcAddressc", QString());
        env().set("lcCarno", c.carno);
        env().set("lcDriverno", QString());
        env().set("ldDate", QDate(2024, 5, 22));
        // The fourth value asks for the application-modal form.
        form = qobject_cast<ReservationForm*>(reservations::openReservationForm({1, 1, QString(), 1}));
        // Lets events queued during opening run before the form's state is checked.
        QApplication::processEvents();
        EXPECT_EQ(form->windowModality(), Qt::ApplicationModal) << c.what;
        EXPECT_EQ(form->condflag() == fw::kAdding, c.started) << c.what;
        if (c.started) {
            EXPECT_EQ(form->reservation().text("ctmname"), c.name) << c.what;
            EXPECT_EQ(form->reservation().date("rentdate"), QDate(2024, 5, 22)) << c.what;
            // The counter passes only a date; the pick-up time comes from none of the values set
            // above.
            EXPECT_EQ(form->reservation().text("renttime"), "09:30") << c.what;
        }
        delete form;
        form = nullptr;
    }
}

// OK closes the dialog only for a valid time, while the other button always gives an empty answer.
// The dialog is never shown: its buttons are clicked directly and its result is read afterwards.
TEST_F(Reservation, TheTimeDialogAnswersOnlyARealTime) {
    struct Case {
        QString hour, minute;
        bool ok;
        QString want;
    };
    // 23:59 and 00:00 are the ends of the valid range. Hour 24 and an empty time are refused on
    // OK, and 08:05 is given up with the second button.
    const Case cases[] = {{"23", "59", true, "23:59"},
                          {"00", "00", true, "00:00"},
                          {"", "", true, ""},
                          {"24", "00", true, ""},
                          {"08", "05", false, ""}};
    for (const Case& c : cases) {
        env().set("cTime", "x");
        auto w = reservations::makeGettime({}, nullptr);
        // Sets the edit text rather than choosing an entry, so a value such as 24 can be entered
        // even if the list does not offer it.
        w->findChild<QComboBox*>("Combo1")->setEditText(c.hour);
        w->findChild<QComboBox*>("Combo2")->setEditText(c.minute);
        w->findChild<QToolButton*>(c.ok ? "Command1" : "Command2")->click();
        // A dialog's result is Rejected until it is accepted, so Accepted shows that a click
        // closed it. The second button accepts as well, with an empty answer.
        const bool closed = w->result() == QDialog::Accepted;
        // For the two refused entries the expected text is "open", and the want of the case is not
        // used.
        EXPECT_EQ(closed ? w->answer().toString() : QString("open"),
                  c.hour == "24" || (c.ok && c.hour.isEmpty()) ? "open" : c.want)
            << c.hour.toStdString();
    }
}

}  // namespace
