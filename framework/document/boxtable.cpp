#include "boxtable.h"

#include "framework/controls/guard.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>

namespace zv::fw {

QVector<QPushButton*> addButtons(QWidget* parent, QBoxLayout* row, const QVector<RowButton>& buttons, int minimumHeight,
                                 const QString& styleSheet) {
    QVector<QPushButton*> made;
    for (const RowButton& r : buttons) {
        auto* b = new QPushButton(r.caption, parent);
        b->setObjectName(r.name);
        b->setCheckable(r.checkable);
        if (minimumHeight > 0) b->setMinimumHeight(minimumHeight);
        if (!styleSheet.isEmpty()) b->setStyleSheet(styleSheet);
        if (r.action) {
            if (r.onToggle) onAction(b, &QPushButton::toggled, parent, [action = r.action](bool on) { action(on); });
            else onAction(b, &QPushButton::clicked, parent, [action = r.action](bool on) { action(on); });
        }
        row->addWidget(b);
        made << b;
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
        grid->addWidget(label, placed / perRow, (placed % perRow) * 2);
        grid->addWidget(e, placed / perRow, (placed % perRow) * 2 + 1);
        ++placed;
        boxes_.insert(b.name, e);
        if (!b.alsoNamed.isEmpty()) boxes_.insert(b.alsoNamed, e);
    }
    return (placed + perRow - 1) / perRow;
}

QString BoxTable::text(const QString& name) const {
    const QLineEdit* e = box(name);
    return e ? e->text() : QString();
}

Decimal BoxTable::number(const QString& name) const { return Decimal::parse(text(name).trimmed()).value_or(Decimal()); }

void BoxTable::show(std::initializer_list<std::pair<QString, QString>> figures) {
    for (const auto& [name, text] : figures)
        if (QLineEdit* e = box(name)) e->setText(text);
}

}  // namespace zv::fw
