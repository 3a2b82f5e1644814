// Programs on one data folder whose locks do not reach each other, as on a share
// that does not lock between workstations: found by the entries' heartbeat, and
// then neither opened for writing nor given exclusive use; and what follows an
// input/output error. The other workstation is a process of its own; its "share"
// is a lock layer whose locks reach no other process.
#include "services/db/database.h"
#include "services/filesave.h"
#include "services/messages.h"
#include "services/runtime.h"

#include "tests/support/damagedpage.h"
#include "tests/support/runtimefixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zv;

namespace {

// Another workstation's program entered in `dataDir` until it is killed. `lockless`:
// its locks reach no other process; `beating`: it renews its heartbeat.
pid_t otherWorkstation(const QString& dataDir, bool lockless, bool beating = true) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        if (lockless) presenceLockLayer() = {[](int, short, int, bool) { return true; }, [](int, int) { return false; }};
        auto* lock = new PresenceLock(dataDir);  // the process is killed, never ended
        (void)!::write(ready[1], "1", 1);
        for (;;) {
            ::usleep(useconds_t(PresenceLock::heartbeatMs()) * 1000);
            if (beating) lock->beat();
        }
    }
    char c = 0;
    const bool ok = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    ::close(ready[1]);
    return ok ? child : -1;
}

void end(pid_t child) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

// Whether the list names the program of process `pid`.
bool listsProcess(const QString& dataDir, pid_t pid);

QStringList listed(const QString& dataDir) {
    QFile f(QDir(dataDir).filePath("zv.users"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts) : QStringList();
}

bool listsProcess(const QString& dataDir, pid_t pid) {
    for (const QString& e : listed(dataDir))
        if (e.section('\t', 1, 1) == QString::number(pid)) return true;
    return false;
}

struct ShortHeartbeat {
    int before = PresenceLock::heartbeatMs();
    ShortHeartbeat() { PresenceLock::heartbeatMs() = 500; }
    ~ShortHeartbeat() { PresenceLock::heartbeatMs() = before; }
};

}  // namespace

// Whose lock cannot be seen from here is in only while its heartbeat goes on: a
// program with working locks is seen at once, one whose locks do not reach is named
// once its heartbeat moves, and an entry of another workstation with neither is
// left over and taken off the list.
TEST(ShareLocks, AProgramWhoseLocksDoNotReachIsKnownByItsHeartbeat) {
    ShortHeartbeat beat;
    const struct {
        const char* what;
        bool child, lockless;
        QStringList named;
        bool keptListed;  // the other entry is still listed after the look
    } cases[] = {
        {"locks that reach", true, false, {}, true},
        {"locks that do not reach, the heartbeat going on", true, true, {PresenceLock::workstation()}, true},
        {"an entry of another workstation without lock or heartbeat", false, false, {}, false},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString data = dir.filePath("data");
        QDir().mkpath(data);
        pid_t child = -1;
        if (c.child) {
            child = otherWorkstation(data, c.lockless);
            ASSERT_GT(child, 0) << c.what;
        } else {
            QFile f(QDir(data).filePath("zv.users"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("desk-gone\t4242\tleft0ver\t7\t3.1700000000000\n");
        }
        PresenceLock me(data);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(me.waitForUnlockedOthers(), c.named) << c.what;
        if (!c.lockless && c.child) {
            EXPECT_LT(clock.elapsed(), 50) << c.what << ": no waiting where the locks are seen";
        }
        if (child > 0) {
            ::kill(child, SIGSTOP);  // its rewrites of the list stop crossing this one's
            EXPECT_EQ(listsProcess(data, child), c.keptListed) << c.what;
            end(child);
        } else {
            EXPECT_EQ(listed(data).join('\n').contains("desk-gone"), c.keptListed) << c.what;
        }
    }
}

// Exclusive use is refused while a program whose locks do not reach is in, naming
// it, and the list keeps it; once it is gone exclusive use is had.
TEST(ShareLocks, ExclusiveUseIsRefusedWithoutRewritingTheList) {
    ShortHeartbeat beat;
    QTemporaryDir dir;
    const QString data = dir.filePath("data");
    const pid_t child = otherWorkstation(data, true);
    ASSERT_GT(child, 0);
    PresenceLock me(data);
    QStringList others;
    EXPECT_FALSE(me.makeExclusive(&others));
    EXPECT_FALSE(me.exclusive());
    ASSERT_EQ(others.size(), 1);
    EXPECT_TRUE(others[0].startsWith(PresenceLock::workstation()));
    EXPECT_TRUE(others[0].contains(QStringLiteral("無法在工作站之間鎖定")));
    ::kill(child, SIGSTOP);
    EXPECT_TRUE(listsProcess(data, child));
    end(child);
    EXPECT_TRUE(me.makeExclusive(&others));
    EXPECT_EQ(listed(data).size(), 1);
    EXPECT_TRUE(listsProcess(data, ::getpid()));
}

namespace {

class ShareLockProgram : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        for (const char* name : {"st", "ga", "rv", "rc", "cr"}) {
            db().exec(QString("CREATE TABLE IF NOT EXISTS %1.probe (a TEXT)").arg(name));
            db().exec(QString("INSERT INTO %1.probe SELECT hex(randomblob(400)) FROM (SELECT 1 UNION SELECT 2 UNION SELECT 3)")
                          .arg(name));
        }
        // Opened again, with the heartbeat of the test.
        Runtime::instance().closeDatabases();
        Runtime::instance().openDatabases();
    }
    void TearDown() override {
        filefault::clear();
        RuntimeTest::TearDown();
    }
    db::Database& db() { return *Runtime::instance().database(); }
    QString data() const { return Runtime::instance().path("data"); }
    // Waits up to `ms` for `done`, the events running.
    static bool within(int ms, const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms) QTest::qWait(20);
        return done();
    }
    QString insertRefusal() {
        try {
            db().exec("INSERT INTO st.probe VALUES ('x')");
        } catch (const db::DbError& e) {
            return failureCause(e);
        }
        return {};
    }
    ShortHeartbeat beat;
};

}  // namespace

// A program that is working when another comes in on a share that does not lock
// notices it at its next heartbeats: writes are refused from then on, with the
// message, and reads go on. A program starting there does not open the databases
// and tells the others.
TEST_F(ShareLockProgram, BothWorkstationsStopWritingWhenTheShareDoesNotLock) {
    const pid_t child = otherWorkstation(data(), true);
    ASSERT_GT(child, 0);
    ASSERT_TRUE(within(3000, [&] { return !db().writesRefused().isEmpty(); }));
    const QString says = insertRefusal();
    EXPECT_TRUE(says.contains(QStringLiteral("無法在工作站之間鎖定"))) << says.toStdString();
    EXPECT_TRUE(says.contains(PresenceLock::workstation())) << says.toStdString();
    EXPECT_TRUE(lastMessage().contains(QStringLiteral("無法在工作站之間鎖定"))) << lastMessage().toStdString();
    EXPECT_EQ(db().scalar("SELECT count(*) FROM st.probe").toInt(), 3);  // reads go on

    Runtime::instance().closeDatabases();
    try {
        Runtime::instance().openDatabases();
        ADD_FAILURE() << "opened on a share that does not lock";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.clerkText.contains(QStringLiteral("無法在工作站之間鎖定"))) << e.clerkText.toStdString();
        EXPECT_TRUE(e.clerkText.contains(PresenceLock::workstation()));
    }
    EXPECT_FALSE(Runtime::instance().database());
    end(child);
    // The refusal was posted for the others to see.
    QFile notices(QDir(data()).filePath("zv.notice"));
    ASSERT_TRUE(notices.open(QIODevice::ReadOnly));
    EXPECT_TRUE(notices.readAll().contains("\tunlocked\t"));
    Runtime::instance().openDatabases();
}

// What another workstation posts reaches the working one at its next heartbeat.
TEST_F(ShareLockProgram, AWorkstationRefusedOnTheShareIsToldToTheOthers) {
    PresenceLock other(data());
    other.postNotice("unlocked", "desk-b");
    ASSERT_TRUE(within(3000, [&] { return !db().writesRefused().isEmpty(); }));
    EXPECT_TRUE(insertRefusal().contains("desk-b"));
}

// An input/output error is named as one, not as a folder's permissions; the files
// are then checked whole, and a damaged one is told here and to every workstation.
TEST_F(ShareLockProgram, AnInputOutputErrorIsNamedAndFollowedByTheWholeCheck) {
    PresenceLock other(data());  // another workstation, in before
    test::zeroPage(db().fileOf("rc"), 2);
    filefault::failDatabaseWrites(data());
    const QString says = insertRefusal();
    EXPECT_TRUE(says.contains(QStringLiteral("輸入輸出錯誤"))) << says.toStdString();
    EXPECT_FALSE(says.contains(QStringLiteral("權限"))) << says.toStdString();
    filefault::clear();
    ASSERT_TRUE(within(5000, [&] { return !db().damagedFile().isEmpty(); }));
    EXPECT_EQ(db().damagedFile(), db().fileOf("rc"));
    test::expectDamageNamed(lastMessage(), "rc");
    const auto notices = other.newNotices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0], std::make_pair(QStringLiteral("damaged"), QStringLiteral("rc.db")));
}
