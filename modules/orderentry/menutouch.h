#pragma once
// A touch on a menu goods button: the item, its options and set-meal details, the
// customer discount and the menu promotions, added to the open order.
#include "order.h"
#include "serverdata.h"

#include <QDateTime>

class QWidget;

namespace zv::orderentry {

// What the touched button carries.
struct MenuGoodsTouch {
    QString goodno;
    QString goodname;
    Decimal pprice;
    QString tsmno;
    int kpkno = 0;
    int pkno = 0;
    QString customer;
};

struct MenuTouchResult {
    bool added = false;  // a main line stays in the order
    int lineIndex = -1;  // the line to make current, -1 when nothing was added
    int mainLine = -1;
    bool keypad = false;  // the item asks for the quantity keypad after adding
    QString message;
    bool failed = false;  // a server read failed: the click ends, the order unchanged
};

// Reads go through `src`; a failed server read ends the touch with its message and
// the order as it was.
MenuTouchResult touchMenuGoods(const TableSource& src, Order& order, const MenuGoodsTouch& touch, const QDateTime& now,
                               QWidget* parent);

}  // namespace zv::orderentry
