/*
 * Pick lists over a table: the user sorts the rows, seeks in them and picks one, and the picked
 * key goes back to the caller through an environment variable. runBrowse() presets that variable,
 * reads the rows into a cursor under a temporary alias and puts the alias in cTfileBrs before it
 * runs the window, whose constructor looks it up there. The window holds the rows in the cursor,
 * which the grid shows, and in a list in memory, with the sort keys beside them. Sorting brings
 * all three into the same order, and the quick seek depends on that: it searches the keys and uses
 * the position found as a record number.
 */
#include "browsewindow.h"

#include "controls.h"
#include "showgrid.h"
#include "stdforms.h"
#include "windowdeclarations.h"

#include "services/env.h"
#include "services/formats.h"
#include "services/runtime.h"
#include "services/text.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QSet>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace zv::fw {

namespace {

const QColor kSortHeader(236, 236, 255);
const QColor kSortCells(128, 255, 128);
const QColor kPlainHeader(236, 233, 216);

// The header of a browse grid: the sortable columns' headers in the window colour,
// the sort column's pale blue.
class SortHeader : public QHeaderView {
public:
    explicit SortHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}
    // Column numbers counted from 0. A sort on a field that is not shown adds -1, which matches no
    // section.
    QSet<int> sortable;
    int highlighted = -1;

protected:
    void paintSection(QPainter* p, const QRect& r, int logical) const override {
        if (!sortable.contains(logical)) {
            QHeaderView::paintSection(p, r, logical);
            return;
        }
        p->save();
        p->fillRect(r, logical == highlighted ? kSortHeader : kPlainHeader);
        p->setPen(QColor(160, 160, 160));
        // One pixel less to the right and below, because drawRect() puts its outline that much
        // outside the rectangle it is given.
        p->drawRect(r.adjusted(0, 0, -1, -1));
        p->setPen(palette().color(QPalette::ButtonText));
        p->drawText(r.adjusted(3, 0, -3, 0), Qt::AlignCenter, model()->headerData(logical, Qt::Horizontal).toString());
        p->restore();
    }
};

// Colours the cells of the sort column. sortBy() sets it on that one column and takes it off again
// when the choice changes.
class SortCells : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& i) const override {
        QStyledItemDelegate::initStyleOption(o, i);
        // Set after the base call, which fills this brush from the model and would overwrite the
        // colour.
        o->backgroundBrush = kSortCells;
    }
};

// The window runBrowse() opens. The constructor reads the rows before the first sort, since
// sortRows() works from the copy in memory and refills the cursor from it.
class BrowseWindow : public PickWindow {
public:
    BrowseWindow(const BrowseSpec& spec, QWidget* parent) : PickWindow(spec.internalName, spec.caption, false, parent), spec_(spec) {
        StdForm* f = form();
        f->pFuture1 = env().text("cTfileBrs");
        auto* layout = new QVBoxLayout(form1());
        layout->setContentsMargins(6, 6, 6, 6);
        auto* top = new QHBoxLayout;
        sortBox_ = new QComboBox(form1());
        sortBox_->setObjectName("Combo1");
        sortBox_->setEditable(true);
        // Text typed in the box can select a choice but is not added to the list as a new one.
        sortBox_->setInsertPolicy(QComboBox::NoInsert);
        for (const SortChoice& s : spec.sorts) sortBox_->addItem(s.caption);
        seekBox_ = new QLineEdit(form1());
        seekBox_->setObjectName("Text1");
        seekBox_->installEventFilter(this);
        top->addWidget(new QLabel(QStringLiteral("排序欄位"), form1()));
        top->addWidget(sortBox_);
        top->addSpacing(16);
        top->addWidget(new QLabel(spec.seekLabel, form1()));
        top->addWidget(seekBox_, 1);
        layout->addLayout(top);

        grid_ = new ShowGrid(form1());
        CursorGrid* g = grid_->grid();
        header_ = new SortHeader(g);
        g->setHorizontalHeader(header_);
        header_->setSectionResizeMode(QHeaderView::Fixed);
        header_->setFixedHeight(25);
        header_->setHighlightSections(false);
        header_->setStretchLastSection(true);
        for (const SortChoice& s : spec.sorts) header_->sortable.insert(columnOf(s.field));
        layout->addWidget(grid_, 1);
        snapshot_ = f->session().cursor(f->pFuture1);
        readRows();
        grid_->setSource(f->pFuture1, spec.columns);
        g->cursorModel()->setHighlight(-1);
        // The highlight is put back to -1 after each cell move, as it is after opening, sorting
        // and seeking.
        connect(g, &CursorGrid::cellMoved, this, [g] { g->cursorModel()->setHighlight(-1); });
        enterMovesOn(g);
        // The variable is set before finish(), as runBrowse() reads it once the window is done.
        // The value comes from the row the cursor stands on, so moving the cursor changes what is
        // picked.
        grid_->setHandler(ShowGrid::Pick, [this] {
            if (!spec_.variable.isEmpty() && snapshot_) env().set(spec_.variable, paddedValue(*snapshot_, keyField()));
            finish();
        });
        grid_->setHandler(ShowGrid::Cancel, [this] { reject(); });
        // Connected this late because adding the first choice already changes the box's text, and
        // sortBy() needs the grid and the header. The first sort is therefore called by hand
        // below.
        connect(sortBox_, &QComboBox::currentTextChanged, this, &BrowseWindow::sortBy);
        f->setCondflag(kEditing);
        sortBy(sortBox_->currentText());
        // Set after the first sort, so that opening the window does not move the focus into the
        // grid; later sorts do.
        opened_ = true;
        // The width of the columns plus 60, kept between 640 and 1200: columns of 500 give 560 and
        // so 640, columns of 900 give 960.
        resize(std::clamp(g->horizontalHeader()->length() + 60, 640, 1200), 520);
        if (const QScreen* s = QApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
    }

    // The quick seek as the seek box is left.
    void seek() {
        if (!snapshot_) return;
        db::Cursor& c = *snapshot_;
        c.goTop();
        const QString t = seekBox_->text().trimmed();
        if (!t.isEmpty()) {
            const QByteArray typed = text::toCp950(t);
            // Finds the first key not below the typed text, compared as code page 950 bytes like
            // the keys. With the keys A01, A05 and B01, typing A03 finds position 1, which is
            // record 2, since records count from 1. A key's padding does no harm: a bare A05 sorts
            // just before the padded one and so finds it.
            const auto it = std::lower_bound(keys_.begin(), keys_.end(), typed);
            if (it == keys_.end()) {
                // Nothing is as high as the typed text: the cursor goes past the last row, and the
                // focus below goes to the grid as a whole instead of a column.
                c.goBottom();
                c.skip(1);
            } else {
                c.go(int(it - keys_.begin()) + 1);
            }
        }
        CursorGrid* g = grid_->grid();
        g->followCursor();
        g->cursorModel()->setHighlight(-1);
        // Grid columns count from 1, columnOf() from 0. Without a sort choice the first column
        // takes the focus.
        const int column = current_ >= 0 ? columnOf(spec_.sorts[current_].field) + 1 : 1;
        if (c.eof()) g->setFocus(Qt::OtherFocusReason);
        else if (GridColumn* col = g->column(column)) col->setFocus();
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == seekBox_ && e->type() == QEvent::FocusOut) seek();
        if (o == seekBox_ && e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(e)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                seek();
                // Enter is used up here, so that the window does not act on it as well.
                return true;
            }
        }
        return PickWindow::eventFilter(o, e);
    }

private:
    // The first column is the key: its value is what a pick returns, and runBrowse() sizes the
    // blank result by it.
    QString keyField() const { return spec_.columns.isEmpty() ? QString() : spec_.columns.first().field; }

    int columnOf(const QString& field) const {
        for (int i = 0; i < spec_.columns.size(); ++i)
            if (spec_.columns[i].field.compare(field, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }

    // Copies the rows with their values in the cursor's field order, which lets sortRows() use a
    // field's index on a row and write the values back by position.
    void readRows() {
        if (!snapshot_) return;
        db::Cursor& c = *snapshot_;
        for (c.goTop(); !c.eof(); c.skip()) {
            QVector<QVariant> r;
            r.reserve(c.fields().size());
            for (int i = 0; i < c.fields().size(); ++i) r << c.value(i);
            rows_ << r;
        }
        c.goTop();
    }

    // The sort key of a value: the stored text at its field's width, or the date's text.
    QByteArray keyOfValue(const QVariant& v, const db::FieldDef& f, SortChoice::Key kind) const {
        switch (kind) {
        case SortChoice::DateText: return text::toCp950(dtoc(v.toDate()));
        // 5 January 2024 becomes 20240105, so byte order is date order. A missing date becomes
        // eight blanks, which sort before any digit.
        case SortChoice::DateDigits: return v.toDate().isValid() ? v.toDate().toString("yyyyMMdd").toLatin1() : QByteArray(8, ' ');
        case SortChoice::Text: break;
        }
        QByteArray b = text::toCp950(shownText(v));
        // Padded to the field's width, so that A05 in a field of 6 gets three blanks; a longer
        // text is not cut.
        if (b.size() < f.width) b.append(QByteArray(f.width - b.size(), ' '));
        return b;
    }

    // Sorts the snapshot on a choice (stable: equal keys keep their order) and
    // writes it back in that order.
    void sortRows(const SortChoice& s) {
        db::Cursor& c = *snapshot_;
        const int fi = c.fieldIndex(s.field);
        // An unknown field leaves the rows, the keys and the cursor as they were, still matching
        // each other.
        if (fi < 0) return;
        const db::FieldDef& f = c.fields()[fi];
        QVector<QByteArray> keys;
        keys.reserve(rows_.size());
        // The keys are made once per row, so the comparisons of the sort convert nothing.
        for (const auto& r : rows_) keys << keyOfValue(r[fi], f, s.key);
        QVector<int> order(rows_.size());
        // Row numbers are sorted instead of rows: the keys B, A, A give the order 1, 2, 0. If the
        // numbers come out ascending, no row has moved.
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] < keys[b]; });
        keys_.clear();
        if (std::is_sorted(order.begin(), order.end())) {
            // Already in this order (the snapshot is read in key order): nothing to move.
            keys_ = std::move(keys);
            return;
        }
        QVector<QVector<QVariant>> sorted;
        sorted.reserve(rows_.size());
        for (int i : order) {
            sorted << rows_[i];
            keys_ << keys[i];
        }
        rows_ = std::move(sorted);
        // Refilled from the top, so that record n is row n - 1 of the list and of the keys, as
        // seek() expects.
        c.clear();
        for (const auto& r : rows_) {
            c.append();
            for (int i = 0; i < r.size(); ++i) c.setValue(i, r[i]);
        }
    }

    void sortBy(const QString& text) {
        CursorGrid* g = grid_->grid();
        if (current_ >= 0) g->setItemDelegateForColumn(columnOf(spec_.sorts[current_].field), nullptr);
        header_->highlighted = -1;
        current_ = -1;
        // The caption must match exactly. While other text is being typed there is no sort column,
        // and the rows stay in their last order.
        for (int i = 0; i < spec_.sorts.size(); ++i)
            if (spec_.sorts[i].caption == text) current_ = i;
        if (current_ >= 0 && snapshot_) {
            sortRows(spec_.sorts[current_]);
            const int col = columnOf(spec_.sorts[current_].field);
            header_->highlighted = col;
            g->setItemDelegateForColumn(col, new SortCells(g));
        }
        if (snapshot_) snapshot_->goTop();
        g->reload();
        g->cursorModel()->setHighlight(-1);
        header_->viewport()->update();
        if (current_ >= 0 && opened_)
            if (GridColumn* col = g->column(columnOf(spec_.sorts[current_].field) + 1)) col->setFocus();
    }

    BrowseSpec spec_;
    QComboBox* sortBox_;
    QLineEdit* seekBox_;
    ShowGrid* grid_;
    SortHeader* header_;
    // Points at the session's cursor and stays nullptr when there is none; code that uses it
    // checks for that first.
    db::Cursor* snapshot_ = nullptr;
    QVector<QVector<QVariant>> rows_;
    QVector<QByteArray> keys_;   // the sort keys in the snapshot's order
    int current_ = -1;
    bool opened_ = false;
};

using Browses = Members<BrowseSpec, BrowseWindow>;

}  // namespace

// The declaration goes to two places: the list runBrowse() searches, and the window declarations,
// under the name in lower case.
void registerBrowseWindow(const BrowseSpec& spec) {
    Browses::add(spec);
    windowDeclarations().browses.insert(spec.name.toLower(), spec);
}

// Returns the picked key, blanks of the key's width when the user cancels, and an empty text when
// the name or its table is unknown or no column is declared.
QString runBrowse(const QString& name, StdForm& caller) {
    const BrowseSpec* found = Browses::find(name);
    if (!found) return {};
    const BrowseSpec& spec = *found;
    const db::TableDef* t = db::Catalog::global().table(spec.table);
    if (!t || spec.columns.isEmpty()) return {};
    // Preset because a cancelled window leaves the variable alone: for a key of width 6 the result
    // is then six blanks, not the key of an earlier pick.
    env().set(spec.variable, QString(t->field(spec.columns.first().field).width, ' '));
    RowQuery q{spec.table, {}, spec.derived, {}, {spec.columns.first().field}, 0, 0};
    // Columns that are no field of the table are left out here; the declaration's derived fields
    // are handed over separately.
    for (const ColumnSpec& c : spec.columns)
        if (t->fieldIndex(c.field) >= 0) q.fields << c.field;
    db::DataSession& s = caller.session();
    db::DataSession::SelectGuard guard(s);
    const QString alias = tempfile("C");
    env().set("cTfileBrs", alias);
    s.add(selectRows(alias, q));
    runPick(name, {}, &caller);
    // Closed only after runPick() has returned, since the window works on this cursor through a
    // pointer.
    s.close(alias);
    return env().text(spec.variable);
}

// Type 1 with 30 days gives 貨到30期票, any other type 月結30期票. Both values may be a Decimal or a plain
// number, and a null counts as 0.
QString payTermsText(const QVariant& paytype, const QVariant& payday) {
    const auto number = [](const QVariant& v) {
        return v.metaType() == QMetaType::fromType<Decimal>() ? v.value<Decimal>().toInt64() : v.toLongLong();
    };
    return (number(paytype) == 1 ? QStringLiteral("貨到") : QStringLiteral("月結")) + QString::number(number(payday)) +
           QStringLiteral("期票");
}

// The order of the two field names matters: the function takes the type from v[0] and the days
// from v[1].
DerivedField payTermsField(const QString& name) {
    return {db::C(name, 20), {"paytype", "payday"}, [](const QVariantList& v) { return QVariant(payTermsText(v[0], v[1])); }};
}

}  // namespace zv::fw
