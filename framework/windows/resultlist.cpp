/*
 * Shows the selected cursor of the form's session in a pick grid and hands back one field of the
 * chosen row. A pick or a double-click ends in choose(), quitting in reject(), and both store
 * their value through give(), from where answer() returns it. runResultList expects the caller to
 * have selected the cursor; runResultListOver does that for a cursor it is handed and cleans up
 * afterwards. resultFields tells a caller beforehand which fields the cursor needs.
 */
#include "framework/windows/resultlist.h"

#include "framework/controls/guard.h"

#include "framework/controls/pickparts.h"
#include "framework/controls/showgrid.h"
#include "framework/controls/stdforms.h"
#include "framework/controls/declarations.h"

#include "services/env.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace zv::fw {

namespace {

// The field a double-click in column n (from 0) answers; empty for none.
QString doubleClickField(const ResultListSpec& spec, int column) {
    // A column past the end of the list gives an empty name: with fields "", "code", only the
    // second column answers.
    if (!spec.doubleClickFields.isEmpty()) return spec.doubleClickFields.value(column);
    return column <= 1 && !spec.columns.isEmpty() ? spec.columns.first().field : QString();
}

// The pointer leads into `spec.derived` and is valid only while that spec lives unchanged.
const DerivedField* derivedField(const ResultListSpec& spec, const QString& name) {
    for (const DerivedField& d : spec.derived)
        if (d.def.name.compare(name, Qt::CaseInsensitive) == 0) return &d;
    return nullptr;
}

// The columns as the grid draws them: a derived one is made from its row.
QVector<ColumnSpec> drawnColumns(const ResultListSpec& spec) {
    QVector<ColumnSpec> out = spec.columns;
    // Each lambda copies its derived field, so the columns do not depend on `spec` afterwards. The
    // source values are handed to `make` in the order of `from`, which it must expect.
    for (ColumnSpec& c : out)
        if (const DerivedField* d = derivedField(spec, c.field))
            c.shown = [d = *d](const db::Cursor& row) {
                QVariantList from;
                for (const QString& f : d.from) from << row.value(f);
                return d.make(from);
            };
    return out;
}

class ResultListWindow : public PickWindow {
public:
    ResultListWindow(const ResultListSpec& spec, QWidget* parent)
        : PickWindow(spec.name, spec.caption, false, parent), spec_(spec) {
        auto* layout = new QVBoxLayout(form1());
        layout->setContentsMargins(6, 6, 6, 6);
        grid_ = new ShowGrid(form1());
        layout->addWidget(grid_);
        db::Cursor* c = form()->session().selected();
        grid_->setSource(c ? c->alias() : QString(), drawnColumns(spec));
        CursorGrid* g = grid_->grid();
        if (!spec.highlightRow) {
            // The highlight is taken off at the start and again after each move to another cell.
            g->cursorModel()->setHighlight(-1);
            connect(g, &CursorGrid::cellMoved, this, [g] { g->cursorModel()->setHighlight(-1); });
        }
        // Mouse events of an item view arrive at its viewport, so the filter has to sit there and
        // not on the grid.
        g->viewport()->installEventFilter(this);
        // Only a cursor filled page by page has a pager; one handed over whole needs no reading
        // on.
        if (c)
            if (PagedRows* pages = PagedRows::of(*c)) pages->readOnScroll(g);
        grid_->setHandler(ShowGrid::Pick, [this] { choose(spec_.columns.isEmpty() ? QString() : spec_.columns.first().field); });
        grid_->setHandler(ShowGrid::Cancel, [this] { reject(); });
        // The width stays within 560 and 1100: a header of 300 gives 560, one of 900 gives 960,
        // one of 1300 gives 1100.
        resize(std::clamp(g->horizontalHeader()->length() + 60, 560, 1100), 440);
        if (const QScreen* s = QApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
    }

    QVariant answer() const override { return form()->pKeyvalue; }

    void reject() override {
        // A list that writes a variable reports quitting as kNoShow, and its `quitAnswer` is not
        // used.
        give(spec_.writesVariable.isEmpty() ? spec_.quitAnswer : kNoShow);
        PickWindow::reject();
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // Everything but a double-click in the viewport goes on to the base class. A double-click
        // there is consumed, also on empty space or on a column without an answer.
        if (e->type() != QEvent::MouseButtonDblClick || o != grid_->grid()->viewport()) return PickWindow::eventFilter(o, e);
        CursorGrid* g = grid_->grid();
        const QModelIndex i = g->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
        if (!i.isValid()) return true;
        const QString field = doubleClickField(spec_, i.column());
        if (!field.isEmpty())
            guarded(this, windowTitle(), [&] {
                // The clicked row is made current first, because choose() reads from the cursor's
                // current row. The model counts rows from 0, activate from 1.
                g->activate(i.row() + 1, 1);
                choose(field);
            });
        return true;
    }

private:
    void choose(const QString& field) {
        db::Cursor* c = grid_->grid()->cursor();
        // Without a cursor, or with a field it does not hold, the answer is empty and the window
        // closes all the same.
        give(c && c->fieldIndex(field) >= 0 ? paddedValue(*c, field) : QString());
        finish();
    }

    void give(const QString& value) {
        form()->pKeyvalue = value;
        // Sets the variable without asking whether it exists, unlike the query window's write().
        if (!spec_.writesVariable.isEmpty()) env().set(spec_.writesVariable, value);
    }

    ResultListSpec spec_;
    ShowGrid* grid_;
};

using Lists = Members<ResultListSpec, ResultListWindow>;

}  // namespace

void registerResultList(const ResultListSpec& spec) {
    Lists::add(spec);
    declarations<ResultListSpec>().insert(spec.name.toLower(), spec);
}

const ResultListSpec* resultList(const QString& name) { return Lists::find(name); }

// A derived column is replaced by its sources, and repeats are dropped whatever their case.
// Columns code and name, with name made from code and kind, plus a double-click field CODE, give
// code, kind.
QStringList resultFields(const ResultListSpec& spec) {
    QStringList out;
    auto need = [&out](const QString& f) {
        if (!f.isEmpty() && !out.contains(f, Qt::CaseInsensitive)) out << f;
    };
    for (const ColumnSpec& c : spec.columns) {
        if (const DerivedField* d = derivedField(spec, c.field))
            for (const QString& f : d->from) need(f);
        else need(c.field);
    }
    for (const QString& f : spec.doubleClickFields) need(f);
    return out;
}

QString runResultList(const QString& name, QWidget* caller) { return runPick(name, {}, caller).toString(); }

QString runResultListOver(StdForm& form, std::unique_ptr<db::Cursor> rows, const QString& name, QWidget* caller) {
    db::DataSession& s = form.session();
    const QString before = s.selectedAlias();
    // Read before the move below, which leaves `rows` empty.
    const QString alias = rows->alias();
    s.add(std::move(rows));
    s.select(alias);
    QString answer;
    try {
        answer = runResultList(name, caller);
    } catch (...) {
        s.close(alias);
        s.select(before);
        throw;
    }
    s.close(alias);
    s.select(before);
    return answer;
}

}  // namespace zv::fw
