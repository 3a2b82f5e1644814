// The message record window through its widgets: the serial number, the contact
// boxes from the customer or the supplier, the closing tick and the save.
#include "modules/communication/msgwindows.h"
#include "modules/communication/windows.h"
#include "tests/support/documentformtest.h"

#include <QCheckBox>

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
