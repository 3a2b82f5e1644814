#include "ui/interaction.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

using namespace zv;

TEST(Interaction, ScriptedAnswersAndDefaults) {
    auto scripted = std::make_shared<ScriptedInteraction>();
    auto old = Interaction::install(scripted);
    scripted->answer(kNo);
    EXPECT_EQ(Interaction::current().ask({"t", "continue?", Buttons::YesNo, Icon::Question}), kNo);
    // Nothing scripted: the default button answers, and the test can see it happened.
    EXPECT_EQ(Interaction::current().ask({"t", "sure?", Buttons::YesNoCancel, Icon::Question, 2}), kNo);
    EXPECT_EQ(scripted->unexpected, QStringList{"sure?"});
    ASSERT_EQ(scripted->shown.size(), 2u);

    QDialog dlg;
    dlg.setObjectName("before");
    scripted->onDialog("picker", [](QDialog& d) {
        d.setObjectName("filled");
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(Interaction::current().exec(dlg, "picker"), QDialog::Accepted);
    EXPECT_EQ(dlg.objectName(), "filled");
    EXPECT_EQ(Interaction::current().exec(dlg, "other"), QDialog::Rejected);
    Interaction::install(old);
}

// After a modal window the focus goes back where the clerk was, or to the next box
// when that one was disabled meanwhile, or to the grid whose cell editor went (the
// grid read its rows again); a window that took the focus on purpose keeps it.
TEST(Interaction, TheFocusComesBackAfterAModalWindow) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new QLineEdit(&window);
    auto* second = new QLineEdit(&window);
    auto* grid = new QWidget(&window);  // stands for a grid: it takes the focus, its cell editor is a child
    grid->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addWidget(grid);
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    struct Case {
        const char* what;
        bool disableFirst;
        bool inCell;
        QWidget* expected;
        // After the answer, before the window is active again, its own steps put the
        // focus here (a picker's button gives it to the box beside it).
        QWidget* movedTo = nullptr;
    };
    const Case cases[] = {{"back to the box", false, false, first},
                          {"on to the next box", true, false, second},
                          {"a cell editor gone: to its grid", false, true, grid},
                          {"where the window's steps put it", false, false, second, second}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        first->setEnabled(true);
        QPointer<QLineEdit> cell = c.inCell ? new QLineEdit(grid) : nullptr;
        QWidget* start = cell ? static_cast<QWidget*>(cell) : first;
        if (cell) cell->show();
        start->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), start);
        QDialog dialog;
        QTimer::singleShot(0, &dialog, [&] {
            if (c.disableFirst) first->setEnabled(false);
            delete cell;
            dialog.accept();
        });
        WidgetInteraction().exec(dialog, "picker");
        if (c.movedTo) {
            QApplication::setActiveWindow(nullptr);  // the window system has not given the window back yet
            c.movedTo->setFocus();
        } else if (QApplication::focusWidget()) {
            QApplication::focusWidget()->clearFocus();  // as a window system may leave it
        }
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), c.expected);
    }
}
