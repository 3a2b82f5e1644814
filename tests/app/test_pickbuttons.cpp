// The clock and calendar buttons beside the boxes of the documents, clicked while the
// box holds typing it would refuse (a half-typed time, a date off the calendar): the
// picker opens at once, without the box's message; a choice replaces the typing and
// is stored, no choice leaves the typing in the box with the cursor, the document
// keeping the value it had.
#include "framework/controls/controls.h"
#include "framework/controls/pickparts.h"
#include "framework/document/documentspec.h"
#include "framework/document/entryform.h"
#include "services/formats.h"
#include "tests/app/apptest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

using namespace zv;

namespace {

using test::typeInto;

class PickButtons : public test::AppTest {
protected:
    // The refusal of typing among the messages shown from the one numbered `from`
    // (a window's own word about its figures may follow a choice).
    std::optional<QString> refusedSince(size_t from) const {
        for (size_t i = from; i < ui->shown.size(); ++i)
            if (ui->shown[i].text.contains(QStringLiteral("不是有效的"))) return ui->shown[i].text;
        return std::nullopt;
    }
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QTest::qWait(5);
        }
    }
};

// A box of the window with the picker button beside it.
struct Beside {
    const fw::FieldSpec* field;
    QLineEdit* box;
    QAbstractButton* button;
    bool clock;  // the time dialog; else the calendar
};

QVector<Beside> pickerButtons(fw::EntryForm& f) {
    QVector<Beside> out;
    for (const fw::FieldSpec& s : f.spec().fields) {
        auto* box = qobject_cast<QLineEdit*>(f.control(s.name));
        if (!box || !box->isVisible() || !box->isEnabled() || box->isReadOnly()) continue;
        const bool clock = s.props.value("inputMask").toString() == "99:99" && !s.button.name.isEmpty();
        QAbstractButton* b = f.declaredButton(clock || s.kind == fw::FieldKind::Date ? s.button.name : QString());
        if (!b) b = f.declaredButton("Cal" + s.name);
        if (b && b->isVisible() && b->isEnabled()) out << Beside{&s, box, b, clock};
    }
    return out;
}

TEST_F(PickButtons, ThePickerOpensOverRefusedTypingAndItsChoiceOrNoneIsTaken) {
    const char* const windows[] = {"rsalc", "routp", "retcar", "countrent", "countrsalc", "countret", "input", "rcdebt"};
    const QDate chosenDate(2024, 6, 10);
    int clocks = 0, calendars = 0;
    for (const char* name : windows) {
        SCOPED_TRACE(name);
        fw::EntryForm* f = test::openEntryWindow(name, {2, 1, ""});
        ASSERT_TRUE(f);
        if (f->condflag() != fw::kAdding) f->bar()->click(fw::CmdMenu::New);
        settle();
        ASSERT_EQ(f->condflag(), fw::kAdding);
        auto* doc = qobject_cast<fw::DocumentForm*>(f);
        const QVector<fw::PickerSpec> pickers = doc ? doc->documentSpec().pickers : QVector<fw::PickerSpec>();
        for (const Beside& b : pickerButtons(*f)) {
            SCOPED_TRACE(b.field->name.toStdString());
            ++(b.clock ? clocks : calendars);
            db::Cursor& header = f->session().at(b.field->source.section('.', 0, 0));
            const QString column = b.field->source.section('.', 1);
            b.box->setFocus(Qt::TabFocusReason);
            settle();
            const QVariant before = header.value(column);
            // A window whose picker fills only a blank box takes no choice over the
            // time the box took as it was entered: there the pick is only closed.
            const bool onlyBlank = std::any_of(pickers.begin(), pickers.end(), [&](const fw::PickerSpec& p) {
                return p.button == b.button->objectName() && p.into == fw::IntoField::OnlyBlank;
            });
            for (const bool choose : {true, false}) {
                if (choose && onlyBlank) continue;
                SCOPED_TRACE(choose ? "chosen" : "closed");
                typeInto(b.box, b.clock ? "1" : "2024/13/");
                const QString typed = b.box->displayText();
                int opened = 0;
                if (b.clock)
                    ui->onDialog("gettime", [&opened, choose](QDialog& d) {
                        ++opened;
                        static_cast<fw::PickWindow&>(d).form()->pKeyvalue = choose ? "08:05" : "";
                        return choose ? 1 : 0;
                    });
                else
                    ui->onDialog("zvcalendar", [&opened, choose, chosenDate](QDialog& d) {
                        ++opened;
                        d.findChild<QCalendarWidget*>()->setSelectedDate(chosenDate);
                        choose ? d.accept() : d.reject();
                        return d.result();
                    });
                const size_t shown = ui->shown.size();
                QTest::mouseClick(b.button, Qt::LeftButton);
                settle();
                EXPECT_EQ(opened, 1) << "the picker did not open";
                EXPECT_FALSE(refusedSince(shown)) << refusedSince(shown)->toStdString();
                ui->shown.resize(shown);
                if (choose) {
                    if (b.clock) EXPECT_EQ(header.text(column), "08:05");
                    else EXPECT_EQ(header.value(column).toDate(), chosenDate);
                    EXPECT_EQ(b.box->displayText(), b.clock ? QString("08:05") : dtoc(chosenDate));
                    // Left now, the box stores what it shows without a word.
                    b.box->setFocus(Qt::TabFocusReason);
                    QTest::keyClick(b.box, Qt::Key_Tab);
                    settle();
                    EXPECT_FALSE(refusedSince(shown)) << refusedSince(shown)->toStdString();
                    ui->shown.resize(shown);
                    header.setValue(column, before);
                    f->refresh();
                } else {
                    EXPECT_EQ(header.value(column), before);
                    EXPECT_EQ(b.box->displayText(), typed);
                    EXPECT_EQ(QApplication::focusWidget(), b.box);
                    // Left by Tab, the typing is refused there as ever.
                    QTest::keyClick(b.box, Qt::Key_Tab);
                    settle();
                    EXPECT_TRUE(refusedSince(shown)) << "no message";
                    EXPECT_EQ(QApplication::focusWidget(), b.box);
                    EXPECT_EQ(b.box->displayText(), typed);
                    // Put right, the box is left in peace.
                    b.box->selectAll();
                    QTest::keyClick(b.box, Qt::Key_Delete);
                    header.setValue(column, before);
                    f->refresh();
                    settle();
                }
            }
        }
        f->bar()->click(fw::CmdMenu::Undo);
        f->release();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_GE(clocks, 6);
    EXPECT_GE(calendars, 6);
}

// Pressed and let go off the button (no click, no picker), the button leaves the
// typing in the box unchecked: the save still refuses it there.
TEST_F(PickButtons, APressLetGoOffTheButtonLeavesTheTypingForTheSaveToRefuse) {
    fw::EntryForm* f = test::openEntryWindow("retcar", {2, 1, ""});
    ASSERT_TRUE(f);
    if (f->condflag() != fw::kAdding) f->bar()->click(fw::CmdMenu::New);
    settle();
    const QVector<Beside> beside = pickerButtons(*f);
    const auto b = std::find_if(beside.begin(), beside.end(), [](const Beside& x) { return x.clock; });
    ASSERT_NE(b, beside.end());
    db::Cursor& header = f->session().at(b->field->source.section('.', 0, 0));
    const QString column = b->field->source.section('.', 1);
    b->box->setFocus(Qt::TabFocusReason);
    settle();
    const QVariant before = header.value(column);
    typeInto(b->box, "1");
    auto opened = std::make_shared<int>(0);
    ui->onDialog("gettime", [opened](QDialog&) { return ++*opened, 0; });
    QTest::mousePress(b->button, Qt::LeftButton);
    QTest::mouseRelease(b->button, Qt::LeftButton, {}, QPoint(-20, -20));
    settle();
    EXPECT_EQ(*opened, 0);
    EXPECT_EQ(b->box->displayText(), "1 :  ");
    const size_t shown = ui->shown.size();
    QTest::mouseClick(f->bar()->button(fw::CmdMenu::Save), Qt::LeftButton);
    settle();
    EXPECT_TRUE(refusedSince(shown)) << "no message";
    EXPECT_EQ(QApplication::focusWidget(), b->box);
    EXPECT_EQ(b->box->displayText(), "1 :  ");
    EXPECT_EQ(header.value(column), before);
    EXPECT_EQ(f->condflag(), fw::kAdding);
    f->bar()->click(fw::CmdMenu::Undo);
    f->release();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
