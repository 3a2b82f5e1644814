#include "services/scripthost.h"

#include <gtest/gtest.h>

#include <QObject>

using namespace zv;

TEST(ScriptHost, RunsProgramsWithExposedObjects) {
    ScriptHost host;
    QObject caption;
    caption.setObjectName("Label1");
    host.expose("Label1", &caption);
    ScriptResult r = host.run("Label1.objectName = 'Renamed'; 6 * 7", "Scr_test.js");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.value.toInt(), 42);
    EXPECT_EQ(caption.objectName(), "Renamed");
}

TEST(ScriptHost, FailuresAreReportedNeverFatal) {
    ScriptHost host;
    ScriptResult thrown = host.run("var a = 1;\nthrow new Error('boom');", "Scr_a.js");
    EXPECT_FALSE(thrown.ok);
    EXPECT_TRUE(thrown.error.contains("boom"));
    EXPECT_TRUE(thrown.error.startsWith("Scr_a.js:2"));
    EXPECT_EQ(host.engine().globalObject().property("a").toInt(), 1);  // what ran before the error stays

    ScriptResult syntax = host.compile("var x = ;", "Scr_b.js");
    EXPECT_FALSE(syntax.ok);
    EXPECT_TRUE(syntax.error.contains("Scr_b.js"));
    EXPECT_TRUE(host.compile("var ok = 1; function f() { return ok; }", "Scr_c.js").ok);

    ScriptResult loop = host.run("while (true) {}", "Scr_d.js", 200);
    EXPECT_FALSE(loop.ok);
    EXPECT_TRUE(loop.timedOut);
    // The engine is usable again afterwards.
    EXPECT_TRUE(host.run("1 + 1", "Scr_e.js").ok);
    EXPECT_FALSE(host.call("nosuch").ok);
}

TEST(ScriptHost, CompileNeverRunsTheProgram) {
    ScriptHost host;
    host.run("var ran = false;", "init.js");
    ASSERT_TRUE(host.compile("ran = true;", "Scr_x.js").ok);
    EXPECT_FALSE(host.engine().globalObject().property("ran").toBool());
    // The text cannot close the body it is parsed in and run code at compile time.
    host.compile("}); ran = true; (function(){", "Scr_y.js");
    EXPECT_FALSE(host.engine().globalObject().property("ran").toBool());
}
