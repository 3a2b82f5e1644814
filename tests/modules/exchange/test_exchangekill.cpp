// An exchange run killed part-way, as a power cut or a killed program stops it: the
// run is a child process of the test, killed when its progress says part of the
// documents are stored. What it stored is whole documents (each rental with all its
// lines, or as it was before), and the next run completes the rest, with no
// document twice.
#include "tests/modules/exchange/exchangefixture.h"

#include "services/db/database.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <cstdio>

using namespace zv;
using namespace zv::exchange;

namespace {

constexpr const char* kRunFolder = "ZV_EXCHANGE_KILL_FOLDER";
constexpr const char* kRunSchema = "ZV_EXCHANGE_KILL_SCHEMA";
constexpr const char* kRunWhat = "ZV_EXCHANGE_KILL_RUN";     // "upload" or "download"
constexpr const char* kRunPartway = "ZV_EXCHANGE_KILL_AT";   // documents done when it says "partway"
constexpr const char* kRunAfter = "ZV_EXCHANGE_KILL_AFTER";  // and milliseconds after that
const QDate kDay(2024, 5, 6);

// The run killed by the tests below, as a child of theirs: the upload or the download
// of the day's rentals over the test's folder and server schema. It says "partway" at
// the first progress call the given milliseconds after its progress passed the given
// number of documents, and runs on until killed.
TEST(ExchangeRunToKill, RunsUntilKilled) {
    const QString folder = qEnvironmentVariable(kRunFolder);
    if (folder.isEmpty()) GTEST_SKIP() << "the run the exchange kill tests kill";
    auto ui = std::make_shared<ScriptedInteraction>();
    Interaction::install(ui);
    Runtime& rt = Runtime::instance();
    rt.closeDatabases();
    rt.setProgramDir(folder);
    rt.openDatabases();
    ASSERT_EQ(init(1), InitResult::Continue);
    test::createDeclaredDatabases();
    QString error;
    const int handle = test::openTestServer(&error, qEnvironmentVariable(kRunSchema));
    ASSERT_GT(handle, 0) << error.toStdString();
    const qint64 partway = qEnvironmentVariableIntValue(kRunPartway);
    const qint64 after = qEnvironmentVariableIntValue(kRunAfter);
    QElapsedTimer since;
    bool said = false;
    const Uploader::Progress progress = [&](const QString&, qint64 done, qint64) {
        if (!since.isValid() && done >= partway) since.start();
        if (!said && since.isValid() && since.elapsed() >= after) {
            said = true;
            std::printf("partway\n");
            std::fflush(stdout);
        }
        return true;
    };
    const QVector<QPair<int, KindRange>> rentals = {{2, {kDay, kDay}}};
    if (qEnvironmentVariable(kRunWhat) == "upload") runUpload(*connectionOf(handle), rentals, {}, progress);
    else runDownload(*connectionOf(handle), rentals, {}, progress);
    std::printf("finished\n");
    std::fflush(stdout);
}

class ExchangeKilled : public test::UploadTest {
protected:
    // Starts the run as a child and kills it once it said "partway" (`after` ms after
    // `partway` documents), a fatal failure when it ended before.
    void killPartway(const char* what, int partway, int after) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kRunFolder, dir.path());
        env.insert(kRunSchema, schemaName);
        env.insert(kRunWhat, what);
        env.insert(kRunPartway, QString::number(partway));
        env.insert(kRunAfter, QString::number(after));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ExchangeRunToKill.RunsUntilKilled"});
        ASSERT_TRUE(child.waitForStarted());
        QByteArray said;
        while (!said.contains("partway") && child.state() == QProcess::Running && child.waitForReadyRead(60000))
            said += child.readAllStandardOutput();
        ASSERT_TRUE(said.contains("partway")) << said.constData();
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(30000));
        said += child.readAllStandardOutput();
        ASSERT_FALSE(said.contains("finished")) << "the run ended before it was killed";
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);
    }

    // Each rental's lines as "lines|sum of pkno|sum of amounts" with the number of
    // rentals so, and the count of headers and of lines without their header.
    struct Shapes {
        QStringList shapes;  // "lines|pkno sum|amount sum: rentals"
        int headers = 0;
        int distinct = 0;
        int orphans = 0;
    };
    // `amount`: the sum of a rental's amounts in whole units, over its lines `l`.
    static QString shapeQuery(const QString& header, const QString& line, const QString& amount) {
        return "SELECT n || '|' || p || '|' || a || ': ' || count(*) FROM (SELECT (SELECT count(*) FROM " + line +
               " l WHERE l.tradeno = h.tradeno) n, (SELECT coalesce(sum(l.pkno), 0) FROM " + line +
               " l WHERE l.tradeno = h.tradeno) p, (SELECT " + amount + " FROM " + line +
               " l WHERE l.tradeno = h.tradeno) a FROM " + header + " h) s GROUP BY n, p, a ORDER BY n, p, a";
    }
    static QString countsQuery(const QString& header, const QString& line) {
        return "SELECT (SELECT count(*) FROM " + header + "), (SELECT count(DISTINCT tradeno) FROM " + header +
               "), (SELECT count(*) FROM " + line + " l WHERE NOT EXISTS (SELECT 1 FROM " + header +
               " h WHERE h.tradeno = l.tradeno))";
    }
    Shapes onServer() {
        Shapes s;
        QSqlQuery q(server());
        EXPECT_TRUE(q.exec(shapeQuery("rc_routp", "rc_roitem", "CAST(coalesce(sum(l.gamount), 0) AS integer)")));
        while (q.next()) s.shapes << q.value(0).toString();
        EXPECT_TRUE(q.exec(countsQuery("rc_routp", "rc_roitem")) && q.next());
        s.headers = q.value(0).toInt(), s.distinct = q.value(1).toInt(), s.orphans = q.value(2).toInt();
        return s;
    }
    static Shapes local() {
        Shapes s;
        db::Database& db = *Runtime::instance().database();
        db::Statement st = db.prepare(shapeQuery("rc.routp", "rc.roitem", "coalesce(sum(l.gamount), 0) / 10000"));
        while (st.step()) s.shapes << st.columnText(0);
        db::Statement c = db.prepare(countsQuery("rc.routp", "rc.roitem"));
        EXPECT_TRUE(c.step());
        s.headers = int(c.columnInt(0)), s.distinct = int(c.columnInt(1)), s.orphans = int(c.columnInt(2));
        return s;
    }
    // The shapes a killed run may leave: every rental either as it was or as it is
    // sent, some of each.
    static void expectWholeDocuments(const Shapes& s, int rentals, const QString& before, const QString& after) {
        EXPECT_EQ(s.headers, rentals);
        EXPECT_EQ(s.distinct, rentals);
        EXPECT_EQ(s.orphans, 0);
        ASSERT_EQ(s.shapes.size(), 2) << s.shapes.join("; ").toStdString();
        EXPECT_TRUE(s.shapes[0].startsWith(before + ": ")) << s.shapes[0].toStdString();
        EXPECT_TRUE(s.shapes[1].startsWith(after + ": ")) << s.shapes[1].toStdString();
    }
    // Every rental once, as it is sent.
    static void expectComplete(const Shapes& s, int rentals);
};

// The old copy of a rental: one line, pkno 9, amount 5; the new one: lines 1 and 2,
// amounts 100 and 250 (held locally in units of 0.0001).
constexpr const char* kOld = "1|9|5";
constexpr const char* kNew = "2|3|350";

void ExchangeKilled::expectComplete(const Shapes& s, int rentals) {
    EXPECT_EQ(s.shapes, QStringList{QString("%1: %2").arg(kNew).arg(rentals)});
    EXPECT_EQ(s.headers, rentals);
    EXPECT_EQ(s.distinct, rentals);
    EXPECT_EQ(s.orphans, 0);
}

TEST_F(ExchangeKilled, AnUploadKilledPartwayLeavesWholeDocumentsAndTheNextOneCompletesIt) {
    constexpr int kRentals = 4 * int(Uploader::kBatch) + 500;
    {
        db::Database& db = *Runtime::instance().database();
        db::Transaction tx(db);
        for (int i = 1; i <= kRentals; ++i) {
            const QString no = QString("T%1").arg(i, 5, 10, QChar('0'));
            db.exec("INSERT INTO rc.routp (tradeno, tradedate, deptno) VALUES (?, ?, 'D1')", {no, kDay});
            db.exec("INSERT INTO rc.roitem (tradeno, pkno, gamount) VALUES (?, 1, 1000000), (?, 2, 2500000)", {no, no});
        }
        tx.commit();
    }
    // Killed as the second batch goes and later into it: the server held an older copy
    // of every rental, which the upload replaces.
    for (int after : {0, 100, 250}) {
        SCOPED_TRACE(after);
        exec("DELETE FROM rc_routp");
        exec("DELETE FROM rc_roitem");
        exec(QString("INSERT INTO rc_routp (tradeno, tradedate, deptno) SELECT 'T' || lpad(i::text, 5, '0'), DATE "
                     "'2024-05-06', 'D1' FROM generate_series(1, %1) i")
                 .arg(kRentals));
        exec(QString("INSERT INTO rc_roitem (tradeno, pkno, gamount) SELECT 'T' || lpad(i::text, 5, '0'), 9, 5 FROM "
                     "generate_series(1, %1) i")
                 .arg(kRentals));
        killPartway("upload", int(Uploader::kBatch), after);
        if (HasFatalFailure()) return;
        expectWholeDocuments(onServer(), kRentals, kOld, kNew);
    }

    run({2});
    EXPECT_EQ(messages(), QStringList{"上傳處理結束!"});
    expectComplete(onServer(), kRentals);
}

TEST_F(ExchangeKilled, ADownloadKilledPartwayLeavesWholeDocumentsAndTheNextOneCompletesIt) {
    constexpr int kRentals = 3000;  // six pages
    exec(QString("INSERT INTO rc_routp (tradeno, tradedate, deptno) SELECT 'T' || lpad(i::text, 5, '0'), DATE '2024-05-06', "
                 "'D1' FROM generate_series(1, %1) i")
             .arg(kRentals));
    exec(QString("INSERT INTO rc_roitem (tradeno, pkno, gamount) SELECT 'T' || lpad(i::text, 5, '0'), p, CASE p WHEN 1 THEN "
                 "100 ELSE 250 END FROM generate_series(1, %1) i, generate_series(1, 2) p")
             .arg(kRentals));
    // Killed as the third page goes and later into it: the branch held an older copy of
    // every rental, which the download replaces.
    for (int after : {0, 40, 90}) {
        SCOPED_TRACE(after);
        {
            db::Database& db = *Runtime::instance().database();
            db::Transaction tx(db);
            db.exec("DELETE FROM rc.routp");
            db.exec("DELETE FROM rc.roitem");
            for (int i = 1; i <= kRentals; ++i) {
                const QString no = QString("T%1").arg(i, 5, 10, QChar('0'));
                db.exec("INSERT INTO rc.routp (tradeno, tradedate, deptno) VALUES (?, ?, 'D1')", {no, kDay});
                db.exec("INSERT INTO rc.roitem (tradeno, pkno, gamount) VALUES (?, 9, 50000)", {no});
            }
            tx.commit();
        }
        killPartway("download", 1000, after);
        if (HasFatalFailure()) return;
        expectWholeDocuments(local(), kRentals, kOld, kNew);
    }

    runDownload(server(), {{2, {kDay, kDay}}}, {});
    EXPECT_EQ(messages(), QStringList{"下載處理結束!"});
    expectComplete(local(), kRentals);
}

}  // namespace
