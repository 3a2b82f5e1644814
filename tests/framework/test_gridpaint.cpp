// What a grid's cell is painted with: the texts, alignments, check boxes and
// colours its model gives role by role, each cell's value made once for them all.
#include "framework/controls/cursorgrid.h"
#include "framework/controls/stdforms.h"

#include "services/db/cursor.h"
#include "tests/support/runtimefixture.h"

#include <QStyleOptionViewItem>

using namespace zv;

namespace {

class GridPaint : public test::RuntimeTest {};

// The delegate's option for a cell, as the grid paints it.
class Painted : public fw::GridDelegate {
public:
    using GridDelegate::GridDelegate;
    QStyleOptionViewItem option(const QModelIndex& index) const {
        QStyleOptionViewItem o;
        o.initFrom(qobject_cast<QWidget*>(parent()));
        initStyleOption(&o, index);
        return o;
    }
};

TEST_F(GridPaint, ACellIsPaintedAsItsRolesSayWithItsValueMadeOnce) {
    fw::StdForm form("gridpaint", "grid paint", true);
    form.session().add(std::make_unique<db::Cursor>("rows", QVector<db::FieldDef>{{"code", db::FieldType::Char, 5, 0},
                                                                                  {"amount", db::FieldType::Numeric, 10, 2},
                                                                                  {"done", db::FieldType::Logical, 1, 0}}));
    db::Cursor& rows = *form.session().cursor("rows");
    for (int i = 1; i <= 3; ++i) {
        rows.append();
        rows.setValue("code", QString("C%1").arg(i));
        rows.setValue("amount", QVariant::fromValue(Decimal::fromString(QString("%1.50").arg(i))));
        rows.setValue("done", i == 2);
    }
    rows.goTop();
    int made = 0;
    fw::ColumnSpec name{"name", "name", 10};
    name.shown = [&made](const db::Cursor& r) {
        ++made;
        return QVariant("name " + r.text("code").trimmed());
    };
    auto* grid = new fw::CursorGrid(form.form1(), "Grid1");
    grid->bind("rows", {{"code", "code", 5}, {"amount", "amount", 10}, {"done", "done", 1}, name});
    auto* painted = new Painted(grid);
    grid->activate(2, 1);

    struct Case {
        int row, column;
        QString text;
        Qt::Alignment align;
        std::optional<Qt::CheckState> check;
    };
    const Case cases[] = {
        {0, 0, "C1", Qt::AlignLeft, {}},          {1, 1, "2.50", Qt::AlignRight, {}},   {1, 2, "", Qt::AlignLeft, Qt::Checked},
        {2, 2, "", Qt::AlignLeft, Qt::Unchecked}, {2, 3, "name C3", Qt::AlignLeft, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("row %1 column %2").arg(c.row).arg(c.column).toStdString());
        const QModelIndex at = grid->model()->index(c.row, c.column);
        made = 0;
        const QStyleOptionViewItem o = painted->option(at);
        if (c.column == 3) {
            EXPECT_EQ(made, 1);
        }
        EXPECT_EQ(o.text, c.text);
        EXPECT_EQ(o.text, at.data().toString());
        EXPECT_EQ(o.displayAlignment & Qt::AlignHorizontal_Mask, c.align);
        EXPECT_EQ(o.features.testFlag(QStyleOptionViewItem::HasCheckIndicator), c.check.has_value());
        if (c.check) {
            EXPECT_EQ(o.checkState, *c.check);
        }
        // The current row shows light cyan; a plain cell is left to the grid's white base.
        EXPECT_EQ(o.backgroundBrush.style(), c.row == 1 ? Qt::SolidPattern : Qt::NoBrush);
        if (c.row == 1) {
            EXPECT_EQ(o.backgroundBrush.color(), QColor(128, 255, 255));
        }
    }
    // The cursor stays on the current row whatever the paint read.
    EXPECT_EQ(rows.text("code").trimmed(), "C2");

    // On a base of another colour a plain cell is still filled white.
    QPalette p = grid->palette();
    p.setColor(QPalette::Base, QColor(240, 240, 240));
    grid->setPalette(p);
    const QStyleOptionViewItem plain = painted->option(grid->model()->index(0, 0));
    EXPECT_EQ(plain.backgroundBrush.style(), Qt::SolidPattern);
    EXPECT_EQ(plain.backgroundBrush.color(), QColor(Qt::white));
}

}  // namespace
