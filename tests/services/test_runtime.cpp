/*
 * Exercises the program's start-up and the helpers that lean on its running state: temporary
 * names, menu rights, locks, open tables and the hand-over of database connections. The tests work
 * through the one Runtime instance and the variables that env() reaches, with files in the
 * fixture's directory. Callbacks hooked into that instance capture a test's local variables by
 * reference, so the test takes them out again before it ends.
 */
#include "services/env.h"
#include "services/settings.h"
#include "tests/support/runtimefixture.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QWidget>

#include <thread>

using namespace zv;

class RuntimeInit : public test::RuntimeTest {
protected:
    // Writes the settings file and starts up again, so a test can see what a second start keeps,
    // replaces or clears. A failed save leaves only this helper, before start().
    void saveAndRestart() {
        ASSERT_TRUE(saveSettingsFile(dir.filePath("sysinit.ovl")).ok);
        start();
    }
};

TEST_F(RuntimeInit, StartUpAppliesDefaultsAndSessionValues) {
    Environment& e = env();
    EXPECT_EQ(e.text("_xprgver"), "DBF");
    EXPECT_EQ(e.number("_xformrgb"), Decimal(14215660));
    EXPECT_FALSE(e.text("_xsyspath").isEmpty());
    for (const char* f : {"upd", "bak", "jpg", "prg"}) EXPECT_TRUE(QDir(dir.filePath(f)).exists()) << f;

    const QString firstRun = e.text("_xsysrunid");
    // Blanks and zero count as not set, so the next start puts the defaults back, while the right
    // and the password set here must come up empty.
    e.set("_xprgver", "  ");
    e.set("_xformrgb", 0);
    e.setRight(1, 1, "1111111111");
    e.set("_xnowpwd", "pw");
    saveAndRestart();
    EXPECT_EQ(e.text("_xprgver"), "DBF");
    EXPECT_EQ(e.number("_xformrgb"), Decimal(14215660));
    EXPECT_EQ(e.right(1, 1), "");
    EXPECT_EQ(e.text("_xnowpwd"), "");
    EXPECT_NE(e.text("_xsysrunid"), firstRun);
    EXPECT_EQ(e.text("_xsysrunid").size(), 10);
    EXPECT_TRUE(e.date("_xtoday").isValid());
}

TEST_F(RuntimeInit, ChangeLogIsCheckedOnlyWhenSwitchedOn) {
    db::Database& db = *Runtime::instance().database();
    EXPECT_FALSE(db.tableExists("main", "syszvlog"));  // 1/104 is blank
    setmark("1", 104, 1, "1");
    saveAndRestart();
    EXPECT_TRUE(db.tableExists("main", "syszvlog"));
    // An older layout without `rem` is made again.
    db.exec("DROP TABLE main.syszvlog");
    // A table of the right name with the wrong columns. tableExists would be satisfied with it, so
    // the check below looks for the column itself.
    db.exec("CREATE TABLE main.syszvlog (datadate TEXT)");
    start();
    EXPECT_EQ(db.scalar("SELECT count(*) FROM pragma_table_info('syszvlog') WHERE name = 'rem'").toInt(), 1);
}

TEST_F(RuntimeInit, ConsoleMarkerEndsTheProgramAndIsDeleted) {
    QFile marker(dir.filePath("sysinit.exe"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    bool ran = false;
    Runtime::instance().parameterConsole = [&] { ran = true; };
    // Called directly because its result matters. The marker is empty, so its presence alone runs
    // the console and ends the start.
    EXPECT_EQ(init(1), InitResult::EndProgram);
    Runtime::instance().parameterConsole = nullptr;
    EXPECT_TRUE(ran);
    EXPECT_FALSE(QFile::exists(dir.filePath("sysinit.exe")));
}

TEST_F(RuntimeInit, TemporaryNamesAreNewAndErasedWithTheirFiles) {
    env().set("_xtemppath", dir.filePath("tmp") + "/");
    QDir().mkpath(dir.filePath("tmp"));
    const QString f = tempfile("F");
    // Read before the next tempfile call, so that it is the name belonging to f. With "F" the
    // result is the full path without an extension.
    const QString alias = env().text("_xalias");
    EXPECT_EQ(f, dir.filePath("tmp") + "/" + alias);
    EXPECT_EQ(alias.size(), 10);
    EXPECT_TRUE(alias.startsWith('_'));
    EXPECT_NE(tempfile("C"), alias);
    // One temporary name covers the bare file and its .dbf and .fpt companions; a single erasetemp
    // call must remove them and leave keep.txt.
    for (const char* ext : {"", ".dbf", ".fpt"}) {
        QFile file(f + ext);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QFile other(dir.filePath("tmp/keep.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    erasetemp(alias);
    EXPECT_EQ(QDir(dir.filePath("tmp")).entryList(QDir::Files), QStringList{"keep.txt"});
    erasetemp("_NOFILES00");  // nothing to erase: nothing happens
    erasetemp("*");           // never a pattern
    EXPECT_TRUE(QFile::exists(dir.filePath("tmp/keep.txt")));
}

TEST_F(RuntimeInit, MenuTests) {
    struct Case {
        const char* login;
        QString cell;
        bool denied;
    };
    // True means denied: that takes the login mark 1/40 at "1" and a cell whose first character is
    // 0. An empty cell denies nothing.
    const Case cases[] = {
        {" ", "0000000000", false}, {"1", QString(), false}, {"1", "1000000000", false}, {"1", "0111111111", true}};
    for (const auto& c : cases) {
        setmark("1", 40, 1, c.login);
        env().setRight(1, 1, c.cell);
        EXPECT_EQ(isgetright(1, 1), c.denied) << c.login << " " << c.cell.toStdString();
    }
    EXPECT_FALSE(isgetright(61, 1));

    EXPECT_FALSE(isnullobj("rsalc.form1.name"));
    {
        // True means here that the window is registered, whatever follows the first part of the
        // path. The end of w's scope is enough to turn the answer back to false, with no call to
        // unregister it.
        QWidget w;
        Runtime::instance().registerWindow("rsalc", &w);
        EXPECT_TRUE(isnullobj("rsalc.form1.name"));
        EXPECT_TRUE(isnullobj("RSALC"));
    }
    EXPECT_FALSE(isnullobj("rsalc.form1.name"));

    QWidget form;
    QWidget* bar = new QWidget(&form);
    bar->setObjectName("Cmdmenu1");
    auto* save = new QPushButton(bar);
    save->setObjectName("Savebtn");
    save->setEnabled(false);
    Runtime::instance().activeWindow = [&] { return &form; };
    bool ok;
    // The path is followed from the form through Cmdmenu1 and Savebtn to the property, with names
    // matched regardless of case.
    EXPECT_EQ(propertyAtPath(&form, "cmdmenu1.savebtn.enabled", &ok), QVariant(false));
    EXPECT_TRUE(ok);
    save->setEnabled(true);
    EXPECT_EQ(isSenabled("Cmdmenu1.Savebtn.Enabled"), QVariant(true));
    // A path that leads nowhere gives plain false and not an invalid value, and so does a missing
    // active window below.
    EXPECT_EQ(isSenabled("Cmdmenu2.Savebtn.Enabled"), QVariant(false));
    Runtime::instance().activeWindow = [] { return nullptr; };
    EXPECT_EQ(isSenabled("enabled"), QVariant(false));
    Runtime::instance().activeWindow = nullptr;

    EXPECT_FALSE(appendkey(13, 2));
    EXPECT_FALSE(appendkey(9, 1));
}

namespace {
// Answers a lock message by releasing the other workstation's lock (or giving up).
class ReleasingInteraction : public ScriptedInteraction {
public:
    std::function<void()> onAsk;
    // The answer is fixed first and onAsk runs before it is returned, so a lock released there is
    // already free when the caller tries again.
    int ask(const Message& m) override {
        int a = ScriptedInteraction::ask(m);
        if (onAsk) onAsk();
        return a;
    }
};
}  // namespace

TEST_F(RuntimeInit, LocksRetryAfterTheirMessageOrGiveUp) {
    auto ui2 = std::make_shared<ReleasingInteraction>();
    auto old = Interaction::install(ui2);
    db::Database& db = *Runtime::instance().database();
    db.setBusyTimeout(20);
    // A second connection to the same directory plays the other workstation; its open transaction
    // is what blocks the lock.
    auto other = db::Database::open(dir.path());
    other->begin();
    ui2->answer(kRetry);
    ui2->onAsk = [&] { other->commit(); };
    EXPECT_TRUE(lockfdb());
    ASSERT_EQ(ui2->shown.size(), 1u);
    EXPECT_EQ(ui2->shown[0].text, QStringLiteral("目前檔案被鎖定,請重試"));
    EXPECT_EQ(ui2->shown[0].buttons, Buttons::RetryCancel);
    EXPECT_TRUE(unlockdb());

    other->begin();
    // Nothing releases the lock this time, so Cancel must end the attempt with false.
    ui2->onAsk = nullptr;
    ui2->answer(kCancel);
    EXPECT_FALSE(lockrdb());
    EXPECT_EQ(ui2->shown.back().text, QStringLiteral("目前記錄被鎖定,請重試"));
    other->rollback();
    Interaction::install(old);
}

TEST_F(RuntimeInit, OpenonlyRefusesATableThatIsOpen) {
    db::DatabaseDef def{"ga", {{"ga", "tdept", {db::C("deptno", 10)}, {}}}, {}};
    db::Catalog::global().add(def);
    Runtime::instance().database()->ensureTables(def);
    // openfile takes the table's name from this variable, not from an argument.
    env().set("ctablename", "tdept");
    ASSERT_TRUE(openfile());
    db::Cursor* c = Runtime::instance().currentSession().cursor("tdept");
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(openonly());
    EXPECT_EQ(lastMessage(), QStringLiteral("檔案使用中(tdept)"));
    ASSERT_TRUE(lockfdb());
    c->append();
    c->setValue("deptno", "D01");
    // By the time unlockdb returns, the appended record is in the table, as the plain SQL read
    // below confirms.
    ASSERT_TRUE(unlockdb());
    EXPECT_EQ(Runtime::instance().database()->scalar("SELECT deptno FROM ga.tdept").toString(), "D01");
    env().set("ctablename", "nosuch");
    EXPECT_FALSE(openfile());
}

// The databases opened beside other work: the preparation runs on the connection
// before it is the program's, on another thread than the work beside it; a failure
// of either half is thrown once both are done, and no connection is left half-made.
TEST_F(RuntimeInit, DatabasesOpenedBesideOtherWorkAreHandedOverPrepared) {
    Runtime& rt = Runtime::instance();
    init(0);
    // With the databases closed first, a null database() after the failed opening shows that
    // nothing was handed over.
    rt.closeDatabases();
    std::thread::id besideThread, preparedThread;
    bool besideRan = false;
    const auto beside = [&] {
        besideThread = std::this_thread::get_id();
        besideRan = true;
    };
    EXPECT_THROW(rt.openDatabasesBeside(
                     false, nullptr, [](db::Database& d) { d.exec("SELECT * FROM st.nosuchtable"); }, beside),
                 db::DbError);
    EXPECT_TRUE(besideRan);
    EXPECT_EQ(rt.database(), nullptr);

    db::Database& db = rt.openDatabasesBeside(
        false, nullptr,
        [&](db::Database& d) {
            preparedThread = std::this_thread::get_id();
            d.exec("CREATE TABLE IF NOT EXISTS ga.besidecheck (n INTEGER)");
            d.exec("INSERT INTO ga.besidecheck VALUES (7)");
        },
        beside);
    EXPECT_EQ(rt.database(), &db);
    // The work beside stays on the calling thread; the preparation is what moves to another.
    EXPECT_EQ(besideThread, std::this_thread::get_id());
    EXPECT_NE(preparedThread, besideThread);
    EXPECT_EQ(db.scalar("SELECT n FROM ga.besidecheck").toInt(), 7);  // used here once handed over
    db.exec("DROP TABLE ga.besidecheck");
    start();
}
