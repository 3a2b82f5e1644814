#pragma once
// The detail-line grid: a grid over the window's line cursor and three row buttons
// (insert a blank row after the current one, delete it, append a copy of it). Cells
// take typing only while the window adds or edits, and then only in the columns the
// edit mask opens; every row operation keeps the row number `line_no` in step with
// the order on screen.
#include "framework/controls/cursorgrid.h"

#include <QWidget>

#include <array>
#include <functional>

class QPushButton;

namespace zv::fw {

class StdForm;

// What a copied row's line key `pkno` becomes.
enum class CopyKey { Same, Next, Zero };

// A line grid as a window declares it, with the extensions most document windows
// share (all off by default).
struct GridSpec {
    QString name = "Xbrowse1";
    QString source;  // the grid cursor: record source and pbrowselect
    QVector<ColumnSpec> columns;
    QString pbrowmark = "1111111";  // edit mask, character n for column n ("0" read-only)
    QString buttons = "111";        // insert, delete, copy: "0" hides one
    // While adding or editing, entering column 1 of a row whose line_no is 0
    // numbers it with its row.
    bool numberRows = false;
    // The header cursor whose counter `imaxno` gives line keys: entering column 1
    // of a row whose pkno is 0 gives it the counter plus one, and raises the counter.
    QString lineKeys;
    CopyKey copyKey = CopyKey::Same;  // Next: the copy gets a key from the counter
    bool copyGoesLast = false;        // the copy becomes the current row
    int page = 0;                     // the entry form's page it stands on (from 1); 0: below the fields
};

class XBrowse : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString pbrowselect MEMBER pbrowselect)
    Q_PROPERTY(QString pbrowcolname MEMBER pbrowcolname)
    Q_PROPERTY(QString pbrowmark MEMBER pbrowmark)
    Q_PROPERTY(int pactiverow MEMBER pactiverow)
    Q_PROPERTY(int pactivecol MEMBER pactivecol)

public:
    enum Button { Insert, Delete, Copy };
    explicit XBrowse(QWidget* parent, const QString& name = "Xbrowse1");
    // Binds the grid to its cursor and columns, with the mask and the buttons shown.
    void setup(const GridSpec& spec);
    CursorGrid* grid1() const { return grid_; }
    QPushButton* button(Button b) const { return buttons_[b]; }  // Scmdbtn1 .. 3

    // The cursor the row buttons work on (normally the grid's record source).
    QString pbrowselect;
    // Path of column 1, which the row buttons give the focus to.
    QString pbrowcolname = "form1.xbrowse1.grid1.column1";
    QString pbrowmark = "1111111";
    // The last active cell, counted from the first row and column on screen.
    int pactiverow = 1, pactivecol = 1;
    // The shared extensions (see GridSpec).
    bool numberRows = false;
    QString lineKeys;
    CopyKey copyKey = CopyKey::Same;
    bool copyGoesLast = false;

    // A click as the user makes it: the window's own handler when it gave one, else
    // the grid's action; a handler calls runDefault(b) to have it too.
    void click(Button b);
    void setHandler(Button b, std::function<void()> h) { handlers_[b] = std::move(h); }
    void runDefault(Button b);

    // Prepares the grid for the window's mode as it takes the focus from another control.
    void enterGrid();

signals:
    // The active cell moved (row and column from 1), after pactiverow and pactivecol.
    void cellMoved(int row, int column);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void attach();
    void updateButtons();
    // Columns take typing as the mode and the mask say; new rows only while typing.
    void applyMask(bool input);
    bool inputMode() const;
    using Rows = QVector<QVector<QVariant>>;
    void insertRow(StdForm& f, db::Cursor& c);
    void deleteRow(StdForm& f, db::Cursor& c);
    void copyRow(db::Cursor& c);
    // Writes the rows back in their new order and makes row `current` current.
    void rearrange(StdForm& f, db::Cursor& c, const Rows& rows, int current);
    void numberRow(int row);
    void giveLineKey(db::Cursor& c);
    void afterCopy(db::Cursor& c);
    void focusFirstColumn();

    CursorGrid* grid_;
    std::array<QPushButton*, 3> buttons_{};
    std::array<std::function<void()>, 3> handlers_;
    bool attached_ = false;
    bool rowOperation_ = false;
    bool entered_ = false;  // prepared since the focus last went to another control of the window
};

}  // namespace zv::fw
