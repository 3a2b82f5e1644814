// The postal-address windows through their widgets: nodes loaded by the picked
// county and district, the ticked rows saved (changed, added, copied), the empty
// load, a failed save, the conversion and import windows, and an imported address
// picked through the keypad.
#include "modules/partners/addresspad.h"
#include "modules/settings/addredit.h"
#include "modules/settings/xbasefile.h"

#include "framework/controls/cursorgrid.h"
#include "framework/controls/showgrid.h"
#include "framework/controls/stdforms.h"
#include "framework/controls/xbrowse.h"
#include "schema/schema.h"
#include "schema/st/st.h"
#include "services/db/rows.h"
#include "services/db/database.h"
#include "services/env.h"
#include "tests/support/busyholder.h"
#include "tests/support/databases.h"
#include "tests/support/runtimefixture.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

using namespace zv;
using namespace zv::test;
using settings::AddressEditor;

namespace {

// Seeds a small tree of postal addresses, then drives an AddressEditor through its named buttons
// and boxes as a clerk would. A test opens the window, queues an answer or a dialog handler,
// presses the button that needs it, and reads the result from work(), tree() or lastMessage().
class AddressWindows : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        test::makeDatabases();
        partners::registerAddressPad();
        settings::registerAddressWindows();
        // Columns are serno, fatherno, name, areano and type. The first digit of serno tells the
        // level: 1 county, 2 district, 3 road; type is 1 for a road and 0 above it. The highest
        // road, 300005, lies under 200002, which the numbering check in the first test relies on.
        const char* nodes[][5] = {{"100001", "", "台北市", "100", "0"},           {"100002", "", "新北市", "220", "0"},
                                  {"200001", "100001", "中正區", "100", "0"},     {"200002", "100001", "大安區", "106", "0"},
                                  {"300001", "200001", "重慶南路", "10048", "1"}, {"300005", "200002", "復興南路", "10663", "1"}};
        for (const auto& n : nodes) node(n[0], n[1], QString::fromUtf8(n[2]), n[3], n[4]);
    }
    void TearDown() override {
        // The window goes before the runtime it reads from. Where a test has let it close, the
        // pointer is already null and the delete does nothing.
        delete editor;
        RuntimeTest::TearDown();
    }
    void node(const QString& serno, const QString& father, const QString& name, const QString& areano, const QString& type) {
        db::Database& db = *Runtime::instance().database();
        db::Transaction t(db);
        db::appendRow(db, schema::stTable("addr"), {"serno", "fatherno", "name", "areano", "type"},
                      {serno, father, name, areano, type});
        t.commit();
    }
    // Puts the chosen rows into one string, as serno:fatherno:name:type with a space between rows,
    // so a single comparison covers numbering, parent, name and kind. The condition is pasted in
    // as SQL. The ordered subquery gives the sequence; a NULL in one of the four columns would
    // drop that row from the string, so an empty father has to be stored as ''.
    QString tree(const QString& where = "1") {
        return Runtime::instance()
            .database()
            ->scalar(
                "SELECT group_concat(serno || ':' || fatherno || ':' || name || ':' || type, ' ') FROM "
                "(SELECT * FROM st.addr WHERE " +
                    where + " ORDER BY serno)",
                {})
            .toString();
    }
    void open() {
        editor = new AddressEditor;
        editor->open({10, 6});
        QApplication::processEvents();
    }
    void click(const char* button) { editor->findChild<QPushButton*>(button)->click(); }
    // A double-click on a box, picking the node of that name in seekcity1.
    void pick(const char* box, const QString& name) {
        // The handler is registered first because sendEvent() delivers at once, so the dialog
        // comes up within this call. If no row has the name, OK is still pressed, with nothing
        // activated.
        ui->onDialog("seekcity1", [name](QDialog& d) {
            auto* g = d.findChild<fw::ShowGrid*>();
            auto* m = g->grid()->cursorModel();
            // The model counts rows from 0, activate() from 1: a match in model row 1 is activated
            // as row 2.
            for (int r = 0; r < m->rowCount(); ++r)
                if (m->index(r, 0).data().toString().trimmed() == name) g->grid()->activate(r + 1, 1);
            g->okButton()->click();
            return d.result();
        });
        QLineEdit* w = editor->findChild<QLineEdit*>(box);
        QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    // Walks the cursor the window itself works on and leaves it on the first row, so a test must
    // position it again before editing another one. A blank row comes out as an empty string.
    QStringList names() {
        QStringList out;
        db::Cursor& c = editor->work();
        for (c.goTop(); !c.eof(); c.skip()) out << c.text("name").trimmed();
        c.goTop();
        return out;
    }
    // Becomes null by itself when the window is deleted, which is how the tests see that it
    // closed.
    QPointer<AddressEditor> editor;
};

TEST_F(AddressWindows, LoadsTheChildrenOfThePickedNodeAndSavesTheTickedRows) {
    open();
    EXPECT_EQ(editor->work().count(), 1);  // one blank row to type into
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    // With neither box filled, the nodes without a father are loaded: the counties.
    click("Command1");
    EXPECT_EQ(names(), (QStringList{QStringLiteral("台北市"), QStringLiteral("新北市")}));
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    pick("Text1", QStringLiteral("台北市"));
    EXPECT_EQ(editor->findChild<QLineEdit*>("Text1")->text(), QStringLiteral("台北市"));
    click("Command1");
    EXPECT_EQ(names(), (QStringList{QStringLiteral("中正區"), QStringLiteral("大安區")}));
    pick("Text2", QStringLiteral("中正區"));
    click("Command1");
    ASSERT_EQ(names(), (QStringList{QStringLiteral("重慶南路")}));

    // The road renamed; a copy of it, which is a new road; an unticked new row.
    db::Cursor& c = editor->work();
    c.goTop();
    c.setValue("name", QStringLiteral("重慶南路一段"));
    c.setValue("tranmk", 1);
    // The copy brings the tick along but not the serno: below it is given just a new name and is
    // still saved.
    editor->grid()->click(fw::XBrowse::Copy);
    c.goBottom();
    EXPECT_EQ(c.text("serno").trimmed(), "");
    c.setValue("name", QStringLiteral("重慶南路二段"));
    c.append();
    c.setValue("name", QStringLiteral("不存"));
    ui->answer(kYes);  // 存檔完成,是否繼續
    click("Command2");
    // The new road is numbered after the highest road anywhere, as a road.
    EXPECT_EQ(tree("fatherno = '200001'"), QStringLiteral("300001:200001:重慶南路一段:1 300006:200001:重慶南路二段:1"));
    EXPECT_EQ(lastMessage(), QStringLiteral("存檔完成,是否繼續"));
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    EXPECT_EQ(names(), QStringList{""});
}

TEST_F(AddressWindows, AnEmptyLoadSaysSoAndAnUntickedSaveWritesNothingButAsks) {
    node("100003", "", QStringLiteral("金門縣"), "890", "0");
    open();
    pick("Text1", QStringLiteral("金門縣"));
    click("Command1");
    EXPECT_EQ(lastMessage(), QStringLiteral("無此期間資料"));
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    // The first district of a county: numbered as a district, a district's kind.
    db::Cursor& c = editor->work();
    c.append();
    c.setValue("name", QStringLiteral("金城鎮"));
    c.setValue("tranmk", 1);
    ui->answer(kYes);
    // Called directly, because the empty load left the button disabled and a click on a disabled
    // button does nothing.
    editor->save();
    // The highest district was 200002, so this one is 200003.
    EXPECT_EQ(tree("fatherno = '100003'"), QStringLiteral("200003:100003:金城鎮:0"));

    const QString before = tree();
    click("Command1");
    ui->answer(kNo);  // not continuing closes the window
    click("Command2");
    EXPECT_EQ(lastMessage(), QStringLiteral("存檔完成,是否繼續"));
    EXPECT_EQ(tree(), before);
    // Closing only posts the deletion; without this the pointer would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(editor);
}

TEST_F(AddressWindows, AFailedSaveWritesNothingAndSaysSo) {
    open();
    click("Command1");
    db::Cursor& c = editor->work();
    c.goTop();
    c.setValue("name", QStringLiteral("臺北市"));
    c.setValue("tranmk", 1);
    cancelRetriesFromNow(ui);
    const QString before = tree();
    {
        DatabasesHeldBusy busy(dir.path());
        ASSERT_TRUE(busy.ok()) << busy.error().toStdString();
        click("Command2");
    }
    // The failure as a save's, with the cause in the clerk's words.
    EXPECT_EQ(lastMessage(), QStringLiteral("存檔不成功,請重存!\n資料正被其他工作站使用中,請稍後再試"));
    EXPECT_EQ(tree(), before);
    EXPECT_TRUE(editor);
    // The typed name is still in the work rows, so the clerk can save again without retyping.
    EXPECT_EQ(names().value(0), QStringLiteral("臺北市"));
}

TEST_F(AddressWindows, ConvertsAFlatFileAndImportsItInPlaceOfTheTree) {
    settings::XbaseTable flat;
    for (const char* f : {"city", "area", "road", "zipcode", "zip3a", "scoop"}) flat.fields.push_back({f, 'C', 20, 0});
    flat.rows << QStringList{QStringLiteral("臺中市"), QStringLiteral("中區"), QStringLiteral("中山路"), "40041", "400",
                             QStringLiteral("全　段")};
    ASSERT_TRUE(settings::writeXbase(dir.filePath("rall1.dbf"), flat));
    open();
    struct Step {
        const char* window;
        QString file;
        QString message;
    };
    // The order matters: the second step writes oaddr.dbf, which the fourth imports by default.
    // The third offers the flat file to the import, whose columns are not the tree's.
    const Step steps[] = {
        {"addrtran2", dir.filePath("none.dbf"), QStringLiteral("找不到檔案")},
        {"addrtran2", dir.filePath("rall1.dbf"), QStringLiteral("地址轉檔處理完成。")},
        {"addrtran", dir.filePath("rall1.dbf"), QStringLiteral("所選擇的匯入檔格式不正確，請確認")},
        {"addrtran", {}, QStringLiteral("匯入資料成功。")},  // the default: the converted file
    };
    for (const Step& s : steps) {
        ui->onDialog(s.window, [&s](QDialog& d) {
            auto* box = d.findChild<QLineEdit*>("Text1");
            if (!s.file.isEmpty()) box->setText(s.file);
            d.findChild<QPushButton*>("Command2")->click();
            // A refused file leaves the dialog open, so it is closed by its other button;
            // otherwise it would keep waiting for the clerk.
            if (d.isVisible() && d.result() != QDialog::Accepted) d.findChild<QPushButton*>("Command3")->click();
            return d.result();
        });
        click(QString(s.window) == "addrtran2" ? "Command3" : "Command4");
        EXPECT_EQ(lastMessage().trimmed(), s.message) << s.window;
    }
    EXPECT_TRUE(QFile::exists(dir.filePath("oaddr.dbf")));
    EXPECT_EQ(tree(), QStringLiteral("100001::臺中市:0 200001:100001:中區:0 300001:200001:中山路:1"));
    // The tree it showed is gone: the window closes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(editor);

    // The imported address is picked through the keypad, its postal code in front.
    fw::StdForm host("host", "host", false);
    partners::AddressPad pad(&host);
    for (const partners::AddressLevel level :
         {partners::AddressLevel::County, partners::AddressLevel::District, partners::AddressLevel::Road}) {
        ui->onDialog("seekcity1", [](QDialog& d) {
            auto* g = d.findChild<fw::ShowGrid*>();
            // The imported tree has one node on each level, so the first row is the one wanted.
            g->grid()->activate(1, 1);
            g->okButton()->click();
            return d.result();
        });
        pad.list(level);
    }
    // 40041 is the road's zipcode, not the 400 of zip3a.
    EXPECT_EQ(pad.line()->text(), QStringLiteral("40041臺中市中區中山路"));
}

}  // namespace
