#include "services/interaction.h"

#include <gtest/gtest.h>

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
