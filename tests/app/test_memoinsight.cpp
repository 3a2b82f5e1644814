// At a laptop's 1366x768, a memo box of a document window whose boxes scroll comes
// whole into sight as it takes the focus: by Tab from the box before it and by a
// click on the part of it that shows.
#include "app/menu.h"
#include "framework/controls/inputboxes.h"
#include "framework/controls/windowregistry.h"
#include "framework/document/documentspec.h"
#include "tests/app/apptest.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace zv;

namespace {

// A maximized main window of a 1366x768 screen, less its title bar.
constexpr int kScreenWidth = 1366, kClientHeight = 768 - 32;

void settle() {
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
}

// Whether `w` is whole inside every widget that clips it, up to the window.
bool wholeInSight(const QWidget* w) {
    if (!w->isVisible()) return false;
    QRect r = w->rect();
    for (const QWidget* p = w; p && !p->isWindow(); p = p->parentWidget()) {
        r.translate(p->pos());
        if (!p->parentWidget()->rect().contains(r)) return false;
    }
    return true;
}

// The widget before `w` in the Tab order that the clerk can be in.
QWidget* boxBefore(QWidget* w) {
    for (QWidget* p = w->previousInFocusChain(); p && p != w; p = p->previousInFocusChain())
        if ((p->focusPolicy() & Qt::TabFocus) && p->isVisible() && p->isEnabled()) return p;
    return nullptr;
}

class MemoInSight : public test::MainWindowTest {
protected:
    void SetUp() override {
        test::MainWindowTest::SetUp();
        main->resize(kScreenWidth, kClientHeight);
        settle();
    }
};

TEST_F(MemoInSight, AMemoBoxTakingTheFocusIsWholeInSight) {
    const char* const windows[] = {"rsalc", "routp", "retcar", "rcdebt", "input", "outrv"};
    QStringList checked;
    for (const char* name : windows) {
        SCOPED_TRACE(name);
        const app::MenuItem* item = test::menuEntry(name);
        ASSERT_TRUE(item);
        auto* f = qobject_cast<fw::DocumentForm*>(fw::openWindow(name, {item->pad, item->number}));
        ASSERT_TRUE(f);
        settle();
        f->bar()->click(fw::CmdMenu::New);
        settle();
        auto* pane = f->form1()->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(pane);
        QScrollBar* bar = pane->verticalScrollBar();
        for (const fw::FieldSpec& s : f->spec().fields) {
            if (s.kind != fw::FieldKind::Memo || bar->maximum() == 0) continue;
            QWidget* w = f->control(s.name);
            auto* memo = qobject_cast<fw::TextGet*>(w);
            if (!memo && w) memo = w->findChild<fw::TextGet*>();
            if (!memo || !memo->isVisible() || memo->focusPolicy() == Qt::NoFocus) continue;
            SCOPED_TRACE(s.name.toStdString());
            const int top = memo->mapTo(pane->widget(), QPoint(0, 0)).y();
            if (memo->height() > pane->viewport()->height() - 16) continue;  // never fits
            // By Tab from the box before it, the pane at its top.
            QWidget* before = boxBefore(memo);
            ASSERT_TRUE(before);
            before->setFocus(Qt::TabFocusReason);
            settle();
            bar->setValue(0);
            settle();
            QTest::keyClick(before, Qt::Key_Tab);
            settle();
            ASSERT_EQ(QApplication::focusWidget(), memo);
            EXPECT_TRUE(wholeInSight(memo)) << "by Tab";
            // By a click on its top, the rest of it below what the pane shows.
            before->setFocus(Qt::OtherFocusReason);
            settle();
            bar->setValue(std::max(0, top - pane->viewport()->height() + 12));
            settle();
            const QPoint shownTop = memo->viewport()->mapFrom(memo, QPoint(memo->width() / 2, 6));
            QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, shownTop);
            settle();
            ASSERT_EQ(QApplication::focusWidget(), memo);
            EXPECT_TRUE(wholeInSight(memo)) << "by a click";
            checked << QString(name) + "." + s.name;
        }
        f->bar()->click(fw::CmdMenu::Undo);
        f->release();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(checked.contains("routp.Textget3")) << checked.join(' ').toStdString();
}

}  // namespace
