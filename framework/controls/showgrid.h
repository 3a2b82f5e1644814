#pragma once
// The pick grid of key pickers, result lists and browse windows: a grid over a
// cursor of the window with an OK and a cancel button. A pick leaves the key of the
// current row in the window's pKeyvalue and closes the window set; a cancel leaves
// "NOSHOW" there.
#include "framework/controls/cursorgrid.h"
#include "framework/controls/pickers.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QToolButton;

namespace zv::fw {

class ShowGrid : public QWidget {
    Q_OBJECT
public:
    enum Action { Pick, Cancel };
    explicit ShowGrid(QWidget* parent, const QString& name = "Showgrid1");
    // The record source and the column sources; column 1 is the pick column.
    void setSource(const QString& alias, const QVector<ColumnSpec>& columns);
    CursorGrid* grid() const { return grid_; }
    QToolButton* okButton() const { return ok_; }          // Command1
    QToolButton* cancelButton() const { return cancel_; }  // Command2

    // A pick or a cancel as the user makes it: the window's own handler when it
    // gave one, else the grid's action; a handler calls runDefault() to have it too.
    void click(Action a);
    void setHandler(Action a, std::function<void()> h) { handlers_[a] = std::move(h); }
    void runDefault(Action a);

private:
    CursorGrid* grid_;
    QToolButton* ok_;
    QToolButton* cancel_;
    std::array<std::function<void()>, 2> handlers_;
};

// A key picker over a seek view: the rows from the typed key on, in key order; it
// answers column 1 of the row picked. Later pickers are one such declaration.
struct SeekPickerSpec {
    QString name;  // the picker's name, as key fields name it in pshowform
    QString caption;
    QString view;  // the seek view
    QVector<ColumnSpec> columns;
};
// Arguments: the typed value (the top and left that follow are not used).
std::unique_ptr<PickWindow> makeSeekPicker(const SeekPickerSpec& spec, const QVariantList& args, QWidget* parent);
void registerSeekPicker(const SeekPickerSpec& spec);

}  // namespace zv::fw
