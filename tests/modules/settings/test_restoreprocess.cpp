// A restore while another program is in the data folder: that program runs in a
// process of its own, and the restore goes through once it has ended, however it ended.
#include "modules/settings/backup.h"
#include "schema/schema.h"
#include "services/runtime.h"
#include "tests/support/runtimefixture.h"

#include <QDir>
#include <QLineEdit>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zv;
using namespace zv::settings;

namespace {

// The customer count tells whether a restore took place: the backup holds two, one is then
// deleted, so 1 means the data is untouched and 2 means it was replaced.
class RestoreProcess : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        schema::registerDatabases();
        for (const QString& name : db::Catalog::global().databases()) db().ensureTables(*db::Catalog::global().database(name));
        db().exec("INSERT INTO st.ctm (ctmno, ctmname) VALUES ('C1', 'first'), ('C2', 'second')");
        QDir().mkpath(bak());
    }
    db::Database& db() { return *Runtime::instance().database(); }
    QString data() const { return Runtime::instance().path("data"); }
    QString bak() const { return Runtime::instance().path("BAK"); }
    int customers() { return db().scalar("SELECT count(*) FROM st.ctm").toInt(); }
    // One window serves both directions: box 1 is the folder read from, box 2 the folder written
    // to. The answer is given ahead because run asks while it is working, and the last message
    // shown is the outcome.
    QString run(bool restore, const QString& from, const QString& to) {
        BackupWindow w(restore);
        w.box(1)->setText(from);
        w.box(2)->setText(to);
        ui->answer(kYes);
        w.run();
        return lastMessage();
    }
    // Another workstation's program entered in the data folder until it is killed.
    pid_t otherProgram() {
        // The child reports through this pipe with one byte, '1' once it holds the lock or '0' if
        // taking it threw. The parent's read blocks until then, so the restore cannot start before
        // the other program is in.
        int ready[2];
        if (::pipe(ready) != 0) return -1;
        const pid_t child = ::fork();
        if (child == 0) {
            bool in = false;
            try {
                // Static, so the lock outlives the try block and is held until the process ends.
                // SIGKILL runs no destructors, so the test covers a program that never released
                // its lock itself.
                static PresenceLock lock(data());
                in = true;
            } catch (...) {
            }
            (void)!::write(ready[1], in ? "1" : "0", 1);
            // The child must not return from here, or it would carry on with the test run as a
            // second copy of it.
            for (;;) ::pause();
        }
        char in = 0;
        const bool ok = ::read(ready[0], &in, 1) == 1 && in == '1';
        ::close(ready[0]);
        ::close(ready[1]);
        return ok ? child : -1;
    }
};

TEST_F(RestoreProcess, IsRefusedWhileAnotherProgramIsInAndGoesThroughWhenItHasDied) {
    ASSERT_EQ(run(false, data(), bak()), QStringLiteral("資料庫備份完成，請重新進入系統"));
    db().exec("DELETE FROM st.ctm WHERE ctmno = 'C2'");
    const pid_t other = otherProgram();
    ASSERT_GT(other, 0);
    EXPECT_TRUE(run(true, bak(), data()).contains(QStringLiteral("本系統目前有使用使用中"))) << lastMessage().toStdString();
    EXPECT_EQ(customers(), 1);   // nothing replaced
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    // waitpid has returned by now, so the other process has really ended and the same restore that
    // was refused can go through.
    EXPECT_EQ(run(true, bak(), data()), QStringLiteral("資料庫還原成功，請重新進入系統"));
    EXPECT_EQ(customers(), 2);
}

}  // namespace
