/*
 * Runs the data maintenance window on databases seeded with an older structure and checks that an
 * update either completes or leaves the old data as it was. The fixture remakes st.ctm with
 * outdated columns, fills a few other tables and opens the window; its helpers put a keyword into
 * the console, start a run and hand back the last message shown. Tests then compare that message
 * with the rows, columns and files left behind and with the lStructureUpdated flag. Where a
 * failure or a cancel is needed, a changed plan is set before the run.
 */
#include "modules/settings/maintenance.h"
#include "framework/controls/windowregistry.h"
#include "modules/settings/structureupdate.h"
#include "schema/schema.h"
#include "services/env.h"
#include "services/progress.h"
#include "services/xbase.h"
#include "tests/support/replaced.h"
#include "tests/support/runtimefixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QSet>

#include <thread>

using namespace zv;
using namespace zv::maintenance;

namespace {

class Maintenance : public test::RuntimeTest {
protected:
    // The order matters: the databases are registered before the catalog is walked for their
    // tables, and st.ctm is replaced only after ensureTables has made it in today's form.
    void SetUp() override {
        RuntimeTest::SetUp();
        schema::registerDatabases();
        for (const QString& name : db::Catalog::global().databases()) db().ensureTables(*db::Catalog::global().database(name));
        // Customers of an older structure: a field that is gone since, and most of today's missing.
        db().exec("DROP TABLE st.ctm");
        db().exec(
            "CREATE TABLE st.ctm (_recno INTEGER PRIMARY KEY, ctmno TEXT NOT NULL DEFAULT '', "
            "ctmname TEXT NOT NULL DEFAULT '', oldfield TEXT NOT NULL DEFAULT '')");
        // The numbers are out of sequence on purpose: C3, C1, C2 by _recno differs from the order
        // by ctmno, so a rebuild that sorts the rows would show.
        db().exec(
            "INSERT INTO st.ctm (ctmno, ctmname, oldfield) VALUES ('C3', 'third', 'a'), ('C1', 'first', 'b'), "
            "('C2', 'second', 'c')");
        db().exec("INSERT INTO st.phrase (phraseno, phrasename, phmstno) VALUES ('1', 'loose', ''), ('2', 'also', '')");
        db().exec("INSERT INTO ga.dept (deptno, deptname) VALUES ('D1', 'desk')");
        db().exec("INSERT INTO rc.costi (itemno, amount) VALUES ('I1', 125000)");  // 12.5000
        db().exec("INSERT INTO rv.carkind (ckdno, ckdname) VALUES ('K1', 'van')");
        // With this row each of the five databases holds some data, so a rebuild that loses one of
        // them can be noticed.
        db().exec("INSERT INTO cr.wkmsg DEFAULT VALUES");
        env().set("lStructureUpdated", false);
        window = std::make_unique<AutoNdx>();
    }
    void TearDown() override {
        // The window goes first, while the runtime it was opened under is still up.
        window.reset();
        RuntimeTest::TearDown();
    }
    db::Database& db() { return *Runtime::instance().database(); }
    // Joins one column of a query into a single text, such as "C3,C1,C2". The query passed in must
    // name its column v, and its own ORDER BY decides the order of the parts.
    QString column(const QString& sql) { return db().scalar("SELECT group_concat(v, ',') FROM (" + sql + ")").toString(); }
    int count(const QString& table) { return db().scalar("SELECT count(*) FROM " + table).toInt(); }
    int rowsEverywhere() {
        int n = 0;
        for (const auto& d : autondxPlan().databases)
            for (const QString& t : d.tables) n += count(d.name + "." + t);
        return n;
    }
    QStringList columnsOf(const QString& schema, const QString& table) {
        QStringList names;
        db::Statement s = db().prepare("SELECT name FROM pragma_table_info(?1, ?2)");
        s.bindAll({table, schema});
        while (s.step()) names << s.columnText(0);
        return names;
    }
    QString update(const QString& keyword) {
        window->console()->setCommandLine(keyword);
        window->console()->update();
        return lastMessage();
    }
    QString maintain(const QString& keyword) {
        window->console()->setCommandLine(keyword);
        window->console()->maintain();
        return lastMessage();
    }
    // True if a run left its working folder or a set-aside *.old file in the data folder; both a
    // finished and a failed update must clear these away.
    bool leftovers() {
        const QDir data(Runtime::instance().path("data"));
        return data.exists("rebuild.tmp") || !data.entryList({"*.old"}, QDir::Files).isEmpty();
    }

    std::unique_ptr<AutoNdx> window;
};

const QString kUpdated = QStringLiteral("資料結構更新完成");
// Only the start of the message: the cause follows the colon, so tests match it with startsWith.
const QString kFailed = QStringLiteral("資料結構更新失敗,原有資料未變更:");

}  // namespace

TEST_F(Maintenance, ThePlanHoldsEveryDeclaredTableOnce) {
    const fw::MaintenancePlan plan = autondxPlan();
    // A fixed total, to be changed together with the schema when a table is added or removed.
    EXPECT_EQ(plan.tableCount(), 76);
    QStringList order;
    for (const auto& d : plan.databases) {
        order << d.name;
        QSet<QString> declared;
        for (const auto& t : db::Catalog::global().database(d.name)->tables) declared.insert(t.name);
        EXPECT_EQ(QSet<QString>(d.tables.begin(), d.tables.end()), declared) << d.name.toStdString();
        // The set comparison above hides repeats: a plan of a, a, b equals the declared a, b as a
        // set, but its size is 3 against 2.
        EXPECT_EQ(d.tables.size(), declared.size()) << d.name.toStdString();
    }
    // Other tests pick databases by position, index 0 for st and 2 for rc, so a new order here
    // would break them too.
    EXPECT_EQ(order, (QStringList{"st", "ga", "rc", "rv", "cr"}));
}

TEST_F(Maintenance, StructureUpdateFromTheBackupKeepsEveryRowInItsOrder) {
    QDir().mkpath(Runtime::instance().path("bak"));
    // A stray file put in the backup folder beforehand, to see that the update clears it out.
    QFile old(Runtime::instance().path("bak/earlier.txt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();

    EXPECT_EQ(update("bak\\"), kUpdated);  // the backup keyword in any case of letters
    EXPECT_TRUE(env().logical("lStructureUpdated"));
    EXPECT_EQ(window->result(), QDialog::Accepted);
    // The empty part after the second colon is tel1, a field the old table lacked, which is filled
    // with its empty default.
    EXPECT_EQ(column("SELECT ctmno || ':' || ctmname || ':' || tel1 AS v FROM st.ctm ORDER BY _recno"),
              "C3:third:,C1:first:,C2:second:");
    const QStringList fields = columnsOf("st", "ctm");
    EXPECT_FALSE(fields.contains("oldfield"));
    EXPECT_TRUE(fields.contains("tellist"));
    // The stored integer must come through as it is; scaling it again on the way would change the
    // amount.
    EXPECT_EQ(db().scalar("SELECT amount FROM rc.costi").toLongLong(), 125000);
    EXPECT_EQ(count("ga.dept") + count("rv.carkind") + count("cr.wkmsg"), 3);
    // The phrases without a group are in the shared group, which has its header.
    EXPECT_EQ(column("SELECT phmstno || pkno AS v FROM st.phrase ORDER BY _recno"), QStringLiteral("共用片語1,共用片語2"));
    // The header's imaxno agrees with the highest number given out, 2 for the two phrases moved
    // in.
    EXPECT_EQ(db().scalar("SELECT imaxno FROM st.phmst").toInt(), 2);
    // The backup folder holds the fresh copy, of the old structure, and nothing else.
    EXPECT_EQ(QDir(Runtime::instance().path("bak")).entryList(QDir::Files),
              (QStringList{"cr.db", "ga.db", "rc.db", "rv.db", "st.db"}));
    EXPECT_FALSE(leftovers());
    EXPECT_EQ(window->console()->percentText(), "100%");
    // The program's connection goes on working on the new files.
    db().exec("INSERT INTO st.ctm (ctmno) VALUES ('C4')");
    EXPECT_EQ(count("st.ctm"), 4);
}

TEST_F(Maintenance, AFailureLeavesTheOldDatabasesAndSaysSo) {
    fw::MaintenancePlan plan = autondxPlan();
    // rc is third in the plan, after st and ga. The checks below on st.ctm therefore show that a
    // late failure leaves an earlier database in its old structure as well.
    plan.databases[2].create = [](db::Database&) { throw std::runtime_error("disk full"); };
    window->setPlan(plan);
    const QString shown = update("BAK\\");
    EXPECT_TRUE(shown.startsWith(kFailed)) << shown.toStdString();
    EXPECT_TRUE(shown.contains("rc: disk full")) << shown.toStdString();
    EXPECT_FALSE(env().logical("lStructureUpdated"));
    EXPECT_NE(window->result(), QDialog::Accepted);
    EXPECT_TRUE(columnsOf("st", "ctm").contains("oldfield"));
    EXPECT_EQ(column("SELECT ctmno AS v FROM st.ctm ORDER BY _recno"), "C3,C1,C2");
    EXPECT_FALSE(leftovers());

    // A row the new structure cannot hold: every such table is named, nothing replaced.
    window->setPlan(autondxPlan());
    // Sixteen letters go into the old table without complaint, as its ctmno is plain TEXT; the
    // refusal comes when the update checks against the new structure. The second bad row is in
    // another database, so the check has to go on past the first one it finds.
    db().exec("INSERT INTO st.ctm (ctmno) VALUES ('ABCDEFGHIJKLMNOP')");
    db().exec("INSERT INTO ga.dept (deptno) VALUES ('ABCDEFGHIJKLMNOP')");
    const QString refused = update("BAK\\");
    EXPECT_TRUE(refused.startsWith(kFailed));
    EXPECT_TRUE(refused.contains("\nctm: ")) << refused.toStdString();
    EXPECT_TRUE(refused.contains("\ndept: ")) << refused.toStdString();
    EXPECT_EQ(count("st.ctm"), 4);
    EXPECT_TRUE(columnsOf("st", "ctm").contains("oldfield"));
    EXPECT_FALSE(leftovers());
}

// The update runs off the UI thread under the progress window; 取消 keeps the old databases.
TEST_F(Maintenance, ACanceledUpdateLeavesTheOldDatabases) {
    fw::MaintenancePlan plan = autondxPlan();
    // The real build step is copied out before its place in the plan is overwritten, so the
    // replacement can still call it.
    const auto build = plan.databases[0].create;
    // The build waits for the clerk's 取消, which the progress window takes.
    plan.databases[0].create = [build](db::Database& d) {
        while (!currentWorkCanceled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The build still succeeds after the cancel, so the failure reported below comes from the
        // cancel and not from a broken build.
        build(d);
    };
    window->setPlan(plan);
    // With no delay the progress window shows at once and the hook below can press its button. The
    // build loop ends only on a cancel, so without that click this test would hang.
    const test::Replaced<int> delay(progressShowDelayMs(), 0);
    const test::Replaced<std::function<void(QWidget&)>> cancel(progressShownHook(), [](QWidget& w) {
        if (auto* b = w.findChild<QAbstractButton*>("cancelbtn")) b->click();
    });
    const QString shown = update("BAK\\");
    EXPECT_TRUE(shown.startsWith(kFailed)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("已取消"))) << shown.toStdString();
    EXPECT_FALSE(env().logical("lStructureUpdated"));
    EXPECT_TRUE(columnsOf("st", "ctm").contains("oldfield"));
    EXPECT_EQ(column("SELECT ctmno AS v FROM st.ctm ORDER BY _recno"), "C3,C1,C2");
    EXPECT_FALSE(leftovers());
}

TEST_F(Maintenance, NewAsksFirstAndLeavesEveryTableEmpty) {
    ui->answer(kNo);
    update("NEW");
    // The message is not looked at after the No; the three rows still there show that nothing ran.
    EXPECT_EQ(count("st.ctm"), 3);
    ui->answer(kYes);
    EXPECT_EQ(update("NEW"), kUpdated);
    EXPECT_EQ(rowsEverywhere(), 0);
    EXPECT_FALSE(columnsOf("st", "ctm").contains("oldfield"));
    // The data that was there is kept in a copy of its own.
    const QStringList copies = QDir(Runtime::instance().path("bak")).entryList({"rebuild-*"}, QDir::Dirs);
    // Exactly one copy: the declined run made none and the accepted run made its own.
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(QFile::exists(Runtime::instance().path("bak/" + copies[0] + "/st.db")));
}

TEST_F(Maintenance, ReloadsFromTableFilesOfAFolderAndRefusesAFolderWithNone) {
    QDir().mkpath(Runtime::instance().path("data/old"));
    xbase::XbaseTable t;
    t.fields = {{"ctmno", 'C', 10, 0}, {"ctmname", 'C', 20, 0}, {"extra", 'C', 5, 0}};
    // K2 stands before K1 so that the check below can tell file order from sorted order.
    t.rows = {{"K2", QStringLiteral("乙"), "x"}, {"K1", QStringLiteral("甲"), "y"}};
    ASSERT_TRUE(xbase::writeXbase(Runtime::instance().path("data/old/CTM.DBF"), t));

    const QString missing = update("nosuch\\");
    EXPECT_TRUE(missing.startsWith(kFailed)) << missing.toStdString();
    EXPECT_EQ(count("st.ctm"), 3);

    EXPECT_EQ(update("old\\"), kUpdated);
    EXPECT_EQ(column("SELECT ctmno || ctmname AS v FROM st.ctm ORDER BY _recno"), QStringLiteral("K2乙,K1甲"));
    EXPECT_EQ(count("ga.dept"), 0);  // no source: the table stays empty
}

TEST_F(Maintenance, TheMaintenanceRunPacksAndEmptiesAllTables) {
    EXPECT_EQ(maintain("BAK\\"), QStringLiteral("資料索引完成"));
    EXPECT_EQ(count("st.ctm"), 3);
    // A fresh window, so that the 100% checked at the end belongs to the ZAP run and not to the
    // one before.
    window = std::make_unique<AutoNdx>();
    ui->answer(kYes);
    EXPECT_EQ(maintain("ZAP"), QStringLiteral("資料索引完成"));
    EXPECT_EQ(rowsEverywhere(), 0);
    EXPECT_EQ(window->console()->percentText(), "100%");
}

TEST_F(Maintenance, AnotherProgramInTheDataFolderBlocksBothRuns) {
    const QString data = Runtime::instance().path("data");
    {
        // Held only to the end of this block; it has to be released before the exclusive use is
        // taken below.
        PresenceLock other(data);
        const QString blocked = QStringLiteral("本系統目前有使用使用中,請使用者離線後,再執行\n") + PresenceLock::workstation();
        EXPECT_EQ(update("BAK\\"), blocked);
        EXPECT_EQ(maintain("BAK\\"), blocked);
        EXPECT_TRUE(columnsOf("st", "ctm").contains("oldfield"));
        // The refusal comes before the backup step, so not even a copy has been written.
        EXPECT_FALSE(QFile::exists(Runtime::instance().path("bak/st.db")));
    }
    // While a maintenance holds the folder no program comes in, and after it they do.
    ASSERT_TRUE(Runtime::instance().takeExclusiveUse(nullptr));
    EXPECT_THROW({ PresenceLock late(data); }, db::DbError);
    Runtime::instance().endExclusiveUse();
    EXPECT_NO_THROW({ PresenceLock late(data); });
}

TEST_F(Maintenance, TheStartUpOpensTheWindowByNameAndLearnsWhetherItUpdated) {
    registerWindows();
    EXPECT_TRUE(bool(Runtime::instance().parameterConsole));
    // The round that only quits comes first, while the structure is still old. The flag is cleared
    // at the start of each round, so a true can only come from that round's update.
    for (const bool run : {false, true}) {
        env().set("lStructureUpdated", false);
        ui->onDialog("autondx", [run](QDialog& d) {
            auto* console = d.findChild<fw::GenDbc*>("Gendbc1");
            if (run) console->update();  // with the preset keyword
            else console->quit();
            return d.result();
        });
        EXPECT_EQ(fw::openWindow("autondx", {}), nullptr);
        EXPECT_EQ(env().logical("lStructureUpdated"), run);
    }
    EXPECT_FALSE(columnsOf("st", "ctm").contains("oldfield"));
}
