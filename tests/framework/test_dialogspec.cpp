// A declared dialog: its boxes and buttons under their names, what takes typing
// switched off when the caller is not adding or editing, a bound box over the
// caller's cursor, and what its confirm and its quit answer.
#include "formsfixture.h"

#include "framework/document/dialogspec.h"
#include "framework/controls/pickers.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>

using namespace zv;
using test::FormsTest;

namespace {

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
        d.findChild<QAbstractButton*>("Command1")->click();
        EXPECT_EQ(d.answer().toString(), "Y15");
    }
    {
        fw::DeclaredDialog d(rate(true), nullptr);
        d.findChild<QAbstractButton*>("Command2")->click();
        EXPECT_EQ(d.answer().toString(), " ") << "the quit answers the opening answer";
    }
    fw::DeclaredDialog closed(rate(true), nullptr);
    closed.reject();
    EXPECT_EQ(closed.answer().toString(), fw::kNoShow) << "closed without either";
}
