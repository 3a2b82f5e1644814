// What the line grids and the supplier buttons say when the mouse rests on them, in
// the purchase, the purchase return and the repair order windows.
#include "tests/modules/purchasing/purchasefixture.h"

#include "modules/purchasing/purchaseforms.h"
#include "modules/repairs/listwindows.h"
#include "modules/repairs/repairform.h"
#include "modules/repairs/windows.h"

#include <QAbstractButton>

using namespace zv;
using namespace zv::test;

namespace {

// Opens three entry windows in turn, starts a new document in each, and compares the tooltip of
// every grid column, on the cell and on the header, with a table keyed by field name. Cells and
// headers are asked through the grid's model with Qt::ToolTipRole, so no mouse is moved. SetUp
// adds the repair windows to what the purchasing fixture prepares.
class LineTips : public PurchasingTest<fw::EntryForm> {
protected:
    void SetUp() override {
        PurchasingTest::SetUp();
        repairs::registerListWindows();
        repairs::registerEntryWindows();
        setting("5", 389, "1");
    }
};

TEST_F(LineTips, TheGridsNameTheirRightClicksAndDoubleClicks) {
    const QString remark = QStringLiteral("按右鍵輸入貨品備註"), quantity = QStringLiteral("按右鍵可計算數量");
    struct Window {
        const char* what;
        QWidget* (*open)(const QVariantList&);
        QVariantList args;
        QMap<QString, QString> tips;  // field: tip; every other column has none
        QString supplierTip;          // of Scmdbtn1, where there is one
    };
    const Window windows[] = {
        {"purchase", &purchasing::openPurchaseForm, {4, 1}, {{"goodname", remark}}, QStringLiteral("按右鍵可查詢廠商資料")},
        {"purchase return",
         &purchasing::openPurchaseReturnForm,
         {4, 2},
         {{"goodname", remark}, {"tradeqty", quantity}},
         QStringLiteral("廠商多重查詢")},
        {"repair order",
         &repairs::openRepairOrderForm,
         {9, 35},
         {{"goodname", remark}, {"tradeqty", quantity}, {"saleprice", QStringLiteral("點左鍵兩下可選擇客戶歷進廠價格")}},
         {}},
    };
    for (const Window& w : windows) {
        openWith(w.open, w.args);
        form->bar()->click(fw::CmdMenu::New);
        QApplication::processEvents();
        fw::CursorGrid* grid = form->lineGrid()->grid1();
        fw::CursorModel* model = grid->cursorModel();
        const auto specs = grid->columnSpecs();
        for (int c = 0; c < specs.size(); ++c) {
            // A field missing from the map gives an empty string, so a column without an entry is
            // checked to have no tip. In the purchase window that includes tradeqty, which has one
            // in the other two.
            const QString want = w.tips.value(specs[c].field);
            // A cell tip needs a row to ask; with an empty grid only the header is checked.
            if (model->rowCount() > 0) {
                EXPECT_EQ(model->data(model->index(0, c), Qt::ToolTipRole).toString(), want)
                    << w.what << " " << specs[c].field.toStdString();
            }
            EXPECT_EQ(model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString(), want) << w.what;
        }
        // The repair order's entry is empty, so its button is not looked up.
        if (!w.supplierTip.isEmpty()) {
            EXPECT_EQ(form->declaredButton("Scmdbtn1")->toolTip(), w.supplierTip) << w.what;
        }
        // Abandons the new document before the next window is opened.
        form->bar()->click(fw::CmdMenu::Undo);
    }
}

}  // namespace
