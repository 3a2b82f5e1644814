/*
 * Turns declared lists of buttons, boxes and fields into widgets and afterwards reaches them by
 * name. A BoxTable holds plain boxes, which the window's rules fill and read as text or figures,
 * or fields bound to a form, whose sources are remembered by field name. Entering a value or
 * copying from a register goes through that memory to the field's cursor, changes its current row
 * and refreshes the form; before a build with a form both do nothing.
 */
#include "boxtable.h"

#include "framework/controls/guard.h"
#include "framework/controls/windowregistry.h"
#include "framework/document/fieldfactory.h"

#include "services/runtime.h"

#include <algorithm>

#include <QBoxLayout>
#include <QGridLayout>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>

namespace zv::fw {

// A null `row` leaves the buttons unplaced, as addButtonGrid needs; the result keeps the order of
// `buttons`, so one index serves both lists.
QVector<QPushButton*> addButtons(QWidget* parent, QBoxLayout* row, const QVector<RowButton>& buttons, int minimumHeight,
                                 const QString& styleSheet) {
    QVector<QPushButton*> made;
    for (const RowButton& r : buttons) {
        auto* b = new QPushButton(r.caption, parent);
        b->setObjectName(r.name);
        b->setCheckable(r.checkable);
        if (!r.tip.isEmpty()) b->setToolTip(r.tip);
        if (r.picture) b->setIcon(r.picture());
        // One window with a factory keeps the button enabled. The test runs once, here, so a
        // factory registered later does not enable it; the notice replaces the button's own tip.
        if (!r.windows.isEmpty() &&
            std::none_of(r.windows.begin(), r.windows.end(), [](const QString& w) { return hasWindowFactory(w); })) {
            b->setEnabled(false);
            b->setToolTip(QStringLiteral("此功能尚未提供"));
        }
        if (minimumHeight > 0) b->setMinimumHeight(minimumHeight);
        if (!styleSheet.isEmpty()) b->setStyleSheet(styleSheet);
        if (r.action) {
            if (r.onToggle) onAction(b, &QPushButton::toggled, parent, [action = r.action](bool on) { action(on); });
            else onAction(b, &QPushButton::clicked, parent, [action = r.action](bool on) { action(on); });
        }
        if (row) row->addWidget(b);
        made << b;
    }
    return made;
}

QVector<QPushButton*> addButtonGrid(QWidget* parent, QGridLayout* grid, const QVector<RowButton>& buttons, int perRow,
                                    int minimumHeight) {
    const QVector<QPushButton*> made = addButtons(parent, nullptr, buttons, minimumHeight);
    int cell = 0;
    for (int i = 0; i < made.size(); ++i) {
        // A given column first rounds `cell` up to the start of a row: with 4 to a row, cell 5 and
        // column 1 give (5 + 3) / 4 * 4 + 1 = 9, so row 2, column 1. A cell already at a row's
        // start skips no row. The column must be below `perRow`, else the button lands in a later
        // row.
        if (buttons[i].column >= 0) cell = (cell + perRow - 1) / perRow * perRow + buttons[i].column;
        grid->addWidget(made[i], cell / perRow, cell % perRow);
        ++cell;
    }
    return made;
}

int BoxTable::build(QWidget* parent, QGridLayout* grid, const QVector<BoxSpec>& boxes, int perRow) {
    int placed = 0;
    for (const BoxSpec& b : boxes) {
        auto* e = new QLineEdit(b.opening, parent);
        e->setObjectName(b.name);
        e->setReadOnly(!b.editable);
        if (!b.editable && !b.leftAligned) e->setAlignment(Qt::AlignRight);
        auto* label = new QLabel(b.caption, parent);
        label->setBuddy(e);
        // Each box takes two grid columns: with 2 to a row the fourth (placed 3) has its caption
        // in row 1, column 2 and its text in column 3.
        grid->addWidget(label, placed / perRow, (placed % perRow) * 2);
        grid->addWidget(e, placed / perRow, (placed % perRow) * 2 + 1);
        ++placed;
        boxes_.insert(b.name, e);
        if (!b.alsoNamed.isEmpty()) boxes_.insert(b.alsoNamed, e);
    }
    // Rounded up, so a part-filled last row counts: 5 boxes at 2 to a row take 3.
    return (placed + perRow - 1) / perRow;
}

QString BoxTable::text(const QString& name) const {
    const QLineEdit* e = box(name);
    return e ? e->text() : QString();
}

// An unknown box, a blank or a text that does not parse all count as 0.
Decimal BoxTable::number(const QString& name) const { return Decimal::parse(text(name).trimmed()).value_or(Decimal()); }

void BoxTable::show(std::initializer_list<std::pair<QString, QString>> figures) {
    // Labels are looked up among the built fields; a name that fits neither kind is passed over
    // silently.
    for (const auto& [name, text] : figures)
        if (QLineEdit* e = box(name)) e->setText(text);
        else if (auto* l = qobject_cast<QLabel*>(control(name))) l->setText(text);
}

void BoxTable::build(StdForm& form, QWidget* parent, QGridLayout* grid, const QVector<FieldSpec>& fields,
                     const QVector<CopySpec>& copies) {
    form_ = &form;
    copies_ = copies;
    for (const FieldSpec& f : fields) {
        QWidget* w = buildField(form, parent, f);
        controls_.insert(f.name, w);
        if (QLineEdit* e = fieldBox(w)) boxes_.insert(f.name, e);
        if (Bindable* b = f.kind == FieldKind::Lookup ? nullptr : fieldBinding(w)) b->setCaption(f.caption);
        // A key box's caption stands in the caption's cell, as every other box's.
        if (hasOwnCaption(f.kind))
            if (auto* own = qobject_cast<QWidget*>(zv::objectAtPath(w, "Label1"))) own->hide();
        grid->addWidget(new QLabel(f.caption, parent), f.row, f.column * 2, Qt::AlignRight);
        // The span counts caption and box pairs, less the caption's own cell: span 2 at column 1
        // puts the caption in cell 2 and the box over cells 3 to 5.
        grid->addWidget(w, f.row, f.column * 2 + 1, 1, f.span * 2 - 1);
        if (f.source.isEmpty()) continue;
        sources_.insert(fieldOf(f.source), f.source);
        const QString field = fieldOf(f.source);
        if (std::any_of(copies.begin(), copies.end(), [&](const CopySpec& c) { return c.key == field; }))
            whenFieldEntered(form, w, f.kind, [this, field] { copyIn(field); });
    }
}

db::Cursor* BoxTable::cursorOf(const QString& field) const {
    const QString source = sources_.value(field);
    return form_ && !source.isEmpty() ? form_->session().cursor(aliasOf(source)) : nullptr;
}

void BoxTable::copyIn(const QString& field) {
    db::Cursor* c = cursorOf(field);
    if (!c || c->eof()) return;
    bool copied = false;
    // `|=` does not short-circuit: every copy keyed by the field runs, and the form refreshes once
    // after them.
    for (const CopySpec& s : copies_)
        if (s.key == field)
            copied |= copyFromRecord(form_->database(), *c, s.table, s.tableKey, s.key, s.fields, s.blankWhenMissing);
    if (copied) form_->refresh();
}

void BoxTable::enter(const QString& field, const QVariant& value) {
    db::Cursor* c = cursorOf(field);
    if (!c || c->eof()) return;
    // Stored before copyIn, which takes the code from the cursor's row; the refresh between them
    // is needed because copyIn refreshes only when something was copied.
    c->setValue(field, value);
    form_->refresh();
    copyIn(field);
}

}  // namespace zv::fw
