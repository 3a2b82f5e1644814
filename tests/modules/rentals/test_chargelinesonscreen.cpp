// The charge lines of the reservation and the rental order as a clerk reaches them
// on a laptop's screen: with the list price and discount hidden by the settings,
// Enter and Tab go from the unit straight to the net price, and what is typed there
// lands in the price shown, not in a hidden cell; the lines' page, taller than the
// window, scrolls to the line the focus is on, by a click, Tab or a row button.
#include "modules/rentals/rentalwindows.h"
#include "modules/rentals/routp.h"
#include "modules/reservations/rsalc.h"
#include "modules/reservations/windows.h"

#include "framework/controls/cmdmenu.h"
#include "framework/controls/cursorgrid.h"
#include "framework/controls/xbrowse.h"
#include "services/text.h"
#include "tests/support/documentformtest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScrollBar>
#include <QKeyEvent>
#include <QScrollArea>
#include <QTabWidget>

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
    // The grid's current cell lies within the fields' pane after the focus came by `how`.
    void currentLineInSight(const std::function<void(fw::CursorGrid*)>& how) {
        form->resize(1366, 560);
        form->show();
        QApplication::processEvents();
        this->click(fw::CmdMenu::New);
        fw::CursorGrid* g = form->lineGrid()->grid1();
        auto* pages = form->template findChild<QTabWidget*>();
        ASSERT_NE(pages, nullptr);
        pages->setCurrentIndex(pages->count() - 1);
        QScrollArea* pane = nullptr;
        for (QWidget* w = g->parentWidget(); w && !pane; w = w->parentWidget()) pane = qobject_cast<QScrollArea*>(w);
        ASSERT_NE(pane, nullptr);
        pane->verticalScrollBar()->setValue(0);
        form->control("Text1")->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        ASSERT_GT(g->height(), pane->viewport()->height()) << "the lines' page fits: nothing to scroll";
        how(g);
        QApplication::processEvents();
        ASSERT_TRUE(g->currentIndex().isValid());
        const QRect cell = g->visualRect(g->currentIndex());
        const QRect seen(g->viewport()->mapTo(pane->viewport(), cell.topLeft()), cell.size());
        EXPECT_TRUE(pane->viewport()->rect().contains(seen)) << seen.y() << " in " << pane->viewport()->height();
        this->click(fw::CmdMenu::Undo);
    }
    static void focusByClick(fw::CursorGrid* g) { g->setFocus(Qt::MouseFocusReason); }
    static void focusByTab(fw::CursorGrid* g) { g->setFocus(Qt::TabFocusReason); }
    // 插入一行 and 覆製一行, the focus coming from the button to the row it made.
    static void insertRow(fw::CursorGrid* g) { rowButton(g, "Scmdbtn1"); }
    static void copyRow(fw::CursorGrid* g) { rowButton(g, "Scmdbtn3"); }
    static void rowButton(fw::CursorGrid* g, const char* name) {
        auto* b = g->parentWidget()->findChild<QAbstractButton*>(name);
        ASSERT_NE(b, nullptr);
        b->setFocus(Qt::MouseFocusReason);
        b->click();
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

TEST_F(ReservationLines, TheCurrentLineIsInSightWhenTheFocusComesToTheGrid) {
    for (auto how : {&focusByClick, &focusByTab, &insertRow, &copyRow}) {
        open();
        currentLineInSight(how);
    }
}

TEST_F(RentalLines, TheCurrentLineIsInSightWhenTheFocusComesToTheGrid) {
    for (auto how : {&focusByClick, &focusByTab, &insertRow, &copyRow}) {
        open();
        currentLineInSight(how);
    }
}
