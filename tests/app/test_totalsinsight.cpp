// At a laptop's 1366x768 a document window keeps the totals of its lines in sight
// while the lines are typed: with the focus in the last of many lines, reached by
// Enter, by Tab or by a click, the boxes of the derived totals and the current cell
// are both inside what the window shows.
#include "app/menu.h"
#include "framework/controls/cursorgrid.h"
#include "framework/controls/windowregistry.h"
#include "framework/controls/xbrowse.h"
#include "framework/document/documentspec.h"
#include "services/settings.h"
#include "tests/app/apptest.h"

#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QScrollArea>
#include <QScrollBar>

using namespace zv;

namespace {

// A maximized main window of a 1366x768 screen, less its title bar.
constexpr int kScreenWidth = 1366, kClientHeight = 768 - 32;
constexpr int kLines = 14;

void settle() {
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
}

// Whether `r` (in w's coordinates) is whole inside every widget that clips it, up
// to the window: the scrolled pane's viewport, the page, the work area.
bool inSight(const QWidget* w, QRect r) {
    if (!w->isVisible()) return false;
    for (const QWidget* p = w; p && !p->isWindow(); p = p->parentWidget()) {
        r.translate(p->pos());
        if (!p->parentWidget()->rect().contains(r)) return false;
    }
    return true;
}

enum class Way { Enter, Tab, Click };

class TotalsInSight : public test::MainWindowTest {
protected:
    void SetUp() override {
        test::MainWindowTest::SetUp();
        // The add-ons on, as 精靈參數設定 switches them.
        for (int pos : {370, 386, 389, 95}) setmark("5", pos, 1, "1");
        main->resize(kScreenWidth, kClientHeight);
        settle();
    }
    // The document window as its menu entry opens it (null: no entry, or not a document window).
    static fw::DocumentForm* open(const char* name) {
        const app::MenuItem* item = test::menuEntry(name);
        auto* f = item ? qobject_cast<fw::DocumentForm*>(fw::openWindow(name, {item->pad, item->number})) : nullptr;
        settle();
        return f;
    }
    // A page of the window's pages chosen by a click on its tab.
    static void showPage(fw::EntryForm& f, int page) {
        auto* tabs = f.form1()->findChild<QTabWidget*>();
        ASSERT_TRUE(tabs);
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(page - 1).center());
        settle();
    }
};

// The boxes of the header fields the window derives, on the page of `grid` or above the pages.
QVector<QWidget*> totalBoxes(fw::DocumentForm& f, const fw::GridSpec& grid) {
    const fw::DocumentSpec& d = f.documentSpec();
    QVector<QWidget*> out;
    for (const fw::DerivedSpec& derived : d.derived)
        for (const QString& field : derived.fields) {
            if (field.contains('.')) continue;
            for (const fw::FieldSpec& s : d.entry.fields)
                if (s.source.compare(d.entry.header + "." + field, Qt::CaseInsensitive) == 0 &&
                    (s.page == 0 || s.page == grid.page))
                    if (QWidget* box = f.control(s.name); box && !out.contains(box)) out << box;
        }
    return out;
}

// The first column of the grid that takes typing (0: none).
int firstTypedColumn(fw::CursorGrid* g) {
    for (int c = 1; c <= g->columns(); ++c)
        if (g->isEditable(c) && !g->isColumnHidden(c - 1)) return c;
    return 0;
}

TEST_F(TotalsInSight, TheTotalsAndTheCurrentCellShowWhileTheLastLineIsTyped) {
    const char* const windows[] = {"rsalc", "routp",   "retcar", "rcashin", "cashout",
                                   "input", "inpback", "outrv",  "cash",    "rcdebt"};
    QStringList checked;
    for (const char* name : windows) {
        SCOPED_TRACE(name);
        fw::DocumentForm* f = open(name);
        ASSERT_TRUE(f);
        const fw::EntrySpec& spec = f->spec();
        ASSERT_FALSE(spec.grids.isEmpty());
        const fw::GridSpec& gs = spec.grids.first();
        fw::XBrowse* x = f->lineGrid(gs.name);
        ASSERT_TRUE(x);
        fw::CursorGrid* g = x->grid1();
        const QVector<QWidget*> totals = totalBoxes(*f, gs);
        ASSERT_FALSE(totals.isEmpty());
        f->bar()->click(fw::CmdMenu::New);
        settle();
        db::Cursor* lines = g->cursor();
        ASSERT_TRUE(lines);
        while (lines->count() < kLines) lines->append();
        g->reload();
        settle();
        if (gs.page > 0) showPage(*f, gs.page);
        for (Way way : {Way::Enter, Way::Tab, Way::Click}) {
            SCOPED_TRACE(way == Way::Enter ? "Enter" : way == Way::Tab ? "Tab" : "click");
            // From the first header box, as the clerk comes down the form.
            f->lineEdit(spec.fields.first().name)->setFocus(Qt::OtherFocusReason);
            settle();
            // Into the grid's first line, then down to its last.
            g->scrollToTop();
            settle();
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(0, 1)).center());
            settle();
            ASSERT_GT(firstTypedColumn(g), 0) << "no cell takes typing";
            if (way == Way::Click) {
                g->scrollToBottom();
                settle();
                QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(kLines - 1, 1)).center());
            }
            for (int i = 0; way != Way::Click && i < 40 * kLines && g->currentRowNumber() < kLines; ++i) {
                QWidget* now = QApplication::focusWidget();
                ASSERT_TRUE(now && (now == g || g->isAncestorOf(now)));
                QTest::keyClick(now, way == Way::Enter ? Qt::Key_Return : Qt::Key_Tab);
            }
            settle();
            ASSERT_EQ(g->currentRowNumber(), kLines);
            EXPECT_TRUE(inSight(g->viewport(), g->visualRect(g->currentIndex()))) << "the current cell";
            for (QWidget* box : totals) EXPECT_TRUE(inSight(box, box->rect())) << box->objectName().toStdString();
        }
        checked << name;
        f->bar()->click(fw::CmdMenu::Undo);
        f->release();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(checked.size(), int(std::size(windows)));
}

}  // namespace

// Back from the page of lines, the page of boxes is as tall as its boxes again: the
// pane scrolled to its end shows the page's last box whole, not squeezed or cut.
TEST_F(TotalsInSight, BackOnAPageOfBoxesItsLastBoxIsReached) {
    for (const char* name : {"rsalc", "routp"}) {
        SCOPED_TRACE(name);
        fw::DocumentForm* f = open(name);
        ASSERT_TRUE(f);
        showPage(*f, 2);
        showPage(*f, 1);
        const fw::FieldSpec* last = nullptr;
        for (const fw::FieldSpec& s : f->spec().fields)
            if (s.page == 1) last = &s;
        ASSERT_TRUE(last);
        auto* pane = f->form1()->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(pane);
        EXPECT_GE(pane->widget()->height(), pane->widget()->minimumSizeHint().height());
        pane->verticalScrollBar()->setValue(pane->verticalScrollBar()->maximum());
        settle();
        QWidget* box = f->control(last->name);
        EXPECT_TRUE(inSight(box, box->rect())) << last->name.toStdString();
        f->release();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
