// The rental order through its widgets: a walk-in rental saved under its number
// with its lines stamped, edited, reprinted and deleted; a reservation taken over
// and let go again; the line arithmetic and the rental days as tables; a failed
// save that keeps the typing; the buttons to the payment, the return and the
// availability picker; the identity documents and types; the rental query and
// browse; the clerk's walk by Enter, a refused code and the exit's "No".
#include "modules/rentals/proutp.h"
#include "modules/rentals/rentalwindows.h"
#include "modules/rentals/routp.h"
#include "modules/reservations/windows.h"

#include "framework/controls/cmdmenu.h"
#include "framework/controls/controls.h"
#include "framework/controls/cursorgrid.h"
#include "framework/controls/fpointer.h"
#include "framework/controls/showgrid.h"
#include "framework/controls/windowregistry.h"
#include "framework/controls/xbrowse.h"
#include "schema/schema.h"
#include "services/db/rows.h"
#include "services/clock.h"
#include "services/db/database.h"
#include "services/env.h"
#include "ui/printer.h"
#include "services/settings.h"
#include "services/text.h"
#include "tests/support/busyholder.h"
#include "tests/support/documentformtest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>

using namespace zv;
using namespace zv::test;
using rentals::RentalForm;

namespace {

// A message as the message window shows it: without its kind, trimmed.
QString said(const QString& message) { return message.mid(1).trimmed(); }

const auto num = &plainNumber;

// The fixture the tests share: SetUp prepares the database, registers the windows and fixes the
// settings, then each test opens a form and drives it through its menu, boxes and buttons. Results
// are checked twice where it matters, in the form's own cursors and in the tables by SQL. A
// handler for a dialog, or the answer to a question, has to be in place before the click that
// raises it, because that click returns only after the dialog has been dealt with.
class RentalOrder : public DocumentFormTest<RentalForm> {
protected:
    RentalOrder() : DocumentFormTest("routp_v") {}
    void SetUp() override {
        DocumentFormTest::SetUp();
        reservations::registerWindows();
        rentals::registerRentalWindows();
        installLayout("rproutp.rpt");
        chargeDocumentDay();
        setting(254, "2");
        setting(291, "0");  // serial rental numbers
        setting(292, "T");
        setting(340, "0");  // serial receipt numbers
        // An item with a unit and a list price of 50, which the item code test expects to see
        // copied into a line.
        row("rc.costi", {{"itemno", "GPS"}, {"itemname", "導航"}, {"unit", "台"}, {"amount", dec(50)}});
    }
    // Packs the project's own number type into a QVariant, so that amounts can stand beside
    // strings, integers and dates in the field lists given to row().
    static QVariant dec(const Decimal& d) { return QVariant::fromValue(d); }
    void open(const QVariantList& args = {2, 1}) { openWith(&rentals::openRentalForm, args); }
    // Finds the button by object name, and a name the form lacks is a null dereference. Qt's
    // click() does nothing on a disabled button, so such a press shows only in the effect that
    // fails to appear. The events are processed so that queued work is finished before the test
    // looks at the form.
    void press(const QString& button) {
        form->findChild<QAbstractButton*>(button)->click();
        QApplication::processEvents();
    }
    // The finder answers with the reservation of that number (blank: an empty list).
    void takeOver(const QString& rsalcno) {
        // Armed before the press below, since the finder opens inside it. A blank number is
        // searched for as "NONE", which no test row carries, so the second button is then clicked
        // over an empty list.
        ui->onDialog("lookrsalc2", [rsalcno](QDialog& d) {
            d.findChild<QWidget*>("Fgetkey1")
                ->findChild<QLineEdit*>("Text1")
                ->setText(rsalcno.isEmpty() ? QString("NONE") : rsalcno);
            d.findChild<QPushButton*>("Command1")->click();  // 代入
            d.findChild<QPushButton*>("Command2")->click();  // 取回
            return 1;
        });
        press("Takeoverbtn");
    }
};

// One rental goes through its whole life here, so every step builds on the one before: the edit,
// the print and the delete all work on the T00001 that the first save stored.
TEST_F(RentalOrder, AWalkInIsSavedNumberedAndStampedThenEditedReprintedAndDeleted) {
    open();
    click(fw::CmdMenu::New);
    db::Cursor& h = form->rental();
    EXPECT_EQ(h.text("tradeno"), "T00001");  // peeked at New
    EXPECT_EQ(h.date("tradedate"), QDate(2024, 5, 20));
    EXPECT_EQ(h.text("ttime"), "09:30");
    EXPECT_EQ(h.integer("taxmark"), 1);
    EXPECT_EQ(h.text("curtype"), "NTD");
    // An entry reads item, quantity, price, amount. New begins with this one line of 1 × 100, and
    // 5 % tax on it makes the 105 checked below.
    EXPECT_EQ(lines(), QStringList{"INS 1 100 100"});
    EXPECT_EQ(h.integer("imaxno"), 1);
    EXPECT_EQ(num(h.decimal("tamount")), "105");
    // The return's date is only shown: no calendar puts a date into it.
    EXPECT_EQ(form->findChild<QAbstractButton*>("CalText30"), nullptr);
    EXPECT_NE(form->findChild<QAbstractButton*>("CalText16"), nullptr);

    typeInto("Fgetkey2", "C1");
    EXPECT_EQ(h.text("ctmname"), QStringLiteral("大安租車"));
    typeInto("Fgetkey5", "AB-1234");
    EXPECT_EQ(h.text("carcap"), "1800");
    // The start has to be there before the return date is typed, because leaving that box counts
    // the days from it. Both ends count: 21, 22 and 23 May are 3 days.
    put("rentdate", QDate(2024, 5, 21));
    typeInto("Text16", "2024/05/23");  // 預還日期: the days follow
    EXPECT_EQ(h.date("retdate"), QDate(2024, 5, 23));
    EXPECT_EQ(num(h.decimal("rdayqty")), "3");
    // Adds the rent as a line of its own beside the default one: 3 days × 1000 = 3000, with the
    // 100 of INS 3100, and with 155 tax 3255.
    form->calculateRent();
    EXPECT_EQ(lines(), (QStringList{"INS 1 100 100", "RENT 3 1000 3000"}));
    EXPECT_EQ(num(h.decimal("amount")), "3100");
    EXPECT_EQ(num(h.decimal("tamount")), "3255");
    // A line without an item is stored too.
    form->lines().append();
    ui->answer(7);  // 存檔完成,是否繼續? No
    click(fw::CmdMenu::Save);
    // The form falls idle only when the save went through. The check is an ASSERT because
    // everything after it reads the stored rental, and the messages are printed to show why a save
    // was refused.
    ASSERT_EQ(form->condflag(), fw::kIdle) << messages().join("|").toStdString();
    EXPECT_TRUE(messages().contains(said(QStringLiteral("Y存檔完成,是否繼續")))) << messages().join("|").toStdString();
    // Decimals are stored as whole numbers scaled by 10000, so the rate 0.05 reads 500 and the
    // total 3255 reads 32550000.
    EXPECT_EQ(scalar("SELECT tradeno || ':' || taxrate || ':' || tamount FROM rc.routp").toString(), "T00001:500:32550000");
    // Every line has to carry the header's number, customer, vehicle and date. The item is turned
    // into "-" when empty or NULL, since a NULL in the concatenation would make the whole entry
    // NULL and group_concat would leave that line out unnoticed. Line numbers are stored in steps
    // of ten, hence the division; the inner SELECT puts the lines in order first.
    EXPECT_EQ(scalar("SELECT group_concat(coalesce(nullif(itemno, ''), '-') || ':' || (line_no / 10) || ':' || pkno || ':' || "
                     "tradeno || ':' || ctmno || ':' || carno || ':' || tradedate, ',') "
                     "FROM (SELECT * FROM rc.roitem ORDER BY line_no)")
                  .toString()
                  .toStdString(),
              "INS:1:1:T00001:C1:AB-1234:2024-05-20,RENT:2:2:T00001:C1:AB-1234:2024-05-20,"
              "-:3:3:T00001:C1:AB-1234:2024-05-20");
    // The header keeps the highest line key given out, here the 3 of the line without an item, so
    // that a later line can take the next one.
    EXPECT_EQ(scalar("SELECT imaxno FROM rc.routp").toInt(), 3);

    // Edited: no question after an edit.
    click(fw::CmdMenu::Edit);
    put("remark", QStringLiteral("加油"));
    // Cleared so that the check after the save sees only what this second save shows, not the
    // question of the first.
    ui->shown.clear();
    click(fw::CmdMenu::Save);
    EXPECT_EQ(form->condflag(), fw::kIdle);
    EXPECT_TRUE(ui->shown.empty()) << messages().join("|").toStdString();
    EXPECT_EQ(scalar("SELECT remark FROM rc.routp").toString(), QStringLiteral("加油"));

    // Reprinted from the bar: the stored rental and its lines.
    const QString pdf = dir.filePath("routp.pdf");
    currentPrinter().setOutputFormat(QPrinter::PdfFormat);
    currentPrinter().setOutputFileName(pdf);
    // The print window has to come up already filled with the number of the rental on the form.
    // The handler prints from it and leaves.
    ui->onDialog("proutp", [](QDialog& d) {
        EXPECT_EQ(d.findChild<QLineEdit*>("Text1")->text(), "T00001");
        d.findChild<QToolButton*>("prtbtn")->click();
        return 0;
    });
    click(fw::CmdMenu::Print);
    // The PDF is read back as text through the pdftotext program, which must be on the path;
    // without it the text is empty and every expectation below fails. The NFKC normalization folds
    // compatibility forms of characters into the ordinary ones, so that the Chinese words can be
    // found whatever form the PDF gives back.
    QProcess pdftext;
    pdftext.start("pdftotext", {"-layout", pdf, "-"});
    pdftext.waitForFinished();
    const QString printed = QString::fromUtf8(pdftext.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    for (const QString& want : {QString("T00001"), QStringLiteral("大安租車"), QStringLiteral("加油"), QString("3,000.00"),
                                QString("3255"), QString("AB-1234")})
        EXPECT_TRUE(printed.contains(want)) << want.toStdString() << "\n" << printed.toStdString();

    ui->answer(6);  // 是否確定刪除? Yes
    click(fw::CmdMenu::Delete);
    // Deleting the header has to take its lines along, including the one without an item.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM rc.routp").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM rc.roitem").toInt(), 0);
}

// The reservation's obmark and obtdate are followed through a rental's life: set when a rental
// that took it over is saved, cleared when the rental moves to another reservation or is deleted.
TEST_F(RentalOrder, AReservationIsTakenOverAndReleasedWhenTheRentalMovesToAnother) {
    // The remark is longer than the rental's field takes: of these 80 characters 60 arrive.
    row("rc.rsalc", {{"rsalcno", "R1"},
                     {"datadate", QDate(2024, 5, 20)},
                     {"ctmno", "C1"},
                     {"ctmname", "大安租車"},
                     {"carno", "AB-1234"},
                     {"rentdate", QDate(2024, 5, 21)},
                     {"retdate", QDate(2024, 5, 22)},
                     {"remark", QString(80, 'r')},
                     {"taxmark", 1}});
    // The price is 900 where calculateRent gives 1000 for the same vehicle, so a line showing 900
    // can only have been copied from the reservation.
    row("rc.rsitem", {{"rsalcno", "R1"},
                      {"pkno", 4},
                      {"line_no", 1},
                      {"itemno", "RENT"},
                      {"tradeqty", dec(2)},
                      {"saleprice", dec(900)},
                      {"gamount", dec(1800)}});
    // Has no lines, no customer code and another customer's name. Taking it over must therefore
    // empty the rental's lines, and the finder shows it only once the customer criterion is
    // cleared.
    row("rc.rsalc", {{"rsalcno", "R2"},
                     {"datadate", QDate(2024, 5, 20)},
                     {"ctmname", "別人"},
                     {"carno", "AB-1234"},
                     {"rentdate", QDate(2024, 5, 25)},
                     {"retdate", QDate(2024, 5, 25)},
                     {"taxmark", 3}});
    row("rc.rsalc", {{"rsalcno", "R3"}, {"datadate", QDate(2024, 5, 19)}});  // booked yesterday: not listed
    open();
    // Only while entering.
    press("Takeoverbtn");
    EXPECT_EQ(lastMessage(), said(QStringLiteral("S 此功能只可在新增或修改狀態下使用")));
    click(fw::CmdMenu::New);
    db::Cursor& h = form->rental();
    // An empty list (nothing chosen) changes nothing: the default line stays.
    takeOver("");
    EXPECT_EQ(lines(), QStringList{"INS 1 100 100"});
    EXPECT_EQ(h.text("rsalcno"), "");

    takeOver("R1");
    EXPECT_EQ(h.text("rsalcno"), "R1");
    EXPECT_EQ(h.text("remark"), QString(60, 'r'));
    // 21 and 22 May, both counted. The reservation's line then replaces the default INS line
    // instead of joining it, and 1800 with 90 tax gives 1890.
    EXPECT_EQ(num(h.decimal("rdayqty")), "2");
    EXPECT_EQ(lines(), QStringList{"RENT 2 900 1800"});
    EXPECT_EQ(num(h.decimal("tamount")), "1890");
    ui->answer(7);
    click(fw::CmdMenu::Save);
    ASSERT_EQ(form->condflag(), fw::kIdle) << messages().join("|").toStdString();
    EXPECT_EQ(scalar("SELECT obmark || ':' || obtdate FROM rc.rsalc WHERE rsalcno = 'R1'").toString(), "1:2024-05-20");

    // Edited into R2 (the finder no longer lists R1): R1 is open again, R2 taken over.
    click(fw::CmdMenu::Edit);
    // The finder comes up filled from the rental, which still names R1's customer; R2 has no
    // customer code, so both criteria are emptied before the search. One row remains because R1 is
    // already taken over and R3 was booked the day before.
    ui->onDialog("lookrsalc2", [](QDialog& d) {
        d.findChild<QWidget*>("Fgetkey2")->findChild<QLineEdit*>("Text1")->clear();  // the rental's customer as a criterion
        d.findChild<QLineEdit*>("Text3")->clear();
        d.findChild<QPushButton*>("Command1")->click();
        auto* grid = d.findChild<fw::CursorGrid*>("Grid1");
        EXPECT_EQ(grid->cursorModel()->rowCount(), 1);  // R2 only
        d.findChild<QPushButton*>("Command2")->click();
        return 1;
    });
    press("Takeoverbtn");
    EXPECT_EQ(h.text("rsalcno"), "R2");
    // The line copied from R1 goes although R2 brings none to put in its place, and the total
    // falls to zero with it.
    EXPECT_EQ(lines(), QStringList{});
    EXPECT_EQ(num(h.decimal("tamount")), "0");
    click(fw::CmdMenu::Save);
    ASSERT_EQ(form->condflag(), fw::kIdle) << messages().join("|").toStdString();
    // R1 has its mark back at 0 and an empty date, R2 carries the mark and the day, and R3 was
    // never touched. An empty date is an empty string here: a NULL would have dropped the row from
    // the list.
    EXPECT_EQ(scalar("SELECT group_concat(rsalcno || ':' || obmark || ':' || obtdate, ',') FROM rc.rsalc").toString(),
              "R1:0:,R2:1:2024-05-20,R3:0:");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM rc.roitem").toInt(), 0);

    // A typed reservation number copies only its period, and says when the names differ.
    click(fw::CmdMenu::Edit);
    // Unlike the take-over button, typing the number brings in dates and days but no lines. The
    // names differ because the rental now carries the one copied from R2.
    typeInto("Fgetkey7", "R1");
    EXPECT_EQ(h.date("rentdate"), QDate(2024, 5, 21));
    EXPECT_EQ(num(h.decimal("rdayqty")), "2");
    EXPECT_TRUE(messages().contains(said(QStringLiteral("S預約單與還車單客戶名稱不相同")))) << messages().join("|").toStdString();
    // Dropping the edit leaves the rental tied to R2, which is why the delete further down reopens
    // R2 and not R1.
    click(fw::CmdMenu::Undo);

    // A rental with a receipt stays; without, its delete reopens its reservation.
    row("rc.rcashtra", {{"cashino", "I1"}, {"tradeno", h.text("tradeno")}, {"tpay", dec(10)}});
    ui->answer(6);
    click(fw::CmdMenu::Delete);
    EXPECT_EQ(lastMessage(), said(QStringLiteral("S 此出租單已有收款資料,不可刪除")));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM rc.routp").toInt(), 1);
    // With the receipt gone, the same click on the same rental goes through, which shows that the
    // receipt alone held it back.
    Runtime::instance().database()->exec("DELETE FROM rc.rcashtra", {});
    ui->answer(6);
    click(fw::CmdMenu::Delete);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM rc.routp").toInt(), 0);
    EXPECT_EQ(scalar("SELECT obmark FROM rc.rsalc WHERE rsalcno = 'R2'").toInt(), 0);
}

// Each entry is made as the grid would report it, and then the line and the three totals are
// compared. The blocks after the table cover a tax typed by hand, the item code and the copied
// line.
TEST_F(RentalOrder, ChargeLinesFollowTheirArithmeticAndTheTotalsRule) {
    struct Case {
        const char* what;
        QString taxTyped, amountTyped;  // 2/121, 1/264
        int taxmark;
        // The line INS 1 × 100 entered as column = value, in order.
        std::vector<std::pair<int, Decimal>> entries;
        QString line, amount, tax, total;
    };
    // The columns used are 4 quantity, 6 list price, 7 discount, 8 price and 9 amount. In the
    // typed total case the quantity 3 first makes 300; the 100 then typed gives a price of 100 / 3
    // = 33.33 and stays 100, where 3 × 33.33 would have made 99.99. Without the setting, the
    // amount is worked out again as 3 × 100 and the typed 100 is lost.
    const Case cases[] = {
        {"quantity: amount and 5 % tax", "0", "0", 1, {{4, Decimal(2)}}, "INS 2 100 200", "200", "10", "210"},
        {"duplicate invoice: no tax", "0", "0", 2, {{4, Decimal(2)}}, "INS 2 100 200", "200", "0", "200"},
        {"zero-rated: no tax", "0", "0", 3, {{4, Decimal(2)}}, "INS 2 100 200", "200", "0", "200"},
        {"a list price leaves a price already set", "0", "0", 1, {{6, Decimal(300)}}, "INS 1 100 100", "100", "5", "105"},
        {"a discount leaves a price already set", "0", "0", 1, {{7, Decimal(50)}}, "INS 1 100 100", "100", "5", "105"},
        {"a price recomputes the amount", "0", "0", 1, {{8, Decimal(80)}}, "INS 1 80 80", "80", "4", "84"},
        {"a typed total divides into the price and stays",
         "0",
         "1",
         2,
         {{4, Decimal(3)}, {9, Decimal(100)}},
         "INS 3 33.33 100",
         "100",
         "0",
         "100"},
        {"a typed total is not taken without 1/264",
         "0",
         "0",
         2,
         {{4, Decimal(3)}, {9, Decimal(100)}},
         "INS 3 100 300",
         "300",
         "0",
         "300"},
    };
    for (const Case& c : cases) {
        setmark("2", 121, 1, c.taxTyped);
        setting(264, c.amountTyped);
        open();
        click(fw::CmdMenu::New);
        db::Cursor& h = form->rental();
        // The options are numbered from 1 in taxmark and from 0 in the list of buttons, so taxmark
        // 1 clicks the first.
        form->findChild<QWidget*>("Opkey2")->findChildren<QAbstractButton*>().at(c.taxmark - 1)->click();
        db::Cursor& l = form->lines();
        // setValue writes to the record the cursor stands on, so it is put on the INS line before
        // any entry.
        l.goTop();
        fw::CursorGrid* grid = form->lineGrid()->grid1();
        // The value goes into the cursor directly and the grid's signal is sent by hand, because
        // that signal is what starts the form's arithmetic. Columns count from 1 and columnSpecs()
        // from 0: column 4 is entry 3, the quantity. Entries run in the order given, which matters
        // where a typed amount has to meet a quantity already entered.
        for (const auto& [column, value] : c.entries) {
            l.setValue(grid->columnSpecs()[column - 1].field, QVariant::fromValue(value));
            emit grid->valueStored(1, column);
        }
        EXPECT_EQ(lines().join("|").toStdString(), c.line.toStdString()) << c.what;
        EXPECT_EQ(num(h.decimal("amount")).toStdString(), c.amount.toStdString()) << c.what;
        EXPECT_EQ(num(h.decimal("tax")).toStdString(), c.tax.toStdString()) << c.what;
        EXPECT_EQ(num(h.decimal("tamount")).toStdString(), c.total.toStdString()) << c.what;
        // Drops the unsaved rental, so that the next round's open() does not meet a form still
        // being filled in.
        click(fw::CmdMenu::Undo);
    }

    // A typed tax stays while taxes may be typed, and goes at the next change otherwise.
    for (const auto& [typed, want] : {std::pair{"1", "40"}, {"0", "10"}}) {
        setmark("2", 121, 1, typed);
        open();
        click(fw::CmdMenu::New);
        put("tax", QVariant::fromValue(Decimal(40)));
        db::Cursor& l = form->lines();
        l.goTop();
        l.setValue("tradeqty", 2);
        emit form->lineGrid()->grid1()->valueStored(1, 4);
        EXPECT_EQ(num(form->rental().decimal("tax")).toStdString(), want) << typed;
        click(fw::CmdMenu::Undo);
    }

    // A tax typed into its box: the total is money of the amount decimals (whole here).
    setmark("2", 121, 1, "1");
    open();
    click(fw::CmdMenu::New);
    // The tax keeps its decimals while the total is rounded: 100 + 12.6 = 112.6, shown as 113.
    typeInto("Text21", "12.6");
    EXPECT_EQ(num(form->rental().decimal("tax")), "12.6");
    EXPECT_EQ(num(form->rental().decimal("tamount")), "113");
    click(fw::CmdMenu::Undo);

    // An item code fills only what the line lacks; a copied line gets the next key.
    setmark("2", 121, 1, "0");
    open();
    click(fw::CmdMenu::New);
    db::Cursor& l = form->lines();
    // The price of 40 is already there when the item code is reported. GPS then brings its unit
    // and its list price of 50, but must leave the 40 alone, and it works out no amount.
    l.append();
    l.setValue("itemno", "GPS");
    l.setValue("saleprice", QVariant::fromValue(Decimal(40)));
    emit form->lineGrid()->grid1()->valueStored(2, 2);
    EXPECT_EQ(l.text("unit"), QStringLiteral("台"));
    EXPECT_EQ(num(l.decimal("saleprice")), "40");
    EXPECT_EQ(num(l.decimal("saleprice2")), "50");
    EXPECT_EQ(num(l.decimal("discrate")), "100");
    EXPECT_EQ(num(l.decimal("gamount")), "0");  // not computed by the item code
    // Copy takes the line the cursor is on, here INS with its amount of 100.
    l.goTop();
    form->lineGrid()->grid1()->setFocus();
    form->lineGrid()->click(fw::XBrowse::Copy);
    QList<qint64> keys;
    // Collects the line keys from top to end. The copy stands last and must hold the highest key
    // given out; the set proves that no two lines share one.
    for (l.goTop(); !l.eof(); l.skip()) keys << l.integer("pkno");
    EXPECT_EQ(keys.size(), 3);
    EXPECT_EQ(keys.last(), form->rental().integer("imaxno"));
    EXPECT_EQ(std::set<qint64>(keys.begin(), keys.end()).size(), 3u);
    EXPECT_EQ(num(form->rental().decimal("amount")), "200");  // the copy's amount counts
}

// The return date is typed last in each case and the day count then read back, first counted by
// hours, then by dates.
TEST_F(RentalOrder, RentalDaysFollowTheDaysRule) {
    struct Case {
        const char* hours;  // 1/365
        QDate rent;
        QString rentTime;
        QDate ret;
        QString retTime;
        QString want;  // the days shown; "keep" when the field keeps 9
        bool zeroMessage;
    };
    const QDate d(2024, 5, 21);
    // By hours, full days of 24 count 1 and the rest adds a half or a whole: 24 h is 1, 26, 33 and
    // 37 h are 1.5, 39 h is 2. No time at all gives 0 and a message; a return before the start
    // leaves the field alone. By dates, it is the difference plus one: the same day is 1, the day
    // before is 0 without a message, and two days before would be negative, so the field is kept.
    const Case cases[] = {
        {"1", d, "10:00", d.addDays(1), "10:00", "1", false},
        {"1", d, "10:00", d.addDays(1), "12:00", "1.5", false},
        {"1", d, "10:00", d.addDays(1), "19:00", "1.5", false},
        {"1", d, "10:00", d.addDays(1), "23:00", "1.5", false},
        {"1", d, "10:00", d.addDays(2), "01:00", "2", false},
        {"1", d, "10:00", d, "10:00", "0", true},
        {"1", d, "10:00", d, "09:00", "keep", false},
        {"0", d, "", d, "", "1", false},
        {"0", d, "", d.addDays(-1), "", "0", false},
        {"0", d, "", d.addDays(-2), "", "keep", false},
    };
    for (const Case& c : cases) {
        setting(365, c.hours);
        open();
        click(fw::CmdMenu::New);
        // No case works out to 9, so a 9 at the end means that the field was left alone.
        put("rdayqty", 9);
        put("rentdate", c.rent);
        put("renttime", c.rentTime);
        put("rettime", c.retTime);
        // Only a message raised by typing the return date may count for this case.
        ui->shown.clear();
        typeInto("Text16", c.ret.toString("yyyy/MM/dd"));
        const QString got = num(form->rental().decimal("rdayqty"));
        EXPECT_EQ(got.toStdString(), (c.want == "keep" ? QString("9") : c.want).toStdString()) << c.retTime.toStdString();
        // Compared with the flag in both directions, so a message that comes up where none is due
        // fails as well.
        EXPECT_EQ(messages().contains(said(QStringLiteral("S租用天數為零，請確認"))), c.zeroMessage) << c.retTime.toStdString();
        click(fw::CmdMenu::Undo);
    }
}

// A save that cannot reach the database must cost the clerk nothing: the form stays in entry with
// its number, remark and lines, and the next save stores them.
TEST_F(RentalOrder, AFailedSaveKeepsEveryTypedValueAndLine) {
    open();
    click(fw::CmdMenu::New);
    put("ctmno", "C1");
    put("remark", QStringLiteral("靠窗"));
    put("carno", "AB-1234");
    put("rentdate", QDate(2024, 5, 21));
    put("retdate", QDate(2024, 5, 21));
    form->calculateRent();
    // The save meets a busy database. It has to show something, leave the form adding and store no
    // header.
    saveWhileHeldBusy();
    EXPECT_FALSE(ui->shown.empty());
    EXPECT_EQ(form->condflag(), fw::kAdding);
    EXPECT_EQ(form->rental().text("remark"), QStringLiteral("靠窗"));
    EXPECT_EQ(form->rental().text("tradeno"), "T00001");
    // Start and return on the same day make one day of rent at 1000.
    EXPECT_EQ(lines(), (QStringList{"INS 1 100 100", "RENT 1 1000 1000"}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM rc.routp").toInt(), 0);
    ui->answer(7);
    click(fw::CmdMenu::Save);
    // The second save stores the two lines once; nothing of the failed attempt is left to double
    // them.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM rc.roitem WHERE tradeno = 'T00001'").toInt(), 2);
}

TEST_F(RentalOrder, ItsButtonsOpenThePaymentTheReturnAndTheAvailabilityByName) {
    open();
    // Without the availability picker the button says it is not there yet.
    auto* avail = form->findChild<QAbstractButton*>("Availbtn");
    EXPECT_FALSE(avail->isEnabled());
    EXPECT_EQ(avail->toolTip(), QStringLiteral("此功能尚未提供"));

    QVariantList returnArgs;
    int payments = 0;
    // Stands in for the return's window: it notes the arguments it was opened with and opens
    // nothing.
    fw::registerWindowFactory("retcar", [&](const QVariantList& a) -> QWidget* {
        returnArgs = a;
        return nullptr;
    });
    // Counts the openings and checks that the receipt cursor already holds its one blank record by
    // the time the window is asked for. The form has to prepare the receipt first.
    fw::registerPicker("routppay", [&](const QVariantList&, QWidget*) -> std::unique_ptr<fw::PickWindow> {
        ++payments;
        EXPECT_EQ(Runtime::instance().currentSession().cursor("rcashin_uv")->count(), 1);  // the blank receipt
        return nullptr;
    });
    // The picker hands back its choice through these three environment values and not through a
    // window, so returning none still delivers a period and a vehicle.
    fw::registerPicker("rentcar", [](const QVariantList&, QWidget*) -> std::unique_ptr<fw::PickWindow> {
        env().set("ldRentdate", QDate(2024, 5, 22));
        env().set("ldRetdate", QDate(2024, 5, 24));
        env().set("lcCarno", "AB-1234");
        return nullptr;
    });
    // Opened afresh now that the picker is registered: the button that was disabled before is
    // enabled.
    open();
    ASSERT_TRUE(form->findChild<QAbstractButton*>("Availbtn")->isEnabled());
    press("Availbtn");
    EXPECT_EQ(lastMessage(), said(QStringLiteral("S 此功能只可在新增或修改狀態下使用")));
    click(fw::CmdMenu::New);
    setting(365, "1");  // by hours: the picker's period follows the days rule too
    put("renttime", "10:00");
    put("rettime", "22:00");
    press("Availbtn");
    db::Cursor& h = form->rental();
    EXPECT_EQ(h.date("rentdate"), QDate(2024, 5, 22));
    EXPECT_EQ(h.date("retdate"), QDate(2024, 5, 24));
    EXPECT_EQ(h.text("carno"), "AB-1234");
    // From the 22nd at 10:00 to the 24th at 22:00 is 60 hours: two full days and 12 hours more,
    // which count as a half.
    EXPECT_EQ(num(h.decimal("rdayqty")), "2.5");
    // The rule is the reverse of the availability button's: the payment and the return need a
    // rental that is stored, so both refuse while one is being entered.
    for (const char* b : {"Paybtn", "Retbtn"}) {
        press(b);
        EXPECT_EQ(lastMessage(), said(QStringLiteral("S 新增或修改狀態下不可使用此功能"))) << b;
    }
    ui->answer(7);
    click(fw::CmdMenu::Save);
    ASSERT_EQ(form->condflag(), fw::kIdle);

    press("Retbtn");
    // The return is started with the number of the rental on the form.
    EXPECT_EQ(returnArgs, (QVariantList{2, 2, "T00001"}));
    press("Paybtn");
    EXPECT_EQ(payments, 1);
    // Paid up, or receipts numbered by hand: refused.
    setting(340, "1");
    press("Paybtn");
    EXPECT_EQ(lastMessage(), said(QStringLiteral("S 收款單號不可為自定")));
    setting(340, "0");
    // Only the form's cursor is changed: as soon as the paid sum equals the total, the payment is
    // refused and the count of openings stays at 1.
    h.setValue("moneypay", h.value("tamount"));
    press("Paybtn");
    EXPECT_EQ(lastMessage(), said(QStringLiteral("S此單據已完成收款，請確認")));
    EXPECT_EQ(payments, 1);
    // With login on, a clerk without the return's New right gets no new return.
    setting(40, "1");
    // The one 0 in the string is the right withheld. The pair 2, 2 is the same that opened the
    // return above.
    env().setRight(2, 2, "1011111111");
    // Emptied so that arguments left from the earlier press cannot pass for a new opening.
    returnArgs.clear();
    press("Retbtn");
    EXPECT_TRUE(returnArgs.isEmpty());
    EXPECT_EQ(lastMessage(), said(QStringLiteral("S 使用權限不足,不可使用此功能")));
}

// Both dialogs write into the rental being entered: the types as one joined text, the documents
// into a field each. A last look while browsing checks that nothing can be changed there.
TEST_F(RentalOrder, IdentityDocumentsAndTypesGoIntoTheirOwnFields) {
    for (const char* name : {"身分證", "護照", "駕照", "健保卡"}) row("rc.idtype", {{"idname", QString::fromUtf8(name)}});
    open();
    click(fw::CmdMenu::New);
    put("idcno", "A123456789");
    put("idname", QStringLiteral("舊"));
    // The types: the second and fourth ticked, joined in list order.
    ui->onDialog("lookidtype", [](QDialog& d) {
        auto* grid = d.findChild<fw::CursorGrid*>("Grid1");
        // The ticks are set in the grid's own cursor, by record number: 2 and 4 are the passport
        // and the health card. The old text of the field is replaced and not added to.
        db::Cursor& types = *grid->cursor();
        types.go(2);
        types.setValue("chk", 1);
        types.go(4);
        types.setValue("chk", 1);
        d.findChild<QToolButton*>("Command1")->click();
        return 1;
    });
    press("Idtypebtn");
    EXPECT_EQ(form->rental().text("idname"), QStringLiteral("護照,健保卡"));
    // Nothing ticked: the box keeps what it held.
    ui->onDialog("lookidtype", [](QDialog& d) {
        d.findChild<QToolButton*>("Command1")->click();
        return 1;
    });
    press("Idtypebtn");
    EXPECT_EQ(form->rental().text("idname"), QStringLiteral("護照,健保卡"));

    // The extra documents: numbers 2 and 4 typed; the answer joins them, the first
    // document's number stays.
    QString answer;
    // setText() clears Qt's modified flag, so it is set again by hand before commit() to make the
    // text count as typed. The answer is read while the dialog still exists. "P55 " comes back
    // without its trailing blank, and the number left empty between the two adds no comma.
    ui->onDialog("routpphoto", [&answer](QDialog& d) {
        auto* two = d.findChild<fw::BoundLineEdit*>("Text2");
        EXPECT_FALSE(two->isReadOnly());
        two->setText("P55 ");
        two->setModified(true);
        two->commit();
        auto* four = d.findChild<fw::BoundLineEdit*>("Text4");
        four->setText("D-9");
        four->setModified(true);
        four->commit();
        d.findChild<QToolButton*>("Command1")->click();
        answer = static_cast<fw::PickWindow&>(d).answer().toString();
        return 1;
    });
    press("Photobtn");
    EXPECT_EQ(answer, "P55,D-9");
    EXPECT_EQ(form->rental().text("idcno2"), "P55");
    EXPECT_EQ(form->rental().text("idcno4"), "D-9");
    EXPECT_EQ(form->rental().text("idcno"), "A123456789");
    ui->answer(7);
    click(fw::CmdMenu::Save);
    EXPECT_EQ(scalar("SELECT idcno || '|' || idcno2 || '|' || idcno4 || '|' || idname FROM rc.routp").toString(),
              QStringLiteral("A123456789|P55|D-9|護照,健保卡"));
    // While browsing the documents only show.
    ui->onDialog("routpphoto", [](QDialog& d) {
        // Either way of blocking the box is accepted, read-only or disabled.
        EXPECT_TRUE(d.findChild<QLineEdit*>("Text2")->isReadOnly() || !d.findChild<QLineEdit*>("Text2")->isEnabled());
        d.findChild<QToolButton*>("Command1")->click();
        return 1;
    });
    press("Photobtn");
    // Confirming the dialog while browsing must leave no pending change on the rental.
    EXPECT_FALSE(form->rental().hasChanges());
}

// The cases share one form and run in order: each starts from the rental the one before left on
// show, which is how the last can prove that a search without a hit moves nothing.
TEST_F(RentalOrder, TheQueryFindsByNumberOrCriteriaAndTheFormMovesThere) {
    // Longer than the serial numbers, and starting with M it sorts before them, so it is the
    // rental shown on opening.
    const QString longNumber = "M2024052000001X";
    row("rc.routp", {{"tradeno", "T00001"}, {"ctmname", "王小明"}, {"tradedate", QDate(2024, 5, 1)}});
    row("rc.routp", {{"tradeno", longNumber}, {"ctmname", "陳%大文"}, {"tradedate", QDate(2024, 5, 2)}});
    row("rc.routp", {{"tradeno", "T00003"}, {"ctmname", "陳大文"}, {"tradedate", QDate(2024, 6, 1)}});  // after today
    open();
    EXPECT_EQ(form->rental().text("tradeno"), longNumber);  // the first in number order
    struct Case {
        const char* what;
        QString box, text;
        QString shown;
    };
    // The last case types the beginning of T00003's name, but that rental is dated after today and
    // is not found. The other similar name has a percent sign after its first character and does
    // not match either.
    const Case cases[] = {
        {"a typed number is taken whole", "Fgetkey1", "T00001", "T00001"},
        {"a typed long number is taken whole", "Fgetkey1", longNumber, longNumber},
        {"a name with a percent sign is taken literally", "Getkey1", "%", longNumber},
        {"no hit leaves the form where it is", "Getkey1", QStringLiteral("陳大"), longNumber},
    };
    for (const Case& c : cases) {
        ui->onDialog("routpsfmt", [c](QDialog& d) {
            QWidget* w = d.findChild<QWidget*>(c.box);
            QLineEdit* box = w->findChild<QLineEdit*>("Text1");
            box->setText(c.text);
            d.findChild<QToolButton*>("Command1")->click();
            // Hands back the dialog's own result, so the form learns from the window itself how
            // the search ended.
            return d.result();
        });
        click(fw::CmdMenu::Query);
        EXPECT_EQ(form->rental().text("tradeno").toStdString(), c.shown.toStdString()) << c.what;
    }
}

}  // namespace

namespace {

// The third argument is the number of the ticked rental. It is shown only when the counter left no
// customer name and no vehicle; otherwise a new rental is begun from the counter's values.
TEST_F(RentalOrder, TheCounterStartsARentalFromItsValuesOrShowsTheTickedOne) {
    row("rc.routp", {{"tradeno", "T00001"}});
    row("rc.routp", {{"tradeno", "T00002"}, {"ctmname", "舊客戶"}});
    struct Case {
        const char* what;
        QString ctmname, carno;
        bool started;
    };
    const Case cases[] = {
        {"nothing from the counter: the ticked rental", "", "", false},
        {"a walk-in from the counter: a new rental", QStringLiteral("路人甲"), "AB-1234", true},
    };
    for (const Case& c : cases) {
        // Blanked in each round, so that only the name and the vehicle number set below decide
        // between the two cases.
        for (const char* v : {"lcCtmno", "lcTel1", "lcMobtel", "lcAddressc", "lcDriverno"}) env().set(v, QString());
        env().set("lcCtmname", c.ctmname);
        env().set("lcCarno", c.carno);
        env().set("ldDate", QDate(2024, 5, 22));
        open({2, 1, "T00002", 1});
        EXPECT_EQ(form->windowModality(), Qt::ApplicationModal) << c.what;
        EXPECT_EQ(form->condflag() == fw::kAdding, c.started) << c.what;
        if (c.started) {
            EXPECT_EQ(form->rental().text("ctmname"), c.ctmname) << c.what;
            // The counter passes only the vehicle's number, so the 1800 has to be looked up from
            // it.
            EXPECT_EQ(form->rental().text("carcap"), "1800") << c.what;
            EXPECT_EQ(form->rental().date("rentdate"), QDate(2024, 5, 22)) << c.what;
        } else {
            EXPECT_EQ(form->rental().text("tradeno"), "T00002") << c.what;
        }
        // The case that only shows a stored rental has no entry to drop.
        if (c.started) click(fw::CmdMenu::Undo);
    }
}

}  // namespace

namespace {

TEST_F(RentalOrder, ARentThePriceListLeavesAtZeroComesFromTheVehicle) {
    setting(265, "1");  // the price list
    // The row matches the vehicle's brand and size but names no prices, so the price list is found
    // and yields zero.
    row("rv.carcharge", {{"chargeno", "P1"}, {"carbrand", "TOYOTA"}, {"carsize", "ALTIS"}, {"carcap", ""}});
    open();
    click(fw::CmdMenu::New);
    // Only the first entry spells out its pair type; the others are converted to it.
    for (const auto& [field, value] : {std::pair{"carno", QVariant("AB-1234")},
                                       {"carbrand", "TOYOTA"},
                                       {"carsize", "ALTIS"},
                                       {"carcap", "1800"},
                                       {"rentdate", QDate(2024, 5, 21)},
                                       {"retdate", QDate(2024, 5, 22)}})
        put(field, value);
    form->calculateRent();
    // The zero from the list gives way to the vehicle's own 1000: 21 and 22 May are 2 days, 2000
    // with INS 2100, and with 5 % tax 2205.
    EXPECT_EQ(lines(), (QStringList{"INS 1 100 100", "RENT 2 1000 2000"})) << messages().join("|").toStdString();
    EXPECT_EQ(num(form->rental().decimal("tamount")), "2205");
}

}  // namespace

namespace {

// The clerk's walk: Enter from box to box keeps every value typed on the way (the
// empty rent date and time take today and the clock as they are entered); a code
// not on file is refused where it was typed; the program's exit, which asks each
// window that holds typing, keeps the stored rental when its typing is dropped.
TEST_F(RentalOrder, EnterWalksTheHeaderKeepingWhatIsTypedAndARefusedCodeKeepsTheFocus) {
    open();
    // Keyboard focus needs a visible, active window; without one Qt reports no focus widget and
    // the walk could not be followed.
    form->show();
    form->activateWindow();
    click(fw::CmdMenu::New);
    struct Box {
        const char* name;
        QString typed;  // empty: Enter only
    };
    // The order of the entries is itself the expectation: Enter must visit exactly these controls,
    // one after another, and end on the save button.
    const Box walk[] = {
        {"Text1", ""},
        {"Text2", ""},
        {"Combo1", ""},
        {"Fgetkey2", "C1"},
        {"Text3", QStringLiteral("大安租車二")},
        {"Text4", "02-9999"},
        {"Text5", "0933"},
        {"Text6", "a@b.tw"},
        {"Text7", QStringLiteral("台北市")},
        {"Opkey1", ""},
        {"Fgetkey3", ""},
        {"Text9", ""},
        {"Fgetkey4", ""},
        {"Text11", "A123"},
        {"Text12", QStringLiteral("快")},
        {"Opkey2", ""},
        {"Text13", ""},
        {"Text14", ""},
        {"Text15", ""},
        {"Text16", "2024/05/22"},
        {"Text17", "18:00"},
        {"Fgetkey5", "AB-1234"},
        {"Text18", ""},
        {"Text19", ""},
        {"Text23", ""},
        {"Check1", ""},
        {"Text24", "1200"},
        {"Text25", QStringLiteral("現金")},
        {"Text26", ""},
        {"Fgetkey6", ""},
        {"Fgetkey7", ""},
        {"Fgetkey8", ""},
        {"Textget1", ""},
        {"Textget2", ""},
        {"Textget3", ""},
        {"savebtn", ""},
    };
    QStringList expected;
    QMap<QString, QString> typed;
    for (const Box& b : walk) {
        expected << b.name;
        if (!b.typed.isEmpty()) typed.insert(b.name, b.typed);
    }
    // Comparing the whole path as one text makes a skipped, added or swapped box visible at once.
    EXPECT_EQ(enterThrough(typed).join(' ').toStdString(), expected.join(' ').toStdString());
    EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
    const db::Cursor& h = form->rental();
    // The customer code fills in the name first, and the name typed after it must win. The rent
    // date and time were left empty and show the fixed day and clock of the test.
    for (const auto& [field, value] : {std::pair{"ctmno", QVariant("C1")},
                                       {"ctmname", QStringLiteral("大安租車二")},
                                       {"tel1", "02-9999"},
                                       {"mobtel", "0933"},
                                       {"email", "a@b.tw"},
                                       {"addressc", QStringLiteral("台北市")},
                                       {"idcno", "A123"},
                                       {"remark", QStringLiteral("快")},
                                       {"rentdate", QDate(2024, 5, 20)},
                                       {"renttime", "09:30"},
                                       {"retdate", QDate(2024, 5, 22)},
                                       {"rettime", "18:00"},
                                       {"carno", "AB-1234"},
                                       {"carbrand", "TOYOTA"},
                                       {"payway", QStringLiteral("現金")}})
        EXPECT_EQ(h.value(field).toString(), value.toString()) << field;
    // From 20 to 22 May by dates, both ends counted.
    EXPECT_EQ(num(h.decimal("rdayqty")), "3");
    EXPECT_EQ(num(h.decimal("outmile")), "1200");

    // A customer not on file: told, the box keeps the focus and the code, nothing is saved.
    QLineEdit* customer = form->control("Fgetkey2")->findChild<QLineEdit*>("Text1");
    customer->setFocus(Qt::OtherFocusReason);
    enterThrough({{"Fgetkey2", "NOSUCH"}});
    EXPECT_EQ(messages().value(0), QStringLiteral("此資料不在檔內"));
    EXPECT_EQ(QApplication::focusWidget(), customer);
    EXPECT_EQ(customer->text(), "NOSUCH");
    // The refused code stays in the box only. The rental's field still holds the last code
    // accepted, and a save is turned down as long as the two disagree.
    EXPECT_EQ(h.text("ctmno"), "C1");
    click(fw::CmdMenu::Save);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM rc.routp").toInt(), 0);
    EXPECT_EQ(form->condflag(), fw::kAdding);

    // Saved, then edited: the exit's "No" drops the typing and the stored rental stays as it is.
    customer->setText("C1");
    ui->answer(7);  // 存檔完成,是否繼續? No
    click(fw::CmdMenu::Save);
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM rc.routp").toInt(), 1) << messages().join("|").toStdString();
    EXPECT_FALSE(form->hasUnsavedInput());
    click(fw::CmdMenu::Edit);
    put("remark", QStringLiteral("改過"));
    EXPECT_TRUE(form->hasUnsavedInput());  // the exit asks
    // Puts back the stored values without asking and without writing, so the remark is the one
    // from the first save both on the form and in the table.
    form->discardInput();
    EXPECT_FALSE(form->hasUnsavedInput());
    EXPECT_EQ(form->rental().text("remark"), QStringLiteral("快"));
    EXPECT_EQ(scalar("SELECT remark FROM rc.routp").toString(), QStringLiteral("快"));
}

}  // namespace

namespace {

// The form stays open through all cases, so each browse starts from the rental picked in the one
// before.
TEST_F(RentalOrder, TheBrowseListsRentalsInTheSortChosenAndShowsThePickedOne) {
    row("rc.routp", {{"tradeno", "T00001"}, {"ctmname", QStringLiteral("王小明")}, {"tradedate", QDate(2024, 5, 3)}});
    row("rc.routp", {{"tradeno", "T00002"}, {"ctmname", QStringLiteral("陳大文")}, {"tradedate", QDate(2024, 5, 1)}});
    row("rc.routp", {{"tradeno", "T00003"}, {"ctmname", QStringLiteral("李四")}, {"tradedate", QDate(2024, 5, 2)}});
    // The two lines belong to T00002, the rental left on show after the last case, and have no
    // quantity or price; they are listed with zeros at the end.
    row("rc.roitem", {{"tradeno", "T00002"}, {"itemno", "INS"}, {"line_no", 10}});
    row("rc.roitem", {{"tradeno", "T00002"}, {"itemno", "GPS"}, {"line_no", 20}});
    open();
    ASSERT_EQ(form->rental().text("tradeno"), "T00001");
    struct Case {
        const char* what;
        QString sort;
        const char* order;  // the rows' numbers as listed
        int pick;           // the row picked, 0: quit
        const char* shown;
    };
    // The dates run against the numbers: 1 May is T00002, 2 May T00003 and 3 May T00001. A pick is
    // a row of the list as sorted, counted from 1, so row 3 by number is T00003 and row 1 by date
    // is T00002.
    const Case cases[] = {
        {"by number", QStringLiteral("租車單號"), "T00001 T00002 T00003", 3, "T00003"},
        {"by date", QStringLiteral("處理日期"), "T00002 T00003 T00001", 1, "T00002"},
        {"quit: the rental shown stays", QStringLiteral("處理日期"), "T00002 T00003 T00001", 0, "T00002"},
    };
    for (const Case& c : cases) {
        QString listed;
        ui->onDialog("lookroutpbrs", [&](QDialog& d) {
            d.findChild<QComboBox*>("Combo1")->setEditText(c.sort);
            auto* g = d.findChild<fw::ShowGrid*>();
            QStringList keys;
            // The numbers are read from the first column before a button closes the dialog.
            for (int r = 0; r < g->grid()->cursorModel()->rowCount(); ++r)
                keys << g->grid()->cursorModel()->valueAt(r, 0).toString().trimmed();
            listed = keys.join(' ');
            if (c.pick > 0) g->grid()->activate(c.pick, 1);
            (c.pick > 0 ? g->okButton() : g->cancelButton())->click();
            return d.result();
        });
        form->navigator()->button(fw::FPointer::Browse)->click();
        QApplication::processEvents();
        EXPECT_EQ(listed, c.order) << c.what;
        EXPECT_EQ(form->rental().text("tradeno"), c.shown) << c.what;
    }
    // The rental picked shows with its own lines.
    EXPECT_EQ(lines(), (QStringList{"INS 0 0 0", "GPS 0 0 0"}));
}

}  // namespace
