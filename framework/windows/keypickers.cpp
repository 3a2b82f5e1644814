/*
 * Turns a picker declaration into a query and a window that shows its rows. keyPickerQuery derives
 * the query from the seek view; makeKeyPicker adds a cursor for it to the form's session, lets
 * PagedRows fill that cursor and sets a grid over it. registerKeyPicker stores a factory that
 * repeats this at each opening with that opening's arguments.
 */
#include "framework/windows/keypickers.h"

#include "framework/controls/stdforms.h"
#include "framework/controls/declarations.h"

#include "services/runtime.h"

#include <QApplication>
#include <QScreen>
#include <QHeaderView>
#include <QVBoxLayout>

namespace zv::fw {

// Throws SchemaError unless the view exists and is of the KeyAtLeast kind. The key goes in as the
// first field, which makeKeyPicker relies on. A start value that is not blank is compared
// untrimmed.
RowQuery keyPickerQuery(const KeyPickerSpec& spec, const QString& start) {
    const db::ViewDef* view = db::Catalog::global().view(spec.seek.view);
    if (!view || view->rows != db::ViewRows::KeyAtLeast) throw db::SchemaError(spec.seek.view + " is not a seek view");
    const QString key = view->paramField;
    RowQuery q{view->table, {key}, spec.derived, {}, view->order};
    if (!start.trimmed().isEmpty()) q.where << Match{Match::AtLeast, key, start};
    for (const ColumnSpec& c : spec.seek.columns) {
        // A derived column is no field of the table, so it must stay out of `fields`; the query
        // carries it through `spec.derived`.
        const bool derived =
            std::any_of(spec.derived.begin(), spec.derived.end(), [&](const DerivedField& d) { return d.def.name == c.field; });
        if (!derived && !q.fields.contains(c.field, Qt::CaseInsensitive)) q.fields << c.field;
    }
    return q;
}

std::unique_ptr<PickWindow> makeKeyPicker(const KeyPickerSpec& spec, const QVariantList& args, QWidget* parent) {
    const QString start = args.value(0).toString();
    const RowQuery q = keyPickerQuery(spec, start);
    auto w = std::make_unique<PickWindow>(spec.internalName, spec.seek.caption, false, parent);
    StdForm* f = w->form();
    f->pKeyvalue = start;

    const QString key = q.fields.first();
    db::DataSession& s = f->session();
    const QString alias = spec.seek.view.toLower();
    db::Cursor& c = s.add(std::make_unique<db::Cursor>(alias, rowFields(q)));
    // The window is the pager's parent, so the pager lives as long as the grid that scrolls it.
    auto* pages = new PagedRows(w.get(), c, {});
    pages->restart(q);

    auto* layout = new QVBoxLayout(w->form1());
    layout->setContentsMargins(6, 6, 6, 6);
    auto* grid = new ShowGrid(w->form1());
    layout->addWidget(grid);
    grid->setSource(alias, spec.seek.columns);
    CursorGrid* g = grid->grid();
    enterMovesOn(g);
    pages->readOnScroll(g);
    // The answer is the key as stored, at its field's width.
    grid->setHandler(ShowGrid::Pick, [f, &c, key, grid] {
        f->pKeyvalue = paddedValue(c, key);
        closeWindowSet(grid);
    });
    // The work list goes with the picker.
    QObject::connect(w.get(), &QObject::destroyed, [&s, alias] { s.close(alias); });

    // A header 400 wide gives 560, one 700 wide gives 760.
    w->resize(std::max(560, g->horizontalHeader()->length() + 60), 420);
    // A missing row or column argument counts as 0.
    if (spec.placed) {
        placeAtCell(w.get(), args.value(1).toInt(), args.value(2).toInt());
    } else if (const QScreen* scr = QApplication::primaryScreen()) {
        w->move(scr->availableGeometry().center() - w->rect().center());
    }
    return w;
}

void registerKeyPicker(const KeyPickerSpec& spec) {
    // The lambda keeps its own copy of the declaration, so the caller's may go away.
    registerPicker(spec.seek.name,
                   [spec](const QVariantList& args, QWidget* parent) { return makeKeyPicker(spec, args, parent); });
    declarations<KeyPickerSpec>().insert(spec.seek.name.toLower(), spec);
}

}  // namespace zv::fw
