// The charge lines of the reservation and the rental order with the list price and
// discount hidden by the settings: Enter and Tab go from the unit straight to the
// net price, and what is typed there lands in the price shown, not in a hidden cell.
#include "modules/rentals/rentalwindows.h"
#include "modules/rentals/routp.h"
#include "modules/reservations/rsalc.h"
#include "modules/reservations/windows.h"

#include "framework/controls/cmdmenu.h"
#include "framework/controls/cursorgrid.h"
#include "framework/controls/xbrowse.h"
#include "services/text.h"
#include "tests/support/documentformtest.h"

#include <QApplication>
#include <QKeyEvent>

using namespace zv;
using namespace zv::test;

namespace {

template <class Form>
class HiddenListPrice : public DocumentFormTest<Form> {
protected:
    using Base = DocumentFormTest<Form>;
    using Base::form;
    explicit HiddenListPrice(const QString& header) : Base(header) {}
    void SetUp() override {
        Base::SetUp();
        reservations::registerWindows();
        rentals::registerRentalWindows();
        this->chargeDocumentDay();
        this->setting(266, "0");  // list price and discount hidden
    }
    // From the first line's unit, by `key`: the cell reached, then the price typed there.
    void walkFromTheUnit(int key) {
        this->click(fw::CmdMenu::New);
        fw::CursorGrid* g = form->lineGrid()->grid1();
        ASSERT_GE(g->cursorModel()->rowCount(), 1);
        ASSERT_TRUE(g->isColumnHidden(5) && g->isColumnHidden(6));
        g->setFocus(Qt::TabFocusReason);
        g->activate(1, 5);  // 單位
        QApplication::processEvents();
        auto send = [&](int k, const QString& text = {}) {
            QWidget* at = QApplication::focusWidget();
            ASSERT_NE(at, nullptr) << "the focus is on nothing";
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
            QApplication::sendEvent(at, &press);
            QApplication::processEvents();
        };
        send(key);
        EXPECT_EQ(g->currentColumnNumber(), 8);  // 單價
        for (const QChar ch : QString("90")) send(Qt::Key_unknown, ch);
        send(Qt::Key_Return);
        db::Cursor& l = form->lines();
        l.goTop();
        EXPECT_EQ(plainNumber(l.decimal("saleprice")).toStdString(), "90");
        EXPECT_EQ(plainNumber(l.decimal("gamount")).toStdString(), "90");
        this->click(fw::CmdMenu::Undo);
    }
};

class ReservationLines : public HiddenListPrice<reservations::ReservationForm> {
protected:
    ReservationLines() : HiddenListPrice("rsalc_v") {}
    void open() { openWith(&reservations::openReservationForm, {1, 1}); }
};

class RentalLines : public HiddenListPrice<rentals::RentalForm> {
protected:
    RentalLines() : HiddenListPrice("routp_v") {}
    void open() { openWith(&rentals::openRentalForm, {2, 1}); }
};

TEST_F(ReservationLines, EnterAndTabGoFromTheUnitToThePrice) {
    for (int key : {Qt::Key_Return, Qt::Key_Tab}) {
        SCOPED_TRACE(key);
        open();
        walkFromTheUnit(key);
    }
}

TEST_F(RentalLines, EnterAndTabGoFromTheUnitToThePrice) {
    for (int key : {Qt::Key_Return, Qt::Key_Tab}) {
        SCOPED_TRACE(key);
        open();
        walkFromTheUnit(key);
    }
}

}  // namespace
