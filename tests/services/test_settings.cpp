#include "services/env.h"
#include "services/password.h"
#include "services/settings.h"
#include "services/sqlconn.h"
#include "tests/support/runtimefixture.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace zv;

class SettingsTest : public test::RuntimeTest {
protected:
    // Writes a settings file holding these strings, then starts again.
    void startWith(const QList<std::pair<QString, QString>>& vars) {
        env().release();
        declareProgramVariables();
        for (const auto& [name, value] : vars) env().set(name, value);
        ASSERT_TRUE(saveSettingsFile(dir.filePath("sysinit.ovl")).ok);
        start();
    }
};

TEST_F(SettingsTest, StartUpPadsAndCutsEachKindOfString) {
    startWith({{"_xsysmark", QString(520, 'x')}, {"_xsysmarkc", "ABCDEFGHIJKL"}, {"_xsysmark3", "12"}});
    EXPECT_EQ(env().mark("1").size(), 500);
    EXPECT_EQ(get2mark(400, 1), "0");   // string 2 was empty: 400 "0", then blanks
    EXPECT_EQ(get2mark(401, 1), " ");
    EXPECT_EQ(getNmark("3", 1, 3), "12 ");
    EXPECT_EQ(env().mark("c").size(), 12);  // strings a to j keep their length
    EXPECT_EQ(env().mark("d"), QByteArray(500, '0'));
    EXPECT_EQ(getmark(499, 5), "xx");       // reading past 500 gives what is there
    EXPECT_EQ(getmark(501, 1), "");
    EXPECT_EQ(getNmark(" 3 ", 1, 2), "12");  // blanks around the suffix do not count
    EXPECT_EQ(getNmark("1", 1, 2), "");      // string 1 only through getmark

    startWith({{"_xsysmark", "0123456789"}});
    EXPECT_EQ(getmark(10, 2), "9 ");
    EXPECT_EQ(env().mark("1").size(), 500);
}

TEST_F(SettingsTest, PositionsCountBig5BytesAndWritesMoveNothingElse) {
    setmark("2", 256, 10, QStringLiteral("王小明"));
    EXPECT_EQ(get2mark(256, 6), QStringLiteral("王小明"));
    EXPECT_EQ(get2mark(258, 2), QStringLiteral("小"));
    EXPECT_EQ(get2mark(262, 4), "    ");
    EXPECT_NE(get2mark(257, 2), QStringLiteral("小"));  // a read across a character's bytes
    setmark("1", 103, 3, "abc");
    setmark("1", 104, 1, "1");
    EXPECT_EQ(getmark(103, 3), "a1c");
    EXPECT_EQ(env().mark("1").size(), 500);
}

TEST_F(SettingsTest, SettingsFileRoundTripsEveryTypeAndKeepsNoPassword) {
    Environment& e = env();
    e.set("_xtitle", QStringLiteral("大同租車"));
    e.set("_xformrgb", 255);
    e.set("_xtop2", QVariant::fromValue(Decimal::fromString("3.75")));
    e.set("_xnowpwd", "secret1");
    setmark("2", 1, 10, "boss");
    setmark("2", 11, 15, "plainpw");  // a password typed into its old place
    QByteArray odd = e.mark("5");
    odd[100] = char(0xA4);            // half a Big5 character: kept as bytes
    e.setMark("5", odd);
    e.set("_xextra", "transient");
    ASSERT_TRUE(saveSettingsFile(dir.filePath("sysinit.ovl")).ok);
    QFile f(dir.filePath("sysinit.ovl"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray content = f.readAll();
    EXPECT_FALSE(content.contains("secret1"));
    EXPECT_FALSE(content.contains("plainpw"));
    EXPECT_FALSE(content.contains("_xextra"));

    start();
    EXPECT_EQ(e.text("_xtitle"), QStringLiteral("大同租車"));
    EXPECT_EQ(e.number("_xformrgb"), Decimal(255));
    EXPECT_EQ(e.number("_xtop2").toString(), "3.75");
    EXPECT_EQ(e.text("_xnowpwd"), "");
    EXPECT_EQ(e.mark("5"), odd);
    EXPECT_EQ(get2mark(1, 4), "boss");
    EXPECT_EQ(get2mark(11, 15).trimmed(), "");
    EXPECT_FALSE(e.exists("_xextra"));
    EXPECT_TRUE(checkSinglePassword("plainpw"));
    EXPECT_FALSE(checkSinglePassword("plainpx"));
}

TEST_F(SettingsTest, DamagedFileIsReportedAndChangesNothing) {
    env().set("_xtitle", "Before");
    ASSERT_TRUE(saveSettingsFile(dir.filePath("sysinit.ovl")).ok);
    QFile f(dir.filePath("sysinit.ovl"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray whole = f.readAll();
    f.resize(whole.size() / 2);
    f.close();
    start();
    EXPECT_TRUE(lastMessage().contains("sysinit.ovl"));
    EXPECT_EQ(env().text("_xtitle"), "");     // defaults
    EXPECT_EQ(env().text("_xprgver"), "DBF");
    QFile other(dir.filePath("sysinit.ovl"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("{\"format\": \"something else\"}");
    other.close();
    EXPECT_FALSE(restoreSettingsFile(dir.filePath("sysinit.ovl")).ok);
}

TEST_F(SettingsTest, ServerSettingsTableLoadsAndStoresStrings) {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "settings_server");
    db.setDatabaseName(":memory:");
    ASSERT_TRUE(db.open());
    QSqlQuery(db).exec("CREATE TABLE sysinit (prgname TEXT, sysmark TEXT DEFAULT '', sysmark2 TEXT DEFAULT '', "
                       "sysmark5 TEXT DEFAULT 'server default')");
    env().set("_xconnectionid", addConnection(db));
    EXPECT_EQ(savesqlmark("rent", "sysmark1"), -4);
    EXPECT_EQ(savesqlmark("rent", "other"), -4);
    setmark("5", 1, 3, "abc");
    EXPECT_EQ(savesqlmark("rent", "sysmark5"), 1);  // inserts the row
    setmark("5", 1, 3, "xyz");
    EXPECT_EQ(savesqlmark("rent", "sysmark5"), 1);  // updates it
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("SELECT count(*), max(length(sysmark5)), max(sysmark2) FROM sysinit"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toInt(), 500);
    EXPECT_EQ(q.value(2).toString(), "");
    setmark("5", 1, 3, "---");
    EXPECT_EQ(getsqlmark("rent"), 1);
    EXPECT_EQ(getNmark("5", 1, 3), "xyz");
    EXPECT_EQ(getsqlmark("nosuch"), -2);
    env().set("_xconnectionid", 0);
    EXPECT_EQ(getsqlmark("rent"), -1);
}

TEST_F(SettingsTest, OversizedFilesAndTextsAreRefusedWhole) {
    env().set("_xtitle", "Before");
    const QString path = dir.filePath("big.ovl");
    ASSERT_TRUE(saveSettingsFile(path).ok);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    f.close();
    auto write = [&](const QByteArray& bytes) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    };
    QByteArray longTitle = saved;
    longTitle.replace("\"Before\"", "\"" + QByteArray(5000, 'x') + "\"");
    for (const QByteArray& bytes : {saved + QByteArray(2 << 20, ' '), longTitle}) {
        write(bytes);
        env().set("_xtitle", "Kept");
        EXPECT_FALSE(restoreSettingsFile(path).ok);
        EXPECT_EQ(env().text("_xtitle"), "Kept");
    }
    write(saved);
    EXPECT_TRUE(restoreSettingsFile(path).ok);
    EXPECT_EQ(env().text("_xtitle"), "Before");
}
