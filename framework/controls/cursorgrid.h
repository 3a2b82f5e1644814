#pragma once
// A grid over a cursor of its window's data session: one row per row of the
// cursor that is not deleted, in the cursor's order. The grid's current row is the
// cursor's current row, shown light cyan with a record mark; moving the cell moves
// the cursor. The detail-line grid and the pick grid are built on it.
#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVariantMap>
#include <QVector>

#include <functional>
#include <optional>

namespace zv::db {
class Cursor;
}

namespace zv::fw {

class CursorGrid;
class StdForm;

// The numeric field that numbers a cursor's rows: `line_no`, else `no`; "" for none.
QString rowNumberField(const db::Cursor& c);

constexpr int kHeldDecimals = -1;

struct ColumnSpec {
    QString field;
    QString caption;
    int width = 0;        // characters; 0: as wide as the field (at most 30)
    QVariantMap keyCell;  // settings of a grid key cell (pshowform, pshowselect, ...); empty: a plain cell
    // A number column shows the decimals that this position of settings string 1
    // gives (250 quantities, 251 prices, 252 amounts, 254 discounts); 0: the field's;
    // kHeldDecimals: the decimals the value holds (a rate of 90, not 90.0000).
    int decimalsAt = 0;
    // A column made from its row (a name looked up by the row's code): shown, never
    // typed into; `field` then only names it.
    std::function<QVariant(const db::Cursor& row)> shown;
    // An integer field of 0 and 1 shown as a check box, as a logical field is.
    bool check = false;
    // Letters typed into the column are stored in upper case (codes).
    bool upper = false;
    // A right-click in the column runs the window's rule (cellRightClicked) instead
    // of the edit menu, also while the cell is open.
    bool rightClick = false;
    // Enter in this column, or Enter that would pass over it, goes on to the next
    // row: the columns after it are left to the mouse.
    bool endsRow = false;
    // A key cell whose code the window checks itself: the code accepted (it may
    // replace what was typed), or nothing to refuse it after the window's message.
    std::function<std::optional<QString>(QWidget& cell, const QString& typed)> codeCheck;
    // Function keys of the column's cells that move the focus to a box of their own
    // (Qt::Key_F5 -> "Form1.Getkey8") in place of the window's target; with
    // `onlyOwnFunctionKeys` the column's cells take no other function key.
    QHash<int, QString> functionKeys;
    bool onlyOwnFunctionKeys = false;
    // What the column's cells and header say when the mouse rests on them.
    QString tip;
    // Leaving a cell of the column counts as entering it, changed or not: the
    // window's rules over its field run for the row left (cellLeft).
    bool enteredAsLeft = false;
};

// Column n of a grid, found by its path ("Form1.Xbrowse1.Grid1.Column1").
class GridColumn : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString controlSource READ controlSource)
    Q_PROPERTY(bool readOnly READ readOnly WRITE setReadOnly)
public:
    GridColumn(CursorGrid* grid, int n);
    QString controlSource() const;
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool r) { readOnly_ = r; }
    int number() const { return n_; }
    // The grid takes the focus in this column, on its current row.
    Q_INVOKABLE void setFocus();

private:
    CursorGrid* grid_;
    int n_;
    bool readOnly_ = false;
};

class CursorModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CursorModel(CursorGrid* grid);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void multiData(const QModelIndex& index, QModelRoleDataSpan roles) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Reads which rows the cursor holds again.
    void reload();
    // The same, where the grid names its rows by a key: the view is told only which
    // rows left and which came, matched by their keys, and that the others may show
    // new values, so it keeps its current row, selection and scroll position.
    void reloadByKey();
    // The row of the cursor's current row, -1 past its end.
    int rowOfCursor() const;
    // Makes a row the cursor's current row and the highlighted one.
    void moveCursorTo(int row);
    void setHighlight(int row);
    QVariant valueAt(int row, int column) const;
    // A cell's value as the grid shows it (numbers with their column's decimals).
    QString shownAt(int row, int column) const;
    // A value of a column (from 0) as the grid shows it.
    QString shownOf(const QVariant& value, int column) const;
    // The colour `colour` gives the row's cursor row; invalid past the rows.
    QColor colourAt(int row, const std::function<QColor(const db::Cursor&)>& colour) const;
    // Whether a column (from 0) shows a logical field, as a check box.
    bool isLogical(int column) const;
    // The tip of a column (from 0); none when it has none.
    QVariant columnTip(int column) const;

private:
    db::Cursor* cursor() const;
    // A role of a cell; `value` holds the cell's value once it was read.
    QVariant cellData(const QModelIndex& index, int role, std::optional<QVariant>& value) const;
    CursorGrid* grid_;
    QVector<int> recnos_;  // record numbers of the shown rows
    QStringList keys_;     // their keys, where the grid names its rows by one
    int highlight_ = -1;
};

// The edit control of grid columns: plain cells and grid key cells; the function
// keys of the window in the columns that take them.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridDelegate(CursorGrid* grid);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // Stores the editor's value; closes it with `hint` unless the value was refused.
    bool storeAndClose(QWidget* editor, QAbstractItemDelegate::EndEditHint hint);
    CursorGrid* grid_;
    mutable bool stored_ = true;  // whether the last value given to the model was taken
};

class CursorGrid : public QTableView {
    Q_OBJECT
    Q_PROPERTY(QString recordSource READ recordSource)
public:
    explicit CursorGrid(QWidget* parent, const QString& name = "Grid1");
    // Binds the grid to a cursor of its window's session and names its columns.
    void bind(const QString& alias, const QVector<ColumnSpec>& columns);
    QString recordSource() const { return alias_; }
    db::Cursor* cursor() const;
    StdForm* form() const;
    const QVector<ColumnSpec>& columnSpecs() const { return specs_; }
    GridColumn* column(int n) const;  // from 1
    int columns() const { return int(specs_.size()); }
    CursorModel* cursorModel() const { return model_; }

    // Whether typing is taken: per column, and new rows from moving down at the end.
    void setEditable(std::function<bool(int column)> editable) { editable_ = std::move(editable); }
    bool isEditable(int column) const { return editable_ && editable_(column); }
    void setAllowAddNew(bool on) { allowAddNew_ = on; }
    // Every cell of a row painted in the colour its row gives (an open-items board's
    // urgency); the current row then shows only by its record mark.
    void setRowColour(std::function<QColor(const db::Cursor& row)> colour) { rowColour_ = std::move(colour); }
    QColor rowColourAt(int row) const;
    // Columns whose cells take the window's function keys (all when empty).
    void setFunctionKeyColumns(QVector<int> columns) { fkeyColumns_ = std::move(columns); }
    bool takesFunctionKeys(int column) const { return fkeyColumns_.isEmpty() || fkeyColumns_.contains(column); }
    // F3 to F12 pressed in a cell of `column` (from 1), in `from` (the grid or its
    // editor): the column's own keys, else the window's where the column takes them.
    void functionKey(int column, QWidget* from, QKeyEvent* e);

    // Reads the rows again; the current cell follows the cursor's current row.
    void reload();
    // A row's key, unique among the rows (a document's number): with one,
    // reloadByKey() reads the rows again as reload() does but keeps the rows
    // whose keys are still there, so the view keeps its selection and scroll
    // position instead of starting over.
    void setRowKey(std::function<QString(const db::Cursor& row)> key) { rowKey_ = std::move(key); }
    const std::function<QString(const db::Cursor&)>& rowKey() const { return rowKey_; }
    void reloadByKey();
    // Puts the current cell on the cursor's current row (none past its end).
    void followCursor();
    int currentRowNumber() const;     // from 1, 0 for none
    int currentColumnNumber() const;  // from 1, 0 for none
    void activate(int row, int column);
    // Rows and columns counted from the first one on screen.
    int firstShownRow() const;
    int firstShownColumn() const;
    // Stores what an open cell editor holds; false when a key cell refuses it.
    bool commitEditor();
    QSize sizeHint() const override;
    // The lines the grid asks room for (its heading and `asked` lines) and the fewest
    // it shrinks to (`least`), where it shares a window's height with boxes; 0: the
    // view's own sizes.
    void setLinesShown(int asked, int least);
    // Enter in a grid that takes typing: the next cell of the row that takes typing,
    // after the last one the first cell of the next row; from the last row a new row
    // where the grid adds rows.
    void moveToNextCell();
    // The first column after `after` (from 1) that takes typing; 0 for none.
    int nextEditableColumn(int after) const;
    // Called by a handler of valueStored whose rule failed on the value: the cell
    // refuses it, the row goes back as it was and the typing stays open.
    void refuseStoredValue() { storeRefused_ = true; }

signals:
    // The current cell moved (row and column from 1).
    void cellMoved(int row, int column);
    // A typed value went into the cursor (row and column from 1).
    void valueStored(int row, int column);
    void cellDoubleClicked(int row, int column);
    void enterPressed(int row, int column);
    // The current cell left a cell of a column that is entered as it is left (row
    // and column from 1), the cursor still on the row left.
    void cellLeft(int row, int column);
    // A right-click on a cell of a column that asks for it (ColumnSpec::rightClick).
    void cellRightClicked(int row, int column);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    // Tab in a grid that takes no typing (a list to pick from), and Tab past the
    // last cell that does, goes on to the next control, as it does from a box.
    bool focusNextPrevChild(bool next) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* e) override;

public:
    // A grid whose cursor may stand past its last row on purpose (a browse's seek
    // after every key) keeps no row current as it takes the focus, where the view
    // would make its first row current.
    void setFocusKeepsNoRow(bool on) { focusKeepsNoRow_ = on; }

private:
    bool focusKeepsNoRow_ = false;
    friend class GridDelegate;
    friend class CursorModel;
    bool storeRefused_ = false;
    void appendRow(int column);
    // The heading and that many lines, with the frame.
    int heightOfLines(int lines) const;
    QString alias_;
    QVector<ColumnSpec> specs_;
    QVector<GridColumn*> columnObjects_;
    CursorModel* model_;
    std::function<bool(int)> editable_;
    std::function<QColor(const db::Cursor&)> rowColour_;
    std::function<QString(const db::Cursor&)> rowKey_;
    bool allowAddNew_ = false;
    QVector<int> fkeyColumns_;
    int lastColumn_ = 0;
    bool reloading_ = false;
    int linesAsked_ = 0;
};

}  // namespace zv::fw
