/*
 * Checks the services that stand in for Windows functions: code page conversion, keyboard layouts,
 * the system name, desktop launchers and faxing. The code page, system name and launcher tests
 * mostly compare results for given input. The keyboard and fax tests follow a state from call to
 * call, so the order of their calls matters. The table conversion and fax tests need the runtime
 * fixture for its database, settings, temporary folder and recorded messages.
 */
#include "services/codepage.h"
#include "services/env.h"
#include "services/fax.h"
#include "services/keyboard.h"
#include "services/osinfo.h"
#include "ui/shortcut.h"
#include "services/text.h"
#include "tests/support/runtimefixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace zv;

// ---------------------------------------------------------------- code pages

TEST(CodePages, Big5AndGbRoundTripKeepingOrMappingCharacters) {
    // Simplification depends on this mapping, so the test stops here when it is not there.
    ASSERT_TRUE(chineseMappingAvailable());
    struct Case {
        QString traditional;
        QString simplified;
    };
    const Case cases[] = {
        {QStringLiteral("汽車租賃"), QStringLiteral("汽车租赁")},
        {QStringLiteral("臺灣國語"), QStringLiteral("台湾国语")},
        {QStringLiteral("說明書"), QStringLiteral("说明书")},
        {QStringLiteral("門號 ABC-123"), QStringLiteral("门号 ABC-123")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.traditional.toStdString());
        const QByteArray big5 = text::toCp950(c.traditional);
        // Starts false, so the first true can only have been written by the call.
        bool exact = false;
        // Without simplification the GB text holds the traditional characters.
        const QByteArray gbKept = big2gb(big5, false, &exact);
        EXPECT_TRUE(exact);
        EXPECT_EQ(text::fromCp936(gbKept), c.traditional);
        // The way back accepts GB text with traditional characters as well as simplified ones, and
        // both must give the same Big5 bytes.
        EXPECT_EQ(gb2big(gbKept, &exact), big5);
        EXPECT_TRUE(exact);
        const QByteArray gbSimple = big2gb(big5, true, &exact);
        EXPECT_TRUE(exact);
        EXPECT_EQ(gbSimple, text::toCp936(c.simplified));
        EXPECT_EQ(gb2big(gbSimple, &exact), big5);
        EXPECT_TRUE(exact);
        // The same on characters.
        EXPECT_EQ(big2gb(c.traditional, true), c.simplified);
        EXPECT_EQ(gb2big(c.simplified), c.traditional);
    }
}

TEST(CodePages, WhatCannotBeCarriedOverIsReported) {
    // Starts true, the opposite of the expected result, so a call that leaves the flag alone fails
    // the test. It is set again before the second call for the same reason.
    bool exact = true;
    // 0xFF 0xFF is no Big5 character.
    big2gb(QByteArray("A\xFF\xFF"), false, &exact);
    EXPECT_FALSE(exact);
    exact = true;
    // The emoji is two UTF-16 units in a QString but is replaced by a single "?".
    EXPECT_EQ(gb2big(QStringLiteral("車\U0001F697"), &exact), QStringLiteral("車?"));
    EXPECT_FALSE(exact);
}

class CodeTable : public test::RuntimeTest {
protected:
    // The base set-up has to run first, because the table is created in the runtime's database.
    // The definition goes into the global catalog as well as into the database.
    void SetUp() override {
        test::RuntimeTest::SetUp();
        const db::DatabaseDef def{"ga", {{"ga", "tcode", {db::C("name", 20), db::M("memo"), db::N("qty", 5)}, {}}}, {}};
        db::Catalog::global().add(def);
        Runtime::instance().database()->ensureTables(def);
    }
    void insert(const QString& name, const QString& memo) {
        Runtime::instance().database()->exec("INSERT INTO ga.tcode (name, memo, qty) VALUES (?, ?, 7)", {name, memo});
    }
    // The field name is put into the SQL text because a bound parameter cannot name a column.
    // Sorting by `_recno` keeps the rows in a fixed order, so the lists can be compared by
    // position.
    QStringList column(const char* field) {
        QStringList out;
        db::Statement s = Runtime::instance().database()->prepare(QString("SELECT %1 FROM ga.tcode ORDER BY _recno").arg(field));
        while (s.step()) out << s.columnText(0);
        return out;
    }
};

TEST_F(CodeTable, SetdbCodeConvertsEveryTextFieldByTarget) {
    insert(QStringLiteral("汽車"), QStringLiteral("說明書"));
    insert(QStringLiteral("臺灣"), QStringLiteral("門\U0001F697"));  // a memo Big5 cannot hold
    db::DataSession& s = Runtime::instance().currentSession();
    // An unrelated cursor is selected beforehand so that the test can see the conversion leave the
    // selection as it was and close its own cursor.
    s.add(std::make_unique<db::Cursor>("keep", QVector<db::FieldDef>{db::C("x", 1)}));
    s.select("keep");

    CodeResult r = setdb_code("tcode", "gb");
    EXPECT_TRUE(r.ok);
    // The one value left alone is the memo with the emoji. The name in the same record is still
    // converted, so the unit of failure is the field and not the record.
    EXPECT_EQ(r.unchanged, 1);
    EXPECT_EQ(column("name"), (QStringList{QStringLiteral("汽车"), QStringLiteral("台湾")}));
    EXPECT_EQ(column("memo"), (QStringList{QStringLiteral("说明书"), QStringLiteral("門\U0001F697")}));
    EXPECT_EQ(s.selectedAlias(), "keep");
    EXPECT_EQ(s.cursor("tcode"), nullptr);

    r = setdb_code("tcode", "Big");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(column("name"), (QStringList{QStringLiteral("汽車"), QStringLiteral("臺灣")}));
    // Only the first memo is compared, since the second was never converted to simplified
    // characters.
    EXPECT_EQ(column("memo").first(), QStringLiteral("說明書"));

    // GB keeping the characters, and an unknown target, change nothing.
    for (const char* target : {"GB2", "UTF8"}) {
        EXPECT_TRUE(setdb_code("tcode", target).ok);
        EXPECT_EQ(column("name"), (QStringList{QStringLiteral("汽車"), QStringLiteral("臺灣")}));
    }
    EXPECT_EQ(column("qty"), (QStringList{"7", "7"}));
}

TEST_F(CodeTable, SetdbCodeRefusesATableOpenInTheSession) {
    // `openfile` takes the table name from this variable, so it must be set before the call.
    env().set("ctablename", "tcode");
    ASSERT_TRUE(openfile());
    EXPECT_FALSE(setdb_code("tcode", "GB").ok);
    EXPECT_EQ(lastMessage(), QStringLiteral("檔案使用中(tcode)"));
}

// ---------------------------------------------------------------- keyboard

TEST(Keyboard, DeclaringLoadsEnglishThenChineseActive) {
    std::vector<bool> switches;
    // The switch is a global hook returned by reference. The replacement captures the local
    // `switches`, so the saved one must be put back before the test ends, or later calls would
    // write to a dead vector.
    auto saved = inputMethodSwitch();
    inputMethodSwitch() = [&](bool chinese) { switches.push_back(chinese); };
    decl_activekb();
    EXPECT_EQ(activeKeyboardLayout(), kLayoutChineseTaiwan);
    EXPECT_EQ(switches, (std::vector<bool>{false, true}));
    // Activating returns the layout that was active before, not the new one.
    EXPECT_EQ(ActivateKeyboardLayout(kLayoutUsEnglish, 0), kLayoutChineseTaiwan);
    EXPECT_EQ(LoadKeyboardLayout("00000404", 0), kLayoutChineseTaiwan);
    EXPECT_EQ(activeKeyboardLayout(), kLayoutUsEnglish);  // loaded, not activated
    // Names that are empty, too short, not hexadecimal or all zeros give 0, even with the activate
    // flag.
    for (const char* bad : {"", "404", "xyz00404", "00000000"}) EXPECT_EQ(LoadKeyboardLayout(bad, kKlfActivate), 0u) << bad;
    EXPECT_EQ(ActivateKeyboardLayout(0, 0), 0u);
    // Two switches come from the declaration and one from activating English. Loading and the
    // refused calls add none.
    EXPECT_EQ(switches.size(), 3u);
    inputMethodSwitch() = saved;
}

// ---------------------------------------------------------------- system name

TEST(OsName, VersionWorkstationAndBitness) {
    struct Case {
        const char* version;
        bool workstation;
        const char* machine;
        const char* expected;
    };
    // The workstation flag separates systems that share a version number: 6.01 is WIN7 with it and
    // WIN2008R2 without. An unknown version still gets its bitness, but an unknown machine gives
    // no bitness at all.
    const Case cases[] = {
        {"6.01", true, "x86_64", "WIN7 (64-bit)"},  {"6.01", false, "x86_64", "WIN2008R2 (64-bit)"},
        {"6.02", true, "i686", "WIN8 (32-bit)"},    {"6.02", false, "x86_64", "(Unknown) (64-bit)"},
        {"6.00", false, "x86", "WIN2008 (32-bit)"}, {"5.02", true, "x86", "WIN2003 (32-bit)"},
        {"5.0", false, "x86", "WIN2000 (32-bit)"},  {"4.9", true, "x86", "WINME (32-bit)"},
        {"3.10", true, "x86", "WIN31 (32-bit)"},    {"", true, "aarch64", "(Unknown) (64-bit)"},
        {"6.01", true, "unknown", "(Unknown)"},
    };
    for (const Case& c : cases) EXPECT_EQ(getOS(c.version, c.workstation, c.machine), c.expected) << c.version;
    // The real system differs from machine to machine, so only the form of its name is checked.
    EXPECT_TRUE(QRegularExpression("^(\\(Unknown\\)|\\S+ \\((64|32)-bit\\))$").match(getOS()).hasMatch())
        << getOS().toStdString();
}

// ---------------------------------------------------------------- desktop entry

TEST(DesktopEntry, GenlnkWritesTheLauncherFields) {
    QTemporaryDir desk;
    ASSERT_TRUE(genlnk(QStringLiteral("租車系統"), "/opt/zv/bin/zv \"x\"", "/opt/zv/zv.png", "/srv/zv", desk.path()));
    QFile f(desk.filePath(QStringLiteral("租車系統.desktop")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    // The command is quoted as one argument. Its inner quotes are escaped once for the Exec
    // quoting, and that backslash once more for the string value, so the file holds two
    // backslashes before each inner quote.
    for (const QString& l :
         {QStringLiteral("[Desktop Entry]"), QStringLiteral("Type=Application"), QStringLiteral("Name=租車系統"),
          QStringLiteral("Exec=\"/opt/zv/bin/zv \\\\\"x\\\\\"\""), QStringLiteral("Path=/srv/zv"),
          QStringLiteral("Icon=/opt/zv/zv.png"), QStringLiteral("Comment=ZelvoraERP執行捷徑 2005.05.10")})
        EXPECT_TRUE(lines.contains(l)) << l.toStdString();
    EXPECT_TRUE(f.permissions() & QFile::ExeOwner);
    for (const char* bad : {"", "../up", "a/b", ".."}) EXPECT_FALSE(genlnk(bad, "/bin/true", "", "", desk.path())) << bad;
    // Still only the first launcher: the refused names left no file in the folder.
    EXPECT_EQ(QDir(desk.path()).entryList(QDir::Files).size(), 1);
}

// ---------------------------------------------------------------- fax

class Fax : public test::RuntimeTest {
protected:
    // A fax command that records its arguments and prints a request id.
    QString fakeSendfax(int exitCode) {
        // The script puts each argument in brackets on a line of its own, so an empty argument
        // remains visible as "[]". A second call replaces the script under the same path, which
        // lets a test change the exit code midway.
        const QString path = dir.filePath("sendfax");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            QString("#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > %1\necho 'request id is 42 (group id 42)'\nexit %2\n")
                .arg(dir.filePath("args"))
                .arg(exitCode)
                .toUtf8());
        // The file is closed first so that the whole script is written out before it is run.
        f.close();
        f.setPermissions(f.permissions() | QFile::ExeOwner);
        return path;
    }
    QStringList args() {
        QFile f(dir.filePath("args"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    // The fax functions leave their last status in this variable: -1 after a failed connection, -3
    // after a failed send and 3 after a successful one.
    int mark() { return env().number("npassokmark").toInt64(); }
};

TEST_F(Fax, WithoutAFaxCommandEveryStepFailsWithItsStatus) {
    env().set("_xfaxcmd", QString());
    EXPECT_EQ(MSFaxon(), kFaxOnFailed);
    EXPECT_EQ(mark(), -1);
    EXPECT_EQ(MSFaxSetdoc(), kFaxDocFailed);
    EXPECT_EQ(lastMessage(), QStringLiteral("未設定傳真文件檔!"));
    EXPECT_EQ(ui->shown.back().icon, Icon::Stop);
    QFile doc(dir.filePath("doc.pdf"));
    // The document has to exist here, so that the refusal comes from the missing server and not
    // from the file.
    ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
    doc.close();
    EXPECT_EQ(MSFaxSetdoc(doc.fileName()), kFaxDocFailed);  // no server connected
    EXPECT_EQ(MSFaxsend(QStringLiteral("王先生")), kFaxSendFailed);
    EXPECT_EQ(lastMessage(), QStringLiteral("未設定傳真號碼!"));
    EXPECT_EQ(MSFaxsend(QStringLiteral("王先生"), "0227001234"), kFaxSendFailed);
    EXPECT_EQ(mark(), -3);
    env().set("_xfaxcmd", "no-such-fax-program -n");
    EXPECT_EQ(MSFaxon("faxhost"), kFaxOnFailed);
}

TEST_F(Fax, SendsThroughTheCommandWithEmptySenderByDefault) {
    env().set("_xfaxcmd", fakeSendfax(0) + " -n -h {server} -d {name}@{number} -f {sender} -c {senderfax} {file}");
    EXPECT_EQ(MSFaxon("faxhost second"), kFaxOn);
    // Only the first word of the server text is kept.
    EXPECT_EQ(env().text("ofaxserver"), "faxhost");
    QFile doc(dir.filePath("doc.pdf"));
    ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
    doc.close();
    EXPECT_EQ(MSFaxSetdoc(dir.filePath("missing.pdf")), kFaxDocFailed);
    EXPECT_EQ(MSFaxSetdoc(doc.fileName()), kFaxDocSet);
    EXPECT_EQ(MSFaxsend("{file}", "0227001234"), kFaxSent);
    EXPECT_EQ(mark(), 3);
    // The job number is read from the "request id is 42" line that the script prints.
    EXPECT_EQ(env().number("njobno").toInt64(), 42);
    // A value that reads like a placeholder stays as it is; empty sender fields stay empty.
    EXPECT_EQ(args(), (QStringList{"[-n]", "[-h]", "[faxhost]", "[-d]", "[{file}@0227001234]", "[-f]", "[]", "[-c]", "[]",
                                   "[" + QFileInfo(doc).absoluteFilePath() + "]"}));

    // The script still prints a request id, but exit code 1 alone makes the send a failure. Server
    // and document remain set from above.
    env().set("_xfaxcmd", fakeSendfax(1) + " {file}");
    EXPECT_EQ(MSFaxsend("a", "1"), kFaxSendFailed);
    MSFaxoff();
    EXPECT_EQ(MSFaxsend("a", "1"), kFaxSendFailed);
    EXPECT_TRUE(ui->unexpected.isEmpty());
}
