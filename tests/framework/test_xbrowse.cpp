#include "formsfixture.h"

#include "services/db/cursor.h"
#include "services/formats.h"
#include "services/settings.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>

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
    enter(*w);  // browsing: nothing to type into, no row made
    EXPECT_EQ(w->line->count(), 0);
    EXPECT_EQ(editable(g), "0000");

    w->bar()->button(CmdMenu::Edit)->click();
    EXPECT_EQ(editable(g), "0000");  // the mode is read as the grid is entered
    enter(*w);
    ASSERT_EQ(w->line->count(), 1);  // an empty grid gets its first blank row
    EXPECT_EQ(w->line->decimal("line_no"), Decimal(0));
    EXPECT_EQ(editable(g), "0111");
    EXPECT_EQ(w->session().selectedAlias(), "xline_v");

    w->lines->pbrowmark = "110";  // a short mask leaves the columns after it editable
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
        int current;  // 0: past the last row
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
        bool tableOpen = true;
    };
    // With 1/61 "1" the code is queried as typed; otherwise it is trimmed and
    // sought in the open table, or among the table's stored rows when the window
    // does not hold it open.
    for (const Case& c : {Case{"1", " G1", false}, Case{"0", " G1", true}, Case{"1", "G1", true}, Case{"0", "G9", false},
                          Case{"0", " G1", true, false}, Case{"0", "G9", false, false}}) {
        SCOPED_TRACE(QString("%1 %2").arg(c.typed, c.tableOpen ? "open" : "not open").toStdString());
        setmark("1", 61, 1, c.setting61);
        auto w = window();
        if (c.tableOpen) w->openView("goods_sv", "goods");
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
            EXPECT_EQ(QApplication::focusWidget(), cell);  // the cell stays open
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
    w->lines->button(XBrowse::Insert)->click();  // a blank row 2
    // The user picks the goods of the new row in its key cell.
    g->activate(2, 2);
    pickRow("seekgoods", 1);
    key(g, Qt::Key_F2);
    auto* cell = qobject_cast<fw::KeyBox*>(QApplication::focusWidget());
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(), "G1");
    key(cell, Qt::Key_Tab);
    w->line->setValue("docno", "D1");  // what the document's own save step gives new lines
    g->activate(3, 2);
    w->lines->button(XBrowse::Delete)->click();  // the former row 2, B
    EXPECT_EQ(test::rowsOf(*w->line), "1:A 2:G1 3:C");
    w->bar()->button(CmdMenu::Save)->click();
    EXPECT_EQ(w->condflag(), fw::kIdle);
    QStringList stored;
    db::Statement s = Runtime::instance().database()->prepare("SELECT line_no, goodno, pkno FROM rv.xline ORDER BY line_no");
    while (s.step())
        stored << QString("%1:%2:%3").arg(s.column(0).toLongLong()).arg(s.columnText(1)).arg(s.column(2).toLongLong());
    EXPECT_EQ(stored.join(' '), "1:A:11 2:G1:0 3:C:13");
}

TEST_F(LineGrid, LooksLikeAFinishedDocumentWindow) {
    documents(4);
    exec("INSERT INTO st.ctm (ctmno, ctmname) VALUES ('C1', '王小明')");
    exec(QStringLiteral(
        "UPDATE rv.xdoc SET ctmno = 'C1', carstate = '右前車門刮傷', remark = '客戶要求加滿油再還車', amt = 3500000"));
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
    EXPECT_EQ(g->model()->index(0, 2).data().toString(), "0.0");  // quantities with 1/250's decimals
    w->bar()->button(CmdMenu::Edit)->click();
    enter(*w);
    g->activate(2, 2);
    key(g, Qt::Key_Down);  // down from the last row adds a blank one
    ASSERT_EQ(w->line->count(), 3);
    EXPECT_EQ(w->line->decimal("line_no"), Decimal(0));  // not yet: only column 1 numbers
    g->activate(3, 1);
    EXPECT_EQ(w->line->decimal("line_no"), Decimal(3));
    EXPECT_EQ(w->line->integer("pkno"), 13);
    EXPECT_EQ(w->hdr->integer("imaxno"), 13);
    g->activate(1, 1);
    EXPECT_EQ(w->line->integer("pkno"), 11);  // a row with a key keeps it
    g->activate(2, 2);
    w->lines->button(XBrowse::Copy)->click();
    EXPECT_EQ(test::rowsOf(*w->line), "1:A 2:B 3: 4:B");
    EXPECT_EQ(current(*w->line), 4);  // the copy is current, with a key of its own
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
    key(cell, Qt::Key_F6);  // the window's default sends F6 to this grid
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), g);

    w->pcmdmenu = "Form1.Nosuchbar";
    key(g, Qt::Key_F3);  // no such bar: nothing
    EXPECT_EQ(w->condflag(), fw::kEditing);
    w->pcmdmenu = "Form1.Cmdmenu1";
    g->activate(1, 3);
    key(g, Qt::Key_F3);  // columns after the second take no function keys
    EXPECT_EQ(w->condflag(), fw::kEditing);
    g->activate(1, 1);
    key(g, Qt::Key_F3);
    EXPECT_EQ(w->condflag(), fw::kIdle);
}

// Enter walks the cells of a row that take typing, and on to the next row after the
// last one; a rule that recomputes the line (and reads the rows again) leaves the
// focus in the grid, so the next Enter and the next typing land where they should.
// A quantity shows the decimals it holds whatever the setting's decimals.
TEST_F(LineGrid, EnterWalksTheCellsThatTakeTypingAndTheFocusStaysThroughARecompute) {
    documents(2);
    setmark("1", 250, 1, "0");
    auto w = window();
    w->lines->pbrowmark = "1011";  // the goods code is not typed here
    int recomputed = 0;
    w->whenLineEntered([&](const QString&) {
        ++recomputed;
        w->refresh();
    });
    w->bar()->button(CmdMenu::Edit)->click();
    enter(*w);
    fw::CursorGrid* g = w->lines->grid1();
    g->activate(1, 1);
    auto pressKey = [&](int k, const QString& text = {}) {
        QWidget* at = QApplication::focusWidget();
        ASSERT_NE(at, nullptr);
        key(at, k, text);
        QApplication::processEvents();
    };
    QStringList walked;
    auto cell = [&] { return QString("%1,%2").arg(g->currentRowNumber()).arg(g->currentColumnNumber()); };
    pressKey(Qt::Key_Return);
    walked << cell();
    for (const QChar ch : QString("2.5")) pressKey(Qt::Key_unknown, ch);
    pressKey(Qt::Key_Return);
    walked << cell();
    EXPECT_EQ(recomputed, 1);
    EXPECT_TRUE(g->hasFocus());
    pressKey(Qt::Key_Return);
    walked << cell();
    EXPECT_EQ(walked.join(' '), "1,3 1,4 2,1");
    EXPECT_EQ(g->model()->index(0, 2).data().toString(), "2.5");
    // Tab after a recompute goes on to the next cell as well.
    g->activate(2, 3);
    pressKey(Qt::Key_unknown, "1");
    pressKey(Qt::Key_Tab);
    EXPECT_EQ(recomputed, 2);
    EXPECT_EQ(cell(), "2,4");
    EXPECT_TRUE(g->hasFocus());
    w->bar()->button(CmdMenu::Undo)->click();
}

// A column the window hides (list price and discount where the settings hide them)
// takes no typing: Enter and Tab pass over it, and Tab leaves the grid after the
// last cell shown instead of going round into the hidden one.
TEST_F(LineGrid, EnterAndTabPassOverAHiddenColumn) {
    struct Case {
        int hidden;          // 0-based, as the window hides it
        const char* walked;  // the cells Enter reaches from 1,1
    };
    const Case cases[] = {{2, "1,4 2,1 2,4"}, {3, "1,3 2,1 2,3"}};
    documents(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hidden);
        auto w = window();
        w->lines->pbrowmark = "1011";  // the goods code is not typed here
        fw::CursorGrid* g = w->lines->grid1();
        g->hideColumn(c.hidden);
        w->bar()->button(CmdMenu::Edit)->click();
        enter(*w);
        auto pressKey = [&](int k) {
            QWidget* at = QApplication::focusWidget();
            ASSERT_NE(at, nullptr);
            key(at, k);
            QApplication::processEvents();
        };
        auto cell = [&] { return QString("%1,%2").arg(g->currentRowNumber()).arg(g->currentColumnNumber()); };
        g->activate(1, 1);
        QStringList walked;
        for (int n = 0; n < 3; ++n) {
            pressKey(Qt::Key_Return);
            walked << cell();
        }
        EXPECT_EQ(walked.join(' ').toStdString(), c.walked);
        // Tab from the row's first cell never stops in the hidden column.
        g->activate(1, 1);
        for (int n = 0; n < 3 && g->hasFocus(); ++n) {
            pressKey(Qt::Key_Tab);
            EXPECT_NE(g->currentColumnNumber(), c.hidden + 1) << cell().toStdString();
        }
        // Past the last cell shown of the last row the focus leaves the grid.
        g->activate(2, c.hidden == 3 ? 3 : 4);
        pressKey(Qt::Key_Tab);
        EXPECT_FALSE(g->hasFocus()) << cell().toStdString();
        w->bar()->button(CmdMenu::Undo)->click();
    }
}

// A date cell refuses a date outside the years the program numbers and prints, as
// a date box does, and stays open with what was typed; one within them is stored.
TEST_F(LineGrid, ADateCellRefusesADateOutsideTheProgramsYears) {
    documents(1);
    auto w = window();
    w->lines->setup({.source = "xline_v",
                     .columns = {{"line_no", QStringLiteral("項次"), 4, {}}, {"datadate", QStringLiteral("日期"), 10, {}}},
                     .pbrowmark = "01"});
    w->bar()->button(CmdMenu::Edit)->click();
    enter(*w);
    fw::CursorGrid* g = w->lines->grid1();
    struct Case {
        const char* typed;
        QDate stored;  // invalid: refused
    };
    const Case cases[] = {{"1911/12/31", {}}, {"2100/01/01", {}}, {"1912/01/01", {1912, 1, 1}}, {"2099/12/31", {2099, 12, 31}}};
    auto stored = [&] { return g->cursorModel()->valueAt(0, 1).toDate(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        g->activate(1, 2);
        w->line->setValue("datadate", QDate(2024, 5, 20));
        g->edit(g->currentIndex());
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->setText(c.typed);
        const size_t before = ui->shown.size();
        key(editor, Qt::Key_Return);
        QApplication::processEvents();
        if (c.stored.isValid()) {
            EXPECT_EQ(ui->shown.size(), before);
            EXPECT_EQ(stored(), c.stored);
        } else {
            ASSERT_EQ(ui->shown.size(), before + 1);
            EXPECT_TRUE(ui->shown.back().text.startsWith(QStringLiteral("日期："))) << ui->shown.back().text.toStdString();
            EXPECT_TRUE(ui->shown.back().text.contains(dateRangeText()));
            EXPECT_EQ(stored(), QDate(2024, 5, 20));
            EXPECT_EQ(QApplication::focusWidget(), editor);  // still open, as typed
            EXPECT_EQ(editor->text(), c.typed);
            key(editor, Qt::Key_Escape);
        }
    }
    w->bar()->button(CmdMenu::Undo)->click();
}

// The row buttons of an empty grid, before the grid was ever entered, show the row
// they make with the focus in the grid and the cells taking typing: the insert in
// the new row's first cell, the copy past the last row, as a copy always leaves it.
TEST_F(LineGrid, TheRowButtonsOfAnEmptyGridShowTheirRowWithTheFocusInIt) {
    documents(0);
    for (const auto& [b, cell] : {std::pair{XBrowse::Insert, "1,1"}, {XBrowse::Copy, "0,0"}}) {
        SCOPED_TRACE(int(b));
        auto w = window();
        w->bar()->button(CmdMenu::Edit)->click();
        w->amount->setFocus();
        QApplication::processEvents();
        w->lines->click(b);
        QApplication::processEvents();
        fw::CursorGrid* g = w->lines->grid1();
        EXPECT_EQ(w->line->count(), 1);
        EXPECT_EQ(g->model()->rowCount(), 1);
        EXPECT_TRUE(g->hasFocus());
        EXPECT_EQ(QString("%1,%2").arg(g->currentRowNumber()).arg(g->currentColumnNumber()), cell);
        EXPECT_EQ(editable(g), "0111");
        w->bar()->button(CmdMenu::Undo)->click();
        w->release();
    }
}

// Every column shows its heading whole, a number column its widest number, and a
// text column the texts of the rows read: kerned, CJK, combining and mixed.
TEST_F(LineGrid, ColumnsAreAsWideAsTheirHeadingAndTheirNumbers) {
    documents(4);
    const QStringList notes = {"WAVAWAVAWAVAWAVAWAVA", QStringLiteral("很長很長的說明欄位內容很長很長的說明"),
                               QStringLiteral("Cafe\u0301 \u0e01\u0e34\u0e19 mixed 中文 (ABC)"), "iiiiiiiiiiiiiiiiiiiiiiiiii"};
    for (int i = 0; i < notes.size(); ++i) exec("UPDATE rv.xline SET note = ? WHERE line_no = ?", {notes[i], i + 1});
    setmark("1", 250, 1, "2");
    auto w = window();
    fw::CursorGrid* g = w->lines->grid1();
    w->lines->setup({.source = "xline_v",
                     .columns = {{"line_no", QStringLiteral("項次"), 2, {}},
                                 {"qty", QStringLiteral("數量"), 3, {}, 250},
                                 {"note", QStringLiteral("很長很長的說明欄位標題"), 2, {}}}});
    for (int i = 0; i < g->columns(); ++i) EXPECT_GE(g->columnWidth(i), g->horizontalHeader()->sectionSizeHint(i)) << i;
    EXPECT_GE(g->columnWidth(1), g->fontMetrics().horizontalAdvance("1234567.12"));
    for (const QString& n : notes) EXPECT_GE(g->columnWidth(2), g->fontMetrics().horizontalAdvance(n)) << n.toStdString();
}
