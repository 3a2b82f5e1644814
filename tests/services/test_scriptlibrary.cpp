#include "services/env.h"
#include "services/scripthost.h"
#include "services/settings.h"
#include "tests/support/runtimefixture.h"

using namespace zv;

class ScriptLibraryTest : public test::RuntimeTest {};

TEST_F(ScriptLibraryTest, ProgramsCallTheLibraryAndSeeTheVariablesByName) {
    setmark("1", 40, 3, "1ab");
    env().set("_xtitle", QStringLiteral("大同租車"));
    env().set("_xnowpwd", "secret");
    ScriptHost host;
    ScriptResult r = host.run("_xtitle = _xtitle + ' ' + getmark(41, 2) + capprice('1005');\n"
                              "typeof _xnowpwd",
                              "Scr_test.js");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(env().text("_xtitle"), QStringLiteral("大同租車 ab") + host.run("capprice('1005')", "x").value.toString());
    EXPECT_EQ(r.value.toString(), "undefined");  // the login password stays out of reach
    EXPECT_EQ(host.run("msgbox('Shello')", "x").value.toInt(), kOk);
    EXPECT_EQ(lastMessage(), "hello");
}
