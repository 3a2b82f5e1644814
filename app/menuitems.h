#pragma once
// The function list `menuitem`: one row per menu function whose rights the users
// window manages. A file menuitem.csv on the search path (columns funno, funname,
// rem, menucol, menurow) gives it; without one it is the menu's own list.
#include <QString>
#include <QVector>

namespace zv::app {

struct MenuFunction {
    QString funno;  // pad in characters 1-2, "-", function number in 4-5
    QString funname;
    QString rem;
    int menucol = 0;
    int menurow = 0;
};

QVector<MenuFunction> menuFunctions();

}  // namespace zv::app
