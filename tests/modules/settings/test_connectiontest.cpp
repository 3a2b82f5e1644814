// The add-on settings' connection test against a real server: the private
// PostgreSQL cluster that tools/pgserver.sh starts (skipped without it).
#include "modules/settings/settingswindows.h"

#include "services/sqlconn.h"
#include "tests/support/databases.h"
#include "tests/support/runtimefixture.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace zv;

namespace {

QString serverSetting(const char* name) { return qEnvironmentVariable(name); }

// The owner connection makes a login role before the test and drops it afterwards, so the test
// knows a password that works. When SetUp stops early, by the skip or by the ASSERT on owner, the
// test body does not run but TearDown still does; owner is not above zero then, which keeps
// TearDown off a connection that was never opened.
class ConnectionTest : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        if (serverSetting("ZV_TEST_ODBC_DSN").isEmpty())
            GTEST_SKIP() << "no test server: ZV_TEST_ODBC_* are not set (tools/pgserver.sh starts one)";
        test::makeDatabases();
        owner = openOdbcConnection(odbcAttribute("DSN", serverSetting("ZV_TEST_ODBC_DSN")) +
                                   odbcAttribute("UID", serverSetting("ZV_TEST_ODBC_UID")) +
                                   odbcAttribute("PWD", serverSetting("ZV_TEST_ODBC_PWD")));
        ASSERT_GT(owner, 0);
        // A login of this test process alone, with a password that fits its box.
        role = QString("zvaddon%1").arg(QCoreApplication::applicationPid());
        // A killed run leaves its role behind and a later process can get the same id; CREATE ROLE
        // would fail on the old name.
        run("DROP ROLE IF EXISTS " + role);
        run("CREATE ROLE " + role + " LOGIN PASSWORD 'pw-42'");
        qputenv("ZV_ODBC_DRIVER", serverSetting("ZV_TEST_ODBC_DRIVER").toUtf8());
    }
    void TearDown() override {
        if (owner > 0) {
            run("DROP ROLE IF EXISTS " + role);
            closeConnection(owner);
        }
        qunsetenv("ZV_ODBC_DRIVER");
        RuntimeTest::TearDown();
    }
    // A failing ASSERT here leaves only run itself, so the caller goes on to its next line.
    void run(const QString& sql) {
        QSqlQuery q(*connectionOf(owner));
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    int owner = -1;
    QString role;
};

TEST_F(ConnectionTest, SaysWhetherTheUploadServerCanBeReached) {
    const QString server = serverSetting("ZV_TEST_ODBC_SERVER"), database = serverSetting("ZV_TEST_ODBC_DATABASE");
    struct Case {
        const char* what;
        QString server, password;
        QString says;
    };
    // The server setting is cut at its comma: "host,5433" becomes "host,1" and "host,14x3", so the
    // host stays right and only the port is bad.
    const Case cases[] = {
        {"reached", server, "pw-42", QStringLiteral("通道測試成功")},
        {"a wrong password", server, "pw-43", QStringLiteral("通道無法建立,測試失敗")},
        // A port where no server listens, as when the server is stopped.
        {"no server", server.section(',', 0, 0) + ",1", "pw-42", QStringLiteral("通道無法建立,測試失敗")},
        {"a port that is no number", server.section(',', 0, 0) + ",14x3", "pw-42", QStringLiteral("通道無法建立,測試失敗")},
    };
    settings::AddOnSettings w;
    for (const Case& c : cases) {
        // Cleared for each case, so that a message found below cannot be left over from the case
        // before.
        ui->shown.clear();
        for (const auto& [box, value] :
             {std::pair{"Text7", c.server}, {"Text8", role}, {"Text9", c.password}, {"Text10", database}})
            qobject_cast<QLineEdit*>(w.control(box))->setText(value);
        w.connectionTest(12);
        ASSERT_FALSE(ui->shown.empty()) << c.what;
        EXPECT_TRUE(lastMessage().startsWith(c.says)) << c.what << ": " << lastMessage().toStdString();
        if (c.says != QStringLiteral("通道測試成功")) {
            // The fixed text alone would pass startsWith; the greater length shows that something
            // follows it.
            EXPECT_GT(lastMessage().size(), c.says.size()) << c.what;
        }  // with the cause
    }
}

}  // namespace
