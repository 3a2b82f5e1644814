#include "formsfixture.h"

#include "services/db/cursor.h"
#include "services/settings.h"

#include <QApplication>

using namespace zv;
using fw::CmdMenu;
using fw::XBrowse;

class LineGrid : public test::FormsTest {
protected:
    // The grid as the user enters it from another control.
    void enter(test::LineWindow& w) {
        w.amount->setFocus();
        w.lines->grid1()->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }
    static QString editable(fw::CursorGrid* g) {
        QString s;
        for (int n = 1; n <= g->columns(); ++n) s += g->isEditable(n) ? '1' : '0';
        return s;
    }
    // The current row's place among the rows shown; 0 past the end.
    static int current(db::Cursor& c) {
        if (c.eof()) return 0;
        const int recno = c.recno();
        int k = 1;
        for (c.goTop(); c.recno() != recno; c.skip()) ++k;
        return k;
    }
};

TEST_F(LineGrid, EnteringTheGridFollowsTheModeAndTheMask) {
    documents(0);
    auto w = window();
    fw::CursorGrid* g = w->lines->grid1();
    enter(*w);   // browsing: nothing to type into, no row made
    EXPECT_EQ(w->line->count(), 0);
    EXPECT_EQ(editable(g), "0000");

    w->bar()->button(CmdMenu::Edit)->click();
    EXPECT_EQ(editable(g), "0000");   // the mode is read as the grid is entered
    enter(*w);
    ASSERT_EQ(w->line->count(), 1);   // an empty grid gets its first blank row
    EXPECT_EQ(w->line->decimal("line_no"), Decimal(0));
    EXPECT_EQ(editable(g), "0111");
    EXPECT_EQ(w->session().selectedAlias(), "xline_v");

    w->lines->pbrowmark = "110";      // a short mask leaves the columns after it editable
    enter(*w);
    EXPECT_EQ(editable(g), "1101");
    EXPECT_EQ(w->line->count(), 1);
    w->bar()->button(CmdMenu::Undo)->click();
}

TEST_F(LineGrid, RowButtonsKeepTheRowNumbersInStep) {
    struct Case {
        XBrowse::Button button;
        int rows;
        int at;
        const char* setting26;
        const char* after;
        int current;   // 0: past the last row
    };
    const Case cases[] = {
        {XBrowse::Insert, 4, 2, " ", "1:A 2:B 3: 4:C 5:D", 3},
        {XBrowse::Insert, 3, 3, " ", "1:A 2:B 3:C 4:", 4},
        {XBrowse::Delete, 5, 3, "0", "1:A 2:B 3:D 4:E", 2},
        {XBrowse::Delete, 5, 3, "1", "1:A 2:B 4:D 5:E", 2},
        {XBrowse::Delete, 5, 3, " ", "1:A 2:B 4:D 5:E", 2},
        {XBrowse::Delete, 3, 1, "1", "2:B 3:C", 1},
        {XBrowse::Delete, 1, 1, "0", "", 0},
        {XBrowse::Copy, 3, 2, "1", "1:A 2:B 3:C 4:B", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("button %1 at %2 of %3").arg(c.button).arg(c.at).arg(c.rows).toStdString());
        exec("DELETE FROM rv.xdoc");
        exec("DELETE FROM rv.xline");
        documents(c.rows);
        setmark("1", 26, 1, c.setting26);
        auto w = window();
        w->bar()->button(CmdMenu::Edit)->click();
        enter(*w);
        w->lines->grid1()->activate(c.at, 2);
        w->line->setValue("note", "memo");
        w->lines->button(c.button)->click();
        EXPECT_EQ(test::rowsOf(*w->line), c.after);
        EXPECT_EQ(current(*w->line), c.current);
        if (c.button == XBrowse::Copy) {
            // The copy has the values of its row, its line key too, but no memo.
            w->line->goBottom();
            EXPECT_EQ(w->line->integer("pkno"), 12);
            EXPECT_EQ(w->line->text("note"), "");
        }
        if (c.current > 0) {
            // The current row is light cyan, the others white.
            const QAbstractItemModel* m = w->lines->grid1()->model();
            for (int r = 0; r < m->rowCount(); ++r)
                EXPECT_EQ(m->index(r, 3).data(Qt::BackgroundRole).value<QColor>(),
                          r + 1 == c.current ? QColor(128, 255, 255) : QColor(Qt::white));
        }
        w->bar()->button(CmdMenu::Undo)->click();
        w->release();
    }
}

TEST_F(LineGrid, RowButtonsAreInertWhileBrowsing) {
    documents(2);
    auto w = window();
    enter(*w);
    for (XBrowse::Button b : {XBrowse::Insert, XBrowse::Delete, XBrowse::Copy}) {
        EXPECT_FALSE(w->lines->button(b)->isEnabled());
        w->lines->click(b);
    }
    EXPECT_EQ(test::rowsOf(*w->line), "1:A 2:B");
    EXPECT_FALSE(w->line->hasChanges());
    w->bar()->button(CmdMenu::Edit)->click();
    EXPECT_TRUE(w->lines->button(XBrowse::Insert)->isEnabled());
    w->bar()->button(CmdMenu::Undo)->click();
}

TEST_F(LineGrid, GridKeyCellsCheckTheirCodes) {
    documents(1);
    exec("INSERT INTO st.goods (goodno, goodname) VALUES ('G1', 'oil')");
    struct Case {
        const char* setting61;
        const char* typed;
        bool accepted;
    };
    // With 1/61 "1" the code is queried as typed; otherwise it is trimmed and
    // sought in the open table.
    for (const Case& c : {Case{"1", " G1", false}, Case{"0", " G1", true}, Case{"1", "G1", true}, Case{"0", "G9", false}}) {
        SCOPED_TRACE(c.typed);
        setmark("1", 61, 1, c.setting61);
        auto w = window();
        w->openView("goods_sv", "goods");
        w->bar()->button(CmdMenu::Edit)->click();
        enter(*w);
        fw::CursorGrid* g = w->lines->grid1();
        g->activate(1, 2);
        g->edit(g->currentIndex());
        auto* cell = qobject_cast<fw::KeyBox*>(QApplication::focusWidget());
        ASSERT_NE(cell, nullptr);
        cell->setText(c.typed);
        const size_t before = ui->shown.size();
        QString stored;
        QObject::connect(g, &fw::CursorGrid::valueStored, [&](int row, int col) { stored = QString("%1,%2").arg(row).arg(col); });
        key(cell, Qt::Key_Tab);
        QApplication::processEvents();
        if (c.accepted) {
            EXPECT_EQ(ui->shown.size(), before);
            EXPECT_EQ(w->line->text("goodno"), QString(c.typed));
            EXPECT_EQ(stored, "1,2");
        } else {
            EXPECT_EQ(ui->shown.back().text, QStringLiteral("此資料不在檔內"));
            EXPECT_EQ(QApplication::focusWidget(), cell);   // the cell stays open
            EXPECT_EQ(w->line->text("goodno"), "A");
        }
        w->bar()->button(CmdMenu::Undo)->click();
        w->release();
    }
}

TEST_F(LineGrid, AfterInsertAndDeleteTheSaveStoresTheRowsShown) {
    documents(3);
    exec("INSERT INTO st.goods (goodno, goodname) VALUES ('G1', 'oil')");
    setmark("1", 26, 1, "0");
    setmark("1", 113, 1, "1");
    setmark("1", 61, 1, "1");
    auto w = window();
    w->bar()->button(CmdMenu::Edit)->click();
    enter(*w);
    fw::CursorGrid* g = w->lines->grid1();
    g->activate(1, 2);
    w->lines->button(XBrowse::Insert)->click();   // a blank row 2
    // The user picks the goods of the new row in its key cell.
    g->activate(2, 2);
    pickRow("seekgoods", 1);
    key(g, Qt::Key_F2);
    auto* cell = qobject_cast<fw::KeyBox*>(QApplication::focusWidget());
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(), "G1");
    key(cell, Qt::Key_Tab);
    w->line->setValue("docno", "D1");   // what the document's own save step gives new lines
    g->activate(3, 2);
    w->lines->button(XBrowse::Delete)->click();   // the former row 2, B
    EXPECT_EQ(test::rowsOf(*w->line), "1:A 2:G1 3:C");
    w->bar()->button(CmdMenu::Save)->click();
    EXPECT_EQ(w->condflag(), fw::kIdle);
    QStringList stored;
    db::Statement s = Runtime::instance().database()->prepare("SELECT line_no, goodno, pkno FROM rv.xline ORDER BY line_no");
    while (s.step()) stored << QString("%1:%2:%3").arg(s.column(0).toLongLong()).arg(s.columnText(1)).arg(s.column(2).toLongLong());
    EXPECT_EQ(stored.join(' '), "1:A:11 2:G1:0 3:C:13");
}

TEST_F(LineGrid, LooksLikeAFinishedDocumentWindow) {
    documents(4);
    exec("INSERT INTO st.ctm (ctmno, ctmname) VALUES ('C1', '王小明')");
    exec(QStringLiteral("UPDATE rv.xdoc SET ctmno = 'C1', carstate = '右前車門刮傷', remark = '客戶要求加滿油再還車', amt = 3500000"));
    exec(QStringLiteral("UPDATE rv.xline SET qty = 150 * line_no, note = '機油更換'"));
    setmark("1", 250, 1, "2");
    auto w = window();
    w->resize(820, 520);
    w->bar()->button(CmdMenu::Edit)->click();
    enter(*w);
    fw::CursorGrid* g = w->lines->grid1();
    g->activate(2, 3);
    g->edit(g->currentIndex());
    EXPECT_EQ(w->lines->pactiverow, 2);
    EXPECT_EQ(w->lines->pactivecol, 3);
    const QByteArray out = qgetenv("ZV_SCREENSHOT_DIR");
    if (!out.isEmpty()) w->grab().save(QString::fromLocal8Bit(out) + "/document-lines-editing.png");
    EXPECT_EQ(w->state->label1()->text(), QStringLiteral("車況說明"));
    w->bar()->button(CmdMenu::Undo)->click();
}

TEST_F(LineGrid, SharedExtensionsNumberNewRowsAndGiveThemLineKeys) {
    documents(2);
    setmark("1", 250, 1, "1");
    auto w = window();
    w->lines->numberRows = true;
    w->lines->lineKeys = "xdoc_v";
    w->lines->copyKey = fw::CopyKey::Next;
    w->lines->copyGoesLast = true;
    fw::CursorGrid* g = w->lines->grid1();
    EXPECT_EQ(g->model()->index(0, 2).data().toString(), "0.0");   // quantities with 1/250's decimals
    w->bar()->button(CmdMenu::Edit)->click();
    enter(*w);
    g->activate(2, 2);
    key(g, Qt::Key_Down);   // down from the last row adds a blank one
    ASSERT_EQ(w->line->count(), 3);
    EXPECT_EQ(w->line->decimal("line_no"), Decimal(0));   // not yet: only column 1 numbers
    g->activate(3, 1);
    EXPECT_EQ(w->line->decimal("line_no"), Decimal(3));
    EXPECT_EQ(w->line->integer("pkno"), 13);
    EXPECT_EQ(w->hdr->integer("imaxno"), 13);
    g->activate(1, 1);
    EXPECT_EQ(w->line->integer("pkno"), 11);   // a row with a key keeps it
    g->activate(2, 2);
    w->lines->button(XBrowse::Copy)->click();
    EXPECT_EQ(test::rowsOf(*w->line), "1:A 2:B 3: 4:B");
    EXPECT_EQ(current(*w->line), 4);   // the copy is current, with a key of its own
    EXPECT_EQ(w->line->integer("pkno"), 14);
    EXPECT_EQ(w->hdr->integer("imaxno"), 14);
    w->bar()->button(CmdMenu::Undo)->click();
}

TEST_F(LineGrid, FunctionKeysWorkInTheFirstTwoColumns) {
    documents(2);
    exec("INSERT INTO st.goods (goodno) VALUES ('A'), ('B')");
    setmark("1", 61, 1, "1");
    setmark("1", 113, 1, "1");
    auto w = window();
    w->bar()->button(CmdMenu::Edit)->click();
    enter(*w);
    fw::CursorGrid* g = w->lines->grid1();
    g->activate(1, 2);
    g->edit(g->currentIndex());
    QWidget* cell = QApplication::focusWidget();
    ASSERT_NE(cell, g);
    key(cell, Qt::Key_F6);   // the window's default sends F6 to this grid
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), g);

    w->pcmdmenu = "Form1.Nosuchbar";
    key(g, Qt::Key_F3);      // no such bar: nothing
    EXPECT_EQ(w->condflag(), fw::kEditing);
    w->pcmdmenu = "Form1.Cmdmenu1";
    g->activate(1, 3);
    key(g, Qt::Key_F3);      // columns after the second take no function keys
    EXPECT_EQ(w->condflag(), fw::kEditing);
    g->activate(1, 1);
    key(g, Qt::Key_F3);
    EXPECT_EQ(w->condflag(), fw::kIdle);
}
