#pragma once
// A table of boxes declared by name and caption, laid out a few to a row, whose
// figures a window's rules show by box name in one call, so that a screen that
// keeps its document in memory (the touch order) computes its figures and never
// touches a box by hand.
//
//   boxes_.build(parent, grid, {{.name = "getkey6", .caption = QStringLiteral("金額")}, ...});
//   boxes_.show({{"getkey6", amount.toString(2)}, {"stextbox3", total.toString(2)}});
#include "services/decimal.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <functional>
#include <initializer_list>
#include <utility>

class QBoxLayout;
class QGridLayout;
class QPushButton;
class QLineEdit;
class QWidget;

namespace zv::fw {

struct BoxSpec {
    QString name;
    QString caption;
    bool editable = false;     // typed into; else shown only, right-aligned
    QString opening;           // the text it opens with
    bool leftAligned = false;  // a shown text rather than a figure
    QString alsoNamed;         // a second name the same box answers to
};

// A button of a row of declared buttons: a click (or with `onToggle` every change
// of its state, a program's too) runs `action` with its state, guarded as every
// action of a window is.
struct RowButton {
    QString name;
    QString caption;
    bool checkable = false;
    bool onToggle = false;
    std::function<void(bool on)> action;
};
// The buttons into `row` in their order, `minimumHeight` high and styled by
// `styleSheet` where given.
QVector<QPushButton*> addButtons(QWidget* parent, QBoxLayout* row, const QVector<RowButton>& buttons, int minimumHeight = 0,
                                 const QString& styleSheet = {});

class BoxTable {
public:
    // The boxes, each after its caption, `perRow` to a row of `grid`; returns the
    // number of rows taken.
    int build(QWidget* parent, QGridLayout* grid, const QVector<BoxSpec>& boxes, int perRow = 2);

    QLineEdit* box(const QString& name) const { return boxes_.value(name); }
    QString text(const QString& name) const;
    // The figure a box holds; 0 when it holds none.
    Decimal number(const QString& name) const;
    // Each box named gets its text.
    void show(std::initializer_list<std::pair<QString, QString>> figures);

private:
    QHash<QString, QLineEdit*> boxes_;
};

}  // namespace zv::fw
