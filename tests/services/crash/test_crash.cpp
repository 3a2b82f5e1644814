// Kills a child that commits batches over four attached databases at random moments,
// and checks after each kill that every database is whole and that the data is
// exactly what some number of whole commits leaves (see crashmodel.h).
#include "services/db/cursor.h"
#include "tests/services/crash/crashmodel.h"
#include "tests/support/programfolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include <chrono>
#include <cstdio>
#include <csignal>
#include <random>
#include <thread>

using namespace zv::db;
namespace ct = zv::crashtest;

namespace {

QString rowText(const QVector<FieldDef>& fields, const QVariantList& values) {
    QStringList parts;
    for (int i = 0; i < fields.size(); ++i) parts << fields[i].toStorage(fields[i].normalize(values.value(i))).toString();
    return parts.join('|');
}

QStringList storedRows(DataSession& s, const QString& view) {
    Cursor& c = s.openView(view);
    QStringList out;
    for (c.goTop(); !c.eof(); c.skip()) {
        QVariantList v;
        for (int i = 0; i < c.fields().size(); ++i) v << c.value(i);
        out << rowText(c.fields(), v);
    }
    return out;
}

QStringList expectedRows(const QString& table, const QVector<QVariantList>& rows) {
    const QVector<FieldDef>& fields = Catalog::global().table(table)->fields;
    QStringList out;
    for (const auto& r : rows) out << rowText(fields, r);
    return out;
}

// Journals a killed transaction left behind; the next open rolls them back.
int journalsLeft(const QString& programDir) {
    return QDir(programDir + "/data").entryList({"*-journal"}, QDir::Files).size() +
           QDir(programDir).entryList({"syszvlog.db-*"}, QDir::Files).size();
}

// Opens the folder afresh, checks it and returns the number of commits it holds.
qint64 checkFolder(const QString& programDir) {
    auto db = Database::open(programDir);
    QStringList names = Database::kDatabases;
    names << "main";
    for (const auto& name : names) EXPECT_EQ(db->integrityCheck(name), "ok") << name.toStdString();
    DataSession s("check", db.get());
    const QStringList counter = storedRows(s, "ccount_v");
    if (counter.size() != 1) {
        ADD_FAILURE() << "counter rows: " << counter.join('\n').toStdString();
        return -1;
    }
    const qint64 n = counter[0].section('|', 0, 0).toLongLong();
    EXPECT_EQ(counter, expectedRows("ccount", ct::countersAfter(n)));
    EXPECT_EQ(storedRows(s, "chead_v"), expectedRows("chead", ct::headsAfter(n)));
    EXPECT_EQ(storedRows(s, "cline_v"), expectedRows("cline", ct::linesAfter(n)));
    EXPECT_EQ(storedRows(s, "cslot_v"), expectedRows("cslot", ct::slotsAfter(n)));
    return n;
}

void createFolder(const QString& programDir) {
    auto db = Database::open(programDir);
    for (const auto& def : ct::databases()) db->ensureTables(def);
    for (int s = 0; s < ct::kSlots; ++s) db->exec("INSERT INTO ga.cslot (slot) VALUES (?)", {s});
    db->exec("INSERT INTO cr.ccount (lastbatch, total) VALUES (0, 0)");
}

}  // namespace

TEST(CrashTest, EveryKillLeavesWholeDatabasesAndWholeCommits) {
    for (const auto& def : ct::databases()) Catalog::global().add(def);
    zv::test::ProgramFolder folder;
    createFolder(folder.path());
    ASSERT_EQ(checkFolder(folder.path()), 0);

    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> delayMs(0, 60);
    constexpr int kKills = 25;
    qint64 before = 0;
    int torn = 0;
    for (int round = 1; round <= kKills; ++round) {
        SCOPED_TRACE(::testing::Message() << "kill " << round);
        QProcess child;
        child.start(ZV_CRASH_CHILD, {folder.path()});
        ASSERT_TRUE(child.waitForStarted(5000)) << child.errorString().toStdString();
        while (!child.canReadLine()) ASSERT_TRUE(child.waitForReadyRead(5000)) << child.readAllStandardError().toStdString();
        ASSERT_EQ(child.readLine().trimmed(), "ready");

        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
        ASSERT_EQ(child.state(), QProcess::Running) << child.readAllStandardError().toStdString();
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(5000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

        // The child prints each batch once its commit returned: those must all be there,
        // and at most one more commit (done, not yet printed) may follow them.
        const QList<QByteArray> printed = child.readAllStandardOutput().trimmed().split('\n');
        const qint64 reported = printed.last().isEmpty() ? before : printed.last().toLongLong();
        torn += journalsLeft(folder.path()) > 0;

        const qint64 n = checkFolder(folder.path());
        EXPECT_GE(n, reported);
        EXPECT_LE(n, reported + 1);
        EXPECT_GE(n, before);
        before = n;
    }
    // Kills must have landed inside commits, or the test proved nothing.
    EXPECT_GT(torn, 0);
    EXPECT_GT(before, 0);
    std::printf("%lld commits, %d of %d kills inside a transaction\n", static_cast<long long>(before), torn, kKills);
}
