#pragma once
// A table of boxes declared by name and caption, laid out a few to a row, whose
// figures a window's rules show by box name in one call, so that a screen that
// keeps its document in memory (the touch order) computes its figures and never
// touches a box by hand.
//
//   boxes_.build(parent, grid, {{.name = "getkey6", .caption = QStringLiteral("金額")}, ...});
//   boxes_.show({{"getkey6", amount.toString(2)}, {"stextbox3", total.toString(2)}});
//
// A block of boxes over a cursor is declared as field specs, built by the entry
// windows' factory: each at (row, column) after its caption (a key box's caption
// stands there too), over `span` pairs of cells; a code box entered copies from the
// register the record it names, as the document windows' copies do.
#include "framework/document/documentspec.h"

#include "services/decimal.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <functional>
#include <initializer_list>
#include <utility>

class QBoxLayout;
class QGridLayout;
class QIcon;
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
    QString tip;
    // Every window it may open: while the program has none of them it is disabled
    // and says so.
    QStringList windows;
    QIcon (*picture)() = nullptr;
    // In a grid of buttons: the column it stands in, starting a row of its own (-1:
    // the next cell).
    int column = -1;
};
// The buttons into `row` in their order, `minimumHeight` high and styled by
// `styleSheet` where given.
QVector<QPushButton*> addButtons(QWidget* parent, QBoxLayout* row, const QVector<RowButton>& buttons, int minimumHeight = 0,
                                 const QString& styleSheet = {});
// The buttons into `grid`, `perRow` to a row in their order.
QVector<QPushButton*> addButtonGrid(QWidget* parent, QGridLayout* grid, const QVector<RowButton>& buttons, int perRow,
                                    int minimumHeight = 0);

class BoxTable {
public:
    // The boxes, each after its caption, `perRow` to a row of `grid`; returns the
    // number of rows taken.
    int build(QWidget* parent, QGridLayout* grid, const QVector<BoxSpec>& boxes, int perRow = 2);

    QLineEdit* box(const QString& name) const { return boxes_.value(name); }
    QString text(const QString& name) const;
    // The figure a box holds; 0 when it holds none.
    Decimal number(const QString& name) const;
    // Each box (or label) named gets its text.
    void show(std::initializer_list<std::pair<QString, QString>> figures);

    // The fields built into `grid` of `form` (see above); `copies` run when their
    // code's box is entered.
    void build(StdForm& form, QWidget* parent, QGridLayout* grid, const QVector<FieldSpec>& fields,
               const QVector<CopySpec>& copies = {});
    QWidget* control(const QString& name) const { return controls_.value(name); }
    // The copies keyed by `field` from the record its code names, then the form shows
    // them; a code that names nothing changes nothing.
    void copyIn(const QString& field);
    // `value` stored into a field of the block as if typed into its box: shown, and
    // the copies keyed by it run.
    void enter(const QString& field, const QVariant& value);

private:
    db::Cursor* cursorOf(const QString& field) const;

    QHash<QString, QLineEdit*> boxes_;
    QHash<QString, QWidget*> controls_;
    StdForm* form_ = nullptr;
    QHash<QString, QString> sources_;  // field: "alias.field"
    QVector<CopySpec> copies_;
};

}  // namespace zv::fw
