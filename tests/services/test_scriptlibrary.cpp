/*
 * Runs small JavaScript programs through ScriptHost or runExportProgram and checks what they can
 * reach of the application. The two sides share the environment, so a test sets variables and
 * marks from C++, runs a program, then reads the variables, the shown messages, the files or the
 * program's last value. The refusal tests walk a table of forbidden names or paths, and most go on
 * to a permitted case, so a library that refused everything would fail too.
 */
#include "services/env.h"
#include "services/report/exportprogram.h"
#include "services/runtime.h"
#include "services/scripthost.h"
#include "services/settings.h"
#include "tests/support/replaced.h"
#include "tests/support/runtimefixture.h"

#include <QDir>
#include <QFile>

using namespace zv;

class ScriptLibraryTest : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // The temporary folder lies within the test's own dir, so a file directly in dir counts as
        // outside it. The erasetemp and export cases below depend on that layout.
        env().set("_xtemppath", dir.filePath("tmp") + "/");
        QDir().mkpath(dir.filePath("tmp"));
    }
    // Runs a program; true when it ran through.
    bool run(const QString& source) {
        // Each call has a host of its own; what the program changed in env() stays for the test to
        // read.
        ScriptHost host;
        last = host.run(source, "Scr_test.js");
        return last.ok;
    }
    ScriptResult last;
};

TEST_F(ScriptLibraryTest, ProgramsCallTheLibraryAndSeeTheVariablesByName) {
    // Fills positions 40 to 42 with 1, a and b, so getmark(41, 2) in the program answers "ab".
    setmark("1", 40, 3, "1ab");
    env().set("_xtitle", QStringLiteral("大同租車"));
    env().set("_xnowpwd", "secret");
    ScriptHost host;
    // The value of a run is that of its last expression. typeof answers the text "undefined" for a
    // name that does not exist, where reading the name outright would throw and fail the run.
    ScriptResult r = host.run(
        "ctablename = _xtitle + ' ' + getmark(41, 2) + capprice('1005');\n"
        "typeof _xnowpwd",
        "Scr_test.js");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The capprice part is worked out by a second run, so this test does not fix its format.
    EXPECT_EQ(env().text("ctablename"), QStringLiteral("大同租車 ab") + host.run("capprice('1005')", "x").value.toString());
    EXPECT_EQ(r.value.toString(), "undefined");  // the login password stays out of reach
    // The leading S is not part of the text shown: 'Shello' appears as "hello".
    EXPECT_EQ(host.run("msgbox('Shello')", "x").value.toInt(), kOk);
    EXPECT_EQ(lastMessage(), "hello");
    // Numbers come as exact decimals and go back exact.
    env().set("nchoice", QVariant::fromValue(Decimal::fromString("12345678901234.56")));
    // The amount has sixteen digits, and a binary double of this size moves in steps of about
    // 0.002, so .57 survives only if no step passes through a double. The 0.01 is given as text
    // for the same reason.
    r = host.run("nchoice = nchoice.plus('0.01'); String(nchoice)", "x");
    EXPECT_EQ(r.value.toString(), "12345678901234.57");
    EXPECT_EQ(env().number("nchoice"), Decimal::fromString("12345678901234.57"));
}

TEST_F(ScriptLibraryTest, ProgramsSetOnlyTheVariablesTheyMay) {
    struct Case {
        const char* program;
        const char* variable;
    };
    // Three ways in are tried: plain assignment, setmark on the string behind a variable, and the
    // __zvlib object called directly. The upper case name must not slip past the check, and a
    // variable that does not exist yet may not be created.
    const Case refused[] = {
        {"_xcalccmd = 'rm -rf /'", "_xcalccmd"},
        {"_xfaxcmd = 'sh evil'", "_xfaxcmd"},
        {"_xnowuser = 'ADMIN'", "_xnowuser"},
        {"_xtemppath = '/'", "_xtemppath"},
        {"_xsysmark = 'x'", "_xsysmark"},
        {"setmark('1', 40, 1, '0')", "_xsysmark"},
        {"setmark('2', 346, 1, '0')", "_xsysmark2"},
        {"__zvlib.setVar('_xcalccmd', 'rm')", "_xcalccmd"},
        {"__zvlib.setVar('_XSYSPWDHASH', 'x')", "_xsyspwdhash"},
        {"__zvlib.setVar('newname', 1)", "newname"},
    };
    // Known values to start from, so that an overwrite would show in the comparison.
    env().set("_xcalccmd", "calc");
    env().set("_xfaxcmd", "fax");
    env().set("_xnowuser", "ANN");
    for (const Case& c : refused) {
        SCOPED_TRACE(c.program);
        const QVariant before = env().get(c.variable);
        // Without this the message of the case before could satisfy the check below.
        ui->shown.clear();
        // The result is left aside: what counts is the unchanged value and the message, whether or
        // not the program ran through.
        run(c.program);
        EXPECT_EQ(env().get(c.variable), before);
        EXPECT_TRUE(lastMessage().contains(QStringLiteral("程式不能設定此變數"))) << lastMessage().toStdString();
    }
    EXPECT_TRUE(run("nchoice = 2; ctablename = 'ctm'"));
    EXPECT_EQ(env().number("nchoice"), Decimal(2));
    EXPECT_EQ(env().text("ctablename"), "ctm");
    // A number variable refuses what it cannot hold, with a message, and keeps its value.
    for (const QVariant& v : {QVariant("many"), QVariant(1e30), QVariant(QString("99999999999999999999"))}) {
        SCOPED_TRACE(v.toString().toStdString());
        env().set("_xformrgb", 255);
        ui->shown.clear();
        EXPECT_FALSE(env().set("_xformrgb", v));
        EXPECT_EQ(env().number("_xformrgb"), Decimal(255));
        EXPECT_TRUE(lastMessage().contains(QStringLiteral("數值變數無法存放此值"))) << lastMessage().toStdString();
    }
}

TEST_F(ScriptLibraryTest, ErasetempTakesOnlyTemporaryNamesAndNeverAWindowsCursor) {
    const QString mine = tempfile("F");
    // The unnamed QFile is closed at the end of the statement and leaves an empty file behind.
    // tempfile gives the name without extension, and erasetemp is later given it that way.
    QFile(mine + ".txt").open(QIODevice::WriteOnly);
    QFile outside(dir.filePath("keep.txt"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    const QString held = tempfile("C");
    // The session owns the cursor from here on; its name is the temporary name itself, so only its
    // being open can be the reason to refuse it.
    Runtime::instance().currentSession().add(std::make_unique<db::Cursor>(held, QVector<db::FieldDef>{db::C("a", 2)}));
    const QString cases[] = {
        dir.filePath("keep"),                      // not a temporary name
        "keep",                                    // likewise, bare
        dir.filePath("tmp/../keep"),               // out of the folder by ..
        dir.filePath(QFileInfo(mine).fileName()),  // a temporary name, in another folder
        held,                                      // a cursor the window holds
    };
    for (const QString& name : cases) {
        SCOPED_TRACE(name.toStdString());
        ui->shown.clear();
        // A false answer is turned into an exception, so run gives false when erasetemp refuses.
        EXPECT_FALSE(run(QString("if (!erasetemp('%1')) throw new Error('refused')").arg(name)));
        EXPECT_FALSE(lastMessage().isEmpty());
    }
    EXPECT_TRUE(QFile::exists(dir.filePath("keep.txt")));
    EXPECT_NE(Runtime::instance().currentSession().cursor(held), nullptr);
    EXPECT_TRUE(run(QString("erasetemp('%1')").arg(mine)));
    EXPECT_FALSE(QFile::exists(mine + ".txt"));
}

TEST_F(ScriptLibraryTest, ExportProgramsWriteAndOpenOnlyInTheirFolders) {
    db::Cursor rows("rows", {db::C("name", 10), db::N("amt", 14, 2)});
    rows.append();
    rows.setValue("name", "A");
    rows.setValue("amt", QVariant::fromValue(Decimal::fromString("1234567890.12")));
    QStringList opened;
    // Records the path instead of opening anything. The list is declared first because the lambda
    // holds it by reference and must not outlive it.
    const test::Replaced<std::function<bool(const QString&)>> opener(report::fileOpener(), [&](const QString& p) {
        opened << p;
        return true;
    });
    QDir().mkpath(dir.filePath("export"));
    QFile::link(dir.filePath("sysinit.ovl"), dir.filePath("export/link.csv"));  // a link out of the folder
    // The second and third paths begin with the export folder as text, but lead out of it once the
    // .. or the link is followed. The folder itself is no file to write.
    const QString refused[] = {
        dir.filePath("out.csv"), dir.filePath("export/../out.csv"), dir.filePath("export/link.csv"), "/etc/passwd",
        dir.filePath("export"),
    };
    // Writes the source to a program file, replacing the one before, and closes it so the whole
    // text is on disk before it is run.
    auto program = [&](const QString& source) {
        QFile f(dir.filePath("prg/ex_t.js"));
        QDir().mkpath(dir.filePath("prg"));
        f.open(QIODevice::WriteOnly);
        f.write(source.toUtf8());
        f.close();
        return report::runExportProgram(f.fileName(), rows, {});
    };
    for (const QString& path : refused) {
        SCOPED_TRACE(path.toStdString());
        ui->shown.clear();
        // Here a run that succeeds means refusal: shellopen is tried only after writecsv answered
        // false, and the program throws if either answers true.
        const ScriptResult r = program(QString("if (writecsv('%1') || shellopen('%1')) throw new Error('allowed')").arg(path));
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_TRUE(lastMessage().contains(QStringLiteral("程式只能存取暫存資料夾及匯出資料夾")));
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("out.csv")));
    EXPECT_TRUE(opened.isEmpty());
    const ScriptResult ok = program(QString("var t = tempfile('F') + '.csv'; writecsv(t); shellopen(t);"
                                            "writecsv('%1'); msgbox('S' + String(cursor.value('amt')))")
                                        .arg(dir.filePath("export/list.csv")));
    ASSERT_TRUE(ok.ok) << ok.error.toStdString();
    EXPECT_EQ(lastMessage(), "1234567890.12");  // money as the exact decimal
    EXPECT_TRUE(QFile::exists(dir.filePath("export/list.csv")));
    // Only the temporary file was passed to shellopen; list.csv was written but not opened.
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(ScriptLibraryTest, NoReaderOrVariableHandsAProgramAPassword) {
    // The upload and download logins of string 4, the SMS account of string 5 and
    // string 2's single-login password, in the strings and their snapshots.
    const struct {
        const char* suffix;
        int pos;
        const char* secret;
    } passwords[] = {{"4", 42, "UpSecret42"}, {"4", 125, "DownSecret125"}, {"5", 73, "SmsSecret73"}, {"2", 11, "Single11"}};
    for (const auto& p : passwords) setmark(p.suffix, p.pos, 20, p.secret);
    setmark("5", 53, 20, "smsaccount");
    // Copies each string into its snapshot, which programs see under the _ysysmark names, so both
    // places hold the passwords.
    for (const char* s : {"2", "4", "5"}) env().setMark(s, env().mark(s), true);
    // The reads go from the exact positions to whole strings, a suffix with blanks around it and
    // names in upper case. The last program joins the text of every property of the global object,
    // skipping those that throw, to catch a password under a name not listed here.
    const char* programs[] = {
        "getNmark('4', 42, 20)",
        "getNmark('4', 125, 20)",
        "getNmark('5', 73, 20)",
        "get2mark(11, 15)",
        "getNmark('4', 1, 500) + getNmark(' 5 ', 1, 500) + getNmark('2', 1, 500)",
        "_xsysmark2 + _xsysmark4 + _xsysmark5",
        "_ysysmark2 + _ysysmark4 + _ysysmark5",
        "__zvlib.getVar('_XSYSMARK5') + __zvlib.getVar('_ysysmark4')",
        "var g = (function() { return this; })(); Object.getOwnPropertyNames(g).map(function(n) {"
        "  try { return String(g[n]); } catch (e) { return ''; } }).join('|')",
    };
    ScriptHost host;
    for (const char* program : programs) {
        const ScriptResult r = host.run(program, "Scr_test.js");
        ASSERT_TRUE(r.ok) << program << ": " << r.error.toStdString();
        const QString seen = r.value.toString();
        // An empty answer would pass the search below without proving anything.
        EXPECT_GT(seen.size(), 0) << program;
        for (const auto& p : passwords) EXPECT_FALSE(seen.contains(p.secret)) << program << " shows " << p.secret;
    }
    // What is no password still reads as it stands.
    EXPECT_EQ(host.run("getNmark('5', 53, 10) + '/' + _xsysmark5.length", "Scr_test.js").value.toString(),
              "smsaccount/" + QString::number(env().mark("5").size()));
    EXPECT_EQ(getNmark("5", 73, 11), "SmsSecret73");  // the program's own code still has them
}
