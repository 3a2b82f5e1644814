// A menu bar is disabled while its window is open, for every register and document
// window the menu opens without a modal dialog of its own.
#include "app/menu.h"
#include "app/shell.h"

#include "framework/stdforms.h"
#include "framework/windowregistry.h"
#include "services/runtime.h"
#include "tests/support/runtimefixture.h"

#include <QApplication>

using namespace zv;

namespace {

const app::MenuItem* findItem(const QVector<app::MenuItem>& items, const QString& window) {
    for (const app::MenuItem& i : items) {
        if (i.kind == app::MenuItem::Window && i.window == window) return &i;
        if (const app::MenuItem* sub = findItem(i.items, window)) return sub;
    }
    return nullptr;
}

const app::MenuItem* menuItem(const QString& window) {
    for (const app::MenuPad& pad : app::menuTable())
        if (const app::MenuItem* i = findItem(pad.items, window)) return i;
    return nullptr;
}

}  // namespace

class MenuOpen : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        app::prepareDatabases();
        app::registerWindows();
    }
};

TEST_F(MenuOpen, ABarIsDisabledWhileItsWindowIsOpen) {
    for (const char* name : {"ctm", "ctmr", "carcharge", "carmodel", "sup", "goods", "rsalc"}) {
        SCOPED_TRACE(name);
        const app::MenuItem* item = menuItem(name);
        ASSERT_NE(item, nullptr);
        QString why;
        EXPECT_FALSE(app::entryDisabled(*item, &why)) << why.toStdString();
        QWidget* w = fw::openWindow(name, {item->pad, item->number});
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(app::entryDisabled(*item, &why));
        EXPECT_EQ(why, QStringLiteral("視窗已開啟"));
        if (auto* f = qobject_cast<fw::StdForm*>(w)) f->release();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(app::entryDisabled(*item, &why)) << why.toStdString();
    }
}
