/*
 * Turns a dialog's declaration into a live window and gives its rules the calls that read and
 * write it. The constructor keeps a fixed order: views are opened and the row made ready, then
 * boxes, fields, buttons and grid are created, and last the bound values are shown. Boxes and
 * fields go into one table by name, through which rules, figures and the opening focus find them.
 * The closing functions register dialogs as pickers.
 */
#include "dialogspec.h"
#include "shutlook.h"

#include "framework/controls/bindable.h"
#include "framework/controls/keyfields.h"
#include "framework/controls/guard.h"
#include "framework/controls/pickparts.h"
#include "framework/controls/stdforms.h"
#include "framework/document/fieldfactory.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace zv::fw {

DeclaredDialog::DeclaredDialog(const DialogSpec& spec, QWidget* parent)
    : PickWindow(spec.name, spec.caption, false, parent), spec_(spec) {
    StdForm* f = form();
    // Comes before the controls are built, so that the fields find their views in the session and
    // the first refresh shows the row as onOpen left it.
    openDocument();
    f->setCondflag(!spec_.input ? kIdle : spec_.mode ? spec_.mode : kEditing);
    f->pKeyvalue = spec_.answer;
    auto* outer = new QVBoxLayout(form1());
    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    int lastRow = 0;
    int lastColumn = 0;
    for (const DialogBox& b : spec_.boxes) {
        QWidget* w = build(b);
        boxes_.insert(b.name, w);
        lastRow = std::max(lastRow, b.row);
        lastColumn = std::max(lastColumn, b.column);
        if (b.hidden) {
            w->hide();
            continue;
        }
        // Each declared column takes three cells of the layout: column 1 has its caption in cell
        // 3, its box in 4 and its unit in 5.
        if (!b.caption.isEmpty()) grid->addWidget(new QLabel(b.caption, form1()), b.row, b.column * 3);
        grid->addWidget(w, b.row, b.column * 3 + 1);
        if (!b.unit.isEmpty()) grid->addWidget(new QLabel(b.unit, form1()), b.row, b.column * 3 + 2);
    }
    for (const FieldSpec& field : spec_.fields) {
        placeField(grid, field);
        lastRow = std::max(lastRow, field.row);
        lastColumn = std::max(lastColumn, field.column);
    }
    QVector<QPushButton*> inRow;
    for (const DialogButton& b : spec_.buttons) {
        auto* button = new QPushButton(b.caption, form1());
        button->setObjectName(b.name);
        if (b.picture) button->setIcon(b.picture());
        button->setEnabled(!b.inputOnly || spec_.input);
        button->setAutoDefault(false);
        if (spec_.buttonHeight > 0) button->setMinimumSize(spec_.buttonHeight + 8, spec_.buttonHeight);
        if (b.action)
            onAction(button, &QPushButton::clicked, this, [this, rule = b.action] {
                rule(*this);
                if (!spec_.header.isEmpty()) showAgain();
            });
        if (b.row < 0) {
            inRow << button;
            continue;
        }
        lastRow = std::max(lastRow, b.row);
        lastColumn = std::max(lastColumn, b.column);
        if (!b.label.isEmpty()) grid->addWidget(new QLabel(b.label, form1()), b.row, b.column * 3);
        grid->addWidget(button, b.row, b.column * 3 + 1);
    }
    if (spec_.grid) {
        grid_ = new CursorGrid(form1(), spec_.grid->name);
        grid_->bind(spec_.grid->alias, spec_.grid->columns);
        if (spec_.grid->editable) grid_->setEditable(spec_.grid->editable);
        lastRow = std::max(lastRow, spec_.grid->row);
        // Spans all declared columns, so the grid has to come after the boxes, fields and buttons
        // have settled lastColumn: a last column of 1 gives (1 + 1) * 3 = 6 cells.
        grid->addWidget(grid_, spec_.grid->row, 0, 1, (lastColumn + 1) * 3);
        grid->setRowStretch(spec_.grid->row, 1);
    }
    QHBoxLayout* row = nullptr;
    if (spec_.okCancel) {
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, form1());
        buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("確定"));
        buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
        if (spec_.buttonHeight > 0)
            for (QAbstractButton* b : buttons->buttons()) b->setMinimumSize(100, spec_.buttonHeight);
        // A confirm rule has to end the window itself, so it can also refuse and leave it open.
        connect(buttons, &QDialogButtonBox::accepted, this, [this] {
            if (spec_.confirm) spec_.confirm(*this);
            else accept();
        });
        // Cancel goes the way of Escape: it runs `rejected` where there is one, and `quit` is not
        // called in this layout.
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        row = new QHBoxLayout;
        row->addWidget(buttons);
    } else if (spec_.confirm) {
        row = confirmAndQuit(
            form1(), this, [this] { spec_.confirm(*this); },
            [this] {
                // Without a quit rule the answer goes back to the declared one, even if a rule has
                // put another into pKeyvalue meanwhile.
                if (spec_.quit) spec_.quit(*this);
                else answerWith(spec_.answer);
            });
        if (QWidget* confirm = form1()->findChild<QWidget*>("Command1"))
            confirm->setEnabled(!spec_.confirmInputOnly || spec_.input);
    } else if (!inRow.isEmpty()) {
        // The dialog's own buttons end it: they stand where a confirm and a quit stand.
        row = new QHBoxLayout;
        row->addStretch();
        // Emptying inRow while moving its buttons keeps the loop below from putting them into the
        // row a second time.
        for (QPushButton* b : std::exchange(inRow, {})) row->addWidget(b);
    }
    // Inserting at 0, 1 and so on keeps the declared order and pushes the confirm behind them. The
    // row is null here only when inRow is empty, and then the loop does nothing.
    for (int i = 0; i < inRow.size(); ++i) row->insertWidget(i, inRow[i]);
    if (row) outer->addLayout(row);
    if (spec_.rejected) connect(this, &QDialog::rejected, f, [this] { spec_.rejected(*this); });
    if (spec_.size.isValid()) resize(spec_.size);
    // Connected before the first refresh below, so that refresh already fills the figures.
    if (!spec_.figures.isEmpty()) connect(f, &StdForm::refreshed, this, [this] { showFigures({}); });
    followShutBoxes(form1(), f->inputAllowed());
    f->refresh();
    if (QWidget* first = boxes_.value(spec_.focus)) first->setFocus(Qt::OtherFocusReason);
}

// Views the caller already has open are used as they stand, on their current row. This must be
// done before document() is called, because that looks the cursors up and does not open them.
void DeclaredDialog::openDocument() {
    if (spec_.header.isEmpty()) return;
    for (const QString& v : QStringList{spec_.header} + spec_.lines)
        if (!session().cursor(v)) form()->openView(v);
    if (spec_.onOpen) spec_.onOpen(document());
}

// Made on the first call and kept, but the mode is copied from the form at every call, so a rule
// sees the current one.
Document& DeclaredDialog::document() {
    if (spec_.header.isEmpty()) throw db::SchemaError(spec_.name + " is no document");
    if (!document_) {
        QVector<db::Cursor*> lines;
        for (const QString& v : spec_.lines) lines << &session().at(v);
        document_ = std::make_unique<Document>(database(), session().at(spec_.header), lines);
    }
    document_->setMode(form()->condflag());
    return *document_;
}

void DeclaredDialog::placeField(QGridLayout* grid, const FieldSpec& f) {
    QWidget* w = buildField(*form(), form1(), f);
    boxes_.insert(f.name, w);
    const QString caption = QString(f.caption).remove(' ').remove(QChar(0x3000));
    if (Bindable* b = f.kind == FieldKind::Lookup ? nullptr : fieldBinding(w)) b->setCaption(caption);
    if (!f.caption.isEmpty() && !hasOwnCaption(f.kind) && f.kind != FieldKind::Check)
        grid->addWidget(new SLabel(form1(), "L" + f.name, f.caption), f.row, f.column * 3);
    grid->addWidget(w, f.row, f.column * 3 + 1);
    if (!f.unit.isEmpty()) grid->addWidget(new SLabel(form1(), "U" + f.name, f.unit), f.row, f.column * 3 + 2);
    if (!f.source.isEmpty() && f.kind != FieldKind::Lookup) {
        // Brought into the form dependsOn uses: with the header view "orders", "orders.cashpay"
        // becomes "cashpay", while "lines.qty" keeps its view.
        const QString field = aliasOf(f.source).compare(spec_.header, Qt::CaseInsensitive) == 0 ? fieldOf(f.source) : f.source;
        whenFieldEntered(*form(), w, f.kind, [this, field] { showFigures(field); });
    }
    const ButtonSpec& b = f.button;
    if (b.name.isEmpty()) return;
    // A window beside the box writes into the cursors itself: the dialog shows them again.
    auto* button = new QToolButton(form1());
    button->setObjectName(b.name);
    button->setText(b.caption);
    button->setToolTip(b.tip);
    if (b.picture) button->setIcon(b.picture());
    button->setFocusPolicy(Qt::NoFocus);
    onAction(
        button, &QToolButton::clicked, this,
        [this, window = b.window] {
            // The header view is selected again afterwards, because the window works on the same
            // cursors and may have left another one selected.
            runPick(window, {form()->condflag()}, form());
            if (!spec_.header.isEmpty()) session().select(spec_.header);
            showAgain();
        },
        b.tip);
    grid->addWidget(button, f.row, f.column * 3 + 2);
}

void DeclaredDialog::showAgain() {
    form()->refresh();
    showFigures({});
}

// An empty cause works out all figures, a field name only those whose dependsOn lists it, upper or
// lower case alike. With the header at its end there is no row to compute from, so the boxes keep
// what they show.
void DeclaredDialog::showFigures(const QString& cause) {
    if (spec_.header.isEmpty() || session().at(spec_.header).eof()) return;
    for (const ShownFigure& s : spec_.figures)
        if (cause.isEmpty() || s.dependsOn.contains(cause, Qt::CaseInsensitive))
            if (auto* b = qobject_cast<QLineEdit*>(boxes_.value(s.box))) b->setText(s.shows(document()));
}

QWidget* DeclaredDialog::build(const DialogBox& b) {
    // The options built here share form1() as parent, which makes Qt treat them as one exclusive
    // group: choosing one clears the others.
    if (b.kind == DialogBox::Option || b.kind == DialogBox::Check) {
        QAbstractButton* choice = b.kind == DialogBox::Option ? static_cast<QAbstractButton*>(new QRadioButton(b.value, form1()))
                                                              : new QCheckBox(b.value, form1());
        choice->setObjectName(b.name);
        choice->setChecked(b.checked);
        return choice;
    }
    if (b.kind == DialogBox::Label) {
        auto* label = new QLabel(b.value, form1());
        label->setObjectName(b.name);
        return label;
    }
    if (b.kind == DialogBox::Spin) {
        auto* spin = new QSpinBox(form1());
        spin->setObjectName(b.name);
        // The range comes before the value, because a spin box clamps what it is given: 150 with
        // maximum 200 would otherwise be cut to Qt's default limit of 99. Value "12" with maximum
        // 10 opens at 10, and a text that is no number at 0.
        spin->setRange(0, b.maximum);
        spin->setValue(b.value.toInt());
        // A finger changes it on keys of its size; the box's own arrows are too small.
        spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
        spin->setAlignment(Qt::AlignCenter);
        if (spec_.boxHeight > 0) spin->setMinimumSize(90, spec_.boxHeight);
        spin->setEnabled(!b.inputOnly || spec_.input);
        return spin;
    }
    QLineEdit* box = nullptr;
    if (b.kind == DialogBox::Key) {
        box = new BGetKey(form1(), b.name);
    } else if (!b.source.isEmpty()) {
        auto* bound = new BoundLineEdit(form1(), b.name);
        bound->setControlSource(b.source);
        box = bound;
    } else {
        box = new QLineEdit(form1());
        box->setObjectName(b.name);
    }
    for (auto it = b.props.begin(); it != b.props.end(); ++it) box->setProperty(it.key().toUtf8(), it.value());
    if (b.source.isEmpty()) box->setText(b.value);
    if (!b.inputMask.isEmpty()) box->setInputMask(b.inputMask);
    // Cuts an opening text that is too long: "ABCDEF" with a length of 4 becomes "ABCD". With an
    // input mask the mask sets the length and this has no effect.
    if (b.maxLength > 0) box->setMaxLength(b.maxLength);
    if (b.number) box->setAlignment(Qt::AlignRight);
    box->setReadOnly(b.shownOnly);
    if (spec_.boxHeight > 0) box->setMinimumHeight(spec_.boxHeight);
    box->setEnabled(!b.inputOnly || spec_.input);
    if (b.onContextMenu) {
        box->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(box, &QLineEdit::customContextMenuRequested, box, [this, rule = b.onContextMenu] { rule(*this); });
    }
    return box;
}

QLineEdit* DeclaredDialog::box(const QString& name) const { return fieldBox(boxes_.value(name)); }

db::DataSession& DeclaredDialog::session() const { return form()->session(); }

db::Database& DeclaredDialog::database() const { return form()->database(); }

QString DeclaredDialog::text(const QString& name) const { return typed(name).trimmed(); }

QString DeclaredDialog::typed(const QString& name) const {
    const QLineEdit* b = box(name);
    return b ? b->text() : QString();
}

// A blank and a text that is no number both give 0; a rule that must tell them from a typed 0 has
// to look at text().
Decimal DeclaredDialog::number(const QString& name) const { return Decimal::parse(text(name)).value_or(Decimal(0)); }

void DeclaredDialog::setText(const QString& name, const QString& text) {
    if (QLineEdit* b = box(name)) b->setText(text);
}

bool DeclaredDialog::checked(const QString& option) const {
    const auto* b = qobject_cast<const QAbstractButton*>(boxes_.value(option));
    return b && b->isChecked();
}

int DeclaredDialog::spinValue(const QString& name) const {
    const auto* spin = qobject_cast<const QSpinBox*>(boxes_.value(name));
    return spin ? spin->value() : 0;
}

// Stops at the ends of the range: 5 steps up from 8 with maximum 10 gives 10.
void DeclaredDialog::stepBy(const QString& name, int steps) {
    if (auto* spin = qobject_cast<QSpinBox*>(boxes_.value(name))) spin->stepBy(steps);
}

bool DeclaredDialog::commitTyped() { return commitFocusedInput(form()); }

void DeclaredDialog::answerWith(const QString& answer) {
    form()->pKeyvalue = answer;
    finish();
}

std::unique_ptr<PickWindow> makeDialog(const DialogSpec& spec, QWidget* parent) {
    return std::make_unique<DeclaredDialog>(spec, parent);
}

void registerDialog(const QString& name, std::function<DialogSpec(const QVariantList& args)> declare) {
    registerPicker(name, [declare = std::move(declare)](const QVariantList& args, QWidget* parent) {
        return makeDialog(declare(args), parent);
    });
}

// The declaration is copied into the picker and handed out at each opening; the caller's arguments
// are not looked at.
void registerDialog(const DialogSpec& spec) {
    registerDialog(spec.name, [spec](const QVariantList&) { return spec; });
}

}  // namespace zv::fw
