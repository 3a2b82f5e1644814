#include "framework/controls/xbrowse.h"

#include "framework/controls/icons.h"
#include "framework/controls/guard.h"
#include "framework/controls/stdforms.h"

#include "services/db/cursor.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <QApplication>
#include <QScopeGuard>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace zv::fw {

namespace {

struct RowButton {
    const char* member;
    const char* picture;
    QStyle::StandardPixmap fallback;
    const char* zhTip;
    const char* enTip;
};
const RowButton kRowButtons[3] = {
    {"Scmdbtn1", "zvinst.bmp", QStyle::SP_FileDialogNewFolder, "插入一行", "Insert a row"},
    {"Scmdbtn2", "zvcutter.bmp", QStyle::SP_DialogDiscardButton, "刪除一行", "Delete a row"},
    {"Scmdbtn3", "zvcopy.bmp", QStyle::SP_FileLinkIcon, "覆製一行", "Copy a row"},
};

using Rows = QVector<QVector<QVariant>>;

// 1-based position of the current row among the rows shown; 0 past the end.
int currentPosition(db::Cursor& c) {
    if (c.eof()) return 0;
    const int recno = c.recno();
    int k = 1;
    for (c.goTop(); !c.eof() && c.recno() != recno; c.skip()) ++k;
    return k;
}

Rows rowsOf(db::Cursor& c) {
    Rows rows;
    for (c.goTop(); !c.eof(); c.skip()) {
        QVector<QVariant> r;
        for (int i = 0; i < c.fields().size(); ++i) r << c.value(i);
        rows << r;
    }
    return rows;
}

QVector<QVariant> blankRow(const db::Cursor& c) {
    QVector<QVariant> r;
    for (const db::FieldDef& f : c.fields()) r << f.emptyValue();
    return r;
}

void renumber(const db::Cursor& c, Rows& rows) {
    const int i = c.fieldIndex(rowNumberField(c));
    if (i < 0) return;
    for (int n = 0; n < rows.size(); ++n) rows[n][i] = n + 1;
}

// Rows never move inside a cursor: every row shown is deleted and the rows are
// appended again in their new order, so that the save deletes the stored lines and
// writes the rows shown as new ones.
void rewrite(db::Cursor& c, const Rows& rows) {
    for (c.goTop(); !c.eof();) c.deleteRow();
    for (const auto& r : rows) {
        c.append();
        for (int i = 0; i < r.size(); ++i) c.setValue(i, r[i]);
    }
}

}  // namespace

XBrowse::XBrowse(QWidget* parent, const QString& name) : QWidget(parent), grid_(new CursorGrid(this, "Grid1")) {
    setObjectName(name);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(grid_, 1);
    auto* side = new QVBoxLayout;
    side->setSpacing(4);
    const bool en = englishTexts();
    for (int i = 0; i < 3; ++i) {
        const RowButton& r = kRowButtons[i];
        auto* b = new QPushButton(this);
        b->setObjectName(r.member);
        b->setIcon(barIcon(r.picture, r.fallback, this));
        b->setIconSize(QSize(22, 22));
        b->setFixedSize(34, 34);
        b->setToolTip(en ? QString::fromUtf8(r.enTip) : QString::fromUtf8(r.zhTip));
        connect(b, &QPushButton::clicked, this, [this, i] { click(static_cast<Button>(i)); });
        buttons_[i] = b;
        side->addWidget(b);
    }
    side->addStretch();
    layout->addLayout(side);

    grid_->setFunctionKeyColumns({1, 2});
    grid_->setEditable([this](int n) {
        const GridColumn* c = grid_->column(n);
        return c && !c->readOnly();
    });
    // Enter on a cell moves on while the grid takes typing.
    connect(grid_, &CursorGrid::enterPressed, this, [this] {
        if (inputMode()) grid_->moveToNextCell();
    });
    onAction(grid_, &CursorGrid::cellMoved, this, [this](int row, int col) {
        pactiverow = row - grid_->firstShownRow() + 1;
        pactivecol = col - grid_->firstShownColumn() + 1;
        if (col == 1 && inputMode()) numberRow(row);
        emit cellMoved(row, col);
    });
    // The grid is prepared when it takes the focus, also as its window opens with the
    // focus in it; not when the focus moves among its cells or comes back from a
    // dialog or another window, only after it went to another control of its window.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        auto inGrid = [this](const QWidget* w) { return w && (w == grid_ || grid_->isAncestorOf(w)); };
        if (inGrid(old) && now && !inGrid(now) && now->window() == window()) entered_ = false;
        if (!rowOperation_ && !entered_ && inGrid(now) && !inGrid(old))
            guarded(this, actionCaption(grid_), [this] { enterGrid(); });
    });
    attach();
}

void XBrowse::setup(const GridSpec& spec) {
    pbrowselect = spec.source;
    pbrowmark = spec.pbrowmark;
    numberRows = spec.numberRows;
    lineKeys = spec.lineKeys;
    copyKey = spec.copyKey;
    copyGoesLast = spec.copyGoesLast;
    grid_->bind(spec.source, spec.columns);
    for (int n = 1; n <= grid_->columns(); ++n) grid_->column(n)->setReadOnly(true);
    for (int i = 0; i < 3; ++i) buttons_[i]->setVisible(spec.buttons.mid(i, 1) != "0");
}

void XBrowse::attach() {
    StdForm* f = attached_ ? nullptr : formOf(this);
    if (!f) return;
    attached_ = true;
    connect(f, &StdForm::modeChanged, this, [this] { updateButtons(); });
    connect(f, &StdForm::refreshed, grid_, &CursorGrid::reload);
    updateButtons();
}

void XBrowse::showEvent(QShowEvent* e) {
    attach();
    QWidget::showEvent(e);
}

bool XBrowse::inputMode() const {
    const StdForm* f = formOf(this);
    return f && f->inputAllowed();
}

void XBrowse::updateButtons() {
    for (QPushButton* b : buttons_) b->setEnabled(inputMode());
}

void XBrowse::enterGrid() {
    StdForm* f = formOf(this);
    db::Cursor* c = grid_->cursor();
    if (!f || !c) return;
    entered_ = true;
    const bool input = f->inputAllowed();
    if (input) {
        f->session().select(grid_->recordSource());
        c->goTop();
        if (c->count() == 0) c->append();
    }
    applyMask(input);
    grid_->reload();
    grid_->activate(grid_->firstShownRow() + pactiverow - 1, grid_->firstShownColumn() + pactivecol - 1);
}

void XBrowse::applyMask(bool input) {
    // The mask is read anew at every entry and overrides the columns' own state.
    for (int n = 1; n <= grid_->columns(); ++n) grid_->column(n)->setReadOnly(!input || pbrowmark.mid(n - 1, 1) == "0");
    grid_->setAllowAddNew(input);
}

void XBrowse::click(Button b) {
    guarded(this, actionCaption(button(b)), [&] {
        if (handlers_[b]) handlers_[b]();
        else runDefault(b);
    });
}

void XBrowse::runDefault(Button b) {
    StdForm* f = formOf(this);
    db::Cursor* c = f && inputMode() ? f->session().cursor(pbrowselect) : nullptr;
    if (!c) return;
    // The row buttons give the focus to the grid without preparing it again.
    rowOperation_ = true;
    const auto done = qScopeGuard([this] { rowOperation_ = false; });
    // The rows a button makes take typing at once, also in a grid not entered yet.
    applyMask(true);
    entered_ = true;
    db::DataSession::SelectGuard guard(f->session());
    f->session().select(pbrowselect);
    switch (b) {
    case Insert: insertRow(*f, *c); break;
    case Delete: deleteRow(*f, *c); break;
    case Copy:
        copyRow(*c);
        afterCopy(*c);
        break;
    }
}

void XBrowse::giveLineKey(db::Cursor& c) {
    StdForm* f = formOf(this);
    db::Cursor* header = f && !lineKeys.isEmpty() ? f->session().cursor(lineKeys) : nullptr;
    if (!header || header->eof() || c.eof() || c.fieldIndex("pkno") < 0) return;
    const Decimal next = header->decimal("imaxno") + Decimal(1);
    header->setValue("imaxno", QVariant::fromValue(next));
    c.setValue("pkno", QVariant::fromValue(next));
}

void XBrowse::numberRow(int row) {
    db::Cursor* c = grid_->cursor();
    if (!c || c->eof()) return;
    const QString numberField = rowNumberField(*c);
    if (numberRows && !numberField.isEmpty() && c->decimal(numberField).isZero()) c->setValue(numberField, row);
    if (c->fieldIndex("pkno") >= 0 && c->decimal("pkno").isZero()) giveLineKey(*c);
    grid_->update();
}

void XBrowse::afterCopy(db::Cursor& c) {
    if (copyKey == CopyKey::Same && !copyGoesLast) return;
    c.goBottom();
    if (copyKey == CopyKey::Next) giveLineKey(c);
    else if (copyKey == CopyKey::Zero && c.fieldIndex("pkno") >= 0) c.setValue("pkno", 0);
    if (!copyGoesLast) c.skip(1);
    grid_->reload();
}

void XBrowse::focusFirstColumn() {
    if (StdForm* f = formOf(this)) focusObject(f->objectAt(pbrowcolname));
}

void XBrowse::rearrange(StdForm& f, db::Cursor& c, const Rows& rows, int current) {
    rewrite(c, rows);
    f.refresh();
    focusFirstColumn();
    c.goTop();
    c.skip(current - 1);
    grid_->followCursor();
}

void XBrowse::insertRow(StdForm& f, db::Cursor& c) {
    // An empty grid gets its first row; otherwise a row goes after the current one.
    if (c.eof() && c.count() > 0) return;
    const int k = currentPosition(c);
    Rows rows = rowsOf(c);
    rows.insert(k, blankRow(c));
    renumber(c, rows);
    // The blank row is current, so that the user types into it.
    rearrange(f, c, rows, k + 1);
}

void XBrowse::deleteRow(StdForm& f, db::Cursor& c) {
    const int k = currentPosition(c);
    if (k > 0) {
        c.goTop();
        c.skip(k - 1);
        c.deleteRow();
    }
    Rows rows = rowsOf(c);
    // Setting 1/26 "0" closes the gap; otherwise the rows keep their numbers.
    if (sysmark::renumberDeletedLines() == "0") renumber(c, rows);
    // The row before the deleted one is current (the new first row when the first went).
    rearrange(f, c, rows, std::max(k - 1, 1));
}

void XBrowse::copyRow(db::Cursor& c) {
    QVector<QVariant> copy = blankRow(c);
    if (!c.eof())
        for (int i = 0; i < copy.size(); ++i)
            if (c.fields()[i].type != db::FieldType::Memo) copy[i] = c.value(i);
    c.append();
    for (int i = 0; i < copy.size(); ++i) c.setValue(i, copy[i]);
    grid_->reload();
    focusFirstColumn();
    // A copy always renumbers, whatever setting 1/26 says, and leaves the cursor
    // past its last row.
    const QString numberField = rowNumberField(c);
    int n = 0;
    for (c.goTop(); !c.eof(); c.skip())
        if (!numberField.isEmpty()) c.setValue(numberField, ++n);
    grid_->reload();
}

}  // namespace zv::fw
