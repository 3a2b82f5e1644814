#pragma once
// The order-entry screens against the private test server: the local order-entry
// tables made, and the server's tables in a schema of this process's own (the tests
// run side by side), which the connection keeps when it is opened again.
#include "schema/ts/ts.h"
#include "services/runtime.h"
#include "services/sqlconn.h"
#include "tests/support/tablerows.h"
#include "tests/support/testserver.h"

#include <QCoreApplication>
#include <QSqlQuery>

namespace zv::test {

class OrderEntryServerTest : public ConnectedTest {
protected:
    void SetUp() override {
        ConnectedTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        createDeclaredDatabases();
        schema::ensureOrderEntryTables(*Runtime::instance().database());
        schemaName = QString("oe_%1").arg(QCoreApplication::applicationPid());
        exec("DROP SCHEMA IF EXISTS " + schemaName + " CASCADE");
        exec("CREATE SCHEMA " + schemaName);
        closeConnection(handle);
        QString error;
        handle = openTestServer(&error, schemaName);
        ASSERT_GT(handle, 0) << error.toStdString();
        env().set("_xconnectionid", handle);
    }
    void TearDown() override {
        if (handle > 0 && !schemaName.isEmpty()) exec("DROP SCHEMA IF EXISTS " + schemaName + " CASCADE");
        ConnectedTest::TearDown();
    }
    // The server twin of a local order-entry table, with the local table's fields.
    void createTwin(const QString& local) {
        const db::TableDef* t = db::Catalog::global().table(local);
        ASSERT_TRUE(t) << local.toStdString();
        QStringList columns;
        for (const db::FieldDef& f : t->fields) {
            const QString type = f.type == db::FieldType::Char   ? QString("varchar(%1)").arg(f.width)
                                 : f.type == db::FieldType::Date ? QString("date")
                                                                 : QString("numeric(%1,%2)").arg(f.width).arg(f.decimals);
            columns << f.name + " " + type + (f.type == db::FieldType::Char ? big5Limit(f.name, f.width) : QString());
        }
        exec("CREATE TABLE " + schema::serverTableName(local) + " (" + columns.join(", ") + ")");
    }
    // The server drops this connection, as a broken network would.
    void dropConnection() {
        QString error;
        const int other = openTestServer(&error, schemaName);
        ASSERT_GT(other, 0) << error.toStdString();
        const QString pid = column("SELECT pg_backend_pid()").value(0);
        QSqlQuery(*connectionOf(other)).exec("SELECT pg_terminate_backend(" + pid + ")");
        closeConnection(other);
    }
    void reconnect() {
        QSqlDatabase db = *connectionOf(handle);
        db.close();
        ASSERT_TRUE(db.open());
    }

    QString schemaName;
};

}  // namespace zv::test
