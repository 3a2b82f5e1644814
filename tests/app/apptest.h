#pragma once
// The program's windows registered over a started program, as the app tests use
// it, and the menu entry that opens a window.
#include "app/mainwindow.h"
#include "app/menu.h"
#include "app/shell.h"

#include "framework/controls/stdforms.h"
#include "framework/controls/windowregistry.h"
#include "framework/document/entryform.h"
#include "tests/support/runtimefixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace zv::test {

inline const app::MenuItem* menuEntryIn(const QVector<app::MenuItem>& items, const QString& window) {
    for (const app::MenuItem& i : items) {
        if (i.kind == app::MenuItem::Window && i.window == window) return &i;
        if (const app::MenuItem* sub = menuEntryIn(i.items, window)) return sub;
    }
    return nullptr;
}

// The menu's entry for the window, or null when the menu has none.
inline const app::MenuItem* menuEntry(const QString& window) {
    for (const app::MenuPad& pad : app::menuTable())
        if (const app::MenuItem* i = menuEntryIn(pad.items, window)) return i;
    return nullptr;
}

// The entry window opened as its menu entry opens it, or with `otherwise` where the
// menu has none (a window the counter opens); shown and in front. Null when it is
// neither on the menu nor given arguments, or is no entry window.
inline fw::EntryForm* openEntryWindow(const QString& name, const QVariantList& otherwise = {}) {
    const app::MenuItem* item = menuEntry(name);
    if (!item && otherwise.isEmpty()) return nullptr;
    auto* f = qobject_cast<fw::EntryForm*>(fw::openWindow(name, item ? QVariantList{item->pad, item->number} : otherwise));
    if (!f) return nullptr;
    f->resize(1200, 760);
    f->show();
    QApplication::setActiveWindow(f->window());
    QApplication::processEvents();
    return f;
}

// Types into the box as the clerk does: the box is entered (its text selected), the
// keys replace it; a '>' in the keys is the right arrow (a key list starting with it
// places the digits after a mask's first place).
inline void typeInto(QLineEdit* box, const QString& keys) {
    box->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClick(box, Qt::Key_Home);
    for (const QChar c : keys) {
        if (c == '>') QTest::keyClick(box, Qt::Key_Right);
        else QTest::keyClicks(box, QString(c));
    }
}

class AppTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        app::prepareDatabases();
        app::registerWindows();
    }
};

// The main window up at a laptop's size, its menu installed and its work area the
// windows' home.
class MainWindowTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        showMain();
    }
    // For a test that sets up its settings and rows first.
    void showMain() {
        main = std::make_unique<app::MainWindow>();
        fw::StdForm::setWorkArea(main->workArea());
        app::installMenu(*main);
        main->resize(1366, 768);
        main->show();
        QApplication::setActiveWindow(main.get());
        QApplication::processEvents();
    }
    void TearDown() override {
        fw::StdForm::setWorkArea(nullptr);
        main.reset();
        AppTest::TearDown();
    }
    std::unique_ptr<app::MainWindow> main;
};

}  // namespace zv::test
