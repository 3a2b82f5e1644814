// Where the pop-ups of the four lines show: each in its own corner of the main
// window's work area, whole, wherever the main window stands on the screen; and a
// pop-up outlives a dialog that was active when its call came.
#include "app/callerid.h"
#include "app/panel.h"
#include "modules/communication/calls.h"
#include "services/settings.h"
#include "tests/app/apptest.h"

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QPointer>

#include <gtest/gtest.h>

using namespace zv;

namespace {

// Drives the pop-ups from a fake device: numbers put in its waiting slots are picked up when a
// test calls the poller's tick by hand, so a call comes at a known moment. Settings and device are
// in place before a test opens its panel, and events are processed after each tick before a pop-up
// is looked up by its line.
class CallPlacement : public test::MainWindowTest {
protected:
    void SetUp() override {
        test::MainWindowTest::SetUp();
        setmark("5", 1, 1, "2");
        setmark("5", 146, 1, "4");
        setmark("5", 147, 2, "00");
        auto dev = std::make_unique<app::FakeCallerIdDevice>();
        // Taken before the move empties dev; the tests write their calls through this pointer,
        // which must not be used once TearDown has replaced the device.
        fake = dev.get();
        app::setCallerIdDevice(std::move(dev));
    }
    void TearDown() override {
        app::setCallerIdDevice(nullptr);
        // The loop runs over a list made before the first delete, and the pop-ups go before the
        // base fixture is torn down.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<communication::CallPopup*>(w)) delete w;
        test::MainWindowTest::TearDown();
    }
    static communication::CallPopup* popup(int line) {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* p = qobject_cast<communication::CallPopup*>(w); p && p->objectName() == QString("opentel%1").arg(line))
                return p;
        return nullptr;
    }
    app::FakeCallerIdDevice* fake = nullptr;
};

}  // namespace

TEST_F(CallPlacement, EachLineShowsWholeInItsCornerOfTheWorkArea) {
    // Off the screen's origin, so work-area and screen coordinates differ and a placement that
    // mixed them up would miss its corner.
    main->move(40, 30);
    QApplication::processEvents();
    app::MainPanel panel(main->workArea());
    panel.openPanel();
    ASSERT_TRUE(panel.poller()->active());
    // Padded to two digits: k = 0 gives 0912345600 and k = 3 gives 0912345603. All four wait
    // before the single tick.
    for (int k = 0; k < 4; ++k) fake->waiting[k] = QString("09123456%1").arg(k, 2, 10, QChar('0'));
    panel.poller()->tick();
    QApplication::processEvents();

    const QRect area(main->workArea()->mapToGlobal(QPoint()), main->workArea()->size());
    const int slack = 48;  // about two character cells
    for (int line = 1; line <= 4; ++line) {
        communication::CallPopup* p = popup(line);
        ASSERT_NE(p, nullptr) << line;
        const QRect g = p->geometry();
        EXPECT_TRUE(area.contains(g)) << line << ": " << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
        const bool right = line == 2 || line == 4, bottom = line == 3 || line == 4;
        if (right) EXPECT_LE(area.right() - g.right(), slack) << line;
        else EXPECT_LE(g.left() - area.left(), slack) << line;
        if (bottom) EXPECT_LE(area.bottom() - g.bottom(), slack) << line;
        else EXPECT_LE(g.top() - area.top(), slack) << line;
    }
}

TEST_F(CallPlacement, APopUpStaysWhenTheDialogActiveAtTheCallCloses) {
    app::MainPanel panel(main->workArea());
    panel.openPanel();
    auto* dialog = new QDialog(main.get());
    dialog->show();
    // Active before the tick, so a pop-up that took the active window as its parent would be
    // destroyed with the dialog below.
    QApplication::setActiveWindow(dialog);
    QApplication::processEvents();
    fake->waiting[0] = "0912345600";
    panel.poller()->tick();
    QApplication::processEvents();
    QPointer<communication::CallPopup> p(popup(1));
    ASSERT_FALSE(p.isNull());
    delete dialog;
    QApplication::processEvents();
    EXPECT_FALSE(p.isNull());
}
