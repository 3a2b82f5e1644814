// Backups taken while another workstation keeps paying a rental partly from the
// customer's prepaid balance: the balance lives in one database file and the
// receipts in another, so a backup that is not one moment of all five files
// restores a balance out of step with the receipts.
#include "modules/settings/backup.h"
#include "tests/modules/rentals/returnfixture.h"

#include <QDir>
#include <QProcess>

using namespace zv;
using namespace zv::test;

namespace {

class BackupDuringSaves : public ReturnFixture {};

#ifdef ZV_PAYMENT_CHILD
TEST_F(BackupDuringSaves, EveryBackupRestoresBalancesThatAgreeAcrossTheFiles) {
    database().exec("UPDATE st.ctm SET prepay = prepay * 10000 WHERE ctmno = 'C1'");        // enough for every payment
    database().exec("UPDATE rc.routp SET tamount = 10000000000 WHERE tradeno = 'O00001'");  // never settled here
    auto n = [&](const QString& sql) { return database().scalar(sql).toLongLong(); };
    const qint64 balance = n("SELECT prepay FROM st.ctm WHERE ctmno = 'C1'");
    const QString data = Runtime::instance().path("data");
    constexpr int kBackups = 30;

    QProcess child;
    child.start(ZV_PAYMENT_CHILD, {dir.path(), "1"});
    ASSERT_TRUE(child.waitForStarted(5000));
    while (!child.canReadLine()) ASSERT_TRUE(child.waitForReadyRead(10000)) << child.readAllStandardError().toStdString();
    ASSERT_EQ(child.readLine().trimmed(), "ready");
    QStringList failed;
    for (int i = 1; i <= kBackups; ++i) {
        // Saves go on: a few more payments committed before each backup.
        for (int paid = 0; paid < 3;) {
            ASSERT_TRUE(child.canReadLine() || child.waitForReadyRead(10000)) << child.readAllStandardError().toStdString();
            while (child.canReadLine()) child.readLine(), ++paid;
        }
        const QString folder = dir.filePath(QString("backup%1").arg(i));
        QDir().mkpath(folder);
        const settings::CopyOutcome made = settings::backupData(data, folder);
        if (!made.ok) failed << made.message;
    }
    ASSERT_EQ(child.state(), QProcess::Running) << child.readAllStandardError().toStdString();
    child.kill();
    child.waitForFinished(5000);
    EXPECT_TRUE(failed.isEmpty()) << failed.join("\n").toStdString();

    int outOfStep = 0;
    for (int i = 1; i <= kBackups; ++i) {
        SCOPED_TRACE(::testing::Message() << "backup " << i);
        const settings::CopyOutcome restored = settings::restoreData(dir.filePath(QString("backup%1").arg(i)), data);
        ASSERT_TRUE(restored.ok) << restored.message.toStdString();
        EXPECT_EQ(restored.message, QStringLiteral("W 資料庫還原成功，請重新進入系統"));
        const qint64 receipts = n("SELECT count(*) FROM rc.rcashin");
        EXPECT_GT(receipts, 0);
        // The prepaid balance (st) and the receipts that spent it (rc) agree.
        const qint64 spent = n("SELECT coalesce(sum(prepay), 0) FROM rc.rcashin");
        outOfStep += n("SELECT prepay FROM st.ctm WHERE ctmno = 'C1'") + spent != balance;
        // Within rc too: each receipt its allocation, the rental what they settle.
        EXPECT_EQ(n("SELECT count(*) FROM rc.rcashtra"), receipts);
        EXPECT_EQ(n("SELECT moneypay FROM rc.routp WHERE tradeno = 'O00001'"),
                  n("SELECT coalesce(sum(tpay - tdis), 0) FROM rc.rcashtra"));
    }
    EXPECT_EQ(outOfStep, 0) << "of " << kBackups << " backups";
}
#endif

}  // namespace
