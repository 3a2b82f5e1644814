/*
 * Builds a whole entry window in the constructor from its specification: opens the views, gives
 * the command bar and the navigator the same tables and key, then places the key box, the fields
 * and the line grids. A field's control comes from a registered factory if there is one, else from
 * the built-in kinds, and then gets its settings, binding and width. The views must be open before
 * the fields are made, since a width may be read from the cursor. Captions are aligned once the
 * grid is filled.
 */
#include "entryform.h"

#include "docviews.h"

#include "services/runtime.h"

#include <QHash>
#include <QLabel>
#include <QVBoxLayout>

namespace zv::fw {

namespace {
// Created on the first call, so a registration made during static initialisation finds the table
// ready whatever the order of the files.
QHash<int, FieldFactory>& factories() {
    static QHash<int, FieldFactory> f;
    return f;
}

// Controls with a caption of their own (a label and a box) span the caption's
// column and the control's.
bool ownCaption(FieldKind k) { return k == FieldKind::Input || k == FieldKind::Key; }

// The bound box of a control: itself, or its Text1.
Bindable* bindableOf(QWidget* w) {
    // The control itself is preferred over its inner box; null when neither can be bound, and
    // `makeField` then skips the binding.
    if (auto* b = dynamic_cast<Bindable*>(w)) return b;
    return dynamic_cast<Bindable*>(zv::objectAtPath(w, "Text1"));
}

// Qt would accept an unknown name as a new dynamic property without complaint, so the name is
// looked up first and a misspelt setting stops the window with an error.
void applyProps(QObject* o, const QString& field, const QVariantMap& props) {
    for (auto it = props.begin(); it != props.end(); ++it) {
        if (o->metaObject()->indexOfProperty(it.key().toLatin1()) < 0)
            throw db::SchemaError(QString("field %1 has no setting %2").arg(field, it.key()));
        o->setProperty(it.key().toLatin1(), it.value());
    }
}
}  // namespace

// A second registration of a kind replaces the first, and one for a built-in kind takes its place.
// It affects only fields made afterwards.
void registerFieldKind(FieldKind kind, FieldFactory f) { factories().insert(int(kind), std::move(f)); }

EntryForm::EntryForm(const EntrySpec& spec, QWidget* parent)
    : StdForm(spec.name, spec.caption, spec.ownSession, parent), spec_(spec) {
    header_ = &openView(spec.header);
    for (const QString& d : spec.details) openView(d);
    session().select(spec.header);
    if (!spec.details.isEmpty()) requeryDetails(session(), spec.details);

    auto* layout = new QVBoxLayout(form1());
    layout->setContentsMargins(8, 6, 8, 6);
    bar_ = new CmdMenu(form1());
    bar_->ptablename = spec.header;
    bar_->pmainfield = spec.key;
    bar_->potom = bar_->pviewdbf = !spec.details.isEmpty();
    nav_ = new FPointer(form1());
    nav_->ptablename = spec.header;
    nav_->pmainkey = spec.key;
    nav_->potom = nav_->pviewdbf = !spec.details.isEmpty();
    // The bar and the navigator take at most ten details, in the order of the specification.
    for (int i = 0; i < spec.details.size() && i < 10; ++i) bar_->pitemtable[i] = nav_->pitemtable[i] = spec.details[i];

    grid_ = new QGridLayout;
    grid_->setHorizontalSpacing(10);
    grid_->setVerticalSpacing(6);
    int firstRow = 0;
    if (!spec.key.isEmpty()) {
        // The window's own number: typed only while adding, refused when on file.
        const db::ViewDef* v = db::Catalog::global().view(spec.header);
        const QString table = v ? v->table : QString();
        auto* keyBox = new FGetKey(form1(), "Fgetkey1", spec.keyCaption);
        keyBox->pmainkey = true;
        // Without a picker of its own, a header view over the table `goods` gets the picker
        // `seekgoods`.
        keyBox->pshowform = spec.keyPicker.isEmpty() ? "seek" + table : spec.keyPicker;
        keyBox->pshowselect = table;
        keyBox->pshowkey = spec.key;
        keyBox->text1()->setControlSource(spec.header + "." + spec.key);
        grid_->addWidget(keyBox, 0, 0, 1, 2);
        firstRow = 1;
    }
    for (const FieldSpec& f : spec.fields) {
        QWidget* w = makeField(f);
        // A column of the specification is two grid columns, and the key box pushes the fields
        // down one row. With a key, a text field at row 0, column 1 has its caption at grid row 1,
        // column 2 and its box in column 3.
        const int row = f.row + firstRow, col = f.column * 2;
        if (ownCaption(f.kind)) {
            grid_->addWidget(w, row, col, 1, 2);
            continue;
        }
        // A check box and a label show the caption themselves, so a second one beside them would
        // repeat it.
        if (f.kind != FieldKind::Check && f.kind != FieldKind::Label && !f.caption.isEmpty())
            grid_->addWidget(new SLabel(form1(), "L" + f.name, f.caption), row, col);
        grid_->addWidget(w, row, col + 1);
    }
    // This is the empty column past the last one used; it takes the spare width, so the fields
    // stay together at the left.
    grid_->setColumnStretch(grid_->columnCount(), 1);
    alignCaptions();
    layout->addWidget(bar_);
    layout->addLayout(grid_);
    for (const GridSpec& g : spec.grids) {
        auto* x = new XBrowse(form1(), g.name);
        x->setup(g);
        // A grid other than Xbrowse1 needs the path to its own first column: Xbrowse2 gives
        // `form1.xbrowse2.grid1.column1`.
        if (g.name.compare("Xbrowse1", Qt::CaseInsensitive) != 0) x->pbrowcolname = "form1." + g.name.toLower() + ".grid1.column1";
        layout->addWidget(x, 1);
    }
    // With no grid to take the spare height, the stretch keeps the navigator at the bottom.
    if (spec.grids.isEmpty()) layout->addStretch();
    layout->addWidget(nav_);
}

void EntryForm::alignCaptions() {
    // Captions of one column line up: the labels of the boxes with a caption of
    // their own are as wide as the widest caption of their column.
    QHash<int, int> widest;
    QHash<int, QVector<QLabel*>> labels;
    for (int i = 0; i < grid_->count(); ++i) {
        int row = 0, col = 0, rs = 0, cs = 0;
        grid_->getItemPosition(i, &row, &col, &rs, &cs);
        QWidget* w = grid_->itemAt(i)->widget();
        auto* label = qobject_cast<QLabel*>(w);
        if (!label && cs == 2) label = qobject_cast<QLabel*>(zv::objectAtPath(w, "Label1"));
        // Captions sit in even columns; a label in an odd one is a field's control and must not
        // widen them.
        if (!label || (cs != 2 && col % 2 != 0)) continue;
        widest[col] = std::max(widest.value(col), label->sizeHint().width());
        labels[col] << label;
    }
    // Captions 40 and 64 pixels wide in one column both get a minimum of 64, so the boxes after
    // them start level.
    for (auto it = labels.begin(); it != labels.end(); ++it)
        for (QLabel* l : *it) l->setMinimumWidth(widest[it.key()]);
}

QWidget* EntryForm::control(const QString& name) const { return qobject_cast<QWidget*>(zv::objectAtPath(form1(), name)); }

QWidget* EntryForm::makeField(const FieldSpec& f) {
    QWidget* w = nullptr;
    if (auto it = factories().find(int(f.kind)); it != factories().end()) {
        w = (*it)(form1(), f);
    } else {
        switch (f.kind) {
        case FieldKind::Text: w = new BoundLineEdit(form1(), f.name); break;
        case FieldKind::Check: {
            auto* c = new ChkBox(form1(), f.name);
            c->setText(f.caption);
            w = c;
            break;
        }
        case FieldKind::Combo: {
            auto* c = new Combo(form1(), f.name);
            for (const QString& o : f.options) c->addItem(o);
            w = c;
            break;
        }
        case FieldKind::Option: {
            auto* o = new OpKey(form1(), f.name);
            if (!f.options.isEmpty()) o->setOptions(f.options);
            w = o;
            break;
        }
        case FieldKind::Spin: w = new Spin(form1(), f.name); break;
        case FieldKind::Label: w = new SLabel(form1(), f.name, f.caption); break;
        case FieldKind::Input: w = new GetKey(form1(), f.name, f.caption); break;
        case FieldKind::Memo: w = new TextGet(form1(), f.name); break;
        case FieldKind::Bare: w = new STextBox(form1(), f.name); break;
        case FieldKind::Key: w = new FGetKey(form1(), f.name, f.caption); break;
        }
    }
    applyProps(w, f.name, f.props);
    if (Bindable* b = bindableOf(w)) b->setControlSource(f.source);
    // Width in characters of the field (a Chinese character counts two).
    int chars = f.width;
    // A width given in the specification is used as it is; one read from the cursor is capped at
    // 60. If the alias or field is not found, it stays 0 and no minimum is set.
    if (chars == 0 && !f.source.isEmpty())
        if (db::Cursor* c = session().cursor(f.source.section('.', 0, 0)))
            if (int i = c->fieldIndex(f.source.section('.', 1)); i >= 0) chars = std::min(c->fields()[i].width, 60);
    // For a control with its own caption the width goes to the inner box, else the caption would
    // use up part of it.
    QWidget* box = ownCaption(f.kind) ? qobject_cast<QWidget*>(zv::objectAtPath(w, "Text1")) : w;
    const bool sized = f.kind == FieldKind::Text || f.kind == FieldKind::Bare || ownCaption(f.kind);
    // Two characters are added as room: a field of 10 gets a box at least 12 average characters
    // wide.
    if (chars > 0 && sized && box) box->setMinimumWidth(box->fontMetrics().averageCharWidth() * (chars + 2));
    // A memo box shows four lines and scrolls the rest.
    if (f.kind == FieldKind::Memo) w->setFixedHeight(w->fontMetrics().lineSpacing() * 4 + 12);
    return w;
}

}  // namespace zv::fw
