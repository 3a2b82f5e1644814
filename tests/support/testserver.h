#pragma once
// The private test server of tools/pgserver.sh (started by tools/test.sh), reached
// through unixODBC by the data source that ZV_TEST_ODBC_* name.
#include "services/env.h"
#include "services/sqlconn.h"
#include "tests/support/runtimefixture.h"

#include <QString>

namespace zv::test {

inline QString serverSetting(const char* name) { return qEnvironmentVariable(name); }
inline bool hasTestServer() { return !serverSetting("ZV_TEST_ODBC_DSN").isEmpty(); }
inline const char* kNoTestServer =
    "no test server: ZV_TEST_ODBC_* are not set (tools/test.sh starts one with tools/pgserver.sh)";

// A new connection to it: its handle, or -1 with the reason in `error`. With a
// schema, the connection (and every copy of it, on any thread) works in that schema.
inline int openTestServer(QString* error = nullptr, const QString& schema = {}) {
    return openOdbcConnection(odbcAttribute("DSN", serverSetting("ZV_TEST_ODBC_DSN")) +
                                  odbcAttribute("UID", serverSetting("ZV_TEST_ODBC_UID")) +
                                  odbcAttribute("PWD", serverSetting("ZV_TEST_ODBC_PWD")) +
                                  (schema.isEmpty() ? QString() : odbcAttribute("ConnSettings", "SET search_path TO " + schema)),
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
    int handle = 0;
};

}  // namespace zv::test
