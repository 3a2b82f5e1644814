// A grid whose rows have keys read again after its cursor was refilled: the rows
// that stay keep their place in the view, which is told only of the rows that left
// and came.
#include "framework/controls/cursorgrid.h"
#include "framework/controls/stdforms.h"

#include "services/db/cursor.h"
#include "tests/support/runtimefixture.h"

#include <QSignalSpy>

using namespace zv;

namespace {

class GridKeys : public test::RuntimeTest {};

TEST_F(GridKeys, ReloadByKeyShowsTheNewRowsKeepingThoseThatStay) {
    struct Case {
        const char* before;
        const char* after;
        const char* current;  // the current row's key, before and (when it stays) after
    };
    const Case cases[] = {
        {"A B C D", "A C D", "C"},    // a row leaves
        {"A B C", "A X B C Y", "B"},  // rows come between and after
        {"A B C", "B C D", "C"},      // one leaves at the top, one comes at the end
        {"A B C D", "D A B C", "B"},  // a row moves: it leaves and comes again
        {"A B", "", "A"},             // every row leaves
        {"", "A B", ""},              // rows come into an empty list
        {"A B C", "A B C", "B"},      // nothing but the values changes
        {"A B C", "X Y", "B"},        // every row is new
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
        fw::StdForm form("gridkeys", "grid keys", true);
        form.session().add(std::make_unique<db::Cursor>(
            "rows", QVector<db::FieldDef>{{"k", db::FieldType::Char, 5, 0}, {"v", db::FieldType::Char, 10, 0}}));
        db::Cursor& rows = *form.session().cursor("rows");
        auto fill = [&](const QString& keys, const QString& mark) {
            rows.clear();
            for (const QString& k : keys.split(' ', Qt::SkipEmptyParts)) {
                rows.append();
                rows.setValue("k", k);
                rows.setValue("v", k + mark);
            }
            rows.goTop();
        };
        fill(c.before, "1");
        auto* grid = new fw::CursorGrid(form.form1(), "Grid1");
        grid->setRowKey([](const db::Cursor& r) { return r.text("k"); });
        grid->bind("rows", {{"k", "k", 5}, {"v", "v", 10}});
        const QString current = c.current;
        if (!current.isEmpty()) {
            rows.locate([&](const db::Cursor& r) { return r.text("k") == current; });
            grid->followCursor();
        }
        QSignalSpy resets(grid->model(), &QAbstractItemModel::modelReset);
        fill(c.after, "2");
        const bool stays = !current.isEmpty() && rows.locate([&](const db::Cursor& r) { return r.text("k") == current; });
        if (!stays) rows.goTop();
        grid->reloadByKey();
        EXPECT_EQ(resets.count(), 0);
        QStringList shown;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            shown << grid->cursorModel()->shownAt(r, 0) + "=" + grid->cursorModel()->shownAt(r, 1);
        QStringList expected;
        for (const QString& k : QString(c.after).split(' ', Qt::SkipEmptyParts)) expected << k + "=" + k + "2";
        EXPECT_EQ(shown, expected);
        if (stays) {
            EXPECT_EQ(grid->cursorModel()->shownAt(grid->currentRowNumber() - 1, 0), current);
        }
        EXPECT_EQ(grid->cursorModel()->rowOfCursor(), grid->currentRowNumber() - 1);
    }
}

}  // namespace
