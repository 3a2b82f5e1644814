/*
 * Tests the program's shell: the menu table and what disables an entry, the two ways of logging
 * in, the archive of the change log, and the start of the program with its questions and failures.
 * The tests work through shared state: they set marks or environment values, call the app
 * function, then read the rights cells, the tables or the messages recorded in ui. Those that run
 * the whole program move the current folder to the fixture's and close its databases first, then
 * put both back.
 */
#include "app/login.h"
#include "app/menu.h"
#include "app/newoffice.h"
#include "app/shell.h"

#include "framework/controls/windowregistry.h"
#include "services/changelog.h"
#include "services/db/database.h"
#include "services/env.h"
#include "services/filesave.h"
#include "services/password.h"
#include "services/settings.h"
#include "tests/support/damagedpage.h"
#include "tests/support/replaced.h"
#include "tests/support/runtimefixture.h"

#include <QApplication>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QWidget>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zv;

class Shell : public test::RuntimeTest {
protected:
    void SetUp() override {
        // The base set-up comes first, since prepareDatabases needs the runtime it provides.
        RuntimeTest::SetUp();
        app::prepareDatabases();
    }
    // A refused login answers at once in these tests, and as before after them.
    const test::Replaced<int> noRefusalDelay{app::LoginWindow::refusalDelayMs, 0};
    db::Database& db() { return *Runtime::instance().database(); }
    // Walks the pads in table order, looking at an entry before its submenu and one level deep,
    // and returns the first match or nullptr. Number 0 accepts any number; a window that several
    // entries open, such as advmark at 18 and 26, needs its own. The result points into the menu
    // table and is valid as long as that table is.
    const app::MenuItem* find(const QString& window, int number = 0) {
        for (const auto& pad : app::menuTable())
            for (const auto& item : pad.items) {
                if (item.window == window && (number == 0 || item.number == number)) return &item;
                for (const auto& sub : item.items)
                    if (sub.window == window && (number == 0 || sub.number == number)) return &sub;
            }
        return nullptr;
    }
};

TEST_F(Shell, MenuTableGivesEveryEntryItsRightsPair) {
    const auto& t = app::menuTable();
    ASSERT_EQ(t.size(), 10);
    struct Case {
        const char* window;
        int pad, number;
    };
    // At least one entry from each of the pads 1 to 10, with most of them spread over pad 9, so an
    // entry added or dropped in the middle shows up as a shifted number.
    const Case cases[] = {{"rsalc", 1, 1},     {"ptotrsalc", 1, 8}, {"pcartot", 2, 12}, {"pdayci2", 3, 6},  {"pdaysis", 4, 6},
                          {"ptrpunish", 5, 6}, {"plabelg2", 6, 3},  {"stock", 7, 8},    {"caroil", 8, 10},  {"cash", 9, 4},
                          {"pycasho", 9, 12},  {"smsgsup", 9, 16},  {"pdwkmsg", 9, 20}, {"mailsup", 9, 24}, {"pdaymsg", 9, 28},
                          {"pdpreout", 9, 32}, {"pdayrvp", 9, 37},  {"updsys", 9, 40},  {"downsys", 9, 43}, {"autondx", 10, 1},
                          {"preduce", 10, 8},  {"versview", 10, 11}};
    for (const Case& c : cases) {
        const app::MenuItem* i = find(c.window);
        ASSERT_NE(i, nullptr) << c.window;
        EXPECT_EQ(i->pad, c.pad) << c.window;
        EXPECT_EQ(i->number, c.number) << c.window;
    }
    // The settings entries of the add-ons open advmark on their page.
    const app::MenuItem* todo = find("advmark", 18);
    ASSERT_NE(todo, nullptr);
    EXPECT_EQ(todo->extra, QVariantList{3});
    EXPECT_EQ(todo->flag, "5/95");
    EXPECT_EQ(find("advmark", 26)->extra, QVariantList{5});
}

TEST_F(Shell, EntriesAreDisabledByTheirWindowRightsAndAddOnFlag) {
    app::MenuItem ctm{app::MenuItem::Window, "c", "tshellwin", 7, 2};
    // The flag "5/370" names the mark that setmark("5", 370, ...) writes at the end of this test:
    // "0" there disables the entry, a blank leaves it usable. The pair 9, 4 is the pad and number,
    // as 7, 2 is for the entry above and for its setRight calls.
    app::MenuItem cash{app::MenuItem::Window, "k", "tshellcash", 9, 4, {}, "5/370"};
    QString why;
    EXPECT_TRUE(app::entryDisabled(ctm, &why));  // no window of that name yet
    EXPECT_FALSE(why.isEmpty());
    // A factory that makes no window is enough, because entryDisabled is asked about the name and
    // the tests here open nothing.
    fw::registerWindowFactory("tshellwin", [](const QVariantList&) { return nullptr; });
    fw::registerWindowFactory("tshellcash", [](const QVariantList&) { return nullptr; });
    EXPECT_FALSE(app::entryDisabled(ctm));
    QWidget open;
    // A window that is already open disables its entry; registering nullptr under the name takes
    // it off again.
    Runtime::instance().registerWindow("tshellwin", &open);
    EXPECT_TRUE(app::entryDisabled(ctm));
    Runtime::instance().registerWindow("tshellwin", nullptr);
    setmark("1", 40, 1, "1");
    // The first character decides for the menu: the nine other rights are granted, yet the entry
    // is disabled.
    env().setRight(7, 2, "0111111111");
    EXPECT_TRUE(app::entryDisabled(ctm));
    env().setRight(7, 2, "1111111111");
    EXPECT_FALSE(app::entryDisabled(ctm));
    setmark("5", 370, 1, "0");
    EXPECT_TRUE(app::entryDisabled(cash));
    setmark("5", 370, 1, " ");
    EXPECT_FALSE(app::entryDisabled(cash));
}

TEST_F(Shell, SinglePasswordLogin) {
    // Mark 346 chooses the way in: "0" is the one user and password of this test, "1" the accounts
    // of UserAccountLoginLoadsRights.
    setmark("2", 346, 1, "0");
    setmark("2", 1, 10, "boss");
    setSinglePassword("s3cret");
    struct Case {
        const char* user;
        const char* password;
        bool in;
    };
    // Blanks around the name and the password are dropped, but capitals count, and a longer name
    // or password that merely begins with the right one is refused.
    const Case cases[] = {{"  boss  ", " s3cret ", true},
                          {"boss", "s3creT", false},
                          {"bossy", "s3cret", false},
                          {"boss", "s3cret and more than fifteen", false}};
    for (const Case& c : cases) {
        const QString refusal = app::checkLogin(c.user, c.password);
        EXPECT_EQ(refusal.isEmpty(), c.in) << c.user << "/" << c.password;
        if (!c.in) {
            // The refusal starts with a W that the message recorded in
            // LoginWindowStaysOpenUntilTheCheckPasses does not have.
            EXPECT_EQ(refusal, QStringLiteral("W密碼不符;請重新輸入"));
        }
    }
    // The name of the first, accepted case: the refused "bossy" has not replaced it. It is held at
    // ten characters, here four letters and six blanks.
    EXPECT_EQ(env().text("_xnowuser"), "boss      ");
    EXPECT_EQ(env().right(1, 1), "");  // nothing loaded
}

TEST_F(Shell, AnUnsetSinglePasswordLetsInOnlyAFreshInstall) {
    setmark("2", 346, 1, "0");
    setmark("2", 1, 10, "boss");
    // Without a stored hash and without accounts, an empty password gets in and a typed one does
    // not. One row in rc.usermark is enough to close this way as well.
    env().set("_xsyspwdhash", QString());
    EXPECT_EQ(app::checkLogin("boss", ""), QString());  // no accounts yet
    EXPECT_EQ(app::checkLogin("boss", "pw"), QStringLiteral("W密碼不符;請重新輸入"));
    db().exec("INSERT INTO rc.usermark (logno, logid) VALUES (?, ?)", {"clerk", hashPassword("pw")});
    EXPECT_EQ(app::checkLogin("boss", ""), QStringLiteral("W密碼不符;請重新輸入"));
}

TEST_F(Shell, UserAccountLoginLoadsRights) {
    setmark("2", 346, 1, "1");
    // The accounts are made so that each outcome has one cause: nolines has a password but no
    // rights line, while nohash and blank both have a line, so they differ in the stored hash
    // alone.
    db().exec("INSERT INTO rc.usermark (logno, logid) VALUES (?, ?)", {"clerk", hashPassword("pw")});
    db().exec("INSERT INTO rc.usermark (logno, logid) VALUES (?, ?)", {"nolines", hashPassword("pw")});
    db().exec("INSERT INTO rc.usermark (logno, logid) VALUES (?, ?)", {"nohash", QString()});
    db().exec("INSERT INTO rc.usermark (logno, logid) VALUES (?, ?)", {"blank", hashPassword("")});
    db().exec(
        "INSERT INTO rc.useritem (logno, funno, usright) VALUES ('clerk', '01-01', '1011111111'), "
        "('clerk', ' 7- 2', '0111111111'), ('nohash', '02-01', '1111111111'), ('blank', '02-01', '1111111111')");
    EXPECT_EQ(app::checkLogin("nobody", "pw"), QStringLiteral("W無此使用識別碼,請重新輸入"));
    EXPECT_EQ(app::checkLogin("clerk", "wrong"), QStringLiteral("W密碼不符;請重新輸入"));
    EXPECT_EQ(app::checkLogin("nolines", "pw"), QStringLiteral("W使用等級未建立,請洽系統管理員"));
    EXPECT_EQ(app::checkLogin("nohash", ""), QStringLiteral("W密碼不符;請重新輸入"));  // no hash holds no password
    EXPECT_EQ(app::checkLogin("blank", ""), QString());                                // the hash of an empty password
    EXPECT_EQ(app::checkLogin("clerk", " pw "), QString());
    EXPECT_EQ(env().right(1, 1), "1011111111");
    EXPECT_EQ(env().right(7, 2), "0111111111");
    EXPECT_EQ(env().right(2, 1), "");  // another user's line
    setmark("1", 40, 1, "1");
    // True means that the right is withheld: cell (7, 2) starts with "0", while the unfilled cell
    // (3, 3) gives false.
    EXPECT_TRUE(isgetright(7, 2));
    EXPECT_FALSE(isgetright(3, 3));  // no line for it: every right
}

TEST_F(Shell, LoginWindowStaysOpenUntilTheCheckPasses) {
    setmark("2", 346, 1, "0");
    setmark("2", 1, 10, "boss");
    setSinglePassword("pw");
    env().set("_xtitle", QStringLiteral("台北 租車"));
    app::LoginWindow w;
    EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("系統登入處理")));
    if (const QByteArray out = qgetenv("ZV_SCREENSHOT_DIR"); !out.isEmpty())
        w.grab().save(QString::fromLocal8Bit(out) + "/login.png");
    w.userBox()->setText("boss");
    w.passwordBox()->setText("bad");
    // enter() is called directly, so no event loop has to run the dialog. The same window takes
    // the second password after the refusal, and its result is Accepted once the check has passed.
    EXPECT_FALSE(w.enter());
    EXPECT_EQ(lastMessage(), QStringLiteral("密碼不符;請重新輸入"));
    w.passwordBox()->setText("pw");
    EXPECT_TRUE(w.enter());
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(Shell, ChangeLogIsArchivedAboveTenThousandRows) {
    checkChangeLog(db());
    // Leaves exactly n rows in the log. The tradeno "a,b" contains a comma, so the archive has to
    // put it in quotes to keep its columns.
    auto fill = [&](int n) {
        db().exec("DELETE FROM main.syszvlog");
        db().exec(
            "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < ?) "
            "INSERT INTO main.syszvlog (sysname, tradeno) SELECT 'x', 'a,b' FROM c",
            {n});
    };
    // The limit itself is still allowed: 10000 rows stay and the returned name is empty, while one
    // row more sends the whole log to a file and empties the table.
    fill(10000);
    EXPECT_EQ(app::archiveChangeLog(), QString());
    EXPECT_EQ(db().scalar("SELECT count(*) FROM main.syszvlog").toInt(), 10000);
    fill(10001);
    const QString file = app::archiveChangeLog();
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(db().scalar("SELECT count(*) FROM main.syszvlog").toInt(), 0);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    EXPECT_TRUE(lines[0].startsWith("datadate,sysname,tradeno"));
    EXPECT_TRUE(lines[1].contains("\"a,b\""));
    EXPECT_EQ(lines.size(), 10001 + 2);  // the heading, the rows, the end of the last line
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith("zvlog"));
}

TEST_F(Shell, CaptionSearchPathAndUpgradeQuestion) {
    env().set("_xtitle", QStringLiteral("台北 租車 "));
    env().set("_xverno", app::kVersion);
    EXPECT_TRUE(app::mainCaption().startsWith(QStringLiteral("公司名稱:台北租車   軟體版本:V06.00.0018(")));
    // The blanks do not count towards the length: with them this text has 15 characters and is
    // still replaced. The 12 characters of rpt;prg;abcd further down are kept unchanged.
    env().set("_xsyspath", "  rpt;prg;abc  ");  // 11 characters
    app::applySearchPathRule();
    EXPECT_NE(env().text("_xsyspath").trimmed(), "rpt;prg;abc");
    env().set("_xsyspath", "rpt;prg;abcd");
    app::applySearchPathRule();
    EXPECT_EQ(env().text("_xsyspath"), "rpt;prg;abcd");

    setmark("1", 105, 1, "1");
    EXPECT_TRUE(app::upgradeStep());  // no comparison at all
    EXPECT_TRUE(ui->shown.empty() || ui->shown.back().text != QStringLiteral("請確認已先作備份及所有使用者已離線,是否繼續"));
    setmark("1", 105, 1, "0");
    // The answer has to be given beforehand, because upgradeStep asks its question while it runs.
    ui->answer(kNo);
    EXPECT_FALSE(app::upgradeStep());
    EXPECT_EQ(lastMessage(), QStringLiteral("請重新確認後再執行本系統!"));
    // Yes, and a structure update that ran: the version is recorded and saved.
    fw::registerWindowFactory("autondx", [](const QVariantList&) {
        // Takes the place of the structure update, which reports its success through this
        // environment value and not through a window.
        env().set("lStructureUpdated", true);
        return nullptr;
    });
    ui->answer(kYes);
    EXPECT_TRUE(app::upgradeStep());
    EXPECT_EQ(env().text("_xoldverno"), app::kVersion);
    EXPECT_EQ(lastMessage(), QStringLiteral("版本已更新為06.00.0018"));
    EXPECT_TRUE(QFile::exists(dir.filePath("sysinit.ovl")));
    const size_t asked = ui->shown.size();
    EXPECT_TRUE(app::upgradeStep());  // the same version: no question
    EXPECT_EQ(ui->shown.size(), asked);
}

TEST_F(Shell, ExitWritesItsLogEntryOnlyWhenTheLogIsOn) {
    checkChangeLog(db());
    env().set("_xsysidkey", "_RUNKEY001");
    // With mark 104 not yet set, leaving the program writes nothing. The log table was made above,
    // so the zero below counts missing entries and not a missing table.
    app::exitProgram();
    EXPECT_EQ(db().scalar("SELECT count(*) FROM main.syszvlog").toInt(), 0);
    setmark("1", 104, 1, "1");
    app::exitProgram();
    EXPECT_EQ(db().scalar("SELECT tradeno FROM main.syszvlog WHERE sysname = ?", {QStringLiteral("離開系統")}).toString(),
              "_RUNKEY001");
}

TEST_F(Shell, ChangeLogArchiveLeavesTheDataFreeForAnotherWorkstation) {
    checkChangeLog(db());
    db().exec("CREATE TABLE st.tsoak (v INTEGER)");
    constexpr int kRows = 150000;
    db().exec(
        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < ?) "
        "INSERT INTO main.syszvlog (sysname, tradeno) SELECT 'x', i FROM c",
        {kRows});
    // Two pipes keep the processes in step: a byte in go releases the child just before the
    // archive begins, a byte in stop ends its loop after the archive has returned.
    int go[2], stop[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(stop), 0);
    // The child opens a database of its own further down, since an SQLite connection must not be
    // carried over a fork. It leaves through _exit, which skips the exit handlers and the buffers
    // it shares with the test process.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Another workstation: starts, then saves and logs back to back until told to stop.
        char c;
        if (::read(go[0], &c, 1) != 1) ::_exit(100);
        ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
        int saves = 0;
        try {
            auto other = db::Database::open(dir.path());
            // The read end no longer blocks, so read gives -1 while the pipe is empty and the loop
            // goes on saving until the stop byte arrives.
            while (::read(stop[0], &c, 1) != 1) {
                // Both inserts are committed together, so st.tsoak holds exactly one row for each
                // "other" entry logged; the sum checked at the end relies on it.
                db::Transaction t(*other);
                other->exec("INSERT INTO st.tsoak VALUES (1)");
                other->exec("INSERT INTO main.syszvlog (sysname) VALUES ('other')");
                t.commit();
                ++saves;
            }
        } catch (const db::DbError&) {
            ::_exit(101);
        }
        ::_exit(std::min(saves, 99));
    }
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    const QString file = app::archiveChangeLog();
    ASSERT_EQ(::write(stop[1], "s", 1), 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // An exit status has room for 8 bits, so the child caps its count: 250 saves arrive as 99. The
    // value 100 says that the go byte did not come, 101 that a database call failed.
    const int saves = WEXITSTATUS(status);
    EXPECT_GT(saves, 0);    // saved while the log was being archived
    EXPECT_LT(saves, 100);  // and never refused
    ASSERT_FALSE(file.isEmpty());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The heading is a line too and is taken off; the entries themselves contain no line breaks.
    const qint64 archived = f.readAll().count('\n') - 1;
    // No entry lost: what went to the file and what stays in the log are every entry.
    const qint64 left = db().scalar("SELECT count(*) FROM main.syszvlog").toLongLong();
    const qint64 others = db().scalar("SELECT count(*) FROM st.tsoak").toLongLong();
    // With 60 saves by the child, 20 of them archived, the file has 150020 entries and the log
    // keeps 40, together 150000 + 60.
    EXPECT_EQ(archived + left, kRows + others);
    EXPECT_GE(archived, kRows);
}

TEST_F(Shell, AReadOnlyProgramFolderIsSaidAtStart) {
    EXPECT_TRUE(app::checkProgramFolder(dir.path()));
    filefault::makeReadOnly(dir.filePath("data"));
    ui->shown.clear();
    EXPECT_FALSE(app::checkProgramFolder(dir.path()));
    // Cleared before the checks: a failing ASSERT leaves the test at once, and the fault would
    // otherwise remain for the tests that follow.
    filefault::clear();
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_TRUE(ui->shown.back().text.contains(QStringLiteral("唯讀"))) << ui->shown.back().text.toStdString();
    EXPECT_TRUE(ui->shown.back().text.contains(dir.filePath("data")));
}

// A new office gets the tax kind its settings window shows and a rent item the rent
// calculation can use; an office that chose its own is left as it is.
TEST_F(Shell, ANewOfficeStartsWithATaxKindAndARentItem) {
    // Blanks stand for a mark not yet chosen. Mark 263 then becomes "0" and mark 279 becomes "01",
    // the key of the row added to rc.costi.
    setmark("1", 263, 1, " ");
    setmark("1", 279, 10, QString(10, ' '));
    EXPECT_TRUE(app::prepareNewOffice(db()));
    EXPECT_EQ(getmark(263, 1), "0");
    EXPECT_EQ(getmark(279, 10).trimmed(), "01");
    EXPECT_EQ(db().scalar("SELECT itemname FROM rc.costi WHERE itemno = '01'").toString(), QStringLiteral("租金"));
    EXPECT_FALSE(app::prepareNewOffice(db()));  // the second start finds them
    EXPECT_EQ(db().scalar("SELECT count(*) FROM rc.costi").toInt(), 1);

    setmark("1", 263, 1, "2");
    // Ten zeros are not blanks, so they count as a choice: the marks stay as they are and rc.costi
    // keeps its single row.
    setmark("1", 279, 10, QString(10, '0'));  // charge items of its own, none named rent yet
    EXPECT_FALSE(app::prepareNewOffice(db()));
    EXPECT_EQ(getmark(263, 1), "2");
    EXPECT_EQ(getmark(279, 10), QString(10, '0'));
    EXPECT_EQ(db().scalar("SELECT count(*) FROM rc.costi").toInt(), 1);
}

// Neither starts on a guess: a damaged database or settings file ends the start
// with its message, before the login or any window.
TEST_F(Shell, ADamagedDatabaseOrSettingsFileEndsTheStartBeforeTheLogin) {
    setmark("1", 40, 1, "1");
    const QString ovl = dir.filePath("sysinit.ovl");
    // The settings file has to exist, along with its copy, before the second half of the test can
    // cut them short.
    ASSERT_TRUE(saveSettingsFile(ovl).ok);
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    // Brings the process back to the state before a start. The databases are closed because
    // runProgram opens them itself, and the recorders are emptied so that the checks see this
    // start alone.
    auto startProgram = [&] {
        init(0);
        Runtime::instance().closeDatabases();
        ui->shown.clear();
        ui->dialogsRun.clear();
        return app::runProgram(*static_cast<QApplication*>(QCoreApplication::instance()));
    };
    const QString ga = dir.filePath("data/ga.db");
    const QByteArray whole = test::contentOf(ga);
    test::zeroPage(ga, 1);
    EXPECT_EQ(startProgram(), 1);
    ASSERT_EQ(ui->shown.size(), 1u);
    test::expectDamageNamed(ui->shown.back().text, "ga");
    {
        // The whole content goes back, so the second start can fail on the settings alone. The
        // inner block closes the file, and thereby flushes it, before that start.
        QFile f(ga);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(whole);
    }
    // The file and its copy are both cut to half their size, so neither of them is left whole to
    // read.
    for (const QString& f : {ovl, settingsCopyFile(ovl)}) {
        QFile cut(f);
        ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
        cut.resize(cut.size() / 2);
    }
    EXPECT_EQ(startProgram(), 1);
    ASSERT_FALSE(ui->shown.empty());
    EXPECT_TRUE(ui->shown.front().text.contains(QStringLiteral("設定檔(sysinit.ovl)已損壞")))
        << ui->shown.front().text.toStdString();
    EXPECT_FALSE(ui->dialogsRun.contains("getpass"));
    QDir::setCurrent(cwd);
    Runtime::instance().setProgramDir(dir.path());
    Runtime::instance().openDatabases();
}

// The default layouts and programs are written while the main window comes up: one
// that cannot be written is told once the program runs, and the start goes on.
TEST_F(Shell, ADefaultFileThatCannotBeWrittenIsToldOnceTheWindowIsUp) {
    ASSERT_TRUE(QDir(dir.filePath("prg")).removeRecursively());
    // A plain file under the folder's name makes creating the folder fail for any user, even for
    // root, whom a missing write permission would not stop.
    QFile blocker(dir.filePath("prg"));  // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    init(0);
    Runtime::instance().closeDatabases();
    ui->shown.clear();
    // Joins all messages recorded so far, since the one looked for may come among others.
    const auto said = [this] {
        QStringList out;
        for (const auto& m : ui->shown) out << m.text;
        return out.join('|');
    };
    // The program ends once the failure was told (the files are written beside the
    // window, so on a busy machine that may take a while), or after twenty seconds.
    QTimer told;
    // Connected and started before runProgram, which does not return until the program quits; the
    // timer then looks at the messages every 20 ms from inside its event loop.
    QObject::connect(&told, &QTimer::timeout, [&] {
        if (said().contains("prg: cannot create the folder")) QCoreApplication::quit();
    });
    told.start(20);
    qputenv("ZV_QUIT_AFTER_MS", "20000");
    EXPECT_EQ(app::runProgram(*static_cast<QApplication*>(QCoreApplication::instance())), 0);
    // The variable belongs to the process and would also end the programs that later tests start.
    qunsetenv("ZV_QUIT_AFTER_MS");
    told.stop();
    QDir::setCurrent(cwd);
    EXPECT_TRUE(said().contains("prg: cannot create the folder")) << said().toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("rpt/rpcash.rpt")));  // the others are written
    Runtime::instance().setProgramDir(dir.path());
    Runtime::instance().openDatabases();
}

// The tables are made sure of while the windows are registered; a unique index that
// keys stored twice keep from being made is told at the start, and the start goes on.
TEST_F(Shell, AUniqueIndexKeptFromBeingMadeIsToldAtTheStart) {
    // Takes whichever unique index the schema offers, so the test depends on no particular table.
    // SQLite's automatic indexes have no SQL text and do not match. If nothing is found, splitting
    // the empty text gives one part and the size check stops the test.
    const QStringList found =
        db().scalar("SELECT name || '|' || tbl_name FROM st.sqlite_master WHERE sql LIKE 'CREATE UNIQUE INDEX%' LIMIT 1")
            .toString()
            .split('|');
    ASSERT_EQ(found.size(), 2);
    const QString index = found[0], table = found[1];
    QStringList columns;
    for (db::Statement s = db().prepare(QString("SELECT name FROM pragma_index_info('%1', 'st')").arg(index)); s.step();)
        columns << s.columnText(0);
    ASSERT_FALSE(columns.isEmpty());
    // The index has to go first, or it would refuse the second of the two equal rows.
    db().exec("DROP INDEX st." + index);
    // Both rows hold 'Z9' in every column of the index; for two columns the values read 'Z9',
    // 'Z9'. The other columns get their defaults.
    for (int i = 0; i < 2; ++i)
        db().exec(QString("INSERT INTO st.%1 (%2) VALUES (%3)")
                      .arg(table, columns.join(", "), QStringList(columns.size(), "'Z9'").join(", ")));
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    init(0);
    Runtime::instance().closeDatabases();
    ui->shown.clear();
    qputenv("ZV_QUIT_AFTER_MS", "300");
    EXPECT_EQ(app::runProgram(*static_cast<QApplication*>(QCoreApplication::instance())), 0);
    qunsetenv("ZV_QUIT_AFTER_MS");
    QDir::setCurrent(cwd);
    ASSERT_FALSE(ui->shown.empty());
    EXPECT_TRUE(ui->shown.front().text.contains(
        QStringLiteral("資料檔已有重複的鍵值,唯一索引%1未建立,請整理重複的資料").arg("st." + index)))
        << ui->shown.front().text.toStdString();
    // Gives the fixture its program folder and open databases back after the program's own run.
    Runtime::instance().setProgramDir(dir.path());
    Runtime::instance().openDatabases();
}
