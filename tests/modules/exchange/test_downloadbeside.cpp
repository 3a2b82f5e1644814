// The download beside a second workstation on the same folder: the download's writes
// go over a connection of their own on the local writes' thread, so the other desk's
// saves and the download's pages take turns at the lock and both finish whole.
#include "tests/modules/exchange/exchangefixture.h"

#include "services/db/rows.h"
#include "services/db/writejob.h"
#include "schema/schema.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>

using namespace zv;
using namespace zv::exchange;

namespace {

constexpr const char* kDeskFolder = "ZV_RENTAL_DESK_FOLDER";

// The other workstation, run as a child of the test below: it saves rentals L0001,
// L0002, ... each with two lines, one write each, until the file "stop" appears in
// its folder, then says how many it saved.
TEST(RentalDesk, SavesRentalsUntilTold) {
    const QString folder = qEnvironmentVariable(kDeskFolder);
    if (folder.isEmpty()) GTEST_SKIP() << "the second workstation of DownloadBeside";
    schema::registerDatabases();
    auto db = db::Database::open(folder);
    db->setBusyHandler([](int) { return true; });  // wait for the download as long as it takes
    const db::TableDef& header = *db::Catalog::global().table("routp");
    const db::TableDef& line = *db::Catalog::global().table("roitem");
    int saved = 0;
    while (!QFile::exists(folder + "/stop") || saved < 5) {
        const QString no = QString("L%1").arg(saved + 1, 4, 10, QChar('0'));
        const db::SaveOutcome r = db::runWrite(*db, "rental", [&] {
            db::appendRow(*db, header, {"tradeno", "tradedate", "deptno"}, {no, QDate(2024, 5, 6), "D9"});
            for (int p = 1; p <= 2; ++p) db::appendRow(*db, line, {"tradeno", "pkno"}, {no, p});
        });
        ASSERT_TRUE(r.ok) << r.errors.join("; ").toStdString();
        ++saved;
        if (saved == 1) {
            printf("saving\n");
            fflush(stdout);
        }
        QThread::msleep(5);
    }
    printf("saved %d\n", saved);
    fflush(stdout);
}

using DownloadBeside = test::UploadTest;

TEST_F(DownloadBeside, ASecondWorkstationSavingRentalsAndTheDownloadBothFinishWhole) {
    constexpr int kServerRentals = 3000;  // six pages
    exec(QString("INSERT INTO rc_routp (tradeno, tradedate, deptno) SELECT 'T' || lpad(i::text, 5, '0'), DATE '2024-05-06', "
                 "'D1' FROM generate_series(1, %1) i")
             .arg(kServerRentals));
    exec(QString("INSERT INTO rc_roitem (tradeno, pkno) SELECT 'T' || lpad(i::text, 5, '0'), p FROM generate_series(1, %1) i, "
                 "generate_series(1, 2) p")
             .arg(kServerRentals));
    QProcess desk;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kDeskFolder, dir.path());
    desk.setProcessEnvironment(env);
    desk.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=RentalDesk.SavesRentalsUntilTold"});
    ASSERT_TRUE(desk.waitForStarted());
    QByteArray said;
    while (!said.contains("saving") && desk.state() == QProcess::Running && desk.waitForReadyRead(30000))
        said += desk.readAllStandardOutput();
    ASSERT_TRUE(said.contains("saving")) << said.constData();

    runDownload(server(), {{2, {day, day}}}, {});
    QFile stop(dir.path() + "/stop");
    ASSERT_TRUE(stop.open(QIODevice::WriteOnly));
    stop.close();
    ASSERT_TRUE(desk.waitForFinished(60000));
    said += desk.readAllStandardOutput();
    ASSERT_EQ(desk.exitCode(), 0) << said.constData();
    const QRegularExpressionMatch told = QRegularExpression("saved (\\d+)").match(QString::fromLatin1(said));
    const int saved = told.captured(1).toInt();
    ASSERT_GE(saved, 5) << said.constData();

    EXPECT_EQ(messages(), QStringList{"下載處理結束!"});
    db::Database& local = *Runtime::instance().database();
    EXPECT_EQ(local.scalar("SELECT count(*) FROM rc.routp WHERE tradeno LIKE 'T%'").toInt(), kServerRentals);
    EXPECT_EQ(local.scalar("SELECT count(*) FROM rc.routp WHERE tradeno LIKE 'L%'").toInt(), saved);
    EXPECT_EQ(local.scalar("SELECT count(*) FROM rc.roitem").toInt(), 2 * (kServerRentals + saved));
    // Every rental has its two lines, and no line is without its rental.
    EXPECT_EQ(local
                  .scalar("SELECT count(*) FROM rc.routp h WHERE (SELECT count(*) FROM rc.roitem l WHERE l.tradeno = "
                          "h.tradeno) <> 2")
                  .toInt(),
              0);
    EXPECT_EQ(local
                  .scalar("SELECT count(*) FROM rc.roitem l WHERE NOT EXISTS (SELECT 1 FROM rc.routp h WHERE h.tradeno = "
                          "l.tradeno)")
                  .toInt(),
              0);
}

}  // namespace
