#pragma once
// The exchange runs against a real server: a private PostgreSQL cluster reached
// through unixODBC (tools/pgserver.sh, started by tools/test.sh).
#include "modules/exchange/download.h"
#include "modules/exchange/upload.h"
#include "services/decimal.h"
#include "services/env.h"
#include "services/settings.h"
#include "services/sqlconn.h"
#include "tests/support/exchangeserver.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/tablerows.h"
#include "tests/support/testserver.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>

namespace zv::test {

using namespace zv::exchange;

inline QString trimRight(QString s) {
    while (s.endsWith(' ')) s.chop(1);
    return s;
}

// Each test gets its own schema on the server, with every exchange table in it.
class UploadTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        if (!test::hasTestServer()) GTEST_SKIP() << test::kNoTestServer;
        QString error;
        schemaName = QString("up_%1").arg(QCoreApplication::applicationPid());
        handle = test::openTestServer(&error, schemaName);
        ASSERT_GT(handle, 0) << error.toStdString();
        exec("DROP SCHEMA IF EXISTS " + schemaName + " CASCADE");
        exec("CREATE SCHEMA " + schemaName);
        test::createDeclaredDatabases();
        ASSERT_TRUE(test::createExchangeTables(server()));
    }
    void TearDown() override {
        statements.check();
        if (handle > 0) {
            exec("DROP SCHEMA IF EXISTS " + schemaName + " CASCADE");
            closeConnection(handle);
        }
        RuntimeTest::TearDown();
    }
    QSqlDatabase server() { return *connectionOf(handle); }
    void exec(const QString& sql) {
        QSqlQuery q(server());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    // The server rows of a table, each column as text without the blanks that pad a
    // fixed-width column ("<null>" for null), by the given order.
    QStringList rows(const QString& table, const QString& columns, const QString& order) {
        QSqlQuery q(server());
        const QString sql = "SELECT " + columns + " FROM " + table + " ORDER BY " + order;
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        QStringList out;
        while (q.next()) {
            QStringList r;
            for (int i = 0; i < q.record().count(); ++i)
                r << (q.value(i).isNull() ? QString("<null>") : trimRight(q.value(i).toString()));
            out << r.join("|");
        }
        return out;
    }
    QStringList messages() const {
        QStringList r;
        for (const auto& m : ui->shown) r << m.text;
        return r;
    }
    void reservation(const QString& no, const QDate& date, const QVariantMap& more = {}) {
        QVariantMap f = {{"rsalcno", no}, {"datadate", date}, {"deptno", "D1"}};
        for (auto it = more.begin(); it != more.end(); ++it) f[it.key()] = it.value();
        test::addRow("rsalc", f);
    }
    void run(const QVector<int>& kinds, const UploadOptions& o = {}) {
        QVector<QPair<int, KindRange>> ticked;
        for (int k : kinds) ticked.push_back({k, {day, day}});
        runUpload(server(), ticked, o);
    }

    const QDate day{2024, 5, 6};
    int handle = 0;
    QString schemaName;
    // Every statement the test has the program send, checked in T-SQL at the end.
    test::StatementLog statements;
};

}  // namespace zv::test
