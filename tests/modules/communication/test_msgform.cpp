// The message record window through its widgets: the serial number, the contact
// boxes from the customer or the supplier, the closing tick and the save.
#include "modules/communication/msgwindows.h"
#include "modules/communication/windows.h"
#include "tests/support/documentformtest.h"

#include "framework/windows/querywindow.h"

#include <QCheckBox>
#include <QToolButton>

using namespace zv;
using namespace zv::test;
using communication::MessageForm;

namespace {

class MessageWindow : public DocumentFormTest<MessageForm> {
protected:
    MessageWindow() : DocumentFormTest("svevent") {}
    void SetUp() override {
        DocumentFormTest::SetUp();
        communication::registerWindows();
        setting(113, "1");
        Clock::fix(QDateTime(QDate(2026, 3, 15), QTime(9, 30, 5)));
        setmark("5", 49, 1, "0");
        setmark("5", 50, 1, "M");
        row("st.ctm", {{"ctmno", "C1"},
                       {"ctmname", QStringLiteral("王大明")},
                       {"addressc", "Road 1"},
                       {"tel1", "02-1"},
                       {"fax1", "02-2"},
                       {"attention", "Lee"},
                       {"email", "c1@x.tw"}});
        row("st.sup", {{"supno", "S1"}, {"supname", "Parts"}, {"addressc", "Road 9"}, {"tel1", "03-1"}});
        row("cr.svevent", {{"tradeno", "M00001"}, {"ctmname", "old"}});  // serial numbers step past it
    }
    void TearDown() override {
        Clock::release();
        DocumentFormTest::TearDown();
    }
    // Types into a code box and leaves it for the name box, as a clerk does.
    void typeCode(const QString& box, const QString& code) {
        QLineEdit* t = form->lineEdit(box);
        t->setFocus(Qt::OtherFocusReason);
        t->setText(code);
        t->setModified(true);
        form->lineEdit("Text3")->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        QApplication::processEvents();
    }
};

}  // namespace

TEST_F(MessageWindow, IsNumberedFilledFromTheCallerClosedAndSaved) {
    openWith(&communication::openMessageForm, {9, 27});
    click(fw::CmdMenu::New);
    db::Cursor& m = form->message();
    EXPECT_EQ(m.text("tradeno"), "M00002");
    EXPECT_EQ(m.date("tradedate"), QDate(2026, 3, 15));

    typeCode("Fgetkey3", "S1");  // a supplier fills from the supplier master
    EXPECT_EQ(m.text("ctmname") + "|" + m.text("address") + "|" + m.text("tel"), "Parts|Road 9|03-1");
    typeCode("Fgetkey2", "C1");  // the look-up that ran last wins
    EXPECT_EQ(m.text("ctmname") + "|" + m.text("address") + "|" + m.text("tel") + "|" + m.text("attention"),
              QStringLiteral("王大明|Road 1|02-1|Lee"));

    auto* closed = qobject_cast<QCheckBox*>(form->control("Check1"));
    closed->click();
    QApplication::processEvents();
    EXPECT_EQ(m.date("clsdate"), QDate(2026, 3, 15));
    form->storeValue("svevent.clsdate", QDate(2026, 3, 1));
    closed->click();  // unticked: the date stays
    closed->click();  // ticked again: a closing date already there stays
    QApplication::processEvents();
    EXPECT_EQ(m.date("clsdate"), QDate(2026, 3, 1));

    click(fw::CmdMenu::Save);
    EXPECT_EQ(scalar("SELECT ctmno || '|' || supno || '|' || clsmark || '|' || clsdate FROM cr.svevent WHERE tradeno = 'M00002'")
                  .toString(),
              "C1|S1|1|2026-03-01");
}

// The contact follows the code each time its box is left, typed into or not, and the
// customer query puts the chosen code in, copies its contact and leaves the focus in
// the code's box; while only browsing, leaving the box changes nothing.
TEST_F(MessageWindow, TheContactFollowsTheCodeAtEveryLeaveAndTheQueryFillsIt) {
    openWith(&communication::openMessageForm, {9, 27});
    click(fw::CmdMenu::New);
    db::Cursor& m = form->message();
    const auto contact = [&] { return m.text("ctmname") + "|" + m.text("address") + "|" + m.text("tel"); };

    // The customer query, its code typed and taken at once.
    fw::registerQueryWindow({.name = "ctmsfmt",
                             .caption = QStringLiteral("客戶資料查詢"),
                             .table = "ctm",
                             .key = "ctmno",
                             .variable = "cCtmno",
                             .keyCaption = QStringLiteral("客戶代號")});
    ui->onDialog("ctmsfmt", [](QDialog& d) {
        d.findChild<QWidget*>("Fgetkey1")->findChild<QLineEdit*>("Text1")->setText("C1");
        d.findChild<QToolButton*>("Command1")->click();
        return d.result();
    });
    form->declaredButton("Ctmbtn")->click();
    QApplication::processEvents();
    EXPECT_EQ(m.text("ctmno"), "C1");
    EXPECT_EQ(contact(), QStringLiteral("王大明|Road 1|02-1"));
    EXPECT_TRUE(form->lineEdit("Fgetkey2")->hasFocus());

    // The name typed over, then the code's box passed through without typing: the
    // customer's contact again.
    form->storeValue("svevent.ctmname", QStringLiteral("別人"));
    form->lineEdit("Text3")->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(contact(), QStringLiteral("王大明|Road 1|02-1"));

    form->storeValue("svevent.ctmname", QStringLiteral("別人"));
    click(fw::CmdMenu::Save);
    form->lineEdit("Fgetkey2")->setFocus(Qt::OtherFocusReason);
    form->lineEdit("Text3")->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(m.text("ctmname"), QStringLiteral("別人"));
}
