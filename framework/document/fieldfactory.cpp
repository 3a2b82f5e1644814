#include "framework/document/fieldfactory.h"

#include "framework/controls/controls.h"
#include "framework/controls/guard.h"
#include "framework/controls/imagefield.h"
#include "framework/controls/inputboxes.h"
#include "framework/controls/keyfields.h"
#include "framework/controls/stdforms.h"

#include "services/runtime.h"
#include "services/settingnames.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

namespace zv::fw {

namespace {

QHash<int, FieldFactory>& factories() {
    static QHash<int, FieldFactory> f;
    return f;
}

// A drop-down over a list's rows; what is typed is stored as it is left.
void fillList(StdForm& form, Combo* c, const FieldSpec& f) {
    c->setEditable(true);
    db::Cursor& rows = form.session().at(f.list.view);
    const QStringList& fields = f.list.fields;
    if (fields.size() > 1) {
        // Code and name side by side; the code is what the box takes.
        auto* model = new QStandardItemModel(0, int(fields.size()), c);
        for (rows.goTop(); !rows.eof(); rows.skip()) {
            QList<QStandardItem*> items;
            for (const QString& name : fields) items << new QStandardItem(rows.text(name));
            model->appendRow(items);
        }
        auto* view = new QTableView(c);
        view->horizontalHeader()->hide();
        view->verticalHeader()->hide();
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->horizontalHeader()->setStretchLastSection(true);
        c->setModel(model);
        c->setView(view);
        c->setModelColumn(0);
        view->setMinimumWidth(240);
    } else {
        for (rows.goTop(); !rows.eof(); rows.skip()) c->addItem(rows.text(fields.value(0)));
    }
    // What is typed is stored as typed; a drop-down list takes only its rows.
    c->setOnlyListed(f.list.onlyListed);
    onAction(
        c->lineEdit(), &QLineEdit::editingFinished, &form,
        [&form, c] {
            if (!form.inputAllowed()) return;
            if (c->commitTyped()) form.refresh();
        },
        c->caption());
}

QWidget* makeControl(StdForm& form, QWidget* parent, const FieldSpec& f) {
    if (auto it = factories().find(int(f.kind)); it != factories().end()) return (*it)(parent, f);
    switch (f.kind) {
    case FieldKind::Text:
    case FieldKind::Date: return new BoundLineEdit(parent, f.name);
    case FieldKind::Check: {
        auto* c = new ChkBox(parent, f.name);
        c->setText(f.caption);
        return c;
    }
    case FieldKind::Combo: {
        auto* c = new Combo(parent, f.name);
        for (const QString& o : f.options) c->addItem(o);
        if (!f.list.view.isEmpty()) fillList(form, c, f);
        return c;
    }
    case FieldKind::Option: {
        auto* o = new OpKey(parent, f.name);
        if (!f.options.isEmpty()) o->setOptions(f.options);
        return o;
    }
    case FieldKind::Spin: return new Spin(parent, f.name);
    case FieldKind::Label: return new SLabel(parent, f.name, f.caption);
    case FieldKind::Input: return new GetKey(parent, f.name, f.caption);
    case FieldKind::Memo: return new TextGet(parent, f.name);
    case FieldKind::Bare: return new STextBox(parent, f.name);
    case FieldKind::Key: return new FGetKey(parent, f.name, f.caption);
    case FieldKind::Image: {
        // The picture follows its path box, which is the bound one.
        auto* g = new GetImage(parent, f.name);
        g->setProportional(sysmark::picturesProportional() == "0");
        g->getkey1()->text1()->setControlSource(f.source);
        return g;
    }
    case FieldKind::Lookup: {
        // Shown, never typed into nor stored: not a bound box.
        auto* l = new QLineEdit(parent);
        l->setObjectName(f.name);
        l->setReadOnly(true);
        l->setFocusPolicy(Qt::NoFocus);
        // A box the window fills itself stands right while it shows a figure
        // and left while it shows a name, unless it is declared to stand one way.
        if (f.source.isEmpty() && !f.props.contains("alignment"))
            QObject::connect(l, &QLineEdit::textChanged, l, [l](const QString& t) {
                static const QRegularExpression figure(QStringLiteral("^\\s*-?[0-9,]+(\\.[0-9]*)?\\s*$"));
                l->setAlignment((figure.match(t).hasMatch() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            });
        return l;
    }
    }
    return nullptr;
}

}  // namespace

void registerFieldKind(FieldKind kind, FieldFactory f) { factories().insert(int(kind), std::move(f)); }

bool hasOwnCaption(FieldKind k) { return k == FieldKind::Input || k == FieldKind::Key; }

Bindable* fieldBinding(QWidget* w) {
    if (auto* b = dynamic_cast<Bindable*>(w)) return b;
    if (auto* b = dynamic_cast<Bindable*>(zv::objectAtPath(w, "Text1"))) return b;
    return dynamic_cast<Bindable*>(zv::objectAtPath(w, "Getkey1.Text1"));
}

QLineEdit* fieldBox(QWidget* w) {
    if (auto* l = qobject_cast<QLineEdit*>(w)) return l;
    return qobject_cast<QLineEdit*>(zv::objectAtPath(w, "Text1"));
}

void applyProps(QObject* o, const QString& field, const QVariantMap& props) {
    for (auto it = props.begin(); it != props.end(); ++it) {
        if (o->metaObject()->indexOfProperty(it.key().toLatin1()) < 0)
            throw db::SchemaError(QString("field %1 has no setting %2").arg(field, it.key()));
        o->setProperty(it.key().toLatin1(), it.value());
    }
}

QString aliasOf(const QString& source) { return source.section('.', 0, 0); }
QString fieldOf(const QString& source) { return source.section('.', 1); }

QWidget* buildField(StdForm& form, QWidget* parent, const FieldSpec& f) {
    QWidget* w = makeControl(form, parent, f);
    applyProps(w, f.name, f.props);
    if (f.kind != FieldKind::Lookup && f.kind != FieldKind::Image)
        if (Bindable* b = fieldBinding(w)) {
            b->setControlSource(f.source);
            b->setValueRange(f.range);
        }
    // Width in characters of the field (a Chinese character counts two).
    int chars = f.width;
    if (chars == 0 && !f.source.isEmpty())
        if (db::Cursor* c = form.session().cursor(aliasOf(f.source)))
            if (int i = c->fieldIndex(fieldOf(f.source)); i >= 0) chars = std::min(c->fields()[i].width, 60);
    QWidget* box = hasOwnCaption(f.kind) ? qobject_cast<QWidget*>(zv::objectAtPath(w, "Text1")) : w;
    const bool sized = f.kind == FieldKind::Text || f.kind == FieldKind::Bare || f.kind == FieldKind::Date ||
                       f.kind == FieldKind::Lookup || hasOwnCaption(f.kind);
    if (chars > 0 && sized && box) {
        // A wide field's box scrolls its text rather than widen the window past a
        // laptop's screen.
        const int shown = std::min(chars, f.span > 1 ? 60 : 30);
        const int pixels = box->fontMetrics().averageCharWidth() * (shown + 2);
        box->setMinimumWidth(pixels);
        // A short box with a unit behind it stays short.
        if (!f.unit.isEmpty()) box->setMaximumWidth(pixels);
    }
    // A memo box shows four lines and scrolls the rest.
    if (f.kind == FieldKind::Memo) w->setFixedHeight(w->fontMetrics().lineSpacing() * 4 + 12);
    return w;
}

void whenFieldEntered(StdForm& form, QWidget* control, FieldKind kind, std::function<void()> entered) {
    const QString what = actionCaption(control);
    auto run = [&form, what, entered = std::move(entered)] {
        if (form.inputAllowed()) guarded(&form, what, entered);
    };
    if (kind == FieldKind::Option) {
        if (auto* buttons = control->findChild<QButtonGroup*>()) QObject::connect(buttons, &QButtonGroup::idClicked, &form, run);
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
        QObject::connect(check, &QCheckBox::clicked, &form, run);
    } else if (QLineEdit* box = fieldBox(control)) {
        // After the box stored what was typed, which it does as it is left.
        QObject::connect(box, &QLineEdit::editingFinished, &form, [&form, run] { QTimer::singleShot(0, &form, run); });
    }
}

}  // namespace zv::fw
