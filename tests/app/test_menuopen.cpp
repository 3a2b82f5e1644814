// A menu bar is disabled while its window is open, for every register and document
// window the menu opens without a modal dialog of its own.
#include "app/menu.h"
#include "app/panel.h"
#include "app/shell.h"

#include "framework/controls/stdforms.h"
#include "framework/controls/windowregistry.h"
#include "services/runtime.h"
#include "services/settings.h"
#include "tests/app/apptest.h"

#include <QApplication>

using namespace zv;

namespace {

const app::MenuItem* menuItem(const QString& window) { return test::menuEntry(window); }

}  // namespace

class MenuOpen : public test::AppTest {};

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

// The add-on modules the program does not offer are shown disabled, saying why.
TEST_F(MenuOpen, TheModulesNotOfferedAreDisabledWithTheReason) {
    QStringList idle;
    for (const app::MenuPad& pad : app::menuTable())
        for (const app::MenuItem& i : pad.items)
            if (i.kind == app::MenuItem::Nothing) {
                QString why;
                EXPECT_TRUE(app::entryDisabled(i, &why)) << i.prompt.toStdString();
                EXPECT_EQ(why, QStringLiteral("此選購模組未提供"));
                idle << i.prompt;
            }
    EXPECT_EQ(idle.size(), 7);
}

// Every entry of the label, master, reference and settings menus, and the panel's
// hot spots for them, opens its own window: a window of that name, or the modal
// window of that name run.
TEST_F(MenuOpen, TheMastersLabelsAndSettingsEntriesOpenTheirWindows) {
    const QStringList maintenance{"phrase", "setrcmark", "addredit", "pbackup", "preduce", "advmark"};
    QVector<QPair<QString, QVariantList>> entries;
    std::function<void(const QVector<app::MenuItem>&)> walk = [&](const QVector<app::MenuItem>& items) {
        for (const app::MenuItem& i : items) {
            if (i.kind == app::MenuItem::Window && (i.pad == 6 || i.pad == 7 || i.pad == 8 || maintenance.contains(i.window)))
                entries.push_back({i.window, {i.pad, i.number}});
            walk(i.items);
        }
    };
    for (const app::MenuPad& pad : app::menuTable()) walk(pad.items);
    for (const app::HotSpot& h : app::hotSpots())
        if (h.pad == 7 || h.pad == 8) entries.push_back({QString::fromUtf8(h.window), {h.pad, h.bar}});
    ASSERT_GE(entries.size(), 21 + 10);
    for (const auto& [name, args] : entries) {
        SCOPED_TRACE(name.toStdString());
        // The vehicle windows are another part's; their own tests open them.
        if (name == "ctmr" || name == "ctm" || name == "carcharge" || name == "carmodel") continue;
        ASSERT_TRUE(fw::hasWindowFactory(name));
        ui->onEveryDialog(name, [](QDialog&) { return int(QDialog::Rejected); });
        const int runBefore = int(ui->dialogsRun.count(name));
        QWidget* w = fw::openWindow(name, args);
        if (w) {
            EXPECT_EQ(w->objectName(), name);
            if (auto* f = qobject_cast<fw::StdForm*>(w)) f->release();
            else delete w;
        } else {
            EXPECT_GT(ui->dialogsRun.count(name), runBefore);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The touch order entry, its catalogue and its table map stand under the add-on pad
// behind their own switch.
TEST_F(MenuOpen, TheTouchOrderEntryOpensOnlyWithItsAddOnSwitchOn) {
    for (const char* name : {"tsorder", "tscatalog", "tstablemap"}) {
        SCOPED_TRACE(name);
        const app::MenuItem* item = menuItem(name);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->flag, "9/1");
        setmark("9", 1, 1, "0");
        QString why;
        EXPECT_TRUE(app::entryDisabled(*item, &why));
        EXPECT_EQ(why, QStringLiteral("此選購模組未啟用,請在「選購精靈」的「精靈參數設定」中啟動後重新進入系統"));
        setmark("9", 1, 1, "1");
        EXPECT_FALSE(app::entryDisabled(*item, &why)) << why.toStdString();
        QWidget* w = fw::openWindow(name, {item->pad, item->number});
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->objectName(), name);
        if (auto* f = qobject_cast<fw::StdForm*>(w)) f->release();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
