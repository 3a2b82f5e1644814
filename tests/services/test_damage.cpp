// A damaged page in any of the databases: found at the start or at the next read,
// named in the clerk's words, and nothing more written into any file.
#include "services/db/database.h"
#include "services/runtime.h"
#include "tests/support/damagedpage.h"
#include "tests/support/runtimefixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

using namespace zv;

using test::contentOf;
using test::zeroPage;

class Damage : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // A table of its own in every database, of several pages, and its root page.
        db::Database& db = *Runtime::instance().database();
        db::Transaction t(db);
        for (const QString& name : db::Database::kDatabases) {
            db.exec(QString("CREATE TABLE %1.tdamage (name TEXT NOT NULL)").arg(name));
            for (int i = 0; i < 400; ++i)
                db.exec(QString("INSERT INTO %1.tdamage VALUES (?)").arg(name), {QString(60, QChar('a' + i % 26))});
        }
        t.commit();
        for (const QString& name : db::Database::kDatabases)
            rootPage[name] = db.scalar(QString("SELECT rootpage FROM %1.sqlite_master WHERE name = 'tdamage'").arg(name)).toInt();
    }
    QString file(const QString& name) const { return QDir(dir.filePath("data")).filePath(name + ".db"); }
    // What every file holds, to see that nothing was written.
    QByteArray allFiles() const {
        QStringList files{dir.filePath("syszvlog.db")};
        for (const QString& name : db::Database::kDatabases) files << file(name);
        return test::contentHash(files);
    }
    QHash<QString, int> rootPage;
};

TEST_F(Damage, AtTheStartADamagedPageOfAnyDatabaseStopsTheProgramWithItsName) {
    Runtime& rt = Runtime::instance();
    init(0);
    rt.closeDatabases();
    for (const QString& name : db::Database::kDatabases) {
        for (const int page : {1, rootPage[name]}) {
            SCOPED_TRACE((name + " page " + QString::number(page)).toStdString());
            const QByteArray whole = contentOf(file(name));
            zeroPage(file(name), page);
            const QByteArray before = allFiles();
            try {
                rt.openDatabases();
                ADD_FAILURE() << "the damaged file was opened";
            } catch (const db::DbError& e) {
                EXPECT_TRUE(e.damaged());
                test::expectDamageNamed(e.message, name);
            }
            rt.closeDatabases();
            EXPECT_EQ(allFiles(), before);
            QFile f(file(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(whole);
        }
    }
    // The files put back whole open as before.
    EXPECT_NO_THROW(rt.openDatabases());
    EXPECT_EQ(rt.database()->damagedFile(), QString());
}

// Opened without the whole-file check (the program's start), the check that runs
// later off the UI thread finds a damaged page that no read has met: the clerk is
// told which file, and nothing more is written into any file.
TEST_F(Damage, TheCheckAfterTheStartFindsADamagedFileAndRefusesEveryWrite) {
    Runtime& rt = Runtime::instance();
    init(0);
    rt.closeDatabases();
    const QByteArray whole = contentOf(file("rc"));
    zeroPage(file("rc"), rootPage["rc"]);
    db::Database& db = rt.openDatabases(false);
    EXPECT_EQ(db.damagedFile(), QString());
    const QByteArray before = allFiles();
    ui->shown.clear();
    rt.checkDatabasesInBackground();
    QElapsedTimer waited;
    waited.start();
    while (db.damagedFile().isEmpty() && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(db.damagedFile(), file("rc"));
    ASSERT_FALSE(ui->shown.empty());
    test::expectDamageNamed(ui->shown.back().text, "rc");
    try {
        db.exec("INSERT INTO st.tdamage VALUES ('x')");
        ADD_FAILURE() << "written after the damage was found";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.damaged());
    }
    EXPECT_EQ(allFiles(), before);
    // Closing while a check runs waits for it to stop.
    rt.closeDatabases();
    QFile f(file("rc"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(whole);
    f.close();
    rt.openDatabases(false);
    rt.checkDatabasesInBackground();
    rt.closeDatabases();
    EXPECT_NO_THROW(rt.openDatabases());
}

TEST_F(Damage, WhileTheProgramRunsTheNextReadFindsItAndEveryWriteIsRefused) {
    for (const QString& name : db::Database::kDatabases) {
        SCOPED_TRACE(name.toStdString());
        Runtime& rt = Runtime::instance();
        db::Database& db = rt.openDatabases();
        EXPECT_EQ(db.scalar(QString("SELECT count(*) FROM %1.tdamage").arg(name)).toInt(), 400);
        const QByteArray whole = contentOf(file(name));
        zeroPage(file(name), rootPage[name]);
        const QByteArray before = allFiles();
        // The next read of the page: refused, and the file named.
        try {
            db.scalar(QString("SELECT count(*) FROM %1.tdamage").arg(name));
            ADD_FAILURE() << "the damaged page was read";
        } catch (const db::DbError& e) {
            EXPECT_TRUE(e.damaged());
            test::expectDamageNamed(e.message, name);
        }
        EXPECT_EQ(db.damagedFile(), file(name));
        // Every write from then on, into any database, in a save or on its own.
        const QString other = name == "st" ? "rv" : "st";
        auto refused = [&](const std::function<void()>& write) {
            try {
                write();
                ADD_FAILURE() << "written after the damage was found";
            } catch (const db::DbError& e) {
                EXPECT_TRUE(e.damaged());
                test::expectDamageNamed(e.message, name);
            }
        };
        refused([&] { db::Transaction t(db); });
        refused([&] { db.exec(QString("INSERT INTO %1.tdamage VALUES ('x')").arg(other)); });
        refused([&] { db.exec("CREATE TABLE main.tafter (x TEXT)"); });
        EXPECT_FALSE(db.inTransaction());
        // What other pages hold still reads.
        EXPECT_EQ(db.scalar(QString("SELECT count(*) FROM %1.tdamage").arg(other)).toInt(), 400);
        EXPECT_EQ(allFiles(), before);
        // The next case starts from whole files.
        rt.closeDatabases();
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(whole);
    }
}
