#include "services/db/writejob.h"
#include "services/messages.h"
#include "tests/services/docsave_child/docsave_tables.h"
#include "tests/support/busyholder.h"
#include "tests/support/runtimefixture.h"

#include <QProcess>

#include <functional>

using namespace zv;
using namespace zv::db;

namespace {

class WriteJobTest : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        test::useDocsaveTables(db());
        db().exec("INSERT INTO st.tstock (goodno, qty) VALUES ('G1', 0)");
        db().exec("CREATE UNIQUE INDEX IF NOT EXISTS st.tctm_once ON tctm (ctmno)");
    }
    Database& db() { return *Runtime::instance().database(); }
    QVariant scalar(const QString& sql) { return db().scalar(sql); }
    // What the writes below may change, as one text.
    QString stored() {
        return scalar("SELECT group_concat(ctmno || '/' || ctmname, ',') FROM st.tctm").toString() + ";" +
               scalar("SELECT qty FROM st.tstock").toString();
    }
};

struct Breakage {
    const char* name;
    // Thrown after the write's first statement has run.
    std::function<void(Database&)> fail;
    bool refused;
    QString message;  // of a refusal
    QString error;    // a part of what the log gets
};

// A write that fails after its first statement leaves every table as it was, and
// says how it failed the way a document's save does.
TEST_F(WriteJobTest, AFailureInTheMiddleRollsTheWholeWriteBack) {
    db().exec("INSERT INTO st.tctm (ctmno, ctmname) VALUES ('C1', 'first')");
    const QVector<Breakage> cases = {
        {"a key already on file",
         [](Database& d) { d.exec("INSERT INTO st.tctm (ctmno, ctmname) VALUES ('C1', 'again')"); },
         false,
         {},
         "tctm"},
        {"a value the field refuses", [](Database&) { throw FieldError("欄位 ctmno 太長", "ctmno"); }, false, {}, "太長"},
        {"a refusal", [](Database&) { throw SaveRefusal("S 此客戶已停用"); }, true, "S 此客戶已停用", {}},
        {"a failure of the program", [](Database&) { throw std::runtime_error("no such row"); }, false, {}, "no such row"},
    };
    for (const Breakage& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = stored();
        const SaveOutcome r = runWrite(db(), "the customers", [&] {
            db().exec("UPDATE st.tstock SET qty = qty + 50000");
            db().exec("INSERT INTO st.tctm (ctmno, ctmname) VALUES ('C2', 'second')");
            c.fail(db());
        });
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(db().inTransaction());
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(r.refused, c.refused);
        if (c.refused) {
            EXPECT_EQ(r.message, c.message);
            EXPECT_EQ(r.code, QString(11, '1'));
            EXPECT_EQ(failedText(r, "cause"), c.message);
        } else {
            EXPECT_EQ(r.code, "0" + QString(10, '1'));
            ASSERT_EQ(r.errors.size(), 1);
            EXPECT_TRUE(r.errors[0].startsWith("the customers: ")) << r.errors[0].toStdString();
            EXPECT_TRUE(r.errors[0].contains(c.error)) << r.errors[0].toStdString();
            EXPECT_EQ(failedText(r, "cause"), QStringLiteral("S存檔不成功!請檢查及重新輸入!(01111111111)\ncause"));
        }
    }
    // The connection writes on afterwards.
    EXPECT_TRUE(runWrite(db(), "the customers", [&] { db().exec("UPDATE st.tstock SET qty = 10000"); }).ok);
    EXPECT_EQ(scalar("SELECT qty FROM st.tstock").toInt(), 10000);
}

// Another workstation holding the databases: the begin waits as the connection's
// busy handler says, then the write fails with the clerk's words for data in use.
TEST_F(WriteJobTest, ABusyLockGivenUpFailsWithNothingWritten) {
    test::DatabasesHeldBusy other(dir.path());
    ASSERT_TRUE(other.ok()) << other.error().toStdString();
    int tries = 0;
    db().setBusyTimeout(20);
    db().setBusyHandler([&](int) { return ++tries < 3; });
    bool ran = false;
    const SaveOutcome r = runWrite(db(), "tstock", [&] { ran = true; });
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.refused);
    EXPECT_FALSE(ran);
    EXPECT_EQ(tries, 3);
    EXPECT_EQ(failedText(r, loggedCause("tstock", r)),
              QStringLiteral("S存檔不成功!請檢查及重新輸入!(01111111111)\n") + failureCause(r.errors.join("; ")));
    EXPECT_EQ(db::failureOfText(r.errors.join("; ")), db::Failure::InUse);
}

TEST_F(WriteJobTest, AWriteIsNeverPartOfAnotherTransaction) {
    Transaction t(db());
    EXPECT_THROW(runWrite(db(), "tstock", [] {}), std::logic_error);
}

// Two workstations, each reading the stock and writing it back a hundred times at
// once: every write lands, since each reads what it writes under its own lock.
TEST_F(WriteJobTest, TwoProcessesWritingAtOnceBothLand) {
    Runtime::instance().closeDatabases();  // the children open the files themselves
    QProcess a, b;
    a.start(ZV_DOCSAVE_CHILD, {dir.path(), "a", "post"});
    b.start(ZV_DOCSAVE_CHILD, {dir.path(), "b", "post"});
    auto readLine = [](QProcess& p) {
        while (!p.canReadLine())
            if (!p.waitForReadyRead(60000)) return QString("(no answer) ") + p.readAllStandardError();
        return QString::fromUtf8(p.readLine()).trimmed();
    };
    for (QProcess* p : {&a, &b}) ASSERT_EQ(readLine(*p), "ready");
    for (QProcess* p : {&a, &b}) p->write("100\n");
    for (QProcess* p : {&a, &b}) EXPECT_EQ(readLine(*p), "ok");
    for (QProcess* p : {&a, &b}) {
        p->closeWriteChannel();
        ASSERT_TRUE(p->waitForFinished(30000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    Runtime::instance().openDatabases();
    EXPECT_EQ(scalar("SELECT qty FROM st.tstock").toLongLong(), 200 * 10000);
}

}  // namespace
