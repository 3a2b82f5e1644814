// A document or register window opened in the work area takes the room its boxes,
// pages and line grids ask for: where the work area has that room, nothing of the
// window's pane is hidden behind a scroll bar.
#include "app/menu.h"
#include "framework/controls/windowregistry.h"
#include "framework/document/entryform.h"
#include "services/settings.h"
#include "tests/app/apptest.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QScrollBar>

using namespace zv;

namespace {

class WindowFit : public test::MainWindowTest {
protected:
    void SetUp() override {
        test::MainWindowTest::SetUp();
        // The add-ons on, as 精靈參數設定 switches them.
        for (int pos : {370, 386, 389, 95}) setmark("5", pos, 1, "1");
    }
};

TEST_F(WindowFit, AWindowWithRoomShowsItsWholePaneWithoutScrolling) {
    const char* const windows[] = {"rsalc",  "routp",     "retcar", "rcashin", "input", "inpback", "cashout",
                                   "rcdebt", "rpunish",   "cash",   "preout",  "outrv", "wkmsg",   "ctmr",
                                   "ctm",    "carcharge", "sup",    "driver",  "goods"};
    const QSize room = main->workArea()->viewport()->size();
    int fitting = 0;
    QStringList checked;
    for (const char* name : windows) {
        SCOPED_TRACE(name);
        const app::MenuItem* item = test::menuEntry(name);
        if (!item) continue;
        auto* f = qobject_cast<fw::EntryForm*>(fw::openWindow(name, {item->pad, item->number}));
        if (!f) continue;
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        auto* pane = f->form1()->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(pane);
        auto* frame = qobject_cast<QMdiSubWindow*>(f->parentWidget());
        ASSERT_TRUE(frame);
        const QSize asked = frame->sizeHint();
        if (asked.height() <= room.height() && asked.width() <= room.width()) {
            ++fitting;
            checked << name;
            EXPECT_EQ(pane->verticalScrollBar()->maximum(), 0)
                << "window " << frame->width() << "x" << frame->height() << ", pane asks " << pane->sizeHint().height()
                << ", shows " << pane->viewport()->height();
        }
        f->release();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The payables' window, whose grids stand on pages, among them.
    EXPECT_TRUE(checked.contains("cashout")) << checked.join(' ').toStdString();
    EXPECT_GE(fitting, 8) << checked.join(' ').toStdString();
}

}  // namespace
