// The time boxes of the documents as the clerk leaves them: a time half typed or off
// the clock ("1 :", "12:", " :3", "25:00", "12:60"), left by Tab, Enter, a click in
// another box or the save straight from the box, is refused with a message naming
// the box; the cursor is back in the box with what was typed, the document keeps
// the time it had and nothing is saved. A whole time is taken on every way.
#include "app/menu.h"
#include "app/shell.h"

#include "framework/controls/cmdmenu.h"
#include "framework/controls/controls.h"
#include "framework/controls/windowregistry.h"
#include "framework/document/documentspec.h"
#include "framework/document/entryform.h"
#include "framework/document/quickform.h"
#include "services/clock.h"
#include "services/db/database.h"
#include "services/env.h"
#include "services/runtime.h"
#include "services/settings.h"
#include "tests/app/apptest.h"

#include "framework/controls/pickparts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace zv;

namespace {

using test::typeInto;

class TimeBoxes : public test::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        setmark("1", 113, 1, "1");  // no "continue?" after a save
        Clock::fix(QDateTime(QDate(2024, 5, 20), QTime(9, 30)));
        env().set("_xtoday", QDate(2024, 5, 20));
    }
    void TearDown() override {
        Clock::release();
        AppTest::TearDown();
    }
    // The menu's windows as the menu opens them, the counter's as the counter does.
    static fw::EntryForm* open(const QString& name) { return test::openEntryWindow(name, {2, 1, ""}); }
    static void close(fw::EntryForm* f) {
        f->release();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QTest::qWait(5);
        }
    }
};

// The time boxes of a window: its boxes with the hours-and-minutes mask.
QVector<const fw::FieldSpec*> timeFields(const fw::EntryForm& f) {
    QVector<const fw::FieldSpec*> out;
    for (const fw::FieldSpec& s : f.spec().fields)
        if (s.props.value("inputMask").toString() == "99:99") out << &s;
    return out;
}

// Another box of the window the clerk can click into.
QLineEdit* otherBox(fw::EntryForm& f, QLineEdit* box) {
    for (auto* b : f.form1()->findChildren<fw::BoundLineEdit*>())
        if (b != box && b->isVisible() && b->isEnabled() && !b->isReadOnly() && b->focusPolicy() != Qt::NoFocus) return b;
    return nullptr;
}

QAbstractButton* saveButton(fw::EntryForm& f) {
    if (auto* q = qobject_cast<fw::QuickForm*>(&f))
        if (auto* ok = q->findChild<QAbstractButton*>("Okbtn"); ok && ok->isVisible()) return ok;
    return f.bar()->button(fw::CmdMenu::Save);
}

enum class Leave { Tab, Enter, Click, Save };

void leave(fw::EntryForm& f, QLineEdit* box, Leave how) {
    switch (how) {
    case Leave::Tab: QTest::keyClick(box, Qt::Key_Tab); break;
    case Leave::Enter: QTest::keyClick(box, Qt::Key_Return); break;
    case Leave::Click:
        if (QLineEdit* other = otherBox(f, box)) QTest::mouseClick(other, Qt::LeftButton);
        break;
    case Leave::Save: QTest::mouseClick(saveButton(f), Qt::LeftButton); break;
    }
}

const char* const kWindows[] = {"rsalc", "routp", "retcar", "countrent", "countrsalc", "countret"};

TEST_F(TimeBoxes, AHalfTypedTimeIsRefusedWhereItWasTypedOnEveryWayOut) {
    struct Typed {
        const char* keys;   // '>' a right arrow
        const char* shown;  // what the box shows
    };
    const Typed typed[] = {{"1", "1 :  "}, {"12", "12:  "}, {">>3", "  :3 "}, {"2500", "25:00"}, {"1260", "12:60"}};
    const std::pair<Leave, const char*> ways[] = {
        {Leave::Tab, "Tab"}, {Leave::Enter, "Enter"}, {Leave::Click, "click"}, {Leave::Save, "save"}};
    int boxes = 0;
    QStringList walked;
    for (const char* name : kWindows) {
        SCOPED_TRACE(name);
        fw::EntryForm* f = open(name);
        if (!f) continue;
        if (f->condflag() != fw::kAdding) f->bar()->click(fw::CmdMenu::New);
        settle();
        ASSERT_EQ(f->condflag(), fw::kAdding);
        for (const fw::FieldSpec* field : timeFields(*f)) {
            auto* box = qobject_cast<QLineEdit*>(f->control(field->name));
            if (!box || !box->isVisible() || !box->isEnabled() || box->isReadOnly()) continue;
            SCOPED_TRACE(field->name.toStdString());
            ++boxes;
            walked << QString(name) + "." + field->name;
            const QString alias = field->source.section('.', 0, 0), column = field->source.section('.', 1);
            db::Cursor& header = f->session().at(alias);
            // Entered, an empty box takes the clock's time.
            box->setFocus(Qt::TabFocusReason);
            settle();
            const QString before = header.text(column);
            for (const auto& [how, way] : ways)
                for (const Typed& t : typed) {
                    SCOPED_TRACE(std::string(way) + " " + t.keys);
                    typeInto(box, t.keys);
                    ASSERT_EQ(box->displayText(), t.shown);
                    const size_t shown = ui->shown.size();
                    leave(*f, box, how);
                    settle();
                    ASSERT_GT(ui->shown.size(), shown) << "no message";
                    // The box is named first; a window's own word about its figures may follow.
                    const QString first = ui->shown[shown].text;
                    EXPECT_TRUE(first.contains(field->caption) && first.contains(QStringLiteral("時間"))) << first.toStdString();
                    EXPECT_EQ(QApplication::focusWidget(), box);
                    EXPECT_EQ(box->displayText(), t.shown);
                    EXPECT_EQ(header.text(column), before);
                    ASSERT_EQ(f->condflag(), fw::kAdding);  // nothing saved
                }
            // A whole time goes in on the same ways.
            typeInto(box, "0815");
            QTest::keyClick(box, Qt::Key_Tab);
            settle();
            EXPECT_EQ(header.text(column), "08:15");
            typeInto(box, "2359");
            QTest::keyClick(box, Qt::Key_Return);
            settle();
            EXPECT_EQ(header.text(column), "23:59");
            header.setValue(column, before);
            f->refresh();
        }
        f->bar()->click(fw::CmdMenu::Undo);
        close(f);
    }
    EXPECT_GE(boxes, 12) << walked.join(' ').toStdString();
}

// Back from the time dialog of the button beside the box after a half-typed time:
// the time chosen stands in the box and the document; with none chosen the typing
// stays to be put right, and the document keeps its time.
TEST_F(TimeBoxes, TheTimeDialogAfterAHalfTypedTimePutsItsChoiceInOrLeavesTheTyping) {
    struct Case {
        const char* window;
        const char* box;
        const char* button;
    };
    for (const Case& c : {Case{"retcar", "Text8", "Timebtn1"}, Case{"retcar", "Text10", "Timebtn2"}}) {
        SCOPED_TRACE(std::string(c.window) + " " + c.box);
        fw::EntryForm* f = open(c.window);
        ASSERT_TRUE(f);
        if (f->condflag() != fw::kAdding) f->bar()->click(fw::CmdMenu::New);
        settle();
        auto* box = qobject_cast<QLineEdit*>(f->control(c.box));
        ASSERT_TRUE(box);
        const fw::FieldSpec* field = nullptr;
        for (const fw::FieldSpec& s : f->spec().fields)
            if (s.name == c.box) field = &s;
        ASSERT_TRUE(field);
        db::Cursor& header = f->session().at(field->source.section('.', 0, 0));
        const QString column = field->source.section('.', 1);
        box->setFocus(Qt::TabFocusReason);
        settle();
        const QString before = header.text(column);
        for (const QString& chosen : {QString("08:05"), QString()}) {
            SCOPED_TRACE(chosen.toStdString());
            typeInto(box, "1");
            ui->onDialog("gettime", [chosen](QDialog& d) {
                static_cast<fw::PickWindow&>(d).form()->pKeyvalue = chosen;
                return chosen.isEmpty() ? 0 : 1;
            });
            QTest::mouseClick(f->declaredButton(c.button), Qt::LeftButton);
            settle();
            EXPECT_EQ(QApplication::focusWidget(), box);
            if (!chosen.isEmpty()) {
                EXPECT_EQ(header.text(column), chosen);
                EXPECT_EQ(box->displayText(), chosen);
                // Left now, the box stores what it shows without a word.
                const size_t shown = ui->shown.size();
                QTest::keyClick(box, Qt::Key_Tab);
                settle();
                EXPECT_EQ(ui->shown.size(), shown) << ui->shown.back().text.toStdString();
                EXPECT_EQ(header.text(column), chosen);
                header.setValue(column, before);
                f->refresh();
            } else {
                EXPECT_EQ(header.text(column), before);
                EXPECT_EQ(box->displayText(), "1 :  ");
            }
        }
        f->bar()->click(fw::CmdMenu::Undo);
        close(f);
    }
}

// The window may show its document again while the message about the typing is up
// (its boxes repainted from the fields): the typing refused still comes back into the
// box with the cursor, the document keeps its time.
struct ShowingAgain : ScriptedInteraction {
    std::function<void()> whileAsking;
    int ask(const Message& m) override {
        if (whileAsking) whileAsking();
        return ScriptedInteraction::ask(m);
    }
};

TEST_F(TimeBoxes, TheTypingRefusedComesBackAfterTheWindowShowedItsDocumentDuringTheMessage) {
    fw::EntryForm* f = open("retcar");
    ASSERT_TRUE(f);
    f->bar()->click(fw::CmdMenu::New);
    settle();
    auto* box = qobject_cast<QLineEdit*>(f->control("Text10"));
    ASSERT_TRUE(box);
    box->setFocus(Qt::TabFocusReason);
    settle();
    db::Cursor& header = f->session().at(f->spec().header);
    const QString before = header.text("rettime");
    auto showing = std::make_shared<ShowingAgain>();
    showing->whileAsking = [f] { f->refresh(); };
    const auto previous = Interaction::install(showing);
    for (Leave how : {Leave::Tab, Leave::Enter, Leave::Save}) {
        SCOPED_TRACE(int(how));
        typeInto(box, "1");
        leave(*f, box, how);
        settle();
        EXPECT_FALSE(showing->shown.empty());
        EXPECT_EQ(QApplication::focusWidget(), box);
        EXPECT_EQ(box->displayText(), "1 :  ");
        EXPECT_EQ(header.text("rettime"), before);
    }
    Interaction::install(previous);
    f->bar()->click(fw::CmdMenu::Undo);
    close(f);
}

}  // namespace
