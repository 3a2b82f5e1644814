#include "counterfixture.h"

#include "modules/counter/counter.h"
#include "modules/counter/quickrent.h"
#include "modules/counter/quickreturn.h"
#include "modules/counter/quickrsalc.h"
#include "tests/support/documentformtest.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QRadioButton>

using namespace zv;
using namespace zv::test;

namespace {

class QuickWalk : public CounterTest {};

QString nameOf(QWidget* w) {
    QString n = w->objectName();
    for (QWidget* p = w->parentWidget(); p && p->objectName() != "Form1"; p = p->parentWidget()) n = p->objectName() + "." + n;
    return n;
}

TEST_F(QuickWalk, Explore) {
    counter::handover::declare();
    env().set("lcCtmname", QStringLiteral("路人"));
    env().set("lcCarno", "V1");
    env().set("lcTradeno", "");
    for (auto open : {&counter::openQuickRental, &counter::openQuickReservation}) {
        auto* f = qobject_cast<fw::EntryForm*>(open({2, 1, ""}));
        ASSERT_TRUE(f);
        f->resize(1200, 900);
        f->show();
        f->activateWindow();
        settle();
        if (QWidget* first = f->control(f->spec().fields.first().name)) {
            QWidget* box = first->findChild<QLineEdit*>() ? first->findChild<QLineEdit*>() : first;
            box->setFocus(Qt::OtherFocusReason);
        }
        settle();
        QStringList walked;
        for (int i = 0; i < 60; ++i) {
            QWidget* w = QApplication::focusWidget();
            if (!w) { walked << "none"; break; }
            walked << nameOf(w);
            if (qobject_cast<QAbstractButton*>(w) && !qobject_cast<QRadioButton*>(w) && !qobject_cast<QCheckBox*>(w)) break;
            const bool memo = qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w->parentWidget());
            QKeyEvent press(QEvent::KeyPress, memo ? Qt::Key_Tab : Qt::Key_Return, Qt::NoModifier, memo ? "\t" : "\r");
            QApplication::sendEvent(w, &press);
            settle();
        }
        std::cout << walked.join(" ").toStdString() << "\n";
        std::cout << messages().join("|").toStdString() << "\n";
        f->release();
        settle();
    }
}

}  // namespace
