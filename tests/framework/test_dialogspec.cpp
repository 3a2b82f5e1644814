// A declared dialog: its boxes and buttons under their names, what takes typing
// switched off when the caller is not adding or editing, a bound box over the
// caller's cursor, and what its confirm and its quit answer.
#include "formsfixture.h"

#include "framework/document/dialogspec.h"
#include "framework/controls/pickers.h"

#include "framework/controls/controls.h"
#include "framework/controls/stdforms.h"
#include "services/runtime.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QLineEdit>
#include <QPushButton>

using namespace zv;
using test::FormsTest;

namespace {

// No cursor stands behind this dialog: the boxes hold their own text, and the action and the
// confirm reach them by name. What is marked inputOnly follows the flag passed in, while Text3
// refuses typing either way.
fw::DialogSpec rate(bool input) {
    return {.name = "ratetest",
            .caption = "rate",
            .input = input,
            .boxes = {{.name = "Text1", .caption = "base", .value = "200", .inputOnly = true},
                      {.name = "Text2", .caption = "rate", .unit = "%", .row = 1, .value = "10", .inputOnly = true},
                      {.name = "Text3", .caption = "value", .row = 2, .shownOnly = true}},
            .buttons = {{.name = "Command3",
                         .caption = "try",
                         .action =
                             [](fw::DeclaredDialog& d) {
                                 // With 200 and 15 the product is 3000, and dividing by 100 at no
                                 // decimals gives "30". Left at its opening 10, the rate would
                                 // give "20".
                                 d.setText("Text3", (d.number("Text1") * d.number("Text2")).divide(100, 0).toString(0));
                             },
                         .inputOnly = true}},
            .answer = " ",
            .confirm = [](fw::DeclaredDialog& d) { d.answerWith("Y" + d.text("Text2")); },
            .confirmInputOnly = true};
}

}  // namespace

TEST_F(FormsTest, ADeclaredDialogTakesTypingOnlyWhenItsCallerDoes) {
    for (const bool input : {true, false}) {
        fw::DeclaredDialog d(rate(input), nullptr);
        // Command1 is the confirm. It and Command2, the quit, are not among the declared buttons:
        // the dialog makes them itself. Command1 is switched off here because of confirmInputOnly.
        for (const char* name : {"Text1", "Text2", "Command3", "Command1"})
            EXPECT_EQ(d.findChild<QWidget*>(name)->isEnabled(), input) << name << " input " << input;
        EXPECT_TRUE(d.findChild<QLineEdit*>("Text3")->isReadOnly());
        EXPECT_TRUE(d.findChild<QWidget*>("Command2")->isEnabled()) << "the quit always answers";
    }
}

TEST_F(FormsTest, ADeclaredDialogsButtonsRunItsRulesAndItsConfirmAndQuitAnswer) {
    {
        fw::DeclaredDialog d(rate(true), nullptr);
        d.findChild<QLineEdit*>("Text2")->setText("15");
        d.findChild<QPushButton*>("Command3")->click();
        EXPECT_EQ(d.text("Text3"), "30");
        // The confirm puts "Y" before the rate as it stands in the box now, so the typed 15 comes
        // back and not the declared 10.
        d.findChild<QAbstractButton*>("Command1")->click();
        EXPECT_EQ(d.answer().toString(), "Y15");
    }
    {
        fw::DeclaredDialog d(rate(true), nullptr);
        d.findChild<QAbstractButton*>("Command2")->click();
        EXPECT_EQ(d.answer().toString(), " ") << "the quit answers the opening answer";
    }
    fw::DeclaredDialog closed(rate(true), nullptr);
    // Rejecting the dialog presses neither button, so the answer is kNoShow and not the opening "
    // ". A caller can tell a quit from a window that was just closed.
    closed.reject();
    EXPECT_EQ(closed.answer().toString(), fw::kNoShow) << "closed without either";
}

namespace {

// A bill over a cursor of the caller's: two amounts typed, a note a window beside
// the card amount writes, and their sum shown.
fw::DialogSpec bill(int* besideMode) {
    // The fields named in a source belong to a cursor called "bill", which the caller must have in
    // its session first: onOpen appends the row being added to it. A figure names its box, the
    // fields it is worked out from and its rule.
    fw::DialogSpec spec{
        .name = "billtest",
        .caption = "bill",
        .header = "bill",
        .mode = fw::kAdding,
        .onOpen = [](fw::Document& d) { d.header().append(); },
        .fields = {{.name = "Text_cash", .caption = "cash", .source = "bill.cash", .row = 0},
                   {.name = "Text_card",
                    .caption = "card",
                    .source = "bill.card",
                    .row = 1,
                    .button = {.name = "Btn_card", .tip = "card details", .window = "billbeside"}},
                   {.name = "Text_sum", .caption = "sum", .kind = fw::FieldKind::Lookup, .row = 2},
                   {.name = "Text_note", .caption = "note", .kind = fw::FieldKind::Lookup, .row = 3}},
        .figures = {{"Text_sum",
                     {"cash", "card"},
                     [](const fw::Document& d) { return (d.decimal("cash") + d.decimal("card")).toString(2); }},
                    {"Text_note", {}, [](const fw::Document& d) { return d.text("note").trimmed(); }}},
        .focus = "Text_card",
    };
    // The picker keeps the pointer for as long as it is registered, so the int must still exist
    // whenever the picker is called. The test keeps it as a local and runs the dialog before it
    // ends.
    fw::registerPicker("billbeside", [besideMode](const QVariantList& args, QWidget*) -> std::unique_ptr<fw::PickWindow> {
        *besideMode = args.value(0).toInt();
        // Writes straight into the caller's cursor, as a real window beside the field would, and
        // then returns no window. The dialog has to show the new values although nothing was
        // opened.
        db::Cursor& c = Runtime::instance().currentSession().at("bill");
        c.setValue("note", "VISA");
        c.setValue("card", QVariant::fromValue(Decimal(7)));
        return nullptr;
    });
    return spec;
}

}  // namespace

TEST_F(FormsTest, ADialogOverACursorShowsItsFiguresAsItsFieldsAreEnteredAndAfterTheWindowBesideOne) {
    fw::StdForm caller("billcaller", "caller", true);
    // The session takes ownership of the cursor. Its field definitions decide how values look: two
    // decimals for the amounts, ten places for the note.
    caller.session().add(std::make_unique<db::Cursor>("bill", QVector<db::FieldDef>{{"cash", db::FieldType::Numeric, 12, 2},
                                                                                    {"card", db::FieldType::Numeric, 12, 2},
                                                                                    {"note", db::FieldType::Char, 10, 0}}));
    int besideMode = -1;
    fw::registerDialog(bill(&besideMode));
    // This handler acts as the clerk while the dialog is up, so it must be in place before runPick
    // starts it. The returned value stands for how the dialog was ended.
    ui->onDialog("billtest", [&](QDialog& w) {
        w.show();
        QApplication::setActiveWindow(&w);
        // The focus widget is settled once the window is active and its events have run; asking
        // earlier could find none.
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), w.findChild<QLineEdit*>("Text_card")) << "the focus starts where declared";
        auto* cash = w.findChild<fw::BoundLineEdit*>("Text_cash");
        EXPECT_TRUE(cash->isEnabled() && !cash->isReadOnly()) << "adding: the boxes take typing";
        cash->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(cash, "12.5");
        QTest::keyClick(cash, Qt::Key_Return);  // left by Enter: stored, then the sum follows
        QApplication::processEvents();
        EXPECT_EQ(caller.session().at("bill").decimal("cash"), Decimal::fromString("12.5"));
        // The card is still empty and counts as zero, so 12.5 is shown at the rule's two decimals.
        EXPECT_EQ(w.findChild<QLineEdit*>("Text_sum")->text(), "12.50");
        w.findChild<QAbstractButton*>("Btn_card")->click();
        EXPECT_EQ(besideMode, fw::kAdding) << "the window beside is told the dialog's mode";
        EXPECT_EQ(w.findChild<QLineEdit*>("Text_card")->text(), "7.00") << "what it wrote is shown";
        // 12.5 typed plus the 7 written by the picker, with no box entered or left in between.
        EXPECT_EQ(w.findChild<QLineEdit*>("Text_sum")->text(), "19.50");
        EXPECT_EQ(w.findChild<QLineEdit*>("Text_note")->text(), "VISA");
        return int(QDialog::Accepted);
    });
    fw::runPick("billtest", {}, &caller);
    EXPECT_TRUE(ui->unexpected.isEmpty()) << ui->unexpected.join('\n').toStdString();
}
