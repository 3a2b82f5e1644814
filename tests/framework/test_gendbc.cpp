/*
 * Checks how a data maintenance console reads its command line, then what each kind of command
 * does to two small tables. Parsing is tried on its own, without a window. The other tests go
 * through run(), which sets a line, starts the maintenance and returns the last message. The
 * environment variables set in the fixture name the database and the tables a run works through. A
 * completed run closes the window as accepted, while a typed statement leaves it open.
 */
#include "framework/windows/gendbc.h"
#include "schema/schema.h"
#include "services/env.h"
#include "tests/support/runtimefixture.h"

#include <QLineEdit>

using namespace zv;
using namespace zv::fw;

TEST(ConsoleCommand, ReadsTheCommandLine) {
    using K = ConsoleCommand::Kind;
    struct Case {
        QString line;
        K kind;
        QString table, statement;
    };
    // A leading @ makes the rest a statement, and quit is known in either case with blanks around
    // it. ZAP counts in capitals only. After # the table name ends at the first @, so the later
    // one in 'a@b' stays in the statement; without an @ the line is a plain run.
    const Case cases[] = {
        {"@QUIT", K::Quit, "", "QUIT"},
        {"  @quit ", K::Quit, "", "quit"},
        {"@DELETE FROM st.sup", K::Statement, "", "DELETE FROM st.sup"},
        {"ZAP", K::Zap, "", ""},
        {"zap", K::Plain, "", ""},
        {"#ctm@UPDATE st.ctm SET ctmname = 'a@b'", K::TableStatement, "ctm", "UPDATE st.ctm SET ctmname = 'a@b'"},
        {"#ctm", K::Plain, "", ""},
        {"BAK\\" + QString(60, ' '), K::Plain, "", ""},
    };
    for (const Case& c : cases) {
        const ConsoleCommand got = parseConsoleCommand(c.line);
        EXPECT_EQ(got.kind, c.kind) << c.line.toStdString();
        EXPECT_EQ(got.table, c.table) << c.line.toStdString();
        EXPECT_EQ(got.statement, c.statement) << c.line.toStdString();
    }
}

namespace {

class Console : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        schema::registerDatabases();
        db().ensureTables(*db::Catalog::global().database("st"));
        db().exec("INSERT INTO st.ctm (ctmno, ctmname) VALUES ('C1', 'one'), ('C2', 'two')");
        db().exec("INSERT INTO st.sup (supno, supname) VALUES ('S1', 'sup')");
        window = std::make_unique<MaintenanceWindow>("gendbc", "console", 2);
        // These names form the list for a run: database st with the tables ctm and sup, matching
        // the 2 given to the window.
        env().set("cDbcname", "st");
        env().set("cTable1", "ctm");
        env().set("cTable2", "sup");
    }
    void TearDown() override {
        // Members of a fixture are destroyed only after TearDown(), so the window is dropped here,
        // while the runtime is still up.
        window.reset();
        RuntimeTest::TearDown();
    }
    db::Database& db() { return *Runtime::instance().database(); }
    GenDbc& console() { return *window->console(); }
    QString run(const QString& line) {
        console().setCommandLine(line);
        console().maintain();
        return lastMessage();
    }
    int count(const QString& table) { return db().scalar("SELECT count(*) FROM " + table).toInt(); }

    std::unique_ptr<MaintenanceWindow> window;
};

}  // namespace

TEST_F(Console, TypedStatementsRunAloneAndLeaveTheWindowOpen) {
    EXPECT_EQ(run("@Quit"), QStringLiteral("結束資料維護"));
    EXPECT_EQ(run("@DELETE FROM st.sup"), QStringLiteral("完成DELETE FROM st.sup指令,請繼續<@QUIT結束>"));
    EXPECT_EQ(count("st.sup"), 0);
    // One line is one statement: a second one is refused, and nothing runs.
    EXPECT_TRUE(run("@DELETE FROM st.sup; DELETE FROM st.ctm").startsWith("DELETE FROM st.sup; DELETE FROM st.ctm: "));
    EXPECT_EQ(count("st.ctm"), 2);
    EXPECT_TRUE(run("@DELETE FROM nosuch").contains("nosuch"));
    EXPECT_NE(window->result(), QDialog::Accepted);
    // Typed statements do not touch the progress display.
    EXPECT_EQ(console().percentText(), "");
}

TEST_F(Console, TheRunGivesATableStatementToThatTableOnly) {
    // Table names are matched by case: CTM is not the listed ctm, so the statement is given to no
    // table, though the run itself completes.
    EXPECT_EQ(run("#CTM@UPDATE st.sup SET supname = 'capitals'"), QStringLiteral("資料索引完成"));
    EXPECT_EQ(db().scalar("SELECT supname FROM st.sup").toString(), "sup");
    EXPECT_EQ(window->result(), QDialog::Accepted);

    EXPECT_EQ(run("#ctm@UPDATE st.ctm SET ctmname = 'x'"), QStringLiteral("資料索引完成"));
    // Both rows are joined into one string, so "x,x" shows that the statement reached each of
    // them.
    EXPECT_EQ(db().scalar("SELECT group_concat(ctmname) FROM st.ctm").toString(), "x,x");
    EXPECT_EQ(console().percentText(), "100%");
    EXPECT_EQ(console().barWidth(), console().fullWidth());

    // A failing statement stops the run and keeps that database as it was.
    EXPECT_TRUE(run("#ctm@UPDATE st.ctm SET nosuch = 1").contains("nosuch"));
    EXPECT_EQ(ui->shown.back().icon, Icon::Stop);
}

TEST_F(Console, ZapAsksFirstAndEmptiesEveryListedTable) {
    ui->answer(kNo);
    run("ZAP");
    EXPECT_EQ(count("st.ctm"), 2);
    ui->answer(kYes);
    EXPECT_EQ(run("ZAP"), QStringLiteral("資料索引完成"));
    // Counts cannot be negative, so a sum of 0 means that both tables are empty.
    EXPECT_EQ(count("st.ctm") + count("st.sup"), 0);
    EXPECT_EQ(run("zap"), QStringLiteral("資料索引完成"));  // a plain run, no question
    // The two ZAP runs used up the two queued answers.
    EXPECT_EQ(ui->pendingAnswers(), 0u);
}

TEST_F(Console, RefusesWhileAListedTableOrAnotherProgramIsIn) {
    // openfile() takes its table from this variable and opens it in the current session, which is
    // what makes a listed table count as in use.
    env().set("ctablename", "ctm");
    ASSERT_TRUE(openfile());
    EXPECT_EQ(console().pcheckdbf(), "1");
    EXPECT_EQ(run("ZAP"), QStringLiteral("本系統目前有使用使用中,請使用者離線後,再執行"));
    EXPECT_EQ(Runtime::instance().currentSession().cursor("ctm"), nullptr);  // the session's tables are closed

    {
        // A second lock on the same data folder plays the other program. It ends with this block,
        // so the run after it goes through.
        PresenceLock other(Runtime::instance().path("data"));
        EXPECT_EQ(run(""), QStringLiteral("本系統目前有使用使用中,請使用者離線後,再執行\n") + PresenceLock::workstation());
    }
    EXPECT_EQ(run(""), QStringLiteral("資料索引完成"));
    EXPECT_FALSE(Runtime::instance().presence()->exclusive());
}

TEST_F(Console, ProgressGrowsByTheTablesDone) {
    // At step 3 of 10 the text is "  30%" and the bar has three tenths of its full width, rounded
    // down.
    for (int i = 1; i <= 10; ++i) {
        console().setProgress(i, 10, false);
        EXPECT_EQ(console().percentText(), QString::number(i * 10).rightJustified(4) + "%");
        EXPECT_EQ(console().barWidth(), console().fullWidth() * i / 10);
    }
    // 1 of 76 is 1.3 percent, shown as 1; 38 of 76 is exactly 50.
    console().setProgress(1, 76);
    EXPECT_EQ(console().percentText(), "   1%");
    console().setProgress(38, 76);
    EXPECT_EQ(console().percentText(), "  50%");
    console().setProgress(76, 76);
    EXPECT_EQ(console().barWidth(), console().fullWidth());  // the maintenance run's last table fills the bar
    console().showFinished();
    EXPECT_EQ(console().percentText(), "100%");
}

TEST_F(Console, ExitReleasesTheListAndTheOwnUpdateNeedsADefinitionProgram) {
    // No definition program is set up here, so the update stops with an error and the rows stay as
    // they were.
    console().update();
    EXPECT_EQ(ui->shown.back().icon, Icon::Stop);
    EXPECT_EQ(count("st.ctm"), 2);
    // Leaving clears the variables that named the database and its tables, so the list does not
    // outlive the console.
    console().quit();
    EXPECT_FALSE(env().exists("cDbcname"));
    EXPECT_FALSE(env().exists("cTable2"));
    EXPECT_EQ(window->result(), QDialog::Accepted);
}
