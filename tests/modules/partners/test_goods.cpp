// The goods register through its widgets: the supplier's name and check, copy, the
// dealer price block, the stock per warehouse, the long description and delete.
#include "partnersfixture.h"

#include "framework/controls/showgrid.h"
#include "framework/controls/fpointer.h"
#include "framework/windows/querywindow.h"
#include "modules/partners/goods.h"

#include "services/db/cursor.h"
#include "services/env.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace zv;
using namespace zv::test;
using partners::GoodsForm;

namespace {

// Works the goods register through its boxes and buttons and checks what the clerk sees, what the
// cursor holds and what reaches the tables. Each test starts with one supplier and two goods: G001
// with supplier, barcode, stock and description, and G002 with these left empty. Pick windows are
// modal, so their script is set up before the click that opens them; the click returns once the
// window has closed. Edited fields are read from the table only after Save.
class Goods : public PartnersTest {
protected:
    void SetUp() override {
        PartnersTest::SetUp();
        setting("1", 113, "1");
        exec("INSERT INTO st.sup (supno, supname) VALUES ('S001', ?)", {QStringLiteral("大同零件")});
        exec(
            "INSERT INTO st.goods (goodno, goodname, spec, unit, supno, gbarcode, quantity, scost, listprice, desc12) VALUES "
            "('G001', 'Oil filter', 'OF-1', 'PCS', 'S001', '4711', 12000, 50000, 990000, 'long text'), "
            "('G002', 'Wiper', 'W-2', 'SET', '', '', 0, 0, 0, '')");
    }
    void TearDown() override {
        // Deleting a null pointer does nothing, so tests that never open the register are fine.
        // One that deletes it itself must set the pointer back to null.
        delete goods;
        PartnersTest::TearDown();
    }
    // Does not close a register opened earlier; a test that opens a second one deletes the first
    // beforehand.
    GoodsForm* open(const QVariantList& args = {7, 6}) {
        goods = qobject_cast<GoodsForm*>(partners::openGoodsForm(args));
        goods->resize(1200, 800);
        goods->activateWindow();
        QApplication::processEvents();
        return goods;
    }
    // Text15 shows the name looked up for the supplier code typed into Text14.
    QString supplierName() const { return at<QLineEdit>(goods->form1(), "Text15")->text(); }
    void click(fw::CmdMenu::Button b) {
        goods->bar()->click(b);
        // Lets work queued by the button finish before the test looks at the result.
        QApplication::processEvents();
    }
    GoodsForm* goods = nullptr;
};

TEST_F(Goods, ShowsTheSupplierNameAndSaysWhenACodeIsNotOnFile) {
    open();
    EXPECT_EQ(supplierName(), QStringLiteral("大同零件"));
    EXPECT_FALSE(at<QLineEdit>(goods->form1(), "Text8")->isReadOnly() == false);  // the stock is shown only
    click(fw::CmdMenu::Edit);
    EXPECT_TRUE(at<QLineEdit>(goods->form1(), "Text8")->isReadOnly());
    auto* supplier = at<QLineEdit>(goods->form1(), "Text14");
    // Leaving the box triggers the check, which reports the unknown code and blanks the name but
    // does not hold the clerk back.
    typeInto(supplier, "S999");
    EXPECT_EQ(lastMessage(), QStringLiteral("廠商資料未建檔"));
    EXPECT_EQ(supplierName(), "");
    click(fw::CmdMenu::Save);  // kept all the same
    EXPECT_EQ(scalar("SELECT supno FROM st.goods WHERE goodno = 'G001'").toString(), "S999");
    goods->navigator()->button(fw::FPointer::End)->click();
    // G002 has no supplier code, so its name box is blank as well.
    EXPECT_EQ(supplierName(), "");
}

TEST_F(Goods, CopyFillsTheListedFieldsAndLeavesStockAndKey) {
    open({7, 6});
    click(fw::CmdMenu::New);
    // Without a goods number the copy is refused with a message and no pick window opens, which is
    // why none is scripted yet.
    goods->button("copybtn")->click();
    EXPECT_EQ(lastMessage(), QStringLiteral("請先輸入貨品代號"));
    typeInto(at<QLineEdit>(goods->form1(), "Fgetkey1.Text1"), "G003");
    onDialog("goodref", [](QDialog& d) {
        at<QLineEdit>(&d, "stdforms.Form1.Fgetkey1.Text1")->setText("G001");
        d.findChild<QToolButton*>("Command1")->click();
    });
    goods->button("copybtn")->click();
    // The cursor stands on the new record G003, with the fields copied from G001. The description,
    // stock of 12000 and cost of 50000 stay behind, while the supplier code comes along and brings
    // its name into the box.
    db::Cursor& c = goods->goods();
    EXPECT_EQ(c.text("goodno"), "G003");
    EXPECT_EQ(c.text("goodname"), "Oil filter");
    EXPECT_EQ(c.text("gbarcode"), "4711");  // two goods share it until one is changed
    EXPECT_EQ(c.text("desc12"), "");
    EXPECT_TRUE(c.value("quantity").value<Decimal>().isZero());
    EXPECT_TRUE(c.value("scost").value<Decimal>().isZero());
    EXPECT_EQ(supplierName(), QStringLiteral("大同零件"));
    click(fw::CmdMenu::Save);
    EXPECT_EQ(scalar("SELECT count(*) FROM st.goods WHERE gbarcode = '4711'").toInt(), 2);
}

TEST_F(Goods, DealerPricesShowWithTheirSettingAndTierNames) {
    // The register is built anew in each round, after the settings are written, so it meets the
    // changed values when it opens.
    for (const bool on : {false, true}) {
        setting("1", 274, on ? "1" : "0");
        setting("1", 296, QStringLiteral("甲"));  // two bytes
        open();
        // isVisibleTo() goes by the hidden state up to the form, so the answer does not depend on
        // the form being on screen. Only this box follows the switch; the tier name is filled in
        // both rounds.
        EXPECT_EQ(goods->control("Text46")->isVisibleTo(goods), on);
        EXPECT_EQ(at<QLineEdit>(goods->form1(), "Text41")->text(), QStringLiteral("甲"));
        EXPECT_EQ(env().text("cName1"), QStringLiteral("甲"));
        delete goods;
        // TearDown deletes this pointer too, so it must not keep the old address.
        goods = nullptr;
    }
}

TEST_F(Goods, StockPerWarehouseListsWhatIsSavedOrSaysThereIsNone) {
    // W2 is inserted before W1 and one row belongs to G002, so the expected W1, W2 shows both the
    // sorting by warehouse and the limit to the current goods.
    exec("INSERT INTO st.dgoods (stno, goodno, quantity) VALUES ('W2', 'G001', 5000), ('W1', 'G001', 7000), ('W1', 'G002', 1)");
    open();
    QStringList shown;
    // The script may hold a reference to the local list because it runs inside the click below,
    // before the test returns.
    onDialog("looksqty", [&shown](QDialog& d) {
        auto* g = d.findChild<fw::ShowGrid*>();
        for (int r = 0; r < g->grid()->model()->rowCount(); ++r)
            shown << g->grid()->model()->index(r, 0).data().toString().trimmed();
        g->cancelButton()->click();
    });
    goods->declaredButton("qtybtn")->click();
    EXPECT_EQ(shown, QStringList({"W1", "W2"}));
    click(fw::CmdMenu::New);  // a new, unsaved code has none
    goods->declaredButton("qtybtn")->click();
    EXPECT_EQ(lastMessage(), QStringLiteral("無分倉庫存"));
}

TEST_F(Goods, TheLongDescriptionChangesOnlyWhileEditing) {
    open();
    // Both rounds put text in the box and confirm it. setPlainText() works even on a read-only
    // box, so in the first round it is the confirm that must leave the field alone, and "long
    // text" remains.
    for (const bool editing : {false, true}) {
        if (editing) click(fw::CmdMenu::Edit);
        onDialog("editdesc", [editing](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("G001 貨品規格說明"));
            auto* box = d.findChild<QPlainTextEdit*>("Edit1");
            EXPECT_EQ(box->isReadOnly(), !editing);
            box->setPlainText("new text");
            d.findChild<QToolButton*>("Command1")->click();
        });
        goods->button("descbtn")->click();
        EXPECT_EQ(goods->goods().text("desc12"), editing ? "new text" : "long text");
    }
}

// The name query reads the candidates of the goods' search index: a rename, a new
// goods item and a delete saved through the register are what it finds.
TEST_F(Goods, TheNameQueryFindsTheGoodsAsTheRegisterSavedThem) {
    open();
    click(fw::CmdMenu::Edit);
    typeInto(at<QLineEdit>(goods->form1(), "Getkey1.Text1"), "Air filter");
    click(fw::CmdMenu::Save);
    click(fw::CmdMenu::New);
    typeInto(at<QLineEdit>(goods->form1(), "Fgetkey1.Text1"), "G003");
    typeInto(at<QLineEdit>(goods->form1(), "Getkey1.Text1"), "Fuel filter");
    click(fw::CmdMenu::Save);
    // Top and Next lead from G001 to G002. The assertion after them keeps the delete from hitting
    // another record.
    goods->navigator()->button(fw::FPointer::Top)->click();
    goods->navigator()->button(fw::FPointer::Next)->click();
    ASSERT_EQ(goods->goods().text("goodno"), "G002");
    // The answer is laid ready before Delete asks its question.
    ui->answer(kYes);
    click(fw::CmdMenu::Delete);
    auto byName = [&](const QString& part) {
        onDialog("goodsfmt", [part](QDialog& d) {
            at<QLineEdit>(d.findChild<QWidget*>("Getkey1"), "Text1")->setText(part);
            d.findChild<QToolButton*>("Command1")->click();
        });
        // Blanked before each query, so a search without a hit gives an empty text and not the
        // number found the time before.
        env().set("cGoodno", QString(20, ' '));
        fw::runQuery("goodsfmt", goods);
        return env().text("cGoodno").trimmed();
    };
    EXPECT_EQ(byName("Air fil"), "G001");
    EXPECT_EQ(byName("Fuel fil"), "G003");
    // The old name of G001 and the deleted G002 must both be gone from the search, not just the
    // new names added.
    EXPECT_EQ(byName("Oil fil"), "");
    EXPECT_EQ(byName("Wiper"), "");
}

// Only the goods row goes, leaving G002 of the two; the W1 stock row of G001 stays in its table.
TEST_F(Goods, DeletingGoodsWithStockLeavesTheWarehouseRows) {
    exec("INSERT INTO st.dgoods (stno, goodno, quantity) VALUES ('W1', 'G001', 7000)");
    open();
    ui->answer(kYes);
    click(fw::CmdMenu::Delete);
    EXPECT_EQ(scalar("SELECT count(*) FROM st.goods").toInt(), 1);
    EXPECT_EQ(scalar("SELECT count(*) FROM st.dgoods").toInt(), 1);
}

}  // namespace

namespace {

TEST_F(Goods, TheExtraFieldsFollowTheRegistersModeAndDateTheRecordWhenEntered) {
    open();
    struct Case {
        bool editing;
        QString typed, stored;
    };
    // The first round only looks, so its typed text is never used and both fields must stay empty.
    // The second edits, and the packing text and date must arrive in the register's own cursor.
    for (const Case& c : {Case{false, "box", ""}, Case{true, "box", "box"}}) {
        if (c.editing) click(fw::CmdMenu::Edit);
        onDialog("goodsn", [&c](QDialog& d) {
            auto* packing = d.findChild<QLineEdit*>("Text_packing");
            EXPECT_EQ(packing->isReadOnly(), !c.editing);
            EXPECT_TRUE(d.findChild<QLineEdit*>("Text_dts")->isReadOnly());
            if (c.editing) {
                packing->setText(c.typed);
                // setText() clears the modified mark, so it is set by hand to make the text count
                // as typed by the user.
                packing->setModified(true);
                QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);  // left for the date box
                QApplication::sendEvent(packing, &out);
                QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);  // an empty date takes today as it is entered
                QApplication::sendEvent(d.findChild<QLineEdit*>("Text_datadate"), &in);
            }
            d.findChild<QPushButton*>("closebtn")->click();
        });
        goods->button("morebtn")->click();
        EXPECT_EQ(goods->goods().text("packing"), c.stored);
        // An empty QDate stands for a date never filled in; the other is the day the fixture takes
        // as today.
        EXPECT_EQ(goods->goods().date("datadate"), c.editing ? QDate(2024, 5, 20) : QDate());
    }
}

}  // namespace

namespace {

TEST_F(Goods, ADoubleClickOnThePictureOpensTheViewerOnTheGoodsPicture) {
    open();
    // Closes the viewer at once; the test only asks whether it was opened.
    onDialog("showphoto", [](QDialog& d) { d.reject(); });
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The event goes straight to the picture control, so its place on the screen does not matter.
    QApplication::sendEvent(goods->control("Getimage1"), &dbl);
    EXPECT_TRUE(ui->dialogsRun.contains("showphoto"));
}

}  // namespace
