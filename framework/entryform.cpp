#include "entryform.h"

#include "docviews.h"

#include "services/runtime.h"

#include <QHash>
#include <QVBoxLayout>

namespace zv::fw {

namespace {
QHash<int, FieldFactory>& factories() {
    static QHash<int, FieldFactory> f;
    return f;
}
}  // namespace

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
    for (int i = 0; i < spec.details.size() && i < 10; ++i) bar_->pitemtable[i] = nav_->pitemtable[i] = spec.details[i];

    grid_ = new QGridLayout;
    grid_->setHorizontalSpacing(10);
    grid_->setVerticalSpacing(6);
    int firstRow = 0;
    if (!spec.key.isEmpty()) {
        auto* keyBox = new QWidget(form1());
        keyBox->setObjectName("Fgetkey1");
        auto* kl = new QHBoxLayout(keyBox);
        kl->setContentsMargins(0, 0, 0, 0);
        auto* text = new BoundLineEdit(keyBox, "Text1");
        text->setControlSource(spec.header + "." + spec.key);
        kl->addWidget(text);
        grid_->addWidget(new SLabel(form1(), "Lfgetkey1", spec.keyCaption), 0, 0);
        grid_->addWidget(keyBox, 0, 1);
        firstRow = 1;
    }
    for (const FieldSpec& f : spec.fields) {
        QWidget* w = makeField(f);
        const int row = f.row + firstRow, col = f.column * 2;
        if (f.kind != FieldKind::Check && f.kind != FieldKind::Label && !f.caption.isEmpty())
            grid_->addWidget(new SLabel(form1(), "L" + f.name, f.caption), row, col);
        grid_->addWidget(w, row, col + 1);
    }
    grid_->setColumnStretch(grid_->columnCount(), 1);
    layout->addWidget(bar_);
    layout->addLayout(grid_);
    layout->addStretch();
    layout->addWidget(nav_);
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
        }
    }
    if (auto* b = dynamic_cast<Bindable*>(w)) b->setControlSource(f.source);
    // Width in characters of the field (a Chinese character counts two).
    int chars = f.width;
    if (chars == 0 && !f.source.isEmpty())
        if (db::Cursor* c = session().cursor(f.source.section('.', 0, 0)))
            if (int i = c->fieldIndex(f.source.section('.', 1)); i >= 0) chars = std::min(c->fields()[i].width, 60);
    if (chars > 0 && f.kind == FieldKind::Text)
        w->setMinimumWidth(w->fontMetrics().averageCharWidth() * (chars + 2));
    return w;
}

}  // namespace zv::fw
