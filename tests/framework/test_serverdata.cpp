// The server data mode of the document windows against a real server: the private
// PostgreSQL cluster of tools/pgserver.sh, reached through unixODBC.
#include "framework/document/serverdata.h"
#include "services/env.h"
#include "services/settings.h"
#include "services/sqlconn.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/testserver.h"

#include <QCoreApplication>
#include <QSqlQuery>

using namespace zv;
using namespace zv::fw::serverdata;

namespace {

class ServerData : public test::ConnectedTest {
protected:
    void SetUp() override {
        ConnectedTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const QString pid = QString::number(QCoreApplication::applicationPid());
        head = "sd_head_" + pid;
        line = "sd_line_" + pid;
        exec("DROP TABLE IF EXISTS " + head + ", " + line);
        exec("CREATE TABLE " + head + " (tradeno char(10), titleno char(4), dtgno char(4), delmark numeric(1), deldate date)");
        exec("CREATE TABLE " + line + " (tradeno char(10), pkno integer)");
        for (const char* row : {"('A1', 'C1', 'G1')", "('A2', 'C2', 'G2')", "('A3', 'C1', 'G1')", "('A4', 'C1', 'G3')"})
            exec(QString("INSERT INTO %1 (tradeno, titleno, dtgno) VALUES %2").arg(head, row));
        exec("INSERT INTO " + line + " VALUES ('A1', 1), ('A1', 2), ('A3', 1)");
    }
    void TearDown() override {
        if (handle > 0) exec("DROP TABLE IF EXISTS " + head + ", " + line);
        ConnectedTest::TearDown();
    }
    QString key(KeyMove m, const QString& current = {}, const QString& where = {}) {
        const KeyAnswer a = moveKey(m, head, "tradeno", where, current);
        EXPECT_TRUE(a.reached);
        return a.key ? a.key->trimmed() : QString("<none>");
    }

    QString head, line;
};

TEST_F(ServerData, KeyQueriesWalkTheKeysUnderEveryCondition) {
    EXPECT_EQ(key(KeyMove::First), "A1");
    EXPECT_EQ(key(KeyMove::Last), "A4");
    EXPECT_EQ(key(KeyMove::Next, "A2"), "A3");
    EXPECT_EQ(key(KeyMove::Previous, "A2"), "A1");
    EXPECT_EQ(key(KeyMove::Previous, "A1"), "<none>");
    EXPECT_EQ(key(KeyMove::Next, "A4"), "<none>");
    // A key that would end the statement is only a value.
    EXPECT_EQ(key(KeyMove::Next, "A1' OR '1'='1"), "A2");
    EXPECT_EQ(key(KeyMove::Last, {}, "titleno <> 'C1'"), "A2");
    env().set("_xcpymk", 1);
    env().set("_xstitleno", "C1");
    EXPECT_EQ(key(KeyMove::Next, "A1"), "A3");
    env().set("_xdtgmark", 1);
    env().set("_xdtglist", "G3,G9");
    EXPECT_EQ(key(KeyMove::First), "A4");
    EXPECT_EQ(greatestKey(head, "tradeno", "where titleno = 'C2'").key.value_or("").trimmed(), "A2");
    EXPECT_TRUE(ui->shown.empty());

    exec("DELETE FROM " + head);
    EXPECT_EQ(key(KeyMove::First), "<none>");
    exec("DROP TABLE " + head);
    EXPECT_FALSE(moveKey(KeyMove::First, head, "tradeno", {}).reached);
    EXPECT_FALSE(greatestKey(head, "tradeno", {}).reached);
    ASSERT_EQ(ui->shown.size(), 2);
    EXPECT_EQ(ui->shown[0].text, "通道無法建立,請重新進入");
}

TEST_F(ServerData, DeleteMarksOrRemovesTheDocumentWhole) {
    env().set("_xtoday", QDate(2024, 5, 6));
    setmark("1", 76, 1, "1");
    ASSERT_TRUE(deleteDocument(head, {line}, "tradeno", "A1", true));
    EXPECT_EQ(column("SELECT delmark || '|' || deldate FROM " + head + " WHERE tradeno = 'A1'"), QStringList{"1|2024-05-06"});
    EXPECT_EQ(column("SELECT pkno FROM " + line + " WHERE tradeno = 'A1'").size(), 2);  // the lines stay

    ASSERT_TRUE(deleteDocument(head, {line}, "tradeno", "A1", false));
    EXPECT_EQ(column("SELECT tradeno FROM " + head + " ORDER BY 1"), (QStringList{"A2", "A3", "A4"}));
    EXPECT_EQ(column("SELECT tradeno FROM " + line), QStringList{"A3"});

    // A refused header delete keeps the lines already deleted in the same transaction.
    exec("CREATE RULE keep AS ON DELETE TO " + head + " WHERE old.tradeno = 'A3' DO INSTEAD SELECT 1/0");
    EXPECT_FALSE(deleteDocument(head, {line}, "tradeno", "A3", false));
    EXPECT_EQ(column("SELECT tradeno FROM " + line), QStringList{"A3"});
    // The connection is automatic again: a plain statement is stored at once.
    exec("INSERT INTO " + line + " VALUES ('A9', 1)");
    EXPECT_EQ(column("SELECT count(*) FROM " + line), QStringList{"2"});
}

TEST_F(ServerData, ASaveStoresAllOrNothing) {
    auto insert = [&](QSqlDatabase& db, const QString& no) {
        QSqlQuery q(db);
        return q.prepare("INSERT INTO " + line + " VALUES (?, 1)") && (q.addBindValue(no), q.exec());
    };
    EXPECT_TRUE(saveInTransaction([&](QSqlDatabase& db) { return insert(db, "B1") && insert(db, "B2"); }));
    EXPECT_FALSE(saveInTransaction([&](QSqlDatabase& db) { return insert(db, "B3") && false; }));
    EXPECT_EQ(column("SELECT tradeno FROM " + line + " WHERE tradeno LIKE 'B%' ORDER BY 1"), (QStringList{"B1", "B2"}));
}

}  // namespace
