// The unlisted-caller window through its buttons: the find, the phone list, a new
// customer under a code of its own, and the message on the pending call.
#include "modules/communication/calls.h"
#include "modules/communication/messages.h"
#include "modules/communication/windows.h"
#include "modules/partners/windows.h"
#include "framework/controls/windowregistry.h"
#include "framework/windows/resultlist.h"
#include "framework/controls/stdforms.h"
#include "services/env.h"
#include "services/settings.h"
#include "tests/support/busyholder.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/tablerows.h"

#include <QAbstractButton>
#include <QApplication>

using namespace zv;
using namespace zv::communication;

namespace {

// Each test starts with two customers, one salesperson and no openings. The tests press the
// window's buttons, then compare the last message, the stored rows and the openings noted in
// `opened`.
class Unlisted : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        test::createDeclaredDatabases();
        partners::registerWindows();  // the result lists
        registerWindows();
        // Each number in tellist ends with a comma, so adding 0287 to "0911," has to give
        // "0911,0287,".
        test::addRow("ctm", {{"ctmno", "C1"}, {"ctmname", QStringLiteral("王大明")}, {"tel1", "02-111"}, {"tellist", "0911,"}});
        test::addRow("ctm", {{"ctmno", "C2"}, {"ctmname", QStringLiteral("王小華")}, {"tel2", "03-999"}});
        test::addRow("sales", {{"salesno", "S1"}, {"salesname", "Amy"}});
        // Position 49 has to be "0" for a message to be saved. The first test later sets it to "1"
        // and is told that the message number must be serial.
        setmark("5", 49, 1, "0");
        setmark("5", 50, 1, "M");
        opened.clear();
        // These factories stand in for the customer and supplier windows: they note the call and
        // return no widget, so nothing appears on screen.
        for (const char* w : {"ctm", "sup"})
            fw::registerWindowFactory(w, [this, w](const QVariantList& args) -> QWidget* {
                // Keeps the window name and the third and fourth arguments, as in "ctm C1 M00009".
                // The code is trimmed so that padding doesn't affect the comparison.
                opened << QString(w) + " " + args.value(2).toString().trimmed() + " " + args.value(3).toString();
                return nullptr;
            });
    }
    db::Database& db() { return *Runtime::instance().database(); }
    // The latest message stays until another is shown, so a press that says nothing leaves the
    // earlier text here.
    QString said() const { return ui->shown.empty() ? QString() : ui->shown.back().text; }
    // The name must be that of an existing button, as the pointer is used unchecked. Events are
    // processed afterwards so that work queued by the click is done before the test looks.
    static void press(QWidget& w, const char* name) {
        w.findChild<QAbstractButton*>(name)->click();
        QApplication::processEvents();
    }
    QStringList opened;
};

}  // namespace

TEST_F(Unlisted, FindsAddsToThePhoneListCreatesAndLeavesTheMessage) {
    recordMissedCall(db(), "M00009", {}, "0287", QDateTime(QDate(2026, 5, 1), QTime(9, 0)));
    UnlistedCallerWindow w("0287", "M00009", nullptr);
    EXPECT_EQ(env().number("_xTelstatus").toInt64(), 1);

    press(w, "Command1");  // no criterion
    EXPECT_EQ(said(), QStringLiteral("查無資料"));
    // The search counts as made even though it found nothing; the busy test sets this field by
    // hand instead of searching.
    EXPECT_EQ(w.pstemp, 1);
    w.setText("Text3", QStringLiteral("王"));
    w.setText("Text5", "999");  // name and phone both hold: C2 alone
    QStringList listed;
    // Set before the press, because the list is answered while the click is still running. Reading
    // the rows leaves the cursor past the end, so it returns to the top before accepting.
    ui->onDialog("lookctm", [&](QDialog&) {
        db::Cursor* c = w.form()->session().selected();
        for (c->goTop(); !c->eof(); c->skip()) listed << c->text("ctmno");
        c->goTop();
        return int(QDialog::Accepted);
    });
    press(w, "Command1");
    EXPECT_EQ(listed, QStringList{"C2"});

    w.setText("Text2", "C1");
    press(w, "Command4");  // 加入電話群組
    EXPECT_EQ(db().scalar("SELECT tellist FROM st.ctm WHERE ctmno = 'C1'").toString(), "0911,0287,");
    EXPECT_EQ(opened, QStringList{"ctm C1 M00009"});

    w.setText("Text2", "");
    press(w, "Command5");  // 新增客戶 without a code
    EXPECT_TRUE(said().contains(QStringLiteral("不可空白")));
    // C1 is already a customer, so Command5 refuses it and points to the phone list button
    // instead.
    w.setText("Text2", "C1");
    press(w, "Command5");
    EXPECT_EQ(said(), QStringLiteral("此客戶已存在,請改點加入電話群組"));

    press(w, "Command7");  // 留言 without a text
    EXPECT_EQ(said(), QStringLiteral("未輸入留言內容"));
    w.setText("Edit1", QStringLiteral("請回電"));
    press(w, "Command7");
    EXPECT_EQ(said(), QStringLiteral("未輸入轉交業務"));
    w.setText("Fgetkey1", "S1");
    // Text3 held the search name until now; the message stores whatever it holds as ctmname.
    w.setText("Text3", QStringLiteral("林先生"));
    press(w, "Command7");
    EXPECT_EQ(said(), QStringLiteral("留言完成!"));
    // One row after three presses shows that the two refused ones stored nothing.
    EXPECT_EQ(db().scalar("SELECT count(*) FROM cr.svevent").toInt(), 1);
    EXPECT_EQ(db().scalar("SELECT askmemo || '|' || salesno || '|' || ctmname || '|' || tel FROM cr.svevent").toString(),
              QStringLiteral("請回電|S1|林先生|0287"));
    // Leaving the message sets back to 0 the status that opening the window had set to 1.
    EXPECT_EQ(env().number("_xTelstatus").toInt64(), 0);

    setmark("5", 49, 1, "1");
    UnlistedCallerWindow manual("0287", {}, nullptr);
    manual.setText("Edit1", "x");
    manual.setText("Fgetkey1", "S1");
    press(manual, "Command7");
    EXPECT_EQ(said(), QStringLiteral("留言單號要設定為流水號"));
}

namespace {

// With the databases' write lock held by another workstation (reads go on), each of
// the window's writes is told as a failed save, stores nothing and opens nothing.
TEST_F(Unlisted, AWriteTheDatabasesRefuseIsToldAndStoresNothing) {
    recordMissedCall(db(), "M00009", {}, "0287", QDateTime(QDate(2026, 5, 1), QTime(9, 0)));
    UnlistedCallerWindow w("0287", "M00009", nullptr);
    w.pstemp = 1;  // the customers were looked in
    w.setText("Fgetkey1", "S1");
    w.setText("Edit1", QStringLiteral("請回電"));
    // Joins the customers with their phone lists and the message texts into one string, so a
    // changed list, a new customer or a new message would each show.
    auto stored = [&] {
        return db().scalar("SELECT group_concat(ctmno || tellist, ',') FROM st.ctm").toString() + ";" +
               db().scalar("SELECT group_concat(askmemo, ',') FROM cr.svevent").toString();
    };
    const QString before = stored();
    const struct {
        const char* button;
        // C9 belongs to no customer, so Command5 gets past its duplicate check and reaches the
        // write.
        const char* code;
    } writes[] = {{"Command4", "C1"}, {"Command5", "C9"}, {"Command7", ""}};
    test::cancelRetriesFromNow(ui);
    // A short wait makes the write give up while the lock is still held.
    db().setBusyTimeout(100);
    for (const auto& c : writes) {
        SCOPED_TRACE(c.button);
        w.setText("Text2", c.code);
        {
            // The lock lasts only for this block. It is checked first, since without it the press
            // could save normally; the stored rows are compared after its release.
            test::DatabasesHeldBusy busy(dir.path(), 1500);
            ASSERT_TRUE(busy.ok()) << busy.error().toStdString();
            press(w, c.button);
        }
        EXPECT_TRUE(said().startsWith(QStringLiteral("存檔不成功!請檢查及重新輸入!(01111111111)\n資料正被其他工作站使用中")))
            << said().toStdString();
        EXPECT_EQ(stored(), before);
        EXPECT_TRUE(opened.isEmpty());
    }
}

}  // namespace
