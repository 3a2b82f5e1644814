/*
 * Lets the user pick a record from a register table through a sorted, paged grid and hands its key
 * back to the calling form. runBrowse blanks the key variable, adds an empty work cursor and runs
 * the window, which fills that cursor page by page with queries from browseQuery. Sorting and
 * seeking restart the paging, while rowsBefore_ counts the rows skipped above the first one held,
 * so that scrolling or keys can fetch them later. Picking a row writes the variable that runBrowse
 * returns.
 */
#include "framework/windows/browsewindow.h"

#include "framework/controls/guard.h"

#include "framework/controls/controls.h"
#include "framework/controls/showgrid.h"
#include "framework/controls/stdforms.h"
#include "framework/controls/declarations.h"

#include "services/env.h"
#include "services/formats.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"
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
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QSet>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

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
    // Logical column indexes. A sort whose field is not among the columns contributes -1, which
    // matches no section and so paints nothing differently.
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
        p->drawRect(r.adjusted(0, 0, -1, -1));
        p->setPen(palette().color(QPalette::ButtonText));
        p->drawText(r.adjusted(3, 0, -3, 0), Qt::AlignCenter, model()->headerData(logical, Qt::Horizontal).toString());
        p->restore();
    }
};

// Paints the cells of the current sort column. The brush is set after the base class has filled
// the option, or the model's own background would replace it.
class SortCells : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& i) const override {
        QStyledItemDelegate::initStyleOption(o, i);
        o->backgroundBrush = kSortCells;
    }
};

class BrowseWindow : public PickWindow {
public:
    BrowseWindow(const BrowseSpec& spec, QWidget* parent)
        : PickWindow(spec.internalName, spec.caption, false, parent), spec_(spec) {
        StdForm* f = form();
        // The alias of the work cursor that runBrowse added before opening the window; without
        // such a cursor snapshot_ and pages_ stay null, and the later steps check for that.
        f->pFuture1 = env().text("cTfileBrs");
        auto* layout = new QVBoxLayout(form1());
        layout->setContentsMargins(6, 6, 6, 6);
        auto* top = new QHBoxLayout;
        sortBox_ = new QComboBox(form1());
        sortBox_->setObjectName("Combo1");
        sortBox_->setEditable(true);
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
        if (snapshot_) pages_ = new PagedRows(this, *snapshot_, {});
        grid_->setSource(f->pFuture1, spec.columns);
        g->cursorModel()->setHighlight(-1);
        g->setFocusKeepsNoRow(true);
        connect(g, &CursorGrid::cellMoved, this, [g] { g->cursorModel()->setHighlight(-1); });
        enterMovesOn(g);
        if (pages_) pages_->readOnScroll(g);
        g->installEventFilter(this);
        // Scrolled to the top of what is held, the rows before it are read.
        connect(g->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, g](int v) {
            if (v > 0 || rowsBefore_ <= 0) return;
            // The read waits until the scroll signal has returned, because it reloads the grid
            // that is still handling the scroll. The position is taken inside the delayed call, so
            // it reflects the state at that moment.
            QTimer::singleShot(0, this, [this, g] {
                const int before = snapshot_->count();
                const int row = g->currentRowNumber();
                const int column = std::max(1, g->currentColumnNumber());
                readPageBefore();
                g->reload();
                const int added = snapshot_->count() - before;
                if (row > 0) g->activate(row + added, column);
                // The scroll value is treated as a row count: moving to the number of added rows
                // keeps the new ones above the view and leaves the position off zero.
                g->verticalScrollBar()->setValue(added);
            });
        });
        grid_->setHandler(ShowGrid::Pick, [this] {
            // The variable is written only on a pick; after a cancel it still holds the blanks
            // runBrowse put there.
            if (!spec_.variable.isEmpty() && snapshot_) env().set(spec_.variable, paddedValue(*snapshot_, keyField()));
            finish();
        });
        grid_->setHandler(ShowGrid::Cancel, [this] { reject(); });
        onAction(
            sortBox_, &QComboBox::currentTextChanged, this, [this](const QString& t) { sortBy(t); }, windowTitle());
        f->setCondflag(kEditing);
        // Runs the first query with the initial sort while opened_ is still false, so sortBy does
        // not yet move the focus to a column.
        sortBy(sortBox_->currentText());
        opened_ = true;
        resize(std::clamp(g->horizontalHeader()->length() + 60, 640, 1200), 520);
        if (const QScreen* s = QApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
    }

    // The quick seek as the seek box is left: the first row whose sort key is at or
    // after the text, read through the sort's index with a page on either side of it;
    // past the end when none is.
    void seek() {
        if (!snapshot_) return;
        db::Cursor& c = *snapshot_;
        QString t = seekBox_->text().trimmed();
        RowQuery q = sortedQuery();
        // A date typed with its year counted from 1911 seeks the four-digit year the
        // sort text holds.
        static const QRegularExpression rocYear(QStringLiteral("^(\\d{1,3})(?=\\.|$)"));
        // Applies only when the sort has a date text and the session's format differs from its
        // widget form. Typing 95.03 becomes 2006.03 (95 + 1911), while 2006.03 stays, since four
        // digits before the dot do not match.
        if (!q.dateText.isEmpty() && dateFormatFor(sysmark::dateOrder()) != widgetDateFormat(dateFormatFor(sysmark::dateOrder())))
            if (const auto m = rocYear.match(t); m.hasMatch())
                t.replace(0, m.capturedLength(), QString::number(m.captured(1).toInt() + 1911));
        // A sort with its own order expression passes an empty field name here; otherwise the
        // first order field is compared. Empty text adds no condition, so the list restarts from
        // its top.
        if (!t.isEmpty()) q.where << Match{Match::SortsFrom, q.orderExpression.isEmpty() ? q.order.first() : QString(), t};
        rowsBefore_ = 0;
        // Nothing sorts at or after the text: the unfiltered list is loaded again and the cursor
        // is moved one past the last row held, which the eof test below relies on.
        if (pages_->restart(q) == 0 && !t.isEmpty()) {
            pages_->restart(sortedQuery());
            c.goBottom();
            c.skip(1);
        } else if (!t.isEmpty()) {
            // Both counts use the same sort, so the difference is the rows above the match: with
            // 1000 in the list and 400 from the match on, 600 lie before it.
            rowsBefore_ = countRows(sortedQuery()) - countRows(q);
            readPageBefore();
        }
        CursorGrid* g = grid_->grid();
        g->reload();
        g->followCursor();
        g->cursorModel()->setHighlight(-1);
        // Grid columns are numbered from one and columnOf from zero, hence the added 1; without a
        // sort the key column takes the focus.
        const int column = current_ >= 0 ? columnOf(spec_.sorts[current_].field) + 1 : 1;
        if (c.eof()) g->setFocus(Qt::OtherFocusReason);
        else if (GridColumn* col = g->column(column)) col->setFocus();
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == grid_->grid() && e->type() == QEvent::KeyPress) {
            // Rows before the found one are read from the database: inside the boundary.
            bool moved = false;
            const int key = static_cast<QKeyEvent*>(e)->key();
            // A failed read swallows the key, and so does a handled Home. For other keys the event
            // goes on to the grid, which makes the move itself, now with the earlier rows in
            // place.
            if (!guarded(this, windowTitle(), [&] { moved = towardsTheTop(key); }) || moved) return true;
        }
        if (o == seekBox_ && e->type() == QEvent::FocusOut) guarded(this, windowTitle(), [this] { seek(); });
        if (o == seekBox_ && e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(e)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                guarded(this, windowTitle(), [this] { seek(); });
                return true;
            }
        }
        return PickWindow::eventFilter(o, e);
    }

private:
    // The page of rows sorting just before the first row held, put in front of them;
    // the current row stays the row it was.
    void readPageBefore() {
        if (rowsBefore_ <= 0 || !snapshot_) return;
        db::Cursor& c = *snapshot_;
        const int take = std::min(rowsBefore_, int(PagedRows::kPage));
        RowQuery q = sortedQuery();
        // The rows not held are the first rowsBefore_ rows of the unfiltered sort, so the nearest
        // page ends there. With 600 before and pages of 100 rows, this reads from offset 500 and
        // leaves 500.
        q.offset = rowsBefore_ - take;
        q.limit = take;
        db::Cursor before(c.alias(), c.fields());
        const int read = appendRows(before, q);
        // Lowered even when nothing came back, so that an empty page is not requested again and
        // the count still reaches zero.
        rowsBefore_ -= take;
        if (read == 0) return;
        // Record numbers start at one, so 0 can stand for no current row. Row 3 becomes row 103
        // once 100 rows are put in front of it.
        const int current = c.eof() ? 0 : c.recno();
        const auto rowsOf = [](db::Cursor& from, QVector<QVector<QVariant>>& into) {
            for (from.goTop(); !from.eof(); from.skip()) {
                QVector<QVariant> row;
                for (int i = 0; i < from.fields().size(); ++i) row << from.value(i);
                into << row;
            }
        };
        QVector<QVector<QVariant>> rows;
        rowsOf(before, rows);
        rowsOf(c, rows);
        // The cursor is emptied and refilled in order, the earlier page first, so both sets of
        // rows must be copied out before this.
        c.clear();
        for (QVector<QVariant>& row : rows) c.appendRead(std::move(row));
        if (current == 0 || !c.go(current + read)) c.goTop();
    }

    // Up on the first row held and PageUp within a page of it first read the rows
    // before it, so that the grid moves on towards the top of the list; Home goes to
    // the list's first row. True when the key was taken here.
    bool towardsTheTop(int key) {
        if (!snapshot_) return false;
        CursorGrid* g = grid_->grid();
        const int row = g->currentRowNumber();
        const int column = std::max(1, g->currentColumnNumber());
        if (key == Qt::Key_Home) {
            if (rowsBefore_ > 0) {
                // Reading again from the start is needed only when rows were skipped; otherwise
                // the first row held is already the list's first.
                pages_->restart(sortedQuery());
                rowsBefore_ = 0;
                g->reload();
            }
            g->activate(1, column);
            return true;
        }
        // The rows that fit in the view, at least one: 400 pixels of height with rows of 20 give
        // 20.
        const int page = std::max(1, g->viewport()->height() / std::max(1, g->verticalHeader()->defaultSectionSize()));
        if (rowsBefore_ <= 0 || !((key == Qt::Key_Up && row <= 1) || (key == Qt::Key_PageUp && row <= page))) return false;
        const int before = snapshot_->count();
        readPageBefore();
        g->reload();
        // Returns to the same record at its new number. If 100 rows were added above row 1, it is
        // now row 101, and the Up key that follows moves to row 100.
        g->activate(row + snapshot_->count() - before, column);
        return false;
    }

    QString keyField() const { return spec_.columns.isEmpty() ? QString() : spec_.columns.first().field; }

    // Compares names without regard to case and counts from zero; -1 means that no column shows
    // the field.
    int columnOf(const QString& field) const {
        for (int i = 0; i < spec_.columns.size(); ++i)
            if (spec_.columns[i].field.compare(field, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }

    RowQuery sortedQuery() const { return browseQuery(spec_, current_); }

    // Text that equals no caption, possible because the combo box is editable, leaves current_ at
    // -1 and the list in key order.
    void sortBy(const QString& text) {
        CursorGrid* g = grid_->grid();
        // Must come before current_ is reset, since the old index is what tells which column loses
        // its green cells.
        if (current_ >= 0) g->setItemDelegateForColumn(columnOf(spec_.sorts[current_].field), nullptr);
        header_->highlighted = -1;
        current_ = -1;
        rowsBefore_ = 0;
        for (int i = 0; i < spec_.sorts.size(); ++i)
            if (spec_.sorts[i].caption == text) current_ = i;
        // A sort whose field the work cursor lacks is dropped, and key order is used instead.
        if (current_ >= 0 && snapshot_ && snapshot_->fieldIndex(spec_.sorts[current_].field) < 0) current_ = -1;
        if (pages_) pages_->restart(sortedQuery());
        if (current_ >= 0 && snapshot_) {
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
    // Belongs to the data session, not to this window; runBrowse closes it only after the window
    // has finished.
    db::Cursor* snapshot_ = nullptr;
    PagedRows* pages_ = nullptr;
    int rowsBefore_ = 0;  // rows of the list that sort before the first row held
    // Index into spec_.sorts; -1 means key order with no column marked.
    int current_ = -1;
    bool opened_ = false;
};

using Browses = Members<BrowseSpec, BrowseWindow>;

}  // namespace

// The spec must have at least one column, because the first is taken as the key without a check;
// runBrowse makes that check before opening the window.
RowQuery browseQuery(const BrowseSpec& spec, int sort) {
    const db::TableDef* t = db::Catalog::global().table(spec.table);
    const QString& key = spec.columns.first().field;
    RowQuery q{spec.table, {}, spec.derived, {}, {key}};
    // Only columns stored in the table are selected by name; the others come through the derived
    // list. The choice does not depend on the sort.
    for (const ColumnSpec& c : spec.columns)
        if (t && t->fieldIndex(c.field) >= 0) q.fields << c.field;
    if (sort < 0 || sort >= spec.sorts.size()) return q;
    const SortChoice& s = spec.sorts[sort];
    // A column made from other fields (a name looked up by its code) sorts as its
    // declaration says, or else by the field it is made from.
    QString field = s.field;
    for (const DerivedField& d : spec.derived)
        if (t && t->fieldIndex(field) < 0 && d.def.name.compare(field, Qt::CaseInsensitive) == 0) {
            // The declared SQL, with the table's name put in for its placeholder, takes over the
            // ordering; the key stays in order, and the date handling below is skipped.
            if (!d.sortSql.isEmpty()) {
                q.orderExpression = d.sortSql.arg(t->name);
                return q;
            }
            // A sort on the pay terms column, made from paytype and payday, thus orders by paytype
            // and then by the key, without regard to payday.
            if (!d.from.isEmpty()) field = d.from.first();
        }
    // When the sort is the key itself, order already holds it, and prepending would name it twice.
    if (field.compare(key, Qt::CaseInsensitive) != 0) q.order.prepend(field);
    // A year counted from 1911 sorts as the four-digit year does.
    if (s.key == SortChoice::DateText) q.dateText = widgetDateFormat(dateFormatFor(sysmark::dateOrder()));
    if (s.key == SortChoice::DateDigits) q.dateText = "yyyyMMdd";
    return q;
}

void registerBrowseWindow(const BrowseSpec& spec) {
    Browses::add(spec);
    declarations<BrowseSpec>().insert(spec.name.toLower(), spec);
}

// An unknown name, an unknown table or a spec without columns returns an empty string and leaves
// the key variable untouched, unlike a cancelled window, which returns blanks.
QString runBrowse(const QString& name, StdForm& caller) {
    const BrowseSpec* found = Browses::find(name);
    if (!found) return {};
    const BrowseSpec& spec = *found;
    const db::TableDef* t = db::Catalog::global().table(spec.table);
    if (!t || spec.columns.isEmpty()) return {};
    env().set(spec.variable, QString(t->field(spec.columns.first().field).width, ' '));
    db::DataSession& s = caller.session();
    db::DataSession::SelectGuard guard(s);
    const QString alias = tempfile("C");
    env().set("cTfileBrs", alias);
    // The window reads it a page at a time in the order of its sort.
    s.add(std::make_unique<db::Cursor>(alias, rowFields(browseQuery(spec, -1))));
    runPick(name, {}, &caller);
    s.close(alias);
    return env().text(spec.variable);
}

// Pay type 1 gives the first wording and every other value the second: type 1 with 30 days reads
// 貨到30期票. Decimal values are unwrapped explicitly, and other types go through the variant's
// integer conversion.
QString payTermsText(const QVariant& paytype, const QVariant& payday) {
    const auto number = [](const QVariant& v) {
        return v.metaType() == QMetaType::fromType<Decimal>() ? v.value<Decimal>().toInt64() : v.toLongLong();
    };
    return (number(paytype) == 1 ? QStringLiteral("貨到") : QStringLiteral("月結")) + QString::number(number(payday)) +
           QStringLiteral("期票");
}

DerivedField payTermsField(const QString& name) {
    // The order of the source fields fixes the arguments: v[0] is paytype and v[1] is payday. The
    // text column is 20 wide.
    return {db::C(name, 20), {"paytype", "payday"}, [](const QVariantList& v) { return QVariant(payTermsText(v[0], v[1])); }};
}

}  // namespace zv::fw
