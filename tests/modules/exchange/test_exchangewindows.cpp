// The upload and download windows without a server: which kinds can be ticked, and
// the adjust picture.
#include "framework/controls/controls.h"
#include "framework/controls/windowregistry.h"
#include "framework/controls/stdforms.h"
#include "modules/exchange/exchangewindows.h"
#include "services/env.h"
#include "services/settings.h"
#include "tests/support/runtimefixture.h"

#include <QToolButton>

using namespace zv;

namespace {

class ExchangeWindows : public test::RuntimeTest {};

// Runs both windows through the same checks under the same marks, so a difference between them
// comes from the window itself and not from the settings.
TEST_F(ExchangeWindows, EveryKindCanBeTickedButTheAddOnsSwitchedOff) {
    exchange::registerWindows();
    setmark("5", 370, 1, "0");  // no cash book
    setmark("5", 389, 1, "1");
    setmark("5", 386, 1, "1");
    for (const char* name : {"updsys", "downsys"}) {
        SCOPED_TRACE(name);
        auto* w = qobject_cast<fw::StdForm*>(fw::openWindow(name, {9, 40}));
        ASSERT_TRUE(w);
        for (int kind = 1; kind <= 30; ++kind) {
            auto* box = w->findChild<fw::ChkBox*>(QString("Chkbox%1").arg(kind));
            ASSERT_TRUE(box) << kind;
            // Mark 370 is "0" for both windows, yet only the upload loses a box: kind 5 must be
            // disabled in updsys and stay enabled in downsys, like the other 29 kinds.
            const bool switchedOff = QString(name) == "updsys" && kind == 5;
            EXPECT_EQ(box->isEnabled(), !switchedOff) << kind;
        }
        // The list outlives each pass; uncleared, the second window's click would find the first
        // one's message too and the count of 1 would fail.
        ui->shown.clear();
        auto* adjust = w->findChild<QToolButton*>("Image2");
        ASSERT_TRUE(adjust && adjust->isEnabled());
        adjust->click();
        ASSERT_EQ(ui->shown.size(), 1u);
        EXPECT_TRUE(ui->shown[0].text.startsWith("欄位名稱及程式調整檔(")) << ui->shown[0].text.toStdString();
        EXPECT_TRUE(ui->shown[0].text.contains(QString("Scr_") + name)) << ui->shown[0].text.toStdString();
        w->release();
    }
}

TEST_F(ExchangeWindows, TheAdjustPictureTakesTheAdjustRight) {
    exchange::registerWindows();
    setmark("1", 40, 1, "1");  // login on
    // The two strings differ only in their seventh character, 0 for bar 40 and 1 for bar 43, so
    // that position alone decides whether Image2 is enabled.
    env().setRight(9, 40, "1111110111");
    env().setRight(9, 43, "1111111111");
    const struct {
        const char* name;
        int bar;
        bool allowed;
    } cases[] = {{"updsys", 40, false}, {"downsys", 43, true}};
    for (const auto& c : cases) {
        // The bar passed here has to match the one given to setRight, since it ties the window to
        // its rights.
        auto* w = qobject_cast<fw::StdForm*>(fw::openWindow(c.name, {9, c.bar}));
        ASSERT_TRUE(w);
        EXPECT_EQ(w->findChild<QToolButton*>("Image2")->isEnabled(), c.allowed) << c.name;
        w->release();
    }
}

}  // namespace
