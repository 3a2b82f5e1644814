#include "framework/controls/cursorgrid.h"

#include "framework/controls/bindable.h"
#include "framework/controls/controls.h"
#include "framework/controls/guard.h"
#include "framework/controls/keyfields.h"
#include "framework/controls/stdforms.h"

#include "services/db/cursor.h"
#include "services/messages.h"
#include "services/settings.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPointer>
#include <QProxyStyle>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace zv::fw {

namespace {

const QColor kCurrentRow(128, 255, 255);

// Reading a row moves the cursor; this puts it back where it was, past the end included.
class KeepPosition {
public:
    explicit KeepPosition(db::Cursor& c) : c_(c), recno_(c.recno()), eof_(c.eof()), bof_(c.bof()) {}
    ~KeepPosition() {
        if (eof_) {
            c_.goBottom();
            c_.skip(1);
            return;
        }
        if (!c_.go(recno_)) c_.goTop();
        if (bof_) c_.skip(-1);
    }
    KeepPosition(const KeepPosition&) = delete;
    KeepPosition& operator=(const KeepPosition&) = delete;

private:
    db::Cursor& c_;
    int recno_;
    bool eof_, bof_;
};

bool isNumber(const QVariant& v) {
    return v.metaType() == QMetaType::fromType<Decimal>() || v.metaType().id() == QMetaType::LongLong;
}

int columnOf(const QObject* editor) { return editor->property("gridColumn").toInt(); }

// The characters the widest value of a field takes as a column shows it: a
// number's whole digits, point and decimals (a setting's, see shownNumber), a date.
int shownWidth(const db::FieldDef& f, int decimalsAt) {
    switch (f.type) {
    case db::FieldType::Date: return 10;
    case db::FieldType::Numeric: {
        const QString d = decimalsAt > 0 ? getmark(decimalsAt, 1) : QString();
        const int decimals = decimalsAt <= 0 ? f.decimals : d.size() == 1 && d[0].isDigit() ? d.toInt() : 0;
        return f.width - (f.decimals > 0 ? f.decimals + 1 : 0) + (decimals > 0 ? decimals + 1 : 0);
    }
    default: return f.width;
    }
}

// The widths of the texts a column shows, each character's advance measured once:
// a grid's first page is a few thousand cells, and shaping each to measure it took
// longer than painting the page. Characters that draw as glyphs of their own (Latin,
// punctuation, CJK) add up to the shaped width but for kerning, which narrows as a
// rule and which the cell's margin covers; a text with any other character is
// shaped whole.
class TextWidths {
public:
    explicit TextWidths(const QFont& font) : fm_(font) {}
    int of(const QString& text) {
        qreal width = 0;
        for (const QChar c : text) {
            if (!ownGlyph(c.unicode())) return int(std::ceil(fm_.horizontalAdvance(text)));
            auto it = advances_.constFind(c.unicode());
            if (it == advances_.constEnd()) it = advances_.insert(c.unicode(), fm_.horizontalAdvance(c));
            width += *it;
        }
        return int(std::ceil(width));
    }

private:
    static bool ownGlyph(char16_t c) {
        return (c >= 0x20 && c < 0x0300) || (c >= 0x2000 && c < 0x2070) || (c >= 0x3000 && c < 0xA000) ||
               (c >= 0xF900 && c < 0xFB00) || (c >= 0xFF00 && c < 0xFFF0);
    }
    QFontMetricsF fm_;
    QHash<char16_t, qreal> advances_;
};

}  // namespace

QString rowNumberField(const db::Cursor& c) {
    for (const char* n : {"line_no", "no"})
        if (const int i = c.fieldIndex(n); i >= 0) {
            const db::FieldType t = c.fields()[i].type;
            if (t == db::FieldType::Numeric || t == db::FieldType::Integer) return n;
        }
    return {};
}

// ---------------------------------------------------------------- GridColumn

GridColumn::GridColumn(CursorGrid* grid, int n) : QObject(grid), grid_(grid), n_(n) { setObjectName(QString("Column%1").arg(n)); }

QString GridColumn::controlSource() const {
    const auto& specs = grid_->columnSpecs();
    return n_ <= specs.size() ? grid_->recordSource() + "." + specs[n_ - 1].field : QString();
}

void GridColumn::setFocus() {
    grid_->setFocus(Qt::OtherFocusReason);
    grid_->activate(std::max(grid_->currentRowNumber(), 1), n_);
}

// ---------------------------------------------------------------- CursorModel

CursorModel::CursorModel(CursorGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

db::Cursor* CursorModel::cursor() const { return grid_->cursor(); }

int CursorModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(recnos_.size()); }

int CursorModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : grid_->columns(); }

QVariant CursorModel::valueAt(int row, int column) const {
    db::Cursor* c = cursor();
    if (!c || row < 0 || row >= recnos_.size() || column < 0 || column >= grid_->columns()) return {};
    const ColumnSpec& spec = grid_->columnSpecs()[column];
    if (!spec.shown && c->fieldIndex(spec.field) < 0) return {};
    KeepPosition keep(*c);
    if (!c->go(recnos_[row])) return {};
    return spec.shown ? spec.shown(*c) : c->value(spec.field);
}

QString CursorModel::shownAt(int row, int column) const { return shownOf(valueAt(row, column), column); }

QString CursorModel::shownOf(const QVariant& v, int column) const {
    const ColumnSpec& spec = grid_->columnSpecs()[column];
    // The row counter counts lines: 1, not 1.0.
    if (v.metaType() == QMetaType::fromType<Decimal>() && spec.decimalsAt == kHeldDecimals)
        return v.value<Decimal>().toString(heldDecimals(v.value<Decimal>()));
    if (spec.decimalsAt == 0 && v.metaType() == QMetaType::fromType<Decimal>() && cursor() &&
        spec.field.compare(rowNumberField(*cursor()), Qt::CaseInsensitive) == 0)
        return v.value<Decimal>().toString(heldDecimals(v.value<Decimal>()));
    return shownNumber(v, spec.decimalsAt);
}

QColor CursorModel::colourAt(int row, const std::function<QColor(const db::Cursor&)>& colour) const {
    db::Cursor* c = cursor();
    if (!c || !colour || row < 0 || row >= recnos_.size()) return {};
    KeepPosition keep(*c);
    if (!c->go(recnos_[row])) return {};
    return colour(*c);
}

QVariant CursorModel::data(const QModelIndex& index, int role) const {
    std::optional<QVariant> value;
    return cellData(index, role, value);
}

void CursorModel::multiData(const QModelIndex& index, QModelRoleDataSpan roles) const {
    // A painted cell asks for all its roles at once: its row is visited and its
    // value made (a shown column's look-up) once for them all, not once a role.
    std::optional<QVariant> value;
    for (QModelRoleData& r : roles) r.setData(cellData(index, r.role(), value));
}

QVariant CursorModel::cellData(const QModelIndex& index, int role, std::optional<QVariant>& value) const {
    // Only these roles have values; a cell painted asks for many more.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::CheckStateRole &&
                             role != Qt::BackgroundRole && role != Qt::TextAlignmentRole && role != Qt::ToolTipRole))
        return {};
    if (role == Qt::ToolTipRole) return columnTip(index.column());
    if (role == Qt::BackgroundRole) {
        const QColor own = grid_->rowColourAt(index.row());
        if (own.isValid()) return own;
        return index.row() == highlight_ ? kCurrentRow : QColor(Qt::white);
    }
    if (!value) value = valueAt(index.row(), index.column());
    // A logical field is a check box in its cell (the grid's chkbox).
    if (isLogical(index.column())) {
        if (role == Qt::CheckStateRole) return value->toBool() ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::DisplayRole || role == Qt::EditRole) return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return shownOf(*value, index.column());
    case Qt::TextAlignmentRole:
        return isNumber(*value) ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
    }
}

QVariant CursorModel::columnTip(int column) const {
    if (column < 0 || column >= grid_->columns()) return {};
    const QString& tip = grid_->columnSpecs()[column].tip;
    return tip.isEmpty() ? QVariant() : QVariant(tip);
}

QVariant CursorModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role == Qt::ToolTipRole && o == Qt::Horizontal) return columnTip(section);
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Vertical) return section == highlight_ ? QStringLiteral("▶") : QString();
    return section < grid_->columns() ? grid_->columnSpecs()[section].caption : QString();
}

Qt::ItemFlags CursorModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.isValid() && grid_->isEditable(index.column() + 1) && !grid_->columnSpecs()[index.column()].shown)
        f |= isLogical(index.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

bool CursorModel::isLogical(int column) const {
    db::Cursor* c = cursor();
    if (!c || column < 0 || column >= grid_->columns()) return false;
    const ColumnSpec& spec = grid_->columnSpecs()[column];
    const int i = c->fieldIndex(spec.field);
    return i >= 0 && (spec.check || c->fields()[i].type == db::FieldType::Logical);
}

bool CursorModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    db::Cursor* c = cursor();
    StdForm* f = grid_->form();
    const bool check = role == Qt::CheckStateRole && isLogical(index.column());
    if ((role != Qt::EditRole && !check) || !c || !f || index.row() >= recnos_.size() || !c->go(recnos_[index.row()]))
        return false;
    const QString& field = grid_->columnSpecs()[index.column()].field;
    // What the window does with a stored value runs inside the guard: a failure is
    // reported and the typed value stays in the row.
    bool ok = false;
    const QString caption = grid_->columnSpecs()[index.column()].caption.trimmed();
    const int recno = c->recno();
    QVector<QVariant> before(c->fields().size());
    for (int i = 0; i < before.size(); ++i) before[i] = c->value(i);
    const bool done = guarded(grid_, caption.isEmpty() ? actionCaption(grid_) : caption, [&] {
        const bool ticked = value.toInt() == Qt::Checked;
        const bool logical = c->field(field).type == db::FieldType::Logical;
        const bool upper = grid_->columnSpecs()[index.column()].upper;
        const QString text = upper ? value.toString().toUpper() : value.toString();
        const QVariant typed = !check    ? typedValue(text, c->value(field))
                               : logical ? QVariant(ticked)
                                         : QVariant(qlonglong(ticked ? 1 : 0));
        // A cell refuses what its field cannot hold as a box does (a date outside
        // the years the program numbers and prints among them), named by its heading.
        if (const QString refused = check ? QString() : refusalMessage(c->field(field), caption, typed); !refused.isEmpty()) {
            msgbox(refused);
            return;
        }
        ok = f->storeValue(grid_->recordSource() + "." + field, typed);
        emit dataChanged(index, index);
        grid_->storeRefused_ = false;
        if (ok) emit grid_->valueStored(index.row() + 1, index.column() + 1);
    });
    if (ok && (!done || std::exchange(grid_->storeRefused_, false))) {
        // What the stored value set off failed (an amount it makes that its field
        // cannot hold): the row goes back as it was, and the cell stays open with
        // what was typed until it is put right.
        if (c->go(recno))
            for (int i = 0; i < before.size(); ++i) c->setValue(i, before[i]);
        // The row's other cells show what they hold again; the open cell keeps the typing.
        if (index.column() > 0) emit dataChanged(this->index(index.row(), 0), this->index(index.row(), index.column() - 1));
        if (index.column() + 1 < columnCount())
            emit dataChanged(this->index(index.row(), index.column() + 1), this->index(index.row(), columnCount() - 1));
        ok = false;
    }
    return ok;
}

void CursorModel::reload() {
    beginResetModel();
    recnos_.clear();
    keys_.clear();
    highlight_ = -1;
    if (db::Cursor* c = cursor()) {
        KeepPosition keep(*c);
        for (c->goTop(); !c->eof(); c->skip()) {
            recnos_ << c->recno();
            if (grid_->rowKey()) keys_ << grid_->rowKey()(*c);
        }
    }
    endResetModel();
}

void CursorModel::reloadByKey() {
    db::Cursor* c = cursor();
    if (!c || !grid_->rowKey() || keys_.size() != recnos_.size()) return reload();
    QVector<int> recnos;
    QStringList keys;
    QHash<QString, int> recnoOf;
    {
        KeepPosition keep(*c);
        for (c->goTop(); !c->eof(); c->skip()) {
            recnos << c->recno();
            keys << grid_->rowKey()(*c);
            recnoOf.insert(keys.back(), c->recno());
        }
    }
    if (recnoOf.size() != keys.size()) return reload();  // keys not unique
    highlight_ = -1;
    // The rows kept are those whose keys are still there, as long as they keep
    // their order; from the first one out of order on, the old rows go and the
    // new ones come.
    QVector<bool> stays(keys_.size());
    QHash<QString, int> newRow;
    for (int i = 0; i < keys.size(); ++i) newRow.insert(keys[i], i);
    int last = -1;
    bool ordered = true;
    for (int i = 0; i < keys_.size(); ++i) {
        const auto it = newRow.constFind(keys_[i]);
        if (it == newRow.constEnd()) continue;
        ordered = ordered && *it > last;
        last = *it;
        stays[i] = ordered;
    }
    for (int i = int(keys_.size()) - 1; i >= 0; --i) {
        if (stays[i]) continue;
        int first = i;
        while (first > 0 && !stays[first - 1]) --first;
        beginRemoveRows({}, first, i);
        recnos_.remove(first, i - first + 1);
        keys_.remove(first, i - first + 1);
        endRemoveRows();
        i = first;
    }
    for (int i = 0; i < keys_.size(); ++i) recnos_[i] = recnoOf.value(keys_[i]);
    for (int i = 0; i < keys.size();) {
        if (i < keys_.size() && keys_[i] == keys[i]) {
            ++i;
            continue;
        }
        // The new rows before the next row kept.
        int end = i;
        while (end < keys.size() && !(i < keys_.size() && keys_[i] == keys[end])) ++end;
        beginInsertRows({}, i, end - 1);
        for (int r = i; r < end; ++r) {
            recnos_.insert(r, recnos[r]);
            keys_.insert(r, keys[r]);
        }
        endInsertRows();
        i = end;
    }
    if (!recnos_.isEmpty()) {
        emit dataChanged(index(0, 0), index(int(recnos_.size()) - 1, columnCount() - 1));
        emit headerDataChanged(Qt::Vertical, 0, int(recnos_.size()) - 1);
    }
}

int CursorModel::rowOfCursor() const {
    db::Cursor* c = cursor();
    return !c || c->eof() ? -1 : int(recnos_.indexOf(c->recno()));
}

void CursorModel::moveCursorTo(int row) {
    db::Cursor* c = cursor();
    if (c && row >= 0 && row < recnos_.size()) c->go(recnos_[row]);
    setHighlight(row);
}

void CursorModel::setHighlight(int row) {
    if (row == highlight_) return;
    const int old = highlight_;
    highlight_ = row;
    for (int r : {old, row})
        if (r >= 0 && r < recnos_.size()) {
            emit dataChanged(index(r, 0), index(r, columnCount() - 1), {Qt::BackgroundRole});
            emit headerDataChanged(Qt::Vertical, r, r);
        }
}

// ---------------------------------------------------------------- GridDelegate

GridDelegate::GridDelegate(CursorGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // A cell in the colour of the grid's base is painted by the base already:
    // filling it once more for every cell is left out.
    if (option->backgroundBrush.style() == Qt::SolidPattern &&
        option->backgroundBrush.color() == option->palette.color(QPalette::Base))
        option->backgroundBrush = QBrush();
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const ColumnSpec& spec = grid_->columnSpecs()[index.column()];
    QWidget* editor = nullptr;
    if (!spec.keyCell.isEmpty()) {
        auto* box = new BGetKey(parent, "Text1");
        box->setInCell(true);
        for (auto it = spec.keyCell.begin(); it != spec.keyCell.end(); ++it) box->setProperty(it.key().toLatin1(), it.value());
        box->pcodecheck = spec.codeCheck;
        editor = box;
    } else {
        editor = QStyledItemDelegate::createEditor(parent, option, index);
    }
    editor->setProperty("gridColumn", index.column() + 1);
    // The grid's rule takes the right-click of an open cell too.
    if (spec.rightClick) editor->setContextMenuPolicy(Qt::NoContextMenu);
    // A cell takes no more than its field holds, as a box does.
    db::Cursor* c = grid_->cursor();
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && c && c->fieldIndex(spec.field) >= 0)
        line->setValidator(makeFieldValidator(c->field(spec.field), line));
    return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* box = qobject_cast<KeyBox*>(editor)) box->setText(index.data(Qt::EditRole).toString());
    else QStyledItemDelegate::setEditorData(editor, index);
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    QVariant typed;
    if (auto* box = qobject_cast<KeyBox*>(editor)) typed = box->text();
    else typed = editor->property(editor->metaObject()->userProperty().name());
    stored_ = model->setData(index, typed, Qt::EditRole);
}

bool GridDelegate::storeAndClose(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    stored_ = true;
    emit commitData(editor);
    // A refused value stays in its open cell with the focus, to be put right.
    if (!stored_) return false;
    // A store that made the grid read its rows again has closed the editor already:
    // the cell Tab leads to is taken here.
    if (editor->isVisible()) {
        emit closeEditor(editor, hint);
    } else if (hint == EditNextItem || hint == EditPreviousItem) {
        const QModelIndex next = grid_->moveCursor(
            hint == EditNextItem ? QAbstractItemView::MoveNext : QAbstractItemView::MovePrevious, Qt::NoModifier);
        if (next.isValid()) grid_->setCurrentIndex(next);
    }
    return true;
}

bool GridDelegate::eventFilter(QObject* o, QEvent* e) {
    auto* editor = qobject_cast<QWidget*>(o);
    auto* box = qobject_cast<KeyBox*>(o);
    if (editor && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (box && k->key() == Qt::Key_F2) {
            box->pick();
            return true;
        }
        if (k->key() >= Qt::Key_F3 && k->key() <= Qt::Key_F12) {
            grid_->functionKey(columnOf(editor), editor, k);
            return true;
        }
        const bool leaving = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab || k->key() == Qt::Key_Return ||
                             k->key() == Qt::Key_Enter || k->key() == Qt::Key_Up || k->key() == Qt::Key_Down;
        if (box && leaving && !box->check()) return true;
        if (isEnterKey(k)) {
            // Enter stores the cell and moves on, as the next box of a form.
            if (storeAndClose(editor, QAbstractItemDelegate::NoHint)) grid_->moveToNextCell();
            return true;
        }
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            storeAndClose(editor, k->key() == Qt::Key_Tab ? EditNextItem : EditPreviousItem);
            return true;
        }
    }
    // A double-click in an open cell is the grid's, as in a closed one: the typing is
    // stored first, so that the window's rule sees it.
    if (editor && !box && e->type() == QEvent::MouseButtonDblClick &&
        grid_->isSignalConnected(QMetaMethod::fromSignal(&CursorGrid::cellDoubleClicked))) {
        const int row = grid_->currentIndex().row() + 1, column = columnOf(editor);
        if (storeAndClose(editor, QAbstractItemDelegate::NoHint)) emit grid_->cellDoubleClicked(row, column);
        return true;
    }
    if (box && e->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        // A picker or a menu in front keeps the cell open; leaving it runs the check.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return true;
        if (!box->check()) {
            QTimer::singleShot(0, box, [box] { box->setFocus(Qt::OtherFocusReason); });
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(o, e);
}

// ---------------------------------------------------------------- CursorGrid

namespace {

// The application's style with the grids' line colour; one for every grid.
class GridStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* ret) const override {
        if (hint == SH_Table_GridLineColor) return int(QColor(0xa0, 0xa0, 0xa0).rgba());
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

QStyle* sharedGridStyle() {
    static QPointer<GridStyle> style;
    if (!style) {
        style = new GridStyle;
        style->setParent(qApp);
    }
    return style;
}

}  // namespace

CursorGrid::CursorGrid(QWidget* parent, const QString& name) : QTableView(parent), model_(new CursorModel(this)) {
    setObjectName(name);
    setModel(model_);
    setItemDelegate(new GridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setAlternatingRowColors(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Rows and headers 25 high; the user resizes neither.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(25);
    verticalHeader()->setMinimumWidth(18);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setFixedHeight(25);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    // The grid's lines and selection in the program's colours. A style sheet would
    // put every grid and its headers and scroll bars under a style sheet style of
    // their own, polished as each opens and slower to paint.
    setStyle(sharedGridStyle());
    QPalette p = palette();
    for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(g, QPalette::Highlight, QColor(0x33, 0x99, 0xff));
    setPalette(p);
}

StdForm* CursorGrid::form() const { return formOf(this); }

void CursorGrid::functionKey(int column, QWidget* from, QKeyEvent* e) {
    const ColumnSpec* spec = column > 0 && column <= specs_.size() ? &specs_[column - 1] : nullptr;
    if (spec && spec->functionKeys.contains(e->key())) {
        if (StdForm* f = form()) focusObject(f->objectAt(spec->functionKeys.value(e->key())));
        return;
    }
    if (takesFunctionKeys(column) && !(spec && spec->onlyOwnFunctionKeys)) handleFunctionKey(from, e);
}

db::Cursor* CursorGrid::cursor() const {
    StdForm* f = form();
    return f && !alias_.isEmpty() ? f->session().cursor(alias_) : nullptr;
}

void CursorGrid::bind(const QString& alias, const QVector<ColumnSpec>& columns) {
    alias_ = alias.toLower();
    specs_ = columns;
    qDeleteAll(columnObjects_);
    columnObjects_.clear();
    for (int n = 1; n <= specs_.size(); ++n) columnObjects_ << new GridColumn(this, n);
    reload();
    const QFontMetrics fm(font());
    TextWidths widths(font());
    db::Cursor* c = cursor();
    // The rows read so far (the first page of a long list) show whole.
    const int sampled = std::min(model_->rowCount(), 200);
    for (int i = 0; i < specs_.size(); ++i) {
        int chars = specs_[i].width;
        if (c && c->fieldIndex(specs_[i].field) >= 0) {
            const db::FieldDef& f = c->field(specs_[i].field);
            // A text longer than its column scrolls in the cell; a number or a date
            // is never cut.
            if (chars == 0) chars = std::min(f.width, 30);
            else if (f.type != db::FieldType::Char && f.type != db::FieldType::Memo)
                chars = std::max(chars, shownWidth(f, specs_[i].decimalsAt));
        }
        chars = std::max(chars, 4);
        int pixels = fm.averageCharWidth() * (chars + 2);
        for (int r = 0; r < sampled; ++r)
            pixels = std::max(pixels, widths.of(model_->index(r, i).data().toString()) + 2 * fm.averageCharWidth());
        // The heading shows whole, in the header's own font and margins.
        setColumnWidth(i, std::max(std::min(pixels, 60 * fm.averageCharWidth()), horizontalHeader()->sectionSizeHint(i)));
    }
}

QSize CursorGrid::sizeHint() const {
    // As wide as its columns, so a window opens showing them all where it has room.
    int width = verticalHeader()->sizeHint().width() + verticalScrollBar()->sizeHint().width() + 2 * frameWidth();
    for (int i = 0; i < columns(); ++i) width += columnWidth(i);
    const int height = linesAsked_ > 0 ? heightOfLines(linesAsked_) : QTableView::sizeHint().height();
    return {std::max(width, QTableView::sizeHint().width()), height};
}

int CursorGrid::heightOfLines(int lines) const {
    return horizontalHeader()->sizeHint().height() + lines * verticalHeader()->defaultSectionSize() + 2 * frameWidth();
}

void CursorGrid::setLinesShown(int asked, int least) {
    linesAsked_ = asked;
    setMinimumHeight(least > 0 ? heightOfLines(least) : 0);
    updateGeometry();
}

GridColumn* CursorGrid::column(int n) const { return n >= 1 && n <= columnObjects_.size() ? columnObjects_[n - 1] : nullptr; }

QColor CursorGrid::rowColourAt(int row) const { return rowColour_ ? model_->colourAt(row, rowColour_) : QColor(); }

void CursorGrid::reload() {
    // Reading the rows again closes an open cell; the grid keeps the focus the
    // cell had, so Enter and Tab go on from the current cell.
    QWidget* focused = QApplication::focusWidget();
    const bool hadFocus = focused && (focused == this || isAncestorOf(focused));
    {
        // The model's reset passes the current cell through the first one: the cell
        // stays in its column and the cursor where it is.
        const QScopedValueRollback<bool> reloading(reloading_, true);
        model_->reload();
    }
    followCursor();
    if (hadFocus && !hasFocus() && isVisible()) setFocus(Qt::OtherFocusReason);
}

void CursorGrid::reloadByKey() {
    const QScopedValueRollback<bool> reloading(reloading_, true);
    model_->reloadByKey();
    followCursor();
}

void CursorGrid::followCursor() {
    const int row = model_->rowOfCursor();
    if (row < 0) {
        selectionModel()->clearCurrentIndex();
        model_->setHighlight(-1);
        return;
    }
    // The cell stays in its column, also when the rows were read again.
    setCurrentIndex(model_->index(row, std::clamp(lastColumn_, 0, std::max(columns() - 1, 0))));
    model_->setHighlight(row);
}

int CursorGrid::currentRowNumber() const { return currentIndex().isValid() ? currentIndex().row() + 1 : 0; }
int CursorGrid::currentColumnNumber() const { return currentIndex().isValid() ? currentIndex().column() + 1 : 0; }

void CursorGrid::activate(int row, int column) {
    if (model_->rowCount() == 0 || columns() == 0) return;
    row = std::clamp(row, 1, model_->rowCount());
    column = std::clamp(column, 1, columns());
    setCurrentIndex(model_->index(row - 1, column - 1));
}

int CursorGrid::firstShownRow() const { return std::max(rowAt(0), 0) + 1; }
int CursorGrid::firstShownColumn() const { return std::max(columnAt(0), 0) + 1; }

bool CursorGrid::commitEditor() {
    QWidget* editor = QApplication::focusWidget();
    if (!editor || editor == this || !viewport()->isAncestorOf(editor)) return true;
    if (auto* box = qobject_cast<KeyBox*>(editor); box && !box->check()) return false;
    commitData(editor);
    return true;
}

void CursorGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (!current.isValid() || reloading_) return;
    lastColumn_ = current.column();
    if (previous.isValid() && previous != current && previous.column() < specs_.size() &&
        specs_[previous.column()].enteredAsLeft && previous.row() == model_->rowOfCursor())
        emit cellLeft(previous.row() + 1, previous.column() + 1);
    model_->moveCursorTo(current.row());
    if (current.row() != previous.row() || current.column() != previous.column())
        emit cellMoved(current.row() + 1, current.column() + 1);
}

void CursorGrid::focusInEvent(QFocusEvent* e) {
    if (focusKeepsNoRow_ && !currentIndex().isValid() && model_->rowOfCursor() < 0) {
        QWidget::focusInEvent(e);
        viewport()->update();
        return;
    }
    QTableView::focusInEvent(e);
}

void CursorGrid::keyPressEvent(QKeyEvent* e) {
    const int k = e->key();
    const int col = currentColumnNumber();
    if (k >= Qt::Key_F3 && k <= Qt::Key_F12) {
        functionKey(col, this, e);
        return;
    }
    if (k == Qt::Key_F2) {
        // A key cell picks as on a double-click; other cells have no pick.
        if (col > 0 && !specs_[col - 1].keyCell.isEmpty() && isEditable(col)) {
            edit(currentIndex());
            if (auto* box = qobject_cast<KeyBox*>(QApplication::focusWidget())) box->pick();
        }
        return;
    }
    if (k == Qt::Key_Return || k == Qt::Key_Enter) emit enterPressed(currentRowNumber(), col);
    if (k == Qt::Key_Down && allowAddNew_ && currentRowNumber() == model_->rowCount()) {
        // Moving down from the last row adds a blank row, after the open cell
        // stored what it holds (a code refused keeps the cell open).
        if (commitEditor()) appendRow(std::max(col, 1));
        return;
    }
    QTableView::keyPressEvent(e);
}

bool CursorGrid::focusNextPrevChild(bool next) {
    int first = 0, last = 0;
    for (int c = 1; c <= columns(); ++c)
        if (isEditable(c) && !isColumnHidden(c - 1)) {
            if (!first) first = c;
            last = c;
        }
    // Past the last cell that takes typing (before the first one, backwards) the
    // focus leaves the grid instead of going round it again.
    const int row = currentRowNumber(), column = currentColumnNumber();
    const bool atEnd = next ? row >= model_->rowCount() && column >= last : row <= 1 && column <= first;
    if (first && !atEnd) return QTableView::focusNextPrevChild(next);
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void CursorGrid::appendRow(int column) {
    if (db::Cursor* c = cursor()) {
        c->append();
        reload();
        activate(model_->rowCount(), column);
    }
}

int CursorGrid::nextEditableColumn(int after) const {
    // A column the window hides takes no typing, whatever its mask says.
    for (int n = after + 1; n <= columns(); ++n)
        if (isEditable(n) && !specs_[n - 1].shown && !isColumnHidden(n - 1)) return n;
    return 0;
}

void CursorGrid::moveToNextCell() {
    const int row = currentRowNumber(), col = currentColumnNumber();
    if (row == 0) return;
    // Cells of the row that take no typing are passed over (a grid without any walks
    // them all); the next row starts at its first cell, which numbers it.
    int next = nextEditableColumn(0) > 0 ? nextEditableColumn(col) : col < columns() ? col + 1 : 0;
    for (int n = col; next > 0 && n < next; ++n)
        if (specs_[n - 1].endsRow) next = 0;
    if (next > 0) activate(row, next);
    else if (row < model_->rowCount()) activate(row + 1, 1);
    else if (allowAddNew_) appendRow(1);
}

void CursorGrid::contextMenuEvent(QContextMenuEvent* e) {
    const QModelIndex at = indexAt(viewport()->mapFromGlobal(e->globalPos()));
    if (!at.isValid() || at.column() >= specs_.size() || !specs_[at.column()].rightClick) {
        QTableView::contextMenuEvent(e);
        return;
    }
    e->accept();
    // The rule works on the clicked row: it becomes the cursor's current row.
    if (at.row() != currentIndex().row()) setCurrentIndex(at);
    emit cellRightClicked(at.row() + 1, at.column() + 1);
}

void CursorGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    const QPersistentModelIndex at = indexAt(e->position().toPoint());
    QTableView::mouseDoubleClickEvent(e);
    // A double-click in a key cell opens it and runs its pick.
    if (auto* box = qobject_cast<KeyBox*>(QApplication::focusWidget()); box && viewport()->isAncestorOf(box)) {
        box->pick();
        return;
    }
    if (!at.isValid()) return;
    // The window's rule of the cell (a price history, a phrase, the row chosen).
    emit cellDoubleClicked(at.row() + 1, at.column() + 1);
    // A cell the click opened shows what the rule put into it.
    if (at.isValid())
        if (QWidget* editor = indexWidget(at)) itemDelegate()->setEditorData(editor, at);
}

}  // namespace zv::fw
