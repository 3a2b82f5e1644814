// The vehicle register through its widgets: opening, the owner fill-in, the
// mileage unit, the attribute lists, copy, save and a conflicting edit.
#include "windowsfixture.h"

#include "framework/controls/showgrid.h"
#include "modules/vehicles/ctmrform.h"

#include "framework/controls/windowregistry.h"
#include "services/env.h"
#include "services/runtime.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace zv;
using namespace zv::test;
using vehicles::CtmrForm;

namespace {

// Fixture with three owners who differ in which numbers and addresses they have: C001 has a
// business number but no invoice address, C002 has both addresses but no business number, and C003
// has all three. The owner fill-in picks its addresses by these differences, so a change to one of
// these rows changes what the cases below prove.
class Vehicles : public VehicleWindowsTest {
protected:
    void SetUp() override {
        VehicleWindowsTest::SetUp();
        insert("ctm", {{"ctmno", "C001"},
                       {"ctmname", QStringLiteral("大安租車")},
                       {"shortname", QStringLiteral("大安")},
                       {"idno", "12345678"},
                       {"addressc", QStringLiteral("台北市大安區")},
                       {"tel1", "02-1111"},
                       {"birthdate", QDate(1980, 1, 2)}});
        insert("ctm", {{"ctmno", "C002"},
                       {"ctmname", QStringLiteral("王小明")},
                       {"addressr", QStringLiteral("發票地址")},
                       {"addressc", QStringLiteral("公司地址")},
                       {"pidno", "A123456789"}});
        insert("ctm", {{"ctmno", "C003"},
                       {"ctmname", "Acme"},
                       {"idno", "87654321"},
                       {"addressr", QStringLiteral("新竹市")},
                       {"addressc", QStringLiteral("竹北市")}});
        // This vehicle names an owner code but carries no owner name, so a test that needs the
        // name on the row has to set it. Its stop mark, service date and photo are there for the
        // copy test, which looks for them on the other vehicle afterwards.
        insert("ctmr", {{"carno", "AB-1234"},
                        {"carbrand", "TOYOTA"},
                        {"ctmno", "C001"},
                        {"stopmk", 1},
                        {"lastin", QDate(2024, 1, 5)},
                        {"dayprice", 800},
                        {"photo1", "a.jpg"}});
        insert("ctmr", {{"carno", "CD-5678"}, {"carbrand", "NISSAN"}});
    }
    // The default arguments name no plate number. The result is kept in form, which box, click and
    // shown all use, so a test has to call this before any of them.
    CtmrForm* open(const QVariantList& args = {7, 1}) {
        return form = show(static_cast<CtmrForm*>(vehicles::openCtmrForm(args)));
    }
    QLineEdit* box(const QString& path) const { return at<QLineEdit>(form->form1(), path); }
    // Runs the pending events after the click, so that work the window has queued is done before
    // the next expectation reads its result.
    void click(fw::CmdMenu::Button b) {
        form->bar()->click(b);
        processEvents();
    }
    // Reads the record the window holds in memory, neither the text in the box nor the row in the
    // database. Tests that care about the stored row ask for it separately with scalar.
    QString shown(const QString& field) const { return form->vehicle().text(field); }
    // Null until open has run; when a test opens the window again it points to the newer one.
    CtmrForm* form = nullptr;
};

// The position of the plate number depends on how many arguments come: it is the third of three or
// four, but the fourth of five, where the third is left blank. Of these forms the five-argument
// one alone makes the window application modal.
TEST_F(Vehicles, OpensOnTheVehicleItsCallerNames) {
    struct Case {
        QVariantList args;
        QString shown;
        bool modal;
    };
    const Case cases[] = {
        {{7, 1}, "AB-1234", false},
        {{7, 1, "CD-5678"}, "CD-5678", false},
        {{7, 1, "ZZ-0000"}, "AB-1234", false},     // not on file: the first
        {{7, 1, "CD-5678", 1}, "CD-5678", false},  // the counter's fourth argument is ignored
        {{7, 1, "", "CD-5678", 1}, "CD-5678", true},
    };
    for (const Case& c : cases) {
        open(c.args);
        // The argument count in the failure text tells the cases apart, though two of them have
        // three arguments.
        EXPECT_EQ(shown("carno"), c.shown) << c.args.size();
        EXPECT_EQ(form->windowModality() == Qt::ApplicationModal, c.modal);
        // The flag stands at 1 for as long as the register is open and must be back at 0 after
        // Close, also for the modal form.
        EXPECT_EQ(env().number("_xTelstatus").toInt64(), 1);
        click(fw::CmdMenu::Close);
        EXPECT_EQ(env().number("_xTelstatus").toInt64(), 0);  // calls pop up again
        // Qt does not deliver deferred deletes in a plain processEvents call made from test code,
        // so they are sent explicitly here. The fixture's pointer is cleared first, and the next
        // case then opens its window with the earlier one gone.
        window = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The address fields cross over between the two tables. For C003 the customer's invoice address
// 新竹市 lands in the vehicle's addressc, and the customer's own addressc 竹北市 lands in addresss. For
// C001, which has no invoice address, addressc is taken over as it is.
TEST_F(Vehicles, TheOwnerFillsOnlyBlankFields) {
    open();
    struct Case {
        QString owner;
        QVariantMap before;  // typed before the owner code
        QVariantMap want;
    };
    // Each want map lists just the fields that matter to its case; fields left out are not
    // compared. An empty string in it, as for addressc of C002, checks that the field was left
    // blank.
    const Case cases[] = {
        // A business number: the company address from the invoice address ...
        {"C003",
         {},
         {{"ctmname", "Acme"},
          {"idno", "87654321"},
          {"addressc", QStringLiteral("新竹市")},
          {"addresss", QStringLiteral("竹北市")}}},
        // ... or the company address when that is blank.
        {"C001",
         {},
         {{"ctmname", QStringLiteral("大安租車")},
          {"shortname", QStringLiteral("大安")},
          {"tel1", "02-1111"},
          {"addressc", QStringLiteral("台北市大安區")},
          {"birthdate", QDate(1980, 1, 2)}}},
        // No business number: the company address stays blank.
        {"C002", {}, {{"pidno", "A123456789"}, {"addresss", QStringLiteral("公司地址")}, {"addressc", ""}}},
        // What is there already stays.
        {"C002", {{"ctmname", QStringLiteral("舊車主")}}, {{"ctmname", QStringLiteral("舊車主")}, {"pidno", "A123456789"}}},
    };
    for (const Case& c : cases) {
        // New before and Undo after each case give every owner a blank record, since a field
        // filled by the previous owner would count as already there and be kept.
        click(fw::CmdMenu::New);
        for (auto it = c.before.begin(); it != c.before.end(); ++it) form->storeValue("ctmr." + it.key(), it.value());
        // The values above went straight into the record, so the boxes are brought in line with it
        // before the owner code is typed.
        form->refresh();
        typeInto(box("Fgetkey2.Text1"), c.owner);
        // Both sides are compared as text, which lets one map hold strings and a date: the birth
        // date of C001 is compared as 1980-01-02. The stored side is trimmed so that padding does
        // not count as a difference.
        for (auto it = c.want.begin(); it != c.want.end(); ++it)
            EXPECT_EQ(form->vehicle().value(it.key()).toString().trimmed(), it.value().toString())
                << c.owner.toStdString() << " " << it.key().toStdString();
        click(fw::CmdMenu::Undo);
    }
    // A code not on file is refused and fills nothing.
    click(fw::CmdMenu::New);
    typeInto(box("Fgetkey2.Text1"), "C999");
    EXPECT_EQ(lastMessage(), QStringLiteral("此資料不在檔內"));
    EXPECT_EQ(shown("ctmname"), "");
}

// An owner picked with F2 fills the owner block when the box is left, by Enter as
// by Tab, as a typed code does.
TEST_F(Vehicles, APickedOwnerFillsTheOwnerBlockLeftByEnterOrTab) {
    open();
    // Leaving a box depends on real focus changes, and Qt gives keyboard focus to a widget only in
    // a visible, active window.
    form->show();
    form->activateWindow();
    for (int key : {Qt::Key_Return, Qt::Key_Tab}) {
        SCOPED_TRACE(key);
        click(fw::CmdMenu::New);
        QLineEdit* owner = box("Fgetkey2.Text1");
        owner->setFocus(Qt::OtherFocusReason);
        processEvents();
        // The answer is set up before F2 is pressed, because the list is opened and answered while
        // that key press is being handled.
        pickRow("seekctm", 2);  // C002
        QTest::keyClick(owner, Qt::Key_F2);
        processEvents();
        // F2 has to have put the code into the box, otherwise leaving it proves nothing about the
        // fill-in. The owner block is checked after the Enter or Tab that follows.
        ASSERT_EQ(owner->text().trimmed(), "C002");
        QTest::keyClick(owner, Qt::Key(key));
        processEvents();
        EXPECT_EQ(form->vehicle().text("ctmname").trimmed(), QStringLiteral("王小明"));
        EXPECT_EQ(form->vehicle().text("pidno").trimmed(), "A123456789");
        click(fw::CmdMenu::Undo);
    }
}

// The four entries are typed one after the other in the same edit. That 3 is stored as 3 right
// after mi was there shows that other input replaces the unit unchanged and is not refused.
TEST_F(Vehicles, MileageUnitsOneAndTwoBecomeKmAndMi) {
    open();
    click(fw::CmdMenu::Edit);
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {{"1", "km"}, {"2", "mi"}, {"3", "3"}, {"mile", "mile"}};
    for (const auto& c : cases) {
        typeInto(box("Getkey20.Text1"), c.typed);
        EXPECT_EQ(shown("wayunit"), c.stored) << c.typed;
    }
}

// New leaves the brand blank, so the list is not narrowed and shows both models. Choosing one
// fills the size and the engine size but leaves the brand blank, although the chosen line has one.
TEST_F(Vehicles, TheModelListWithABlankBrandOffersEveryModelAndFillsTheEngineSize) {
    insert("carmitem",
           {{"mtradeno", "B1"}, {"carbrand", "TOYOTA"}, {"cartype", "A"}, {"carsize", "VIOS"}, {"carcap", "1500"}, {"pkno", 1}});
    insert("carmitem",
           {{"mtradeno", "B2"}, {"carbrand", "NISSAN"}, {"cartype", "A"}, {"carsize", "MARCH"}, {"carcap", "1200"}, {"pkno", 1}});
    open();
    click(fw::CmdMenu::New);
    int offered = 0;
    // Runs while pickModel is waiting for the dialog, so the row count has to be carried out
    // through offered and checked after the call returns.
    onDialog("lookcarmitem", [&](QDialog& d) {
        auto* g = d.findChild<fw::ShowGrid*>();
        offered = g->grid()->cursorModel()->rowCount();
        g->grid()->activate(2, 1);  // TOYOTA VIOS, after NISSAN in brand order
        g->okButton()->click();
    });
    form->pickModel();
    EXPECT_EQ(offered, 2);
    EXPECT_EQ(shown("carsize"), "VIOS");
    EXPECT_EQ(shown("carcap"), "1500");
    EXPECT_EQ(shown("carbrand"), "");
    // Idle: the button does nothing.
    click(fw::CmdMenu::Undo);
    // The number of dialogs run so far is the reference: an unchanged count after the second call
    // means that no list was opened.
    const qsizetype run = ui->dialogsRun.size();
    form->pickModel();
    EXPECT_EQ(ui->dialogsRun.size(), run);
}

TEST_F(Vehicles, CopyTakesEveryFieldButThePlateNumber) {
    open({7, 1, "CD-5678"});
    // Outside New and Edit the copy is refused with a message and before any dialog appears, so no
    // answer is prepared for this first call.
    form->copyFromVehicle();
    EXPECT_EQ(lastMessage(), QStringLiteral("新增或修改狀態才能使用此功能"));
    click(fw::CmdMenu::Edit);
    onDialog("ctmrcopy", [](QDialog& d) {
        auto* key = d.findChild<QLineEdit*>("Text1");
        key->setText("AB-1234");
        d.findChild<QToolButton*>("Command1")->click();
    });
    form->copyFromVehicle();
    // The vehicle being edited keeps its own plate number while the rest comes from AB-1234, down
    // to the stop mark, the service date and the photo path.
    EXPECT_EQ(shown("carno"), "CD-5678");
    EXPECT_EQ(shown("carbrand"), "TOYOTA");
    EXPECT_EQ(form->vehicle().integer("stopmk"), 1);
    EXPECT_EQ(form->vehicle().date("lastin"), QDate(2024, 1, 5));
    EXPECT_EQ(shown("photo1"), "a.jpg");
    // Only in the buffer until saved.
    EXPECT_EQ(scalar("SELECT carbrand FROM rv.ctmr WHERE carno = 'CD-5678'").toString(), "NISSAN");
    click(fw::CmdMenu::Save);
    // Brand and stop mark are joined into one text, so TOYOTA1 proves that both reached the table.
    EXPECT_EQ(scalar("SELECT carbrand || stopmk FROM rv.ctmr WHERE carno = 'CD-5678'").toString(), "TOYOTA1");
}

// One new record goes through three saves: refused with a blank number, refused with a number
// taken meanwhile, and accepted with a free one. The window stays in adding mode after the first
// refusal, which lets the test go on typing into the same record.
TEST_F(Vehicles, SaveRefusesABlankOrTakenPlateNumberAndStampsTheDate) {
    open();
    click(fw::CmdMenu::New);
    EXPECT_EQ(form->vehicle().date("datadate"), QDate(2024, 5, 20));
    click(fw::CmdMenu::Save);
    EXPECT_EQ(lastMessage(), QStringLiteral("車牌編號不可為空白"));
    EXPECT_EQ(form->condflag(), fw::kAdding);
    // Another workstation stores the number after it was typed here.
    typeInto(box("Fgetkey1.Text1"), "EF-9012");
    // The row is inserted after the number was typed, so a check made while typing cannot have
    // seen it and the save itself has to find the duplicate.
    insert("ctmr", {{"carno", "EF-9012"}});
    click(fw::CmdMenu::Save);
    EXPECT_EQ(lastMessage(), QStringLiteral("此編號已存在檔內"));
    // One row, the one inserted above, shows that the refused save did not add a second.
    EXPECT_EQ(scalar("SELECT count(*) FROM rv.ctmr WHERE carno = 'EF-9012'").toInt(), 1);
    typeInto(box("Fgetkey1.Text1"), "GH-3456");
    // New put 2024-05-20 into the date. With setting 257 at 1 and today moved on to 2024-06-01,
    // the save replaces that date with the current one.
    setting("1", 257, "1");
    env().set("_xtoday", QDate(2024, 6, 1));
    click(fw::CmdMenu::Save);
    EXPECT_EQ(scalar("SELECT datadate FROM rv.ctmr WHERE carno = 'GH-3456'").toString(), "2024-06-01");
}

// The other change touches the service date, not the driver typed here, so a change in a different
// field of the same row is enough to make the save fail.
TEST_F(Vehicles, AnEditSavedElsewhereMeanwhileFailsAndKeepsWhatWasTyped) {
    open();
    click(fw::CmdMenu::Edit);
    typeInto(box("Getkey7.Text1"), QStringLiteral("陳司機"));
    // A repair order moves the service date of this vehicle meanwhile.
    exec("UPDATE rv.ctmr SET lastin = '2024-05-19' WHERE carno = 'AB-1234'");
    click(fw::CmdMenu::Save);
    EXPECT_TRUE(lastMessage().startsWith(QStringLiteral("存檔不成功!請檢查及重新輸入!("))) << lastMessage().toStdString();
    // After the failure the window is still editing and the driver's name is still in the record,
    // while the table keeps its blank driver: nothing was half written.
    EXPECT_EQ(form->condflag(), fw::kEditing);
    EXPECT_EQ(shown("cardrv"), QStringLiteral("陳司機"));
    EXPECT_EQ(scalar("SELECT cardrv FROM rv.ctmr WHERE carno = 'AB-1234'").toString(), "");
}

TEST_F(Vehicles, RepairHistoryListsThisVehiclesOrdersNewestFirstOnceTheWindowExists) {
    open();
    // No window is registered under lookoutrvhis yet, so the button is disabled and its tip says
    // why. The register is closed and opened again further down, once the window has been
    // registered.
    EXPECT_FALSE(form->button("Historybtn")->isEnabled());
    EXPECT_EQ(form->button("Historybtn")->toolTip(), QStringLiteral("此功能尚未提供"));
    click(fw::CmdMenu::Close);
    window = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The orders below are stored without an owner name, so the name expected beside each of them
    // has to come from this vehicle row.
    exec("UPDATE rv.ctmr SET ctmname = ? WHERE carno = 'AB-1234'", {QStringLiteral("大安租車")});
    // This plate number begins with AB-1234, so a search by prefix would wrongly list its order
    // R2.
    insert("ctmr", {{"carno", "AB-12340"}});
    insert("outrv", {{"tradeno", "R1"}, {"carno", "AB-1234"}, {"tradedate", QDate(2024, 1, 1)}});
    insert("outrv", {{"tradeno", "R2"}, {"carno", "AB-12340"}, {"tradedate", QDate(2024, 2, 1)}});  // another vehicle
    insert("outrv", {{"tradeno", "R3"}, {"carno", "AB-1234"}, {"tradedate", QDate(2024, 3, 1)}});
    QStringList shownOrders;
    // Stands in for the history window. Its first argument is the name of a cursor in the current
    // session, and the orders are read from there in the order the register prepared them.
    // Returning null means that no window is shown.
    fw::registerWindowFactory("lookoutrvhis", [&](const QVariantList& args) -> QWidget* {
        db::Cursor& orders = Runtime::instance().currentSession().at(args.value(0).toString());
        for (orders.goTop(); !orders.eof(); orders.skip()) shownOrders << orders.text("tradeno") + "/" + orders.text("ctmname");
        return nullptr;
    });
    open();
    ASSERT_TRUE(form->button("Historybtn")->isEnabled());
    form->button("Historybtn")->click();
    // R3 of March comes before R1 of January, and R2 is absent.
    EXPECT_EQ(shownOrders, QStringList({QStringLiteral("R3/大安租車"), QStringLiteral("R1/大安租車")}));
}

TEST_F(Vehicles, TheOwnersButtonOpensTheCustomerRegisterUnderItsOwnRights) {
    QVariantList opened;
    fw::registerWindowFactory("ctm", [&](const QVariantList& args) -> QWidget* {
        opened = args;
        return nullptr;
    });
    open();
    form->button("Ownerbtn")->click();
    // The customer register is opened with 7 and 2, not with the 7 and 1 this window was opened
    // with.
    EXPECT_EQ(opened, QVariantList({7, 2}));
}

}  // namespace
