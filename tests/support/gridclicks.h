#pragma once
// Mouse clicks on a grid's cells as the clerk gives them, through the grid's viewport.
#include "framework/controls/cursorgrid.h"

#include <QApplication>
#include <QTest>

namespace zv::test {

// A double-click on a cell (row and column from 1), scrolled into view first.
inline void doubleClickCell(fw::CursorGrid* g, int row, int column) {
    const QModelIndex at = g->model()->index(row - 1, column - 1);
    g->scrollTo(at);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(at).center());
    QApplication::processEvents();
}

}  // namespace zv::test
