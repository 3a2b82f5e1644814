#include "services/env.h"
#include "services/runtime.h"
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
    EXPECT_EQ(get2mark(400, 1), "0");  // string 2 was empty: 400 "0", then blanks
    EXPECT_EQ(get2mark(401, 1), " ");
    EXPECT_EQ(getNmark("3", 1, 3), "12 ");
    EXPECT_EQ(env().mark("c").size(), 12);  // strings a to j keep their length
    EXPECT_EQ(env().mark("d"), QByteArray(500, '0'));
    EXPECT_EQ(getmark(499, 5), "xx");  // reading past 500 gives what is there
    EXPECT_EQ(getmark(501, 1), "");
    EXPECT_EQ(getNmark(" 3 ", 1, 2), "12");  // blanks around the suffix do not count
    EXPECT_EQ(getNmark("1", 1, 2), "");      // string 1 only through getmark

    startWith({{"_xsysmark", "0123456789"}});
    EXPECT_EQ(getmark(10, 2), "9 ");
    EXPECT_EQ(env().mark("1").size(), 500);
}

// A new folder's strings start with zeros, which are the first option of every
// switch; the runs that hold names, codes, accounts and logins start blank, so
// nothing such as an account "0000000000" is in force before anyone typed one.
// A string the file holds keeps whatever it has.
TEST_F(SettingsTest, ANewFoldersTextSettingsStartBlankAndItsSwitchesAtTheirFirstOption) {
    startWith({{"_xsysmark4", QString(400, '7')}});
    struct Run {
        const char* string;
        int pos, len;
    };
    const Run blank[] = {{"5", 359, 10}, {"5", 135, 10}, {"5", 53, 20}, {"5", 73, 20},
                         {"5", 373, 13}, {"0", 41, 20},  {"3", 35, 50}};
    for (const Run& r : blank) EXPECT_EQ(getNmark(r.string, r.pos, r.len), QString(r.len, ' ')) << r.string << "/" << r.pos;
    const Run zero[] = {{"5", 370, 1}, {"5", 51, 1}, {"5", 52, 1}, {"5", 147, 2}, {"3", 28, 1}, {"0", 1, 40}};
    for (const Run& r : zero) EXPECT_EQ(getNmark(r.string, r.pos, r.len), QString(r.len, '0')) << r.string << "/" << r.pos;
    EXPECT_EQ(getNmark("4", 2, 20), QString(20, '7'));  // held by the file: kept
}

// The account month's form takes its own place from 5/23 when that place is not
// set yet, and keeps it once it is.
TEST_F(SettingsTest, TheAccountMonthFormTakesItsOwnPlaceOnce) {
    const struct {
        QString at23;
        QString own;
        const char* form;
    } cases[] = {
        {"0", " ", "0"}, {"/", " ", "1"}, {" ", " ", "1"}, {"/", "0", "0"}, {"0", "1", "1"},
    };
    for (const auto& c : cases) {
        QString five = QString(400, '0').leftJustified(500);
        five[22] = c.at23[0];
        five[kAccountMonthFormPos - 1] = c.own[0];
        startWith({{"_xsysmark5", five}});
        EXPECT_EQ(getNmark("5", kAccountMonthFormPos, 1), c.form) << c.at23.toStdString() << "|" << c.own.toStdString();
    }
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
    odd[100] = char(0xA4);  // half a Big5 character: kept as bytes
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

namespace {
QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void putContent(const QString& path, const QByteArray& content) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}
}  // namespace

TEST_F(SettingsTest, ADamagedSettingsFileIsReadFromItsCopyOrTheProgramDoesNotStart) {
    const QString ovl = dir.filePath("sysinit.ovl"), copy = settingsCopyFile(ovl);
    // The login on, reservations numbered by serial, and a title of the office.
    setmark("1", 40, 1, "1");
    setmark("1", 267, 2, "0A");
    env().set("_xtitle", "Before");
    ASSERT_TRUE(saveSettingsFile(ovl).ok);
    const QByteArray whole = contentOf(ovl);
    ASSERT_EQ(contentOf(copy), whole);
    ASSERT_GT(whole.size(), 3 * 4096);
    const qsizetype headerEnd = whole.indexOf('\n');
    const qsizetype inValue = whole.indexOf("Before") + 3;
    QByteArray zeros = whole, changed = whole;
    zeros.replace(4096, 4096, QByteArray(4096, '\0'));
    changed[inValue] = 'X';
    const struct {
        const char* what;
        QByteArray content;
    } damaged[] = {
        {"empty", {}},
        {"inside the header", whole.left(headerEnd / 2)},
        {"the header alone", whole.left(headerEnd + 1)},
        {"inside a value", whole.left(inValue)},
        {"one byte short", whole.left(whole.size() - 1)},
        {"a page of zeros inside", zeros},
        {"one byte written over", changed},
    };
    auto settingsHeld = [&] {
        EXPECT_EQ(getmark(40, 1), "1");
        EXPECT_EQ(getmark(267, 2), "0A");
        EXPECT_EQ(env().text("_xtitle"), "Before");
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.what);
        // The copy is whole: the settings come back from it, and the file is put right.
        putContent(ovl, d.content);
        ui->shown.clear();
        start();
        settingsHeld();
        ASSERT_FALSE(ui->shown.empty());
        EXPECT_TRUE(ui->shown.front().text.contains(QStringLiteral("已由它的複本回復"))) << ui->shown.front().text.toStdString();
        EXPECT_EQ(contentOf(ovl), whole);

        // The copy is damaged (or lost) as well: no start on defaults.
        putContent(ovl, d.content);
        putContent(copy, d.content);
        ui->shown.clear();
        EXPECT_EQ(init(1), InitResult::Refused);
        ASSERT_FALSE(ui->shown.empty());
        const QString said = ui->shown.front().text;
        EXPECT_TRUE(said.contains(QStringLiteral("設定檔(sysinit.ovl)已損壞")) && said.contains(QStringLiteral("備份回存")))
            << said.toStdString();
        EXPECT_FALSE(said.contains("offset")) << said.toStdString();  // the parser's words stay out
        EXPECT_EQ(contentOf(ovl), d.content);                         // nothing written over what is left
        QFile::remove(copy);
        EXPECT_EQ(init(1), InitResult::Refused);
        putContent(copy, whole);
    }
    // The file lost with its copy kept: read from the copy too.
    QFile::remove(ovl);
    start();
    settingsHeld();
    EXPECT_EQ(contentOf(ovl), whole);
}

TEST_F(SettingsTest, AFileOfTheOlderFormatIsReadAndAnOutdatedCopyMadeAgain) {
    const QString ovl = dir.filePath("sysinit.ovl"), copy = settingsCopyFile(ovl);
    env().set("_xtitle", "Older");
    setmark("1", 40, 1, "1");
    ASSERT_TRUE(saveSettingsFile(ovl).ok);
    const QByteArray whole = contentOf(ovl);
    // Today's files hold the body alone, without length and checksum, and no copy.
    const QByteArray older = whole.mid(whole.indexOf('\n') + 1);
    putContent(ovl, older);
    QFile::remove(copy);
    env().set("_xtitle", "");
    start();
    EXPECT_EQ(env().text("_xtitle"), "Older");
    EXPECT_EQ(getmark(40, 1), "1");
    EXPECT_EQ(contentOf(copy), older);  // the copy follows the file that was read
    // Cut short, with its copy cut short too, it stops the start as a sealed file does.
    putContent(ovl, older.left(older.size() / 2));
    putContent(copy, older.left(older.size() / 3));
    EXPECT_EQ(init(1), InitResult::Refused);
    QFile other(ovl);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("{\"format\": \"something else\"}");
    other.close();
    EXPECT_FALSE(restoreSettingsFile(ovl).ok);
}

TEST_F(SettingsTest, ServerSettingsTableLoadsAndStoresStrings) {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "settings_server");
    db.setDatabaseName(":memory:");
    ASSERT_TRUE(db.open());
    QSqlQuery(db).exec(
        "CREATE TABLE sysinit (prgname TEXT, sysmark TEXT DEFAULT '', sysmark2 TEXT DEFAULT '', "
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
    QFile::remove(settingsCopyFile(path));  // (with its copy, the copy would stand in)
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
