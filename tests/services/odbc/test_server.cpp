// The server procedures against a real server: a private PostgreSQL cluster reached
// through unixODBC (tools/pgserver.sh, started by tools/test.sh).
#include "services/changelog.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/settings.h"
#include "services/sqlconn.h"
#include "services/sqldialect.h"
#include "services/sqlserver.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/testserver.h"

#include <QCoreApplication>
#include <clocale>
#include <string>
#include <QKeyEvent>
#include <QSqlQuery>
#include <QWidget>

using namespace zv;

namespace {

using test::serverSetting;

// Tests that talk to the server over the base fixture's connection. Tables made through table()
// are remembered and dropped in TearDown, so a test need not remove them itself.
class Server : public test::ConnectedTest {
protected:
    // The drops go first because they still need this test's connection; the base class's TearDown
    // follows them. Without a valid handle there is nothing to send them through, so they are
    // skipped.
    void TearDown() override {
        if (handle > 0)
            for (const QString& t : tables) exec("DROP TABLE IF EXISTS " + t);
        ConnectedTest::TearDown();
    }
    // A table of this test process alone: the tests run side by side.
    QString table(const QString& base, const QString& columns) {
        // The process id makes the name unique among running tests: base "ctm" in process 4711
        // gives ctm_4711.
        const QString name = QString("%1_%2").arg(base).arg(QCoreApplication::applicationPid());
        // Process ids are reused, so a run that ended before its TearDown may have left a table of
        // this very name.
        exec("DROP TABLE IF EXISTS " + name);
        exec(QString("CREATE TABLE %1 (%2)").arg(name, columns));
        tables << name;
        return name;
    }
    QStringList waitTexts() const {
        QStringList r;
        for (const auto& w : ui->waits) r << w.first;
        return r;
    }
    // Three rows made for the lookups. A002 stands twice, with kinds 02 and 03, so a search by
    // number alone has to choose and one by number and kind does not. Both A002 rows have a null
    // date, and O'Brien carries a quote that would end a literal if it were pasted into the
    // statement.
    QString customers() {
        const QString t = table("ctm",
                                "ctmno varchar(10), kind varchar(2), ctmname varchar(20), amount numeric(14,4), "
                                "lastdate date, stopmark boolean");
        exec("INSERT INTO " + t + " VALUES (?, ?, ?, 123.45, '2024-03-02', true)", {"A001", "01", "王小明"});
        exec("INSERT INTO " + t + " VALUES (?, ?, ?, 7, NULL, false)", {"A002", "02", "O'Brien"});
        exec("INSERT INTO " + t + " VALUES (?, ?, ?, 8, NULL, false)", {"A002", "03", "第二筆"});
        return t;
    }

    // Full names, process id included, of the tables TearDown has to drop.
    QStringList tables;
};

TEST_F(Server, LookupsAnswerTheFirstRowOrTheTypedEmptyValue) {
    const QString t = customers();
    const QString list = "ctmno, ctmname, amount, lastdate, stopmark";
    const struct {
        QVariant value;
        const char* column;
        // Holds the type as well as the value: a lookup that finds no row still answers with the
        // column's type, a single space for text, zero for a Decimal, a null QDate or false.
        QVariant expected;
    } cases[] = {
        {"A001", "ctmname", "王小明"},
        {"A001", "amount", QVariant::fromValue(Decimal::fromString("123.4500"))},
        {"A001", "lastdate", QDate(2024, 3, 2)},
        {"A001", "stopmark", true},
        {"A002", "ctmname", "O'Brien"},
        {"A002", "lastdate", QDate()},  // a null value: the typed empty value
        {"Z999", "ctmname", " "},
        {"Z999", "amount", QVariant::fromValue(Decimal(0))},
        {"Z999", "lastdate", QDate()},
        {"Z999", "stopmark", false},
        {"x' OR '1'='1", "ctmname", " "},  // values are bound, never part of the statement
        {QVariant(), "ctmname", " "},
    };
    for (const auto& c : cases) {
        const QVariant v = getsqlname(c.value, t, "ctmno", list, c.column);
        EXPECT_EQ(v, c.expected) << c.value.toString().toStdString() << " " << c.column;
        // QVariant can call numbers of different types equal, so equality alone would let a wrong
        // type through.
        EXPECT_EQ(v.metaType(), c.expected.metaType()) << c.value.toString().toStdString() << " " << c.column;
    }
    // The second key picks the other A002 row; the lookup by number alone above answered O'Brien.
    EXPECT_EQ(get2sqlname("A002", "03", t, "ctmno", "kind", list, "ctmname"), "第二筆");
    // A Decimal key matches the numeric column by value: 123.45 finds the row stored as 123.4500,
    // while 123.46 just below finds none and gives the single space.
    EXPECT_EQ(get2sqlname("A001", QVariant::fromValue(Decimal::fromString("123.45")), t, "ctmno", "amount", list, "ctmname"),
              "王小明");
    EXPECT_EQ(get2sqlname("A001", QVariant::fromValue(Decimal::fromString("123.46")), t, "ctmno", "amount", list, "ctmname"),
              " ");
    // Here the select list is "*", and the wanted column is still found by its name.
    EXPECT_EQ(get3sqlname("A002", "03", "第二筆", t, "ctmno", "kind", "ctmname", "*", "amount"),
              QVariant::fromValue(Decimal::fromString("8.0000")));
    // Finding no row is an answer, not a failure, so none of the lookups above waited or tried
    // again.
    EXPECT_TRUE(ui->waits.empty());
    // Table names and select lists cannot be bound as values. One that holds more than plain names
    // throws instead of giving the empty value, both for a second statement and for a subquery.
    EXPECT_THROW(getsqlname("A001", t + "; DROP TABLE x", "ctmno", list, "ctmname"), db::SchemaError);
    EXPECT_THROW(getsqlname("A001", t, "ctmno", "ctmname, (SELECT 1)", "ctmname"), db::SchemaError);
}

// Setting 1/101 says how often a failed lookup waits: "3" gives three waits and "2" gives two,
// after which the empty value is returned. The number after # is not the attempt, as it stays the
// same through all waits of one lookup: 3 for the table that does not exist, 1 for the column the
// list lacks.
TEST_F(Server, FailedLookupsRetryUpToTheSetting) {
    const QString t = customers();
    setmark("1", 101, 3, "3");
    EXPECT_EQ(getsqlname("A001", t + "_missing", "ctmno", "ctmname", "ctmname"), " ");
    EXPECT_EQ(waitTexts(), QStringList(3, "遠端存取中.........#3"));
    ui->waits.clear();
    setmark("1", 101, 3, "2");
    EXPECT_EQ(getsqlname("A001", t, "ctmno", "ctmname", "nosuch"), " ");  // a column the select list lacks
    EXPECT_EQ(waitTexts(), QStringList(2, "遠端存取中.........#1"));
    ui->waits.clear();
    // This mark turns the wait text from Chinese to English.
    setmark("0", 97, 1, "!");
    EXPECT_EQ(getsqlname("A001", t + "_missing", "ctmno", "ctmname", "ctmname"), " ");
    EXPECT_EQ(waitTexts().first(), "Remote Access.........#3");
}

// A setting of "0" sets no limit, so only the Tab key ends the retries. The key is posted
// beforehand and lies in the event queue until the first wait looks for it, hence exactly one
// wait. Without it the lookup would go on for good.
TEST_F(Server, TabEndsARetryWithoutLimit) {
    setmark("1", 101, 3, "0");
    QWidget w;
    // The queue takes ownership of a posted event and deletes it, so it must come from new.
    QCoreApplication::postEvent(&w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
    EXPECT_EQ(getsqlname("A001", "no_such_table_at_all", "ctmno", "ctmname", "ctmname"), " ");
    EXPECT_EQ(ui->waits.size(), 1u);
}

TEST_F(Server, StatementsAndResultCursors) {
    const QString t = customers();
    db::DataSession& s = Runtime::instance().currentSession();
    // Leaves no alias selected, so the check after the query can show that filling a result cursor
    // does not change the selection.
    s.select("");
    // A list as second argument holds the bound values; a text, as in the next call, names the
    // cursor that receives the rows.
    EXPECT_TRUE(sqlrun("UPDATE " + t + " SET ctmname = ? WHERE ctmno = ?", QVariantList{"改名", "A001"}));
    // Ordering by kind fixes the row order, which ctmno could not do with A002 standing twice.
    ASSERT_TRUE(sqlrun("SELECT ctmno, ctmname, amount, lastdate, stopmark FROM " + t + " ORDER BY kind", "result"));
    EXPECT_EQ(s.selectedAlias(), "");
    db::Cursor& c = s.at("result");
    ASSERT_EQ(c.count(), 3);
    // No goTop() is needed: a new result cursor already stands on its first row.
    EXPECT_EQ(c.text("ctmname"), "改名");
    EXPECT_EQ(c.decimal("amount"), Decimal::fromString("123.45"));
    EXPECT_EQ(c.date("lastdate"), QDate(2024, 3, 2));
    EXPECT_TRUE(c.flag("stopmark"));
    c.skip();
    EXPECT_EQ(c.text("ctmname"), "O'Brien");
    EXPECT_EQ(c.date("lastdate"), QDate());

    EXPECT_FALSE(sqlrun("SELECT nothing FROM " + t));
    EXPECT_EQ(lastMessage(), "通道無法建立,請重新進入");
}

// Mode 2 of sqlsettrans holds changes until sqlsetcomi, mode 1 commits each statement. What counts
// as committed is judged from a second connection, since the writing one sees its own pending rows
// in any case.
TEST_F(Server, ManualTransactionsCommitOnlyWhenAsked) {
    const QString t = table("moves", "tradeno varchar(10)");
    const int other = test::openTestServer();
    ASSERT_GT(other, 0);
    // Counts the rows as the other connection sees them; -1 means that no count came back, which
    // matches no expected value.
    auto seenElsewhere = [&] {
        QSqlQuery q(*connectionOf(other));
        EXPECT_TRUE(q.exec("SELECT count(*) FROM " + t));
        return q.next() ? q.value(0).toInt() : -1;
    };
    EXPECT_EQ(sqlsettrans(handle, 2), 1);
    EXPECT_TRUE(sqlrun("INSERT INTO " + t + " VALUES (?)", QVariantList{"A1"}));
    EXPECT_EQ(seenElsewhere(), 0);
    EXPECT_EQ(sqlsetcomi(handle), 1);
    EXPECT_EQ(seenElsewhere(), 1);
    EXPECT_TRUE(sqlrun("INSERT INTO " + t + " VALUES (?)", QVariantList{"A2"}));  // still manual after the commit
    EXPECT_EQ(seenElsewhere(), 1);
    EXPECT_EQ(sqlsettrans(handle, 1), 1);  // back to automatic commits what is pending
    EXPECT_EQ(seenElsewhere(), 2);
    EXPECT_TRUE(sqlrun("INSERT INTO " + t + " VALUES (?)", QVariantList{"A3"}));
    EXPECT_EQ(seenElsewhere(), 3);
    EXPECT_TRUE(ui->waits.empty());
    closeConnection(other);
}

TEST_F(Server, ConnectionsAsTheLoggedInUser) {
    qputenv("ZV_ODBC_DRIVER", serverSetting("ZV_TEST_ODBC_DRIVER").toUtf8());
    const QString server = serverSetting("ZV_TEST_ODBC_SERVER"), database = serverSetting("ZV_TEST_ODBC_DATABASE");
    // The blanks around the user name check that getcnt trims it; the password is passed as it is.
    env().set("_xnowuser", " " + serverSetting("ZV_TEST_ODBC_UID") + " ");
    env().set("_xnowpwd", serverSetting("ZV_TEST_ODBC_PWD"));
    const int h = getcnt(server, database);
    ASSERT_GT(h, 0);
    QSqlQuery q(*connectionOf(h));
    ASSERT_TRUE(q.exec("SELECT current_user"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), serverSetting("ZV_TEST_ODBC_UID"));
    closeConnection(h);

    // Chinese text reaches the server and comes back whole under the C locale.
    const QByteArray lang = qgetenv("LANG"), all = qgetenv("LC_ALL");
    // The text setlocale returns may be overwritten by the next call, so it is copied before the
    // locale changes.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // The environment and the C library's locale are both changed, as a library may take its
    // character set from either. The connection is opened only afterwards, so that it starts under
    // these settings.
    qputenv("LANG", "C");
    qputenv("LC_ALL", "C");
    std::setlocale(LC_ALL, "C");
    const int c = getcnt(server, database);
    QStringList back;
    if (c > 0) {
        QSqlQuery t(*connectionOf(c));
        // The cast gives the parameter a type, which a bare SELECT of a placeholder does not
        // supply. If any step fails, back stays empty and the comparison below reports it.
        if (t.prepare("SELECT CAST(? AS varchar(20))") && (t.addBindValue(QStringLiteral("一般客戶租車")), t.exec()) && t.next())
            back << t.value(0).toString();
        closeConnection(c);
    }
    // The locale and environment are put back before the assertions, because a failed ASSERT
    // leaves the test at once and later tests would then run under the C locale.
    std::setlocale(LC_ALL, before.c_str());
    qputenv("LANG", lang);
    qputenv("LC_ALL", all);
    ASSERT_GT(c, 0);
    EXPECT_EQ(back, QStringList{QStringLiteral("一般客戶租車")});

    // A wrong password must give -1, which also shows that the connections above did use the
    // password from the environment.
    env().set("_xnowpwd", serverSetting("ZV_TEST_ODBC_PWD") + "x");
    EXPECT_EQ(getcnt(server, database), -1);
    qunsetenv("ZV_ODBC_DRIVER");
}

TEST_F(Server, ChangeLogOnTheServer) {
    const QString columns =
        "datadate varchar(8), sysname varchar(20), tradeno varchar(20), starttime varchar(15), "
        "cmdname varchar(15), hostid varchar(20), osuser varchar(20), dbuser varchar(20), "
        "okmark varchar(15), transnote varchar(20)";
    const QString branch = QString("br%1").arg(QCoreApplication::applicationPid());
    const QString t = table("syszvlog", columns);  // syszvlog_<pid>
    // The clock's day, 5 March, differs on purpose from the working day _xtoday, 2 March, so the
    // checks can tell which one each column takes: datadate holds 20240305 and transnote starts
    // with 20240302.
    Clock::fix(QDateTime(QDate(2024, 3, 5), QTime(8, 0, 0)));
    env().set("_xtoday", QDate(2024, 3, 2));
    env().set("_xsysrunid", "_RUN456789");
    // The process id passed here is the suffix that leads to the table made above. The quote in
    // R'1 must arrive unchanged, savebtn is stored as its Chinese caption, and transnote holds the
    // working day and run id, not the last argument.
    insertlog("出租單", "R'1", "savebtn", "START", "", QString::number(QCoreApplication::applicationPid()), "SQL", "not sent");
    QSqlQuery q(*connectionOf(handle));
    ASSERT_TRUE(q.exec("SELECT datadate, sysname, tradeno, cmdname, okmark, transnote FROM " + t));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "20240305");
    EXPECT_EQ(q.value(1).toString(), "出租單");
    EXPECT_EQ(q.value(2).toString(), "R'1");
    EXPECT_EQ(q.value(3).toString(), "存檔");
    EXPECT_EQ(q.value(4).toString(), "START");
    EXPECT_EQ(q.value(5).toString(), "20240302/_RUN456789");

    // No suffix: the log head names the table; a table that is not there is reported.
    env().set("_xLog_Head", "missing_" + branch);
    insertlog("x", "", "Form1", "", "", "", "SQL");
    // Two messages are expected, first the failed statement's own and then the log's. The size is
    // asserted because the next line counts back from the end.
    ASSERT_GE(ui->shown.size(), 2u);
    EXPECT_EQ(ui->shown[ui->shown.size() - 2].text, "通道無法建立,請重新進入");
    EXPECT_EQ(lastMessage(), "LOG通道無法建立");
    Clock::release();
}

// The old content of the list is replaced by a single empty name, and the call still returns true
// when no server answers.
TEST_F(Server, ServerBrowseFindsNoneHere) {
    QStringList names{"old"};
    EXPECT_TRUE(GetSQLServersList(names));
    EXPECT_EQ(names, QStringList{QString()});
    EXPECT_EQ(waitTexts(), QStringList{"尋找可用的 SQL 伺服器 ... 請稍待"});
}

// ---------------------------------------------------------------- without a server

using ServerRules = test::RuntimeTest;

// A value that could be misread is put in braces. In "p;UID=sa" the semicolon would otherwise end
// the password and start a second UID. Inside braces a closing brace is doubled, so a}b{c becomes
// {a}}b{c}, while an opening one stays single. A leading blank also calls for braces.
TEST_F(ServerRules, ConnectionAttributesCannotEndEarly) {
    EXPECT_EQ(odbcAttribute("UID", "mary"), "UID=mary;");
    EXPECT_EQ(odbcAttribute("PWD", "p;UID=sa"), "PWD={p;UID=sa};");
    EXPECT_EQ(odbcAttribute("PWD", "a}b{c"), "PWD={a}}b{c};");
    EXPECT_EQ(odbcAttribute("PWD", " pw"), "PWD={ pw};");
}

// The port is optional, but a comma must be followed by digits alone, from 1 to 65535; "+1433" is
// refused although a number parser might take it. Blanks around both parts are dropped, an
// instance name stays in the host, and an empty text is a valid address with an empty host.
TEST_F(ServerRules, AServerNamesItsPortAfterAComma) {
    struct Case {
        const char* server;
        bool ok;
        const char *host, *port;
    };
    const Case cases[] = {
        {"host", true, "host", ""},
        {"host,1433", true, "host", "1433"},
        {" host , 1433 ", true, "host", "1433"},
        {"", true, "", ""},
        {"sql\\inst,65535", true, "sql\\inst", "65535"},
        {"host,abc", false, "", ""},
        {"host,", false, "", ""},
        {"host,0", false, "", ""},
        {"host,65536", false, "", ""},
        {"host,+1433", false, "", ""},
    };
    for (const Case& c : cases) {
        const std::optional<ServerAddress> a = splitServerAddress(c.server);
        ASSERT_EQ(a.has_value(), c.ok) << c.server;
        // A refused address has no value, so there is no host or port to compare.
        if (!a) continue;
        EXPECT_EQ(a->host, c.host) << c.server;
        EXPECT_EQ(a->port, c.port) << c.server;
    }
    qputenv("ZV_ODBC_DRIVER", "FreeTDS");
    // Texts go as UTF-8 whatever the workstation's locale.
    EXPECT_EQ(sqlServerAttributes({"host", "1433"}), "DRIVER=FreeTDS;SERVER=host;PORT=1433;ClientCharset=UTF-8;");
    // Without a port the PORT attribute is left out altogether rather than sent empty.
    EXPECT_EQ(sqlServerAttributes({"host", ""}), "DRIVER=FreeTDS;SERVER=host;ClientCharset=UTF-8;");
    qunsetenv("ZV_ODBC_DRIVER");
    // A bad port is not tried.
    EXPECT_EQ(getcnt("host,abc", "db"), -1);
}

// Only the names in the braces after Server= count. The empty starting name and blank entries go,
// (local) in any case becomes the workstation's name, and a name differing only in case is not
// added again: SRV1 yields to srv1. Names stay in the order they were first met, over several
// calls, and an answer without a list adds nothing.
TEST_F(ServerRules, BrowseAnswersBecomeSortedNamesOnce) {
    QStringList names{QString()};
    addBrowsedServers("SERVER:Server={srv1,(local), SRV1 ,,beta};UID:Login ID=?;", "MYPC", names);
    addBrowsedServers("SERVER:Server={(LOCAL),gamma}", "MYPC", names);
    addBrowsedServers("no list here", "MYPC", names);
    EXPECT_EQ(names, (QStringList{"srv1", "MYPC", "beta", "gamma"}));
}

// Each wait announces the attempt that follows it, so 20 attempts make 19 waits, numbered 2 to 20,
// and a setting of 3 makes two, the last showing 3. Both calls read setting 1/81, return -1 at the
// end and leave their own message.
TEST_F(ServerRules, TransactionCallsGiveUpAfterTheSettingsAttempts) {
    // A handle that belongs to no open connection, so each attempt fails.
    const int dead = 9999;
    EXPECT_EQ(sqlsettrans(dead, 2), -1);
    ASSERT_EQ(ui->waits.size(), 19u);  // 20 attempts when 1/81 is blank
    EXPECT_EQ(ui->waits.front().first, "通道品質不良,請檢查通道<trans error>.....#    2");
    EXPECT_EQ(ui->waits.back().first, "通道品質不良,請檢查通道<trans error>.....#   20");
    EXPECT_EQ(lastMessage(), "通道連結不成功(Set Trans. Error),請重存");

    ui->waits.clear();
    setmark("1", 81, 3, "  3");
    EXPECT_EQ(sqlsetcomi(dead), -1);
    ASSERT_EQ(ui->waits.size(), 2u);
    EXPECT_EQ(ui->waits.back().first, "通道品質不良,請檢查通道<commimt error>...#    3");
    EXPECT_EQ(lastMessage(), "存檔通道連結不成功(Set Commit. Error),請重存");
}

TEST_F(ServerRules, LookupsWithoutAConnection) {
    env().set("_xconnectionid", 0);
    // A null value is answered before any connection is looked for; a real value, two lines down,
    // does try and waits once.
    EXPECT_EQ(getsqlname(QVariant(), "ctm", "ctmno", "ctmname", "ctmname"), " ");
    EXPECT_TRUE(ui->waits.empty());  // a null value runs nothing
    EXPECT_EQ(getsqlname("A001", "ctm", "ctmno", "ctmname", "ctmname"), " ");
    EXPECT_EQ(ui->waits.size(), 1u);
    EXPECT_FALSE(sqlrun("SELECT 1"));
    EXPECT_EQ(lastMessage(), "通道無法建立,請重新進入");
}

}  // namespace

namespace {

// The pieces each dialect gives a statement, and what the other server would refuse.
TEST(Dialect, PagingLockingAndStringPiecesOfBothServers) {
    const sql::Dialect pg(sql::Dialect::PostgreSQL), ts(sql::Dialect::TSql);
    // Collects the values to bind, in the order of the placeholders in the text.
    QVariantList p;
    EXPECT_EQ(pg.page({"a", "b"}, 10, 20, p), " ORDER BY a, b LIMIT ? OFFSET ?");
    EXPECT_EQ(p, (QVariantList{10, 20}));
    p.clear();
    // T-SQL names the offset before the row count, so the same call binds 20, 10 where PostgreSQL
    // binds 10, 20. Values bound in the wrong order would still run and return the wrong page.
    EXPECT_EQ(ts.page({"a"}, 10, 20, p), " ORDER BY a OFFSET ? ROWS FETCH NEXT ? ROWS ONLY");
    EXPECT_EQ(p, (QVariantList{20, 10}));
    p.clear();
    // T-SQL accepts OFFSET only after an ORDER BY; ordering by (SELECT NULL) satisfies it without
    // asking for any order.
    EXPECT_EQ(ts.page({}, 1, 0, p), " ORDER BY (SELECT NULL) OFFSET ? ROWS FETCH NEXT ? ROWS ONLY");
    // A limit of 0 means no paging, and only the ordering is left.
    EXPECT_EQ(ts.page({"a"}, 0, 0, p), " ORDER BY a");

    // PostgreSQL locks the table by a statement of its own, T-SQL by a hint inside the query that
    // reads it. Each dialect leaves the other part empty, so a caller has to use both.
    EXPECT_EQ(pg.holdTable("t").statement, "LOCK TABLE t IN SHARE ROW EXCLUSIVE MODE");
    EXPECT_TRUE(pg.holdTable("t").hint.isEmpty());
    EXPECT_TRUE(ts.holdTable("t").statement.isEmpty());
    EXPECT_EQ(ts.holdTable("t").hint, " WITH (TABLOCKX, HOLDLOCK)");

    // The list as a varchar of its own width, however long; a blank code in none.
    p.clear();
    const QString list = QString(300, 'G');
    EXPECT_EQ(ts.occursIn("dtgno", list, p), "(RTRIM(dtgno) <> '' AND CHARINDEX(RTRIM(dtgno), CAST(? AS varchar(300))) > 0)");
    EXPECT_EQ(p, QVariantList{list});
    p.clear();
    // The width counts UTF-8 bytes, not characters: two characters of three bytes each give
    // varchar(6). Note that strpos takes the list first, CHARINDEX the code first.
    EXPECT_EQ(pg.occursIn("dtgno", QStringLiteral("甲組"), p),
              "(rtrim(dtgno) <> '' AND strpos(CAST(? AS varchar(6)), rtrim(dtgno)) > 0)");
    for (const QString& tsql : {ts.occursIn("dtgno", "G1", p), ts.page({}, 5, 5, p)})
        EXPECT_TRUE(test::tsqlRefusals(tsql).isEmpty()) << tsql.toStdString();
    // Each statement holds a construct that PostgreSQL accepts and T-SQL does not, so the checker
    // must object to each one.
    for (const char* refused : {"SELECT a FROM t LIMIT 1", "SELECT a FROM t ORDER BY a OFFSET 5", "SELECT a || b FROM t",
                                "SELECT a::text FROM t", "SELECT a FROM t WHERE a ILIKE 'x'",
                                "INSERT INTO t VALUES (1) RETURNING a", "SELECT a FROM t WHERE b = true", "SELECT \"a\" FROM t"})
        EXPECT_FALSE(test::tsqlRefusals(refused).isEmpty()) << refused;
    // The same signs inside a string literal are plain text and must not be reported.
    EXPECT_TRUE(test::tsqlRefusals("SELECT a FROM t WHERE b = 'x || ::'").isEmpty());

    // The server has rolled back a deadlock's victim, so running it again can succeed; a duplicate
    // key would only fail the same way again.
    QSqlError deadlock("", "Transaction (Process ID 52) was deadlocked on lock resources", QSqlError::StatementError, "1205");
    EXPECT_TRUE(sql::Dialect::mayRetry(deadlock));
    EXPECT_FALSE(sql::Dialect::mayRetry(QSqlError("", "duplicate key", QSqlError::StatementError, "2627")));
}

}  // namespace
