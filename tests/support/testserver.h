#pragma once
// The private test server of tools/pgserver.sh (started by tools/test.sh), reached
// through unixODBC by the data source that ZV_TEST_ODBC_* name.
#include "services/env.h"
#include "services/sqlconn.h"
#include "tests/support/runtimefixture.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace zv::test {

inline QString serverSetting(const char* name) { return qEnvironmentVariable(name); }
inline bool hasTestServer() { return !serverSetting("ZV_TEST_ODBC_DSN").isEmpty(); }
inline const char* kNoTestServer =
    "no test server: ZV_TEST_ODBC_* are not set (tools/test.sh starts one with tools/pgserver.sh)";

// A new connection to it: its handle, or -1 with the reason in `error`. With a
// schema, the connection (and every copy of it, on any thread) works in that schema.
// `more`: further attributes of the connection string.
inline int openTestServer(QString* error = nullptr, const QString& schema = {}, const QString& more = {}) {
    return openOdbcConnection(odbcAttribute("DSN", serverSetting("ZV_TEST_ODBC_DSN")) +
                                  odbcAttribute("UID", serverSetting("ZV_TEST_ODBC_UID")) +
                                  odbcAttribute("PWD", serverSetting("ZV_TEST_ODBC_PWD")) +
                                  (schema.isEmpty() ? QString() : odbcAttribute("ConnSettings", "SET search_path TO " + schema)) +
                                  more,
                              error);
}

// A test on the server connection `_xconnectionid`: skipped when there is no test server.
class ConnectedTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        if (!hasTestServer()) GTEST_SKIP() << kNoTestServer;
        QString error;
        handle = openTestServer(&error);
        ASSERT_GT(handle, 0) << error.toStdString();
        env().set("_xconnectionid", handle);
    }
    // Runs after the test's own clean-up on the server.
    void TearDown() override {
        if (handle > 0) closeConnection(handle);
        env().set("_xconnectionid", 0);
        RuntimeTest::TearDown();
    }
    // Runs a statement on the connection, its values bound in turn.
    void exec(const QString& sql, const QVariantList& params = {}) {
        QSqlQuery q(*connectionOf(handle));
        ASSERT_TRUE(q.prepare(sql)) << sql.toStdString();
        for (const QVariant& p : params) q.addBindValue(p);
        ASSERT_TRUE(q.exec()) << sql.toStdString();
    }
    // The first column of the rows a query answers, each value as trimmed text.
    QStringList column(const QString& sql) {
        QSqlQuery q(*connectionOf(handle));
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        QStringList out;
        while (q.next()) out << q.value(0).toString().trimmed();
        return out;
    }
    int handle = 0;
};

}  // namespace zv::test
