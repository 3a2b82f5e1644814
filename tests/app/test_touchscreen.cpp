// The touch order screen in the program's work area at a laptop's 1366x768: its
// buttons in sight, and the ways out the clerk has (離開, Esc, Ctrl+F4, the close
// box) and back (its menu entry while it is minimised).
#include "app/mainwindow.h"
#include "app/menu.h"
#include "app/shell.h"

#include "framework/controls/stdforms.h"
#include "framework/controls/windowregistry.h"
#include "services/runtime.h"
#include "services/settings.h"
#include "tests/app/apptest.h"
#include "tests/support/tablerows.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

using namespace zv;

namespace {

const app::MenuItem* touchEntry() { return test::menuEntry("tsorder"); }

class TouchScreen : public test::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        setmark("9", 1, 1, "1");  // the order add-on on
    }
    fw::StdForm* open() {
        const app::MenuItem* item = touchEntry();
        if (!item) return nullptr;
        fw::openWindow("tsorder", {item->pad, item->number});
        QApplication::processEvents();
        return screen();
    }
    static fw::StdForm* screen() { return qobject_cast<fw::StdForm*>(Runtime::instance().window("tsorder")); }
    static bool closed() {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        return screen() == nullptr;
    }
};

TEST_F(TouchScreen, ItsButtonsAreInSightAndEveryWayOutCloses) {
    ASSERT_TRUE(touchEntry());
    fw::StdForm* s = open();
    ASSERT_TRUE(s);
    QWidget* viewport = main->workArea()->viewport();
    auto* sub = qobject_cast<QMdiSubWindow*>(s->parentWidget());
    ASSERT_TRUE(sub);
    for (const char* state : {"as opened", "maximised", "restored"}) {
        if (QString(state) == "maximised") sub->showMaximized();
        if (QString(state) == "restored") sub->showNormal();
        QApplication::processEvents();
        for (const char* name : {"savebtn", "newbtn", "quitbtn"}) {
            auto* b = s->findChild<QPushButton*>(name);
            ASSERT_TRUE(b) << name;
            const QRect at(b->mapTo(viewport, QPoint(0, 0)), b->size());
            EXPECT_TRUE(b->isVisible() && viewport->rect().contains(at)) << state << " " << name;
        }
    }
    EXPECT_TRUE(sub->windowFlags() & Qt::WindowCloseButtonHint);

    // Minimised, its menu entry brings it back.
    sub->showMinimized();
    QApplication::processEvents();
    QString why;
    EXPECT_FALSE(app::entryDisabled(*touchEntry(), &why)) << why.toStdString();
    EXPECT_TRUE(app::restoreMinimised("tsorder"));
    EXPECT_FALSE(sub->isMinimized());
    EXPECT_TRUE(app::entryDisabled(*touchEntry(), &why));  // in sight again: open

    s->findChild<QPushButton*>("quitbtn")->click();
    EXPECT_TRUE(closed());
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Escape, Qt::NoModifier}, {Qt::Key_F4, Qt::ControlModifier}}) {
        s = open();
        ASSERT_TRUE(s);
        QTest::keyClick(s, key, modifiers);
        EXPECT_TRUE(closed()) << key;
    }
    s = open();
    ASSERT_TRUE(s);
    s->parentWidget()->close();  // the close box
    EXPECT_TRUE(closed());
}

// An order taken by typing goods codes into the screen opened from the menu: the
// program's exit and the window's close box ask about it before it is lost.
TEST_F(TouchScreen, AnOrderOnTheScreenIsAskedAboutBeforeTheProgramOrTheWindowCloses) {
    test::addRow("goods", {{"goodno", "A1"}, {"goodname", QStringLiteral("牛肉麵")}, {"listprice", 125}});
    fw::StdForm* s = open();
    ASSERT_TRUE(s);
    auto* code = s->findChild<QLineEdit*>("goodscode");
    QTest::keyClicks(code, "A1");
    QTest::keyClick(code, Qt::Key_Return);
    ASSERT_TRUE(s->hasUnsavedInput());

    ui->shown.clear();
    ui->answer(kCancel);
    EXPECT_FALSE(app::exitProgram());
    EXPECT_TRUE(!ui->shown.empty() && ui->shown[0].text.contains(QStringLiteral("尚有資料輸入中未存檔")));
    ui->answer(kCancel);
    s->parentWidget()->close();  // the close box
    EXPECT_FALSE(closed());
    EXPECT_TRUE(s->hasUnsavedInput()) << "the order stays on screen";

    ui->answer(kNo);
    EXPECT_TRUE(app::exitProgram());
    EXPECT_FALSE(s->hasUnsavedInput());
    EXPECT_EQ(ui->pendingAnswers(), 0u);
}

}  // namespace
