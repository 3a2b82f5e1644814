// The charge documents (reservation, rental, return) through their widgets: a line
// copied or deleted by the grid's row buttons counts in the subtotal, the tax and
// the total at once, as a typed line does; an empty file offers nothing to edit; a
// box that takes no typing looks shut while the document takes input.
#include "modules/rentals/rentalwindows.h"
#include "modules/rentals/retcar.h"
#include "modules/rentals/returnwindows.h"
#include "modules/rentals/routp.h"
#include "modules/reservations/rsalc.h"
#include "modules/reservations/windows.h"

#include "framework/controls/cursorgrid.h"
#include "framework/controls/showgrid.h"
#include "framework/controls/xbrowse.h"
#include "framework/document/documentspec.h"
#include "tests/support/documentformtest.h"

#include <QLineEdit>
#include <QTest>

using namespace zv;
using namespace zv::test;

namespace {

class ChargeLines : public DocumentFormTest<fw::DocumentForm> {
protected:
    ChargeLines() : DocumentFormTest(QString()) {}
    void SetUp() override {
        DocumentFormTest::SetUp();
        reservations::registerWindows();
        rentals::registerRentalWindows();
        rentals::registerReturnWindows();
        chargeDocumentDay();
        for (int serial : {267, 289, 291}) setting(serial, "0");  // returns, rentals and reservations numbered serially
    }
    // The document's window shown in front, adding.
    template <class Doc>
    bool addingIn(const Doc& doc) {
        openWith(doc.open, doc.args);
        form->show();
        form->activateWindow();
        click(fw::CmdMenu::New);
        return form->condflag() == fw::kAdding;
    }
};

struct ChargeDocument {
    const char* name;
    QWidget* (*open)(const QVariantList&);
    QVariantList args;
    const char* table;  // the header's table and its number
    const char* key;
    const char* customer;  // the customer's key box
};
const ChargeDocument kDocuments[] = {
    {"reservation", &reservations::openReservationForm, {1, 1}, "rc.rsalc", "rsalcno", "Fgetkey2"},
    {"rental", &rentals::openRentalForm, {2, 1}, "rc.routp", "tradeno", "Fgetkey2"},
    {"return", &rentals::openReturnForm, {2, 2}, "rc.retcar", "tradeno", "Fgetkey3"}};

// Ways a box or a cell is left by the keyboard.
const Qt::Key kLeavingKeys[] = {Qt::Key_Return, Qt::Key_Tab, Qt::Key_Down};

// The colour a box is painted in, inside its frame above its text.
QColor groundOf(QLineEdit* b) { return b->grab().toImage().pixelColor(b->width() / 2, 3); }

TEST_F(ChargeLines, ACopiedOrDeletedLineCountsInTheTotalsOfEveryChargeDocument) {
    for (const ChargeDocument& doc : kDocuments) {
        SCOPED_TRACE(doc.name);
        openWith(doc.open, doc.args);
        click(fw::CmdMenu::New);
        ASSERT_EQ(form->condflag(), fw::kAdding);
        fw::Document& d = form->document();
        db::Cursor& l = d.lines();
        // The reservation and the rental start with the default line (INS at 100);
        // the return gets the same line typed.
        if (l.eof()) {
            l.append();
            l.setValue("itemno", "INS");
            l.setValue("tradeqty", 1);
            l.setValue("saleprice", QVariant::fromValue(Decimal(100)));
            form->entered(l.alias() + ".saleprice");
        }
        ASSERT_EQ(plainNumber(d.decimal("amount")), "100");
        l.goTop();
        form->lineGrid()->grid1()->setFocus();
        form->lineGrid()->click(fw::XBrowse::Copy);
        EXPECT_EQ(plainNumber(d.decimal("amount")), "200");
        EXPECT_EQ(plainNumber(d.decimal("tax")), "10");
        EXPECT_EQ(plainNumber(d.decimal("tamount")), "210");
        l.goTop();
        form->lineGrid()->click(fw::XBrowse::Delete);
        EXPECT_EQ(plainNumber(d.decimal("amount")), "100");
        EXPECT_EQ(plainNumber(d.decimal("tamount")), "105");
        EXPECT_EQ(form->findChild<QLineEdit*>("Text20")->text(), "100");  // 金額小計, shown at once
        click(fw::CmdMenu::Undo);
    }
}

// 修改 with no document on file: told, and the window stays as it was, so no save
// is offered over nothing.
TEST_F(ChargeLines, EditingAnEmptyFileIsRefused) {
    for (const ChargeDocument& doc : kDocuments) {
        SCOPED_TRACE(doc.name);
        openWith(doc.open, doc.args);
        ui->shown.clear();
        click(fw::CmdMenu::Edit);
        EXPECT_EQ(form->condflag(), fw::kIdle);
        EXPECT_EQ(messages(), QStringList{QStringLiteral("目前沒有資料,無法輸入")});
        EXPECT_FALSE(form->bar()->button(fw::CmdMenu::Save)->isEnabled());
    }
}

// While a document takes input, the number kept while editing and the totals the
// lines make look shut beside the customer typed into; browsing looks as ever.
TEST_F(ChargeLines, WhatTakesNoTypingLooksShutWhileADocumentTakesInput) {
    const auto box = [this](const QString& name) {
        QWidget* w = form->control(name);
        auto* b = qobject_cast<QLineEdit*>(w);
        return b ? b : w->findChild<QLineEdit*>("Text1");
    };
    for (const ChargeDocument& doc : kDocuments) {
        SCOPED_TRACE(doc.name);
        row(doc.table, {{doc.key, "N00001"}, {"ctmno", "C1"}});
        openWith(doc.open, doc.args);
        form->show();
        QLineEdit* number = box("Fgetkey1");
        QLineEdit* customer = box("Fgetkey2");
        QLineEdit* total = box("Text20");  // 金額小計
        const QColor browsing = groundOf(number);
        EXPECT_EQ(groundOf(customer), browsing);
        EXPECT_EQ(groundOf(total), browsing);

        click(fw::CmdMenu::Edit);
        ASSERT_EQ(form->condflag(), fw::kEditing) << messages().join("|").toStdString();
        ASSERT_TRUE(number->isReadOnly());
        EXPECT_NE(groundOf(number), groundOf(customer)) << "the number takes no typing while editing";
        EXPECT_EQ(groundOf(number), groundOf(total));
        EXPECT_EQ(groundOf(customer), browsing);
        click(fw::CmdMenu::Undo);
        EXPECT_EQ(groundOf(number), browsing);
        EXPECT_EQ(groundOf(total), browsing);

        click(fw::CmdMenu::New);
        ASSERT_EQ(form->condflag(), fw::kAdding);
        EXPECT_NE(groundOf(total), groundOf(customer));
        EXPECT_EQ(groundOf(customer), browsing);
        click(fw::CmdMenu::Undo);
        EXPECT_EQ(groundOf(total), browsing);
    }
}

// A customer chosen in the box's picker (F2) is copied in as a typed one is,
// whichever key then leaves the box.
TEST_F(ChargeLines, ACustomerPickedIsCopiedInHoweverTheBoxIsLeft) {
    row("st.ctm", {{"ctmno", "C2"}, {"ctmname", "信義商行"}, {"tel1", "02-5678"}, {"sex", 1}});
    fw::registerSeekPicker({"seekctm",
                            QStringLiteral("客戶資料選擇視窗"),
                            "ctm_sv",
                            {{"ctmno", QStringLiteral("客戶代號"), 10, {}}, {"ctmname", QStringLiteral("客戶名稱"), 30, {}}}});
    for (const ChargeDocument& doc : kDocuments)
        for (const Qt::Key leaving : kLeavingKeys) {
            SCOPED_TRACE(std::string(doc.name) + ": " + QKeySequence(leaving).toString().toStdString());
            ASSERT_TRUE(addingIn(doc));
            auto* box = form->control(doc.customer)->findChild<QLineEdit*>("Text1");
            box->setFocus(Qt::OtherFocusReason);
            ui->onDialog("seekctm", [](QDialog& d) {
                auto* grid = d.findChild<fw::ShowGrid*>();
                grid->grid()->activate(2, 1);
                grid->okButton()->click();
                return d.result();
            });
            QTest::keyClick(box, Qt::Key_F2);
            QApplication::processEvents();
            ASSERT_EQ(box->text().trimmed(), "C2");
            QTest::keyClick(box, leaving);
            QApplication::processEvents();
            db::Cursor& h = form->document().header();
            EXPECT_EQ(h.text("ctmname").trimmed(), QStringLiteral("信義商行"));
            EXPECT_EQ(h.text("tel1").trimmed(), "02-5678");
            click(fw::CmdMenu::Undo);
        }
}

// The quantity left by Enter, Tab or Down makes the line total, changed or not: a
// line whose item put its price in after the quantity was typed is counted.
TEST_F(ChargeLines, LeavingTheQuantityMakesTheLineTotalHoweverItIsLeft) {
    for (const ChargeDocument& doc : kDocuments)
        for (const Qt::Key leaving : kLeavingKeys) {
            SCOPED_TRACE(std::string(doc.name) + ": " + QKeySequence(leaving).toString().toStdString());
            ASSERT_TRUE(addingIn(doc));
            fw::Document& d = form->document();
            db::Cursor& l = d.lines();
            // Two lines of INS at 100; the first with 2 typed before its item came.
            while (l.count() < 2) {
                l.append();
                l.setValue("itemno", "INS");
                l.setValue("saleprice", QVariant::fromValue(Decimal(100)));
                l.setValue("gamount", QVariant::fromValue(Decimal(100)));
            }
            l.goTop();
            l.setValue("tradeqty", 2);
            l.setValue("gamount", QVariant::fromValue(Decimal(0)));
            l.skip();
            l.setValue("tradeqty", 1);
            l.goTop();
            fw::CursorGrid* g = form->lineGrid()->grid1();
            g->reload();
            int quantity = 0;
            for (int c = 0; c < g->columnSpecs().size(); ++c)
                if (g->columnSpecs()[c].field == "tradeqty") quantity = c + 1;
            g->setFocus(Qt::OtherFocusReason);
            g->activate(1, quantity);
            QApplication::processEvents();
            QTest::keyClick(g, leaving);
            QApplication::processEvents();
            l.goTop();
            EXPECT_EQ(plainNumber(l.decimal("gamount")), "200");
            EXPECT_EQ(plainNumber(d.decimal("amount")), "300");
            EXPECT_EQ(form->findChild<QLineEdit*>("Text20")->text(), "300");  // 金額小計
            // The clerk's cell is where the key took it.
            EXPECT_EQ(g->currentRowNumber(), leaving == Qt::Key_Down ? 2 : 1);
            click(fw::CmdMenu::Undo);
        }
}

}  // namespace
