#pragma once
// The private test server of tools/pgserver.sh (started by tools/test.sh), reached
// through unixODBC by the data source that ZV_TEST_ODBC_* name.
#include "services/env.h"
#include "services/sqlconn.h"
#include "services/sqldialect.h"
#include "tests/support/runtimefixture.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace zv::test {

inline QString serverSetting(const char* name) { return qEnvironmentVariable(name); }
inline bool hasTestServer() { return !serverSetting("ZV_TEST_ODBC_DSN").isEmpty(); }
inline const char* kNoTestServer = "no test server: ZV_TEST_ODBC_* are not set (tools/test.sh starts one with tools/pgserver.sh)";

// A new connection to it: its handle, or -1 with the reason in `error`. With a
// schema, the connection (and every copy of it, on any thread) works in that schema.
// `more`: further attributes of the connection string.
inline int openTestServer(QString* error = nullptr, const QString& schema = {}, const QString& more = {}) {
    return openOdbcConnection(
        odbcAttribute("DSN", serverSetting("ZV_TEST_ODBC_DSN")) + odbcAttribute("UID", serverSetting("ZV_TEST_ODBC_UID")) +
            odbcAttribute("PWD", serverSetting("ZV_TEST_ODBC_PWD")) +
            (schema.isEmpty() ? QString() : odbcAttribute("ConnSettings", "SET search_path TO " + schema)) + more,
        error);
}

// A limit of a text column to the field's width in Big5 bytes, as a server that
// keeps the local code page counts it (the test server keeps UTF-8).
inline QString big5Limit(const QString& column, int width) {
    return QString(" CHECK (octet_length(convert_to(rtrim(%1), 'BIG5')) <= %2)").arg(column).arg(width);
}

// What SQL Server refuses or reads otherwise in a statement text: each pattern with
// its reason. Quoted texts are left out before the patterns are looked for.
inline QStringList tsqlRefusals(const QString& sql) {
    static const QVector<QPair<QRegularExpression, const char*>> refused = {
        {QRegularExpression(R"(\bLIMIT\b)", QRegularExpression::CaseInsensitiveOption), "LIMIT"},
        {QRegularExpression(R"(\bOFFSET\b(?![^;]*\bFETCH\b))", QRegularExpression::CaseInsensitiveOption),
         "OFFSET without FETCH"},
        {QRegularExpression(R"(\|\|)"), "|| (string concatenation)"},
        {QRegularExpression(R"(::)"), ":: (cast)"},
        {QRegularExpression(R"(\bILIKE\b)", QRegularExpression::CaseInsensitiveOption), "ILIKE"},
        {QRegularExpression(R"(\bRETURNING\b)", QRegularExpression::CaseInsensitiveOption), "RETURNING"},
        {QRegularExpression(R"(\b(TRUE|FALSE)\b)", QRegularExpression::CaseInsensitiveOption), "true/false literal"},
        {QRegularExpression(R"(")"), "double-quoted name"},
        {QRegularExpression(R"(\b(strpos|LOCK\s+TABLE|SAVEPOINT)\b)", QRegularExpression::CaseInsensitiveOption),
         "PostgreSQL only"},
    };
    QString bare = sql;
    bare.replace(QRegularExpression(R"('([^']|'')*')"), "''");
    QStringList found;
    for (const auto& [re, why] : refused)
        if (re.match(bare).hasMatch()) found << why;
    return found;
}

// Records, while it lives, the text of every statement the program prepares for a
// server in both dialects; check() fails the test for each T-SQL text SQL Server
// would refuse, and answers the texts recorded in that dialect.
class StatementLog {
public:
    StatementLog() {
        previous_ = sql::setStatementRecorder(
            [this](sql::Dialect::Kind k, const QString& text) { (k == sql::Dialect::TSql ? tsql_ : postgres_) << text; });
    }
    ~StatementLog() { sql::setStatementRecorder(previous_); }
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;
    QStringList check() const {
        for (const QString& text : tsql_)
            for (const QString& why : tsqlRefusals(text))
                ADD_FAILURE() << "T-SQL refuses " << why.toStdString() << ": " << text.toStdString();
        return tsql_;
    }
    const QStringList& postgres() const { return postgres_; }

private:
    QStringList tsql_, postgres_;
    sql::StatementRecorder previous_;
};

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
        statements.check();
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
    // Every statement the test has the program send, checked in T-SQL at the end.
    StatementLog statements;
};

}  // namespace zv::test
