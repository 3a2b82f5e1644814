#pragma once
// What every order screen does as the host of its touch buttons: the row of 存檔,
// 新單 and 離開 below everything, the open order stored under its number, and leaving
// (離開, Esc, Ctrl+F4, the close box, the program's end) asking first about an order
// with lines not yet stored.
#include "framework/controls/stdforms.h"
#include "order.h"

class QBoxLayout;
class QKeyEvent;

namespace zv::orderentry {

class OrderHost : public fw::StdForm {
    Q_OBJECT
public:
    using fw::StdForm::StdForm;

    // The open order stored under its number, then a new order begun; a failed save
    // keeps the order on screen. False when nothing was stored.
    bool saveOrder();
    // A new, empty order on screen.
    virtual void newOrder() = 0;
    // "離開" (Esc, Ctrl+F4): the screen closes, asking first about an order not saved.
    void leaveScreen();
    // An order with lines on screen is typing not saved: leaving the screen or the
    // program asks to save it (as 存檔 does) or throw it away (as 新單 does).
    bool hasUnsavedInput() const override;
    bool saveInput() override;
    void discardInput() override;

protected:
    // The order on screen.
    virtual Order& hostOrder() = 0;
    const Order& hostOrder() const { return const_cast<OrderHost*>(this)->hostOrder(); }
    // Puts what the screen's boxes hold of the header (customer, amount, tax) into it.
    virtual void takeHeaderFromBoxes(OrderHeader& h) = 0;
    // The row of 存檔, 新單 and 離開 at the foot of `root`, always in sight.
    void addActionRow(QBoxLayout* root, QWidget* parent);
    void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace zv::orderentry
