/*
 * Runs the pick grid and builds key picker windows around it. Double-clicks, Enter and the two
 * buttons all end in click(), which runs the window's handler or falls back to runDefault(); that
 * leaves the answer in pKeyvalue and closes the window set. A seek picker opens and queries its
 * view first and binds the grid to it afterwards.
 */
#include "framework/controls/showgrid.h"

#include "framework/controls/controls.h"
#include "framework/controls/guard.h"
#include "framework/controls/icons.h"
#include "framework/controls/stdforms.h"

#include "services/db/cursor.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace zv::fw {

ShowGrid::ShowGrid(QWidget* parent, const QString& name)
    : QWidget(parent),
      grid_(new CursorGrid(this, "Grid1")),
      ok_(pictureButton(this, "Command1", "zvok.bmp", QStyle::SP_DialogOkButton)),
      cancel_(pictureButton(this, "Command2", "zvcancel.bmp", QStyle::SP_DialogCancelButton)) {
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(grid_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setFunctionKeyColumns({0});  // the pick grid's cells take no function keys

    // Model columns count from 0 while activate() counts rows and columns from 1: a double-click
    // at model row 4, column 1 activates row 5, column 1, then picks.
    connect(grid_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        // Column 2 picks through column 1 of its row; further columns do nothing.
        if (i.column() == 1) grid_->activate(i.row() + 1, 1);
        if (i.column() <= 1) click(Pick);
    });
    connect(grid_, &CursorGrid::enterPressed, this, [this](int, int column) {
        if (column == 1) click(Pick);
    });
    connect(ok_, &QToolButton::clicked, this, [this] { click(Pick); });
    connect(cancel_, &QToolButton::clicked, this, [this] { click(Cancel); });
}

void ShowGrid::setSource(const QString& alias, const QVector<ColumnSpec>& columns) {
    grid_->bind(alias, columns);
    // A grid with no current row starts on its first cell; one that already stands on a row keeps
    // it.
    if (grid_->currentRowNumber() == 0) grid_->activate(1, 1);
}

void ShowGrid::click(Action a) {
    guarded(this, actionCaption(a == Pick ? ok_ : cancel_), [&] {
        if (handlers_[a]) handlers_[a]();
        else runDefault(a);
    });
}

void ShowGrid::runDefault(Action a) {
    StdForm* f = formOf(this);
    if (!f) return;
    if (a == Cancel) {
        f->pKeyvalue = kNoShow;
    } else {
        // An empty list picks an empty value.
        db::Cursor* c = grid_->cursor();
        const auto& cols = grid_->columnSpecs();
        // The answer comes from the first column spec, whichever cell was used to pick.
        f->pKeyvalue = c && !c->eof() && !cols.isEmpty() ? shownText(c->value(cols.first().field)) : QString();
    }
    closeWindowSet(this);
}

std::unique_ptr<PickWindow> makeSeekPicker(const SeekPickerSpec& spec, const QVariantList& args, QWidget* parent) {
    auto w = std::make_unique<PickWindow>(spec.name, spec.caption, true, parent);
    StdForm* f = w->form();
    const QString typed = args.value(0).toString();
    // The typed text stands as the answer until a pick or a cancel overwrites it.
    f->pKeyvalue = typed;
    db::Cursor& c = f->openView(spec.view);
    c.setParameter(typed);
    c.requery();
    auto* layout = new QVBoxLayout(w->form1());
    layout->setContentsMargins(6, 6, 6, 6);
    auto* grid = new ShowGrid(w->form1());
    layout->addWidget(grid);
    grid->setSource(spec.view, spec.columns);
    w->resize(560, 420);
    return w;
}

void registerSeekPicker(const SeekPickerSpec& spec) {
    // The lambda keeps its own copy of the spec, since it may be called after the caller's spec is
    // gone.
    registerPicker(spec.name, [spec](const QVariantList& args, QWidget* parent) { return makeSeekPicker(spec, args, parent); });
}

}  // namespace zv::fw
