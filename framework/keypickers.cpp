/*
 * Builds a picking window over the rows of a seek view from a start value on, and registers such
 * windows by name. The rows go page by page into a cursor added to the session of the window's own
 * form, and the grid shows that cursor. Scrolling or moving near the end queues the next page. A
 * pick leaves the key in the form's pKeyvalue and closes the window. The arguments are the start
 * value, then the row and the column for a placed window.
 */
#include "keypickers.h"

#include "stdforms.h"
#include "windowdeclarations.h"

#include "services/runtime.h"

#include <QApplication>
#include <QScreen>
#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace zv::fw {

namespace {

constexpr int kPage = 200;

// The picker's work list: the rows of the seek view from the start value on, read
// a page at a time.
class PagedList : public QObject {
public:
    PagedList(QObject* parent, db::Cursor& cursor, RowQuery query) : QObject(parent), c_(cursor), q_(std::move(query)) {}

    // Reads the next page; the current row stays where it was.
    void more() {
        // The offset is the number of rows read so far, and a page shorter than the limit ends the
        // list. 450 rows come as 200, 200 and 50; 400 rows need a third read that brings none.
        if (done_) return;
        // 0 stands for no current row; then, or when the old row cannot be reached, the cursor
        // goes to the top.
        const int current = c_.eof() ? 0 : c_.recno();
        q_.offset = loaded_;
        const int n = appendRows(c_, q_);
        loaded_ += n;
        done_ = n < q_.limit;
        if (current == 0 || !c_.go(current)) c_.goTop();
    }
    bool done() const { return done_; }

private:
    db::Cursor& c_;
    RowQuery q_;
    int loaded_ = 0;
    bool done_ = false;
};

}  // namespace

std::unique_ptr<PickWindow> makeKeyPicker(const KeyPickerSpec& spec, const QVariantList& args, QWidget* parent) {
    const db::ViewDef* view = db::Catalog::global().view(spec.seek.view);
    if (!view || view->rows != db::ViewRows::KeyAtLeast) throw db::SchemaError(spec.seek.view + " is not a seek view");
    auto w = std::make_unique<PickWindow>(spec.internalName, spec.seek.caption, false, parent);
    StdForm* f = w->form();
    // A missing argument gives an empty string, so no condition is added below and the list starts
    // at the first key.
    const QString start = args.value(0).toString();
    f->pKeyvalue = start;

    const QString key = view->paramField;
    RowQuery q{view->table, {key}, spec.derived, {}, view->order, kPage, 0};
    if (!start.trimmed().isEmpty()) q.where << Match{Match::AtLeast, key, start};
    // The key is in the field list already and is not added twice, whatever its case. Derived
    // columns are left out because the query receives them separately.
    for (const ColumnSpec& c : spec.seek.columns) {
        const bool derived = std::any_of(spec.derived.begin(), spec.derived.end(),
                                         [&](const DerivedField& d) { return d.def.name == c.field; });
        if (!derived && !q.fields.contains(c.field, Qt::CaseInsensitive)) q.fields << c.field;
    }
    db::DataSession& s = f->session();
    const QString alias = spec.seek.view.toLower();
    db::Cursor& c = s.add(std::make_unique<db::Cursor>(alias, rowFields(q)));
    auto* pages = new PagedList(w.get(), c, q);
    pages->more();
    c.goTop();

    auto* layout = new QVBoxLayout(w->form1());
    layout->setContentsMargins(6, 6, 6, 6);
    auto* grid = new ShowGrid(w->form1());
    layout->addWidget(grid);
    grid->setSource(alias, spec.seek.columns);
    CursorGrid* g = grid->grid();
    enterMovesOn(g);
    // Near the end of what was read, the next page is read once the grid is done
    // with the move that got there.
    auto fetch = [pages, g] {
        // Scrolling can report many positions before the queued read runs; the property lets one
        // read be pending at a time.
        if (pages->done() || g->property("fetching").toBool()) return;
        g->setProperty("fetching", true);
        // With the grid as context, the queued read is dropped if the grid is destroyed first.
        QTimer::singleShot(0, g, [pages, g] {
            pages->more();
            g->reload();
            g->setProperty("fetching", false);
        });
    };
    QObject::connect(g->verticalScrollBar(), &QScrollBar::valueChanged, w.get(), [g, fetch](int v) {
        if (v >= g->verticalScrollBar()->maximum() - 2) fetch();
    });
    QObject::connect(g, &CursorGrid::cellMoved, w.get(), [g, fetch](int row, int) {
        if (row >= g->cursorModel()->rowCount()) fetch();
    });
    // The answer is the key as stored, at its field's width.
    grid->setHandler(ShowGrid::Pick, [f, &c, key, grid] {
        f->pKeyvalue = paddedValue(c, key);
        closeWindowSet(grid);
    });
    // The work list goes with the picker.
    QObject::connect(w.get(), &QObject::destroyed, [&s, alias] { s.close(alias); });

    // Columns 300 wide give the minimum of 560, columns 900 wide give 960. The size must be set
    // before the centring below, which uses it.
    w->resize(std::max(560, g->horizontalHeader()->length() + 60), 420);
    if (spec.placed) {
        const QFontMetrics fm(w->font());
        // Row and column count in characters of the window's font: row 5 at a height of 16 gives y
        // = 80.
        w->move(args.value(2).toInt() * fm.averageCharWidth(), args.value(1).toInt() * fm.height());
    } else if (const QScreen* scr = QApplication::primaryScreen()) {
        w->move(scr->availableGeometry().center() - w->rect().center());
    }
    return w;
}

void registerKeyPicker(const KeyPickerSpec& spec) {
    // The factory holds its own copy of the spec, so the caller's need not outlive this call.
    registerPicker(spec.seek.name, [spec](const QVariantList& args, QWidget* parent) { return makeKeyPicker(spec, args, parent); });
    windowDeclarations().keyPickers.insert(spec.seek.name.toLower(), spec);
}

}  // namespace zv::fw
