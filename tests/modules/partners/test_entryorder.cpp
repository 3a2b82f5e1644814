// Enter moves a clerk through each register's boxes in reading order: down the
// form, left to right along a row, from the number box to the save button, passing
// every box that takes input (a memo, where Enter starts a new line, is left with Tab).
#include "partnersfixture.h"

#include "framework/controls/cmdmenu.h"
#include "framework/document/entryform.h"
#include "framework/controls/windowregistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QRadioButton>

using namespace zv;
using namespace zv::test;

namespace {

class EntryOrder : public PartnersTest {};

TEST_F(EntryOrder, EnterWalksEachRegisterInReadingOrderToTheSaveButton) {
    setting("1", 113, "1");
    struct Case {
        const char* name;
        QVariantList args;
    };
    const Case cases[] = {{"sup", {7, 4}}, {"driver", {7, 5}}, {"sales", {8, 5}}, {"goods", {7, 6}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* f = qobject_cast<fw::EntryForm*>(fw::openWindow(c.name, c.args));
        ASSERT_NE(f, nullptr);
        f->resize(1300, 740);
        f->show();
        f->activateWindow();
        QApplication::processEvents();
        f->bar()->click(fw::CmdMenu::New);
        QApplication::processEvents();
        QStringList walked;
        QPoint last(-1, -1);
        int lastBottom = -1;
        for (int i = 0; i < 80; ++i) {
            QWidget* w = QApplication::focusWidget();
            ASSERT_NE(w, nullptr) << "step " << i;
            if (qobject_cast<QAbstractButton*>(w) && !qobject_cast<QRadioButton*>(w) && !qobject_cast<QCheckBox*>(w)) {
                EXPECT_EQ(w, f->bar()->button(fw::CmdMenu::Save))
                    << walked.join(' ').toStdString() << " then " << w->objectName().toStdString() << " "
                    << w->parentWidget()->objectName().toStdString();
                break;
            }
            const QRect r(w->mapTo(f, QPoint(0, 0)), w->size());
            walked << w->parentWidget()->objectName() + "." + w->objectName() + QString("@%1,%2").arg(r.x()).arg(r.y());
            // On the row of the box before and to its right, or below that row.
            const bool sameRow = r.top() < lastBottom && r.bottom() > last.y();
            EXPECT_TRUE(last.y() < 0 || (sameRow ? r.left() > last.x() : r.top() >= lastBottom - 2))
                << walked.join(' ').toStdString();
            last = r.topLeft();
            lastBottom = r.bottom();
            // A memo takes Enter as a new line; the clerk leaves it with Tab.
            const bool memo = qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w->parentWidget());
            QKeyEvent press(QEvent::KeyPress, memo ? Qt::Key_Tab : Qt::Key_Return, Qt::NoModifier, memo ? "\t" : "\r");
            QApplication::sendEvent(w, &press);
            QApplication::processEvents();
        }
        EXPECT_GE(walked.size(), 5) << walked.join(' ').toStdString();
        ui->answer(kYes);
        f->bar()->click(fw::CmdMenu::Undo);
        f->release();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
