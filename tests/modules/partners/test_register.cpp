// The customer register through its widgets: opening, the short name, the address
// keys and keypad, copy, save, navigation and the mail and message buttons.
#include "partnersfixture.h"

#include "framework/controls/inputboxes.h"
#include "modules/partners/addresspad.h"
#include "framework/controls/keyfields.h"
#include "framework/registry/windowdeclarations.h"
#include "framework/controls/windowregistry.h"

#include "services/env.h"
#include "services/messages.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace zv;
using namespace zv::test;
using partners::CustomerForm;

namespace {

// Drives one customer register window over three stored customers and judges it by the form's
// cursor, the messages shown and the rows in the database. Each test opens the window itself after
// putting in the settings and rows it needs, goes into editing or adding through the command bar,
// and ends a trial with Undo or Save. Values go in either through the boxes, which sets off the
// rules for leaving a box, or straight into the cursor by storeValue. Answers for a dialog are
// registered before the click that opens it. Events are run before reading whatever a focus change
// sets off.
class Register : public PartnersTest {
protected:
    void SetUp() override {
        PartnersTest::SetUp();
        // The rows differ on purpose: C001 is given an address and a staff number but no short
        // name, C002 a telephone but no mail address, and C003 a name alone, so that a copy from
        // it shows blanks being carried over.
        customer("C001", QStringLiteral("大安租車"), {{"addressc", QStringLiteral("台北市大安區")}, {"salesno", "S1"}});
        customer("C002", QStringLiteral("北投貨運"), {{"tel1", "02-28881234"}});
        customer("C003", "Acme Ltd");
        exec("INSERT INTO st.sales (salesno, salesname) VALUES ('S1', ?)", {QStringLiteral("王小明")});
    }
    // Read from the cursor, so it tells which record the form stands on, not what a box displays.
    QString shown() const { return form->customer().text("ctmno"); }
    QLineEdit* box(const QString& path) const { return at<QLineEdit>(form->form1(), path); }
    void click(fw::CmdMenu::Button b) { form->bar()->click(b); }
    // The events are run after Edit so that the focus has settled before a test types or moves it.
    void startEditing() {
        click(fw::CmdMenu::Edit);
        QApplication::processEvents();
    }
};

TEST_F(Register, OpensOnTheCustomerItsCallerNames) {
    struct Case {
        QVariantList args;
        QString shown, message;
        bool modal;
    };
    // The fourth argument changes its meaning with the fifth. In a list of four it is the pending
    // message, so M0001 lands in pmsgtno; with a fifth argument of 1 it is the customer to open
    // on, C002, pmsgtno stays blank and the window is modal. A blank number in either place falls
    // back to the first customer, C001.
    const Case cases[] = {
        {{7, 2}, "C001", "", false},
        {{7, 2, "C002"}, "C002", "", false},
        {{7, 2, "NOBODY"}, "C001", "", false},              // not on file: the first, no message
        {{7, 2, "C003", "M0001"}, "C003", "M0001", false},  // an incoming call's pending message
        {{7, 2, "C003", ""}, "C003", "", false},
        {{7, 2, "", "C002", 1}, "C002", "", true},  // the counter: modal on its customer
        {{7, 2, "", "", 1}, "C001", "", true},
    };
    for (const Case& c : cases) {
        // Cleared first, so that the 1 read below can only come from opening the window; its close
        // button must put the 0 back.
        env().set("_xTelstatus", 0);
        openRegister(c.args);
        EXPECT_EQ(shown(), c.shown) << c.args.size();
        EXPECT_EQ(form->pmsgtno, c.message);
        EXPECT_EQ(form->windowModality() == Qt::ApplicationModal, c.modal);
        EXPECT_EQ(env().number("_xTelstatus").toInt64(), 1);
        click(fw::CmdMenu::Close);
        EXPECT_EQ(env().number("_xTelstatus").toInt64(), 0);
        form = nullptr;  // released by its close button
        // No event loop runs between the cases to carry out a deferred delete, so it is sent by
        // hand and the next case opens with the old window gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(Register, LeavingTheNameFillsABlankShortNameOnly) {
    openRegister();
    struct Case {
        QString name, shortname, want;
    };
    // The cut is counted in Big5 bytes, two for a Chinese character and one for a letter. "A台北汽車"
    // takes 1 + 4 x 2 = 9 bytes; a cut at 8 would split the last character, so the result ends
    // after 汽, at 7 bytes.
    const Case cases[] = {
        {QStringLiteral("台北汽車租賃有限公司"), "", QStringLiteral("台北汽車")},  // eight bytes, four characters
        {QStringLiteral("A台北汽車"), "", QStringLiteral("A台北汽")},              // no half character
        {QStringLiteral("新名稱"), "KEEP", "KEEP"},
    };
    for (const Case& c : cases) {
        startEditing();
        // The short name is put in before the name is typed, because the rule looks at it as the
        // name box is left: blank is filled, KEEP stays.
        form->storeValue("ctm.shortname", c.shortname);
        form->refresh();
        typeInto(box("Getkey1.Text1"), c.name);
        QApplication::processEvents();
        EXPECT_EQ(form->customer().text("shortname"), c.want) << c.name.toStdString();
        // Undo drops the trial, so the next case can start with Edit on the stored C001 again.
        click(fw::CmdMenu::Undo);
    }
}

TEST_F(Register, TheShortNameComesFromANameTypedNotFromTheFocusPassingThrough) {
    openRegister();  // C001, whose short name is blank
    auto* name = box("Getkey1.Text1");
    auto* shortName = box("Text2");
    // Edit passes the focus through the name box; leaving it without typing fills nothing.
    startEditing();
    // The focus is moved by hand into the name box and out again with no key pressed, the one
    // difference from the typing below.
    name->setFocus(Qt::TabFocusReason);
    shortName->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(form->customer().text("shortname").trimmed(), "");
    // The name typed afterwards gives the short name.
    typeInto(name, QStringLiteral("新竹客運股份有限公司"));
    QApplication::processEvents();
    EXPECT_EQ(form->customer().text("shortname"), QStringLiteral("新竹客運"));
    click(fw::CmdMenu::Undo);

    // Saved while still in the box after typing: the rule runs before the save.
    setting("1", 113, "1");
    startEditing();
    name->setFocus(Qt::TabFocusReason);
    name->selectAll();
    // The character goes in as the event's text, which is what a line edit inserts, so the same
    // key code serves for every letter.
    for (const QChar c : QStringLiteral("Zeta Motors")) key(name, Qt::Key_A, c);
    // The focus never leaves the name box before this click, so the save itself has to set off the
    // short name rule. The result is read from the table, not the cursor, to show that the filled
    // value was written: "Zeta Mot" is eight bytes with the space.
    click(fw::CmdMenu::Save);
    EXPECT_EQ(scalar("SELECT shortname FROM st.ctm WHERE ctmno = 'C001'").toString().trimmed(), "Zeta Mot");
}

// The short name filled as the name is left, after the focus has come into its box,
// is the clerk's to replace however the focus came: Enter, Tab or a click.
TEST_F(Register, TypingIntoTheFilledShortNameReplacesIt) {
    openRegister();
    // Shown and made active because QApplication::focusWidget() answers only for the active
    // window, and the Tab key and the mouse click need real focus handling.
    form->show();
    QApplication::setActiveWindow(form);
    QApplication::processEvents();
    auto* name = box("Getkey1.Text1");
    auto* shortName = box("Text2");
    // One loop for the three ways out of the name box, each from a new blank entry, so that the
    // fill happens every time.
    for (const char* way : {"enter", "tab", "click"}) {
        SCOPED_TRACE(way);
        click(fw::CmdMenu::New);
        QApplication::processEvents();
        name->setFocus(Qt::TabFocusReason);
        for (const QChar c : QStringLiteral("Wang Xiaoming")) key(name, Qt::Key_A, c);
        const QString w(way);
        if (w == "enter") QTest::keyClick(name, Qt::Key_Return);
        else if (w == "tab") QTest::keyClick(name, Qt::Key_Tab);
        else QTest::mouseClick(shortName, Qt::LeftButton, {}, shortName->rect().center());
        QApplication::processEvents();
        // Asserted rather than expected: with the focus elsewhere, the typing that follows would
        // prove nothing.
        ASSERT_EQ(QApplication::focusWidget(), shortName);
        EXPECT_EQ(shortName->text(), "Wang Xia");
        // Only "Ming" may remain, which needs the filled text to be selected although it arrived
        // after the focus did. Had the cursor merely stood in the text, "Wang Xia" would still be
        // part of the result.
        for (const QChar c : QStringLiteral("Ming")) key(shortName, Qt::Key_A, c);
        EXPECT_EQ(shortName->text(), "Ming");
        click(fw::CmdMenu::Undo);
        QApplication::processEvents();
    }
}

// F4 spreads the box it is pressed in over blank ones: from delivery 2, SECOND reaches addressr
// and addresss. F6 and F8 work the other way and bring the company address or delivery 2 into the
// box that has the focus.
TEST_F(Register, AddressFunctionKeysCopyBetweenTheFiveBoxes) {
    openRegister();
    startEditing();
    auto set = [&](const char* f, const QString& v) { form->storeValue(QString("ctm.") + f, v); };
    auto get = [&](const char* f) { return form->customer().text(f); };
    for (const char* f : {"addressr", "addressc", "addresss", "addresss2", "addresss3"}) set(f, "");
    set("addressc", "COMPANY");
    set("addresss2", "SECOND");
    set("addresss3", "THIRD");
    form->refresh();
    form->addressBox(CustomerForm::Delivery2)->setFocus();
    key(form->addressBox(CustomerForm::Delivery2), Qt::Key_F4);
    EXPECT_EQ(get("addressr"), "SECOND");
    EXPECT_EQ(get("addresss"), "SECOND");
    EXPECT_EQ(get("addressc"), "COMPANY");  // a box holding text is left alone
    EXPECT_EQ(get("addresss3"), "THIRD");   // F4 never fills delivery 3

    set("addresss2", "");
    form->refresh();
    // The invoice box still holds SECOND from the F4 above. F8 copies its source even when that is
    // blank, so the box is emptied, whereas F4 spares boxes that hold text.
    key(form->addressBox(CustomerForm::Invoice), Qt::Key_F8);  // delivery 2 is blank
    EXPECT_EQ(get("addressr"), "");
    key(form->addressBox(CustomerForm::Invoice), Qt::Key_F6);
    EXPECT_EQ(get("addressr"), "COMPANY");
    // F3 and F4 do not save or undo in an address box.
    key(form->addressBox(CustomerForm::Invoice), Qt::Key_F3);
    EXPECT_EQ(form->condflag(), fw::kEditing);
}

TEST_F(Register, TheKeypadAppendsToTheBoxAndTheCompanyAddressGivesThePostalCode) {
    openRegister();
    struct Case {
        CustomerForm::Address box;
        QString before, areano, returned;  // returned: empty is a cancel
        QString address, wantAreano;
    };
    // The postal code is taken from the digits that lead the company address, and only into a
    // blank areano: "100  台北市中正區" gives 100, an address without digits gives nothing, and a code
    // of 220 already there stays. Blanks around the old text are trimmed before the keypad's text
    // is added. In the last case 58 letters and one two-byte character make 60 bytes, so 路 fits
    // and 一段 is dropped.
    const Case cases[] = {
        {CustomerForm::Company, QStringLiteral("  "), "", QStringLiteral("100  台北市中正區"),
         QStringLiteral("100  台北市中正區"), "100"},
        {CustomerForm::Company, "", "", QStringLiteral("台北市"), QStringLiteral("台北市"), ""},
        {CustomerForm::Company, "", "220", QStringLiteral("100  台北市"), QStringLiteral("100  台北市"), "220"},
        {CustomerForm::Invoice, QStringLiteral("  台北市 "), "", "", QStringLiteral("台北市"), ""},  // cancelled: trimmed only
        {CustomerForm::Invoice, QString(58, 'A'), "", QStringLiteral("路一段"), QString(58, 'A') + QStringLiteral("路"),
         ""},  // cut at the field
    };
    for (const Case& c : cases) {
        startEditing();
        // Both addresses get the same starting text, so the case can press either button and the
        // check picks the field that belongs to it.
        form->storeValue("ctm.addressc", c.before);
        form->storeValue("ctm.addressr", c.before);
        form->storeValue("ctm.areano", c.areano);
        form->refresh();
        // The handler stands in for the clerk at the keypad: it sets the pad's line, then presses
        // Command1 to accept or, for an empty text, Command2 to cancel.
        onDialog("getaddr", [c](QDialog& d) {
            auto* pad = static_cast<partners::AddressPad*>(&d);
            pad->line()->setText(c.returned);
            d.findChild<QToolButton*>(c.returned.isEmpty() ? "Command2" : "Command1")->click();
        });
        EXPECT_TRUE(form->addressButton(c.box)->isEnabled());
        form->addressButton(c.box)->click();
        EXPECT_EQ(form->customer().text(c.box == CustomerForm::Company ? "addressc" : "addressr"), c.address);
        EXPECT_EQ(form->customer().text("areano"), c.wantAreano);
        click(fw::CmdMenu::Undo);
        // The keypad buttons follow the editing state: enabled after Edit, disabled again once
        // Undo has ended it.
        EXPECT_FALSE(form->addressButton(c.box)->isEnabled());
    }
}

TEST_F(Register, SaveRefusesABlankOrTakenNumberAndStampsTheChangeDate) {
    setting("1", 257, "1");
    setting("1", 113, "1");  // no "continue?" question
    openRegister();
    // The three saves run in one adding session. Each refusal must leave the form in kAdding, or
    // the next number could not be tried in the same entry.
    click(fw::CmdMenu::New);
    click(fw::CmdMenu::Save);
    EXPECT_EQ(lastMessage(), QStringLiteral("客戶代號無法為空白,故不可存檔"));
    EXPECT_EQ(form->condflag(), fw::kAdding);

    // Another workstation adds the number while this one types it.
    form->storeValue("ctm.ctmno", "C009");
    // Inserted after the form already holds C009, so the clash is there only when the save looks
    // at the table.
    customer("C009", "Elsewhere");
    click(fw::CmdMenu::Save);
    EXPECT_TRUE(lastMessage().contains(QStringLiteral("此編號已存在檔內")));
    EXPECT_EQ(form->condflag(), fw::kAdding);

    form->storeValue("ctm.ctmno", "C010");
    form->storeValue("ctm.ctmname", QStringLiteral("新客戶"));
    form->refresh();  // the number box shows the new number, as if typed
    click(fw::CmdMenu::Save);
    EXPECT_EQ(form->condflag(), fw::kIdle);
    // The test never enters this date; the form supplies it.
    EXPECT_EQ(scalar("SELECT datadate FROM st.ctm WHERE ctmno = 'C010'").toString(), "2024-05-20");
    EXPECT_FALSE(form->addressButton(CustomerForm::Company)->isEnabled());
}

// Here the refusal comes from the number box as it is typed into, without any Save, unlike the
// clash found by the save in the test above.
TEST_F(Register, TheNumberBoxRefusesANumberOnFileWhileAdding) {
    openRegister();
    click(fw::CmdMenu::New);
    auto* number = at<fw::KeyBox>(form->form1(), "Fgetkey1.Text1");
    typeInto(number, "C002");
    EXPECT_EQ(ui->shown.back().text, QStringLiteral("此編號已存在檔內"));
}

TEST_F(Register, CopyTakesOverTheOtherCustomerButKeepsNumberStaffAndUserFields) {
    // The two customers get different user fields, so that a copy which wrongly took udcname1
    // along would show as U-C003 in place of MINE.
    exec("UPDATE st.ctm SET tel1 = '02-1', shortname = 'ACME', udcname1 = 'U-C003' WHERE ctmno = 'C003'");
    exec("UPDATE st.ctm SET udcname1 = 'MINE' WHERE ctmno = 'C001'");
    openRegister();
    // Called directly because the guard lies in the form: when it is not editing, the picker must
    // not even open.
    form->copyFromCustomer();  // idle: nothing
    EXPECT_TRUE(ui->dialogsRun.isEmpty());
    startEditing();
    onDialog("ctmcopy", [](QDialog& d) {
        at<QLineEdit>(&d, "stdforms.Form1.Fgetkey1.Text1")->setText("C003");
        d.findChild<QToolButton*>("Command1")->click();
    });
    form->button("copybtn")->click();
    db::Cursor& c = form->customer();
    EXPECT_EQ(c.text("ctmno"), "C001");
    EXPECT_EQ(c.text("ctmname"), "Acme Ltd");
    EXPECT_EQ(c.text("addressc"), "");  // C003 has none: copied too
    EXPECT_EQ(c.text("tel1"), "02-1");
    EXPECT_EQ(c.text("shortname"), "ACME");
    // C003 was given no staff number, so a plain copy of the whole row would have blanked S1.
    EXPECT_EQ(c.text("salesno"), "S1");
    EXPECT_EQ(c.text("udcname1"), "MINE");
}

TEST_F(Register, CopyPickerRefusesANumberNotOnFileAndCancelsToNothing) {
    openRegister();
    startEditing();
    onDialog("ctmcopy", [](QDialog& d) {
        auto* box = at<fw::KeyBox>(&d, "stdforms.Form1.Fgetkey1.Text1");
        box->setText("NOBODY");
        d.findChild<QToolButton*>("Command1")->click();  // refused: the window stays
        // Checked inside the handler, while the picker is still open. Command2 then closes it, so
        // that the click on the copy button can return.
        EXPECT_FALSE(d.result() == QDialog::Accepted);
        d.findChild<QToolButton*>("Command2")->click();
    });
    form->button("copybtn")->click();
    EXPECT_TRUE(messages().contains(QStringLiteral("此資料不在檔內")));
    EXPECT_EQ(form->customer().text("ctmname"), QStringLiteral("大安租車"));
}

TEST_F(Register, UserFieldsFollowTheirSettings) {
    // One digit for each user field from C1 on, 1 to show and 0 to hide. The second is 0, so
    // Text30 is hidden; the fifth is 1, so Text33 is shown. Captions take eight bytes each from
    // position 256, which puts C3 at 256 + 2 x 8 = 272.
    setting("2", 296, "10101");
    setting("2", 256, QStringLiteral("會員卡號"));  // C1, eight bytes
    setting("2", 272, QString(8, ' '));             // C3 blank: its own caption
    openRegister();
    auto* caption = at<QLabel>(form->form1(), "LText29");
    EXPECT_EQ(caption->text(), QStringLiteral("會員卡號"));
    // isVisibleTo asks whether the control would show if the form did, so the answer does not
    // depend on the form being on screen.
    EXPECT_FALSE(form->control("Text30")->isVisibleTo(form));
    EXPECT_EQ(at<QLabel>(form->form1(), "LText31")->text(), QStringLiteral("自定(C3)"));
    EXPECT_TRUE(form->control("Text33")->isVisibleTo(form));
}

TEST_F(Register, NavigatesByNumberAndQueryAndBrowseMoveToTheirChoice) {
    openRegister();
    fw::FPointer* nav = form->navigator();
    nav->button(fw::FPointer::End)->click();
    EXPECT_EQ(shown(), "C003");
    EXPECT_FALSE(nav->button(fw::FPointer::Next)->isEnabled());
    // Called on the navigator directly, since the disabled button could not be clicked; the call
    // must stay on the last record and say so.
    nav->next();  // already the last
    EXPECT_EQ(shown(), "C003");
    EXPECT_EQ(lastMessage(), QStringLiteral("已最後一筆"));
    nav->button(fw::FPointer::Back)->click();
    EXPECT_EQ(shown(), "C002");

    // A query with one hit; then a cancelled query goes to the first customer.
    onDialog("ctmsfmt", [](QDialog& d) {
        at<QLineEdit>(&d, "stdforms.Form1.Getkey3.Text1")->setText("Acme");
        d.findChild<QToolButton*>("Command1")->click();
    });
    click(fw::CmdMenu::Query);
    EXPECT_EQ(shown(), "C003");
    onDialog("ctmsfmt", [](QDialog& d) { d.findChild<QToolButton*>("Command2")->click(); });
    click(fw::CmdMenu::Query);
    EXPECT_EQ(shown(), "C001");
    EXPECT_EQ(form->condflag(), fw::kIdle);

    // Rows of the browse list count from 1, so 2 is C002, and 0 stands for leaving without a
    // choice.
    pickRow("lookctmbrs", 2);
    nav->button(fw::FPointer::Browse)->click();
    EXPECT_EQ(shown(), "C002");
    pickRow("lookctmbrs", 0);  // quit: the first customer
    nav->button(fw::FPointer::Browse)->click();
    EXPECT_EQ(shown(), "C001");
}

TEST_F(Register, DeleteMovesToTheNextCustomer) {
    // Opened on the middle customer, so that moving to the next one (C003) differs from falling
    // back to the first (C001).
    openRegister({7, 2, "C002"});
    ui->answer(kYes);
    click(fw::CmdMenu::Delete);
    EXPECT_EQ(scalar("SELECT count(*) FROM st.ctm").toInt(), 2);
    EXPECT_EQ(shown(), "C003");
}

TEST_F(Register, MailSmsAndMessageButtons) {
    openRegister();
    // Windows not yet in the program: their buttons say so.
    EXPECT_FALSE(form->button("mailbtn")->isEnabled());
    EXPECT_FALSE(form->button("mailbtn")->toolTip().isEmpty());
    // The first window was opened before any message window was registered. It is deleted here,
    // and the pointer cleared, so that a new one opens with the factories below in place.
    delete form;
    form = nullptr;

    // Stand-ins for the message windows, noting what they were handed.
    env().set("cOpened", QString());
    // The factory writes down its first argument and the customer number found in cTno, then
    // returns no widget, so nothing opens and cOpened alone records the order of the calls.
    fw::registerWindowFactory("addmsg", [](const QVariantList& args) -> QWidget* {
        env().set("cOpened", env().text("cOpened") + "[" + args.value(0).toString() + " " + env().text("cTno") + "]");
        return nullptr;
    });
    fw::registerWindowFactory("addmail", [](const QVariantList&) -> QWidget* {
        env().set("cOpened", env().text("cOpened") + "[mail " + env().text("cEmail") + "]");
        return nullptr;
    });
    setting("5", 51, "1");
    setting("5", 93, "1");
    openRegister({7, 2, "C002", "M0007"});
    form->button("msgbtn")->click();
    form->button("msgbtn")->click();
    // The pending message M0007 is handed over once; the second click passes a blank number for
    // the same customer.
    EXPECT_EQ(env().text("cOpened"), "[M0007 C002][ C002]");  // the pending message first, then new ones
    startEditing();
    form->button("mailbtn")->click();  // adding or editing: nothing
    EXPECT_EQ(env().text("cOpened"), "[M0007 C002][ C002]");
    click(fw::CmdMenu::Undo);
    form->button("mailbtn")->click();
    // The brackets hold no address because C002 was given none.
    EXPECT_EQ(env().text("cOpened"), "[M0007 C002][ C002][mail ]");
    // Changed while the window stays open: the setting is looked up at the click, so the same
    // button now answers with a message.
    setting("5", 93, "0");
    form->button("mailbtn")->click();
    EXPECT_EQ(lastMessage(), QStringLiteral("郵件精靈模組未啟用"));
}

}  // namespace

namespace {

TEST_F(Register, TheDealerLevelTakesOnlyWhatItsCaptionOffers) {
    openRegister();
    struct Case {
        QString typed, stored;
        bool refused;
    };
    // Both sides of the upper limit are tried, 5 accepted and 6 refused. A refused value never
    // reaches the cursor, which keeps the 0 it had.
    const Case cases[] = {{"9", "0", true}, {"6", "0", true}, {"5", "5", false}, {"0", "0", false}};
    auto* level = box("Text25");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        startEditing();
        // Emptied for each case, so that shown[0] below is this case's own first message and an
        // empty list means the value was accepted.
        ui->shown.clear();
        typeInto(level, c.typed);
        QApplication::processEvents();
        EXPECT_EQ(ui->shown.empty() ? QString() : ui->shown[0].text,
                  c.refused ? QStringLiteral("盤商等級：須為 0 至 5") : QString());
        EXPECT_EQ(form->customer().value("outside").value<Decimal>().toString(), c.stored);
        // Takes back the accepted 5 as well, so that each case starts from the stored 0.
        click(fw::CmdMenu::Undo);
    }
}

}  // namespace

namespace {

// A raw export heads its columns with the captions of the window that asks, closed up.
TEST_F(Register, AFieldsHeadingIsItsCaptionOnScreen) {
    openRegister();
    EXPECT_EQ(fw::declaredCaption("ctmno", form), QStringLiteral("客戶代號"));
    EXPECT_EQ(fw::declaredCaption("tel1", form), QStringLiteral("電話"));
    EXPECT_EQ(fw::declaredCaption("outside", form), QStringLiteral("盤商等級"));
    // A name that no field bears gives an empty caption, not an error.
    EXPECT_EQ(fw::declaredCaption("nosuchfield", form), QString());
    // A value a field refuses is told by the field's caption, never its name.
    EXPECT_EQ(failureCause(db::FieldError(QStringLiteral("欄位 tel1 的內容過長(最多 20 個位元組): x"), "tel1")),
              QStringLiteral("「電話」的內容過長(最多 20 個位元組): x"));
}

}  // namespace
