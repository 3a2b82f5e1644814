#pragma once
// The open-items boards: every open to-do item (wkregistry) or message (registry) of
// a work view, each row painted by its urgency, narrowed by the criteria the clerk
// fills; a click on a row's closing box opens the quick edit of that row, after
// which the list is fetched again. Filters only drop rows from the list, which is
// read a page at a time in the view's order as the grid is scrolled.
#include "framework/controls/cursorgrid.h"
#include "framework/controls/pickers.h"
#include "framework/controls/pickparts.h"

#include <QColor>

class QComboBox;
class QLineEdit;
class QSpinBox;

namespace zv::communication {

// The background of an urgency: 4 to 9 their colours, any other value white.
QColor urgencyColour(int impmark);
// A message row: its urgency's colour for 1 to 9; a missed call ("未接來電" at the
// start of the message) without one its own colour; else white.
QColor messageColour(const db::Cursor& row);

struct BoardCriterion {
    enum Kind { Staff, Contains, Days } kind;
    QString caption;
    QString field;  // Staff: equals the code; Contains: holds the text (case-sensitive); Days: the date field
};

struct BoardSpec {
    QString name, caption;
    QString view;                     // the work view listed
    QVector<fw::ColumnSpec> columns;  // column 1 is the closing box
    QVector<BoardCriterion> criteria;
    std::function<QColor(const db::Cursor&)> colour;
    QString quickEdit;  // the pick window opened on the row
};

class BoardWindow : public fw::PickWindow {
    Q_OBJECT
public:
    BoardWindow(const BoardSpec& spec, QWidget* parent);
    ~BoardWindow() override;
    db::Cursor& list() const;
    fw::CursorGrid* grid() const { return grid_; }
    // "查詢資料": the list fetched again and narrowed by the criteria.
    void query();
    // The closing box of the current row clicked.
    void openRow();

private:
    BoardSpec spec_;
    // The view's rows narrowed by the criteria as they stand in the boxes.
    fw::RowQuery criteriaQuery() const;
    fw::CursorGrid* grid_;
    fw::PagedRows* pages_;
    QVector<QWidget*> boxes_;
};

// The board, modal by its name, and its quick edit as a pick window.
void registerBoard(const BoardSpec& spec, fw::PickFactory quickEdit);
void registerBoards();

}  // namespace zv::communication
