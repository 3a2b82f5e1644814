// A damaged page in any of the databases: found at the start or at the next read,
// named in the clerk's words, and nothing more written into any file.
#include "services/db/database.h"
#include "services/runtime.h"
#include "tests/support/runtimefixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

using namespace zv;

namespace {

QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

quint32 bigEndian32(const QByteArray& b, int at) {
    return quint32(quint8(b[at])) << 24 | quint32(quint8(b[at + 1])) << 16 | quint32(quint8(b[at + 2])) << 8 | quint8(b[at + 3]);
}

// Writes zeros over one page of a database file, as a failing disk does. The
// file's change counter moves on too, as after another workstation's write, so
// that a connection holding the page in its cache reads it again.
void zeroPage(const QString& file, int page) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray header = f.read(100);
    const int pageSize = (quint8(header[16]) << 8 | quint8(header[17])) == 1 ? 65536 : quint8(header[16]) << 8 | quint8(header[17]);
    ASSERT_GE(f.size(), qint64(page) * pageSize);
    if (page > 1) {
        const quint32 counter = bigEndian32(header, 24) + 1;
        for (int at : {24, 92})
            for (int i = 0; i < 4; ++i) header[at + i] = char(counter >> (24 - 8 * i));
        f.seek(0);
        f.write(header);
    }
    f.seek(qint64(page - 1) * pageSize);
    f.write(QByteArray(pageSize, '\0'));
}

}  // namespace

class Damage : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // A table of its own in every database, of several pages, and its root page.
        db::Database& db = *Runtime::instance().database();
        db::Transaction t(db);
        for (const QString& name : db::Database::kDatabases) {
            db.exec(QString("CREATE TABLE %1.tdamage (name TEXT NOT NULL)").arg(name));
            for (int i = 0; i < 400; ++i) db.exec(QString("INSERT INTO %1.tdamage VALUES (?)").arg(name), {QString(60, QChar('a' + i % 26))});
        }
        t.commit();
        for (const QString& name : db::Database::kDatabases)
            rootPage[name] = db.scalar(QString("SELECT rootpage FROM %1.sqlite_master WHERE name = 'tdamage'").arg(name)).toInt();
    }
    QString file(const QString& name) const { return QDir(dir.filePath("data")).filePath(name + ".db"); }
    // What every file holds, to see that nothing was written.
    QByteArray allFiles() const {
        QCryptographicHash h(QCryptographicHash::Sha256);
        for (const QString& name : db::Database::kDatabases) h.addData(contentOf(file(name)));
        h.addData(contentOf(dir.filePath("syszvlog.db")));
        return h.result();
    }
    // The message names the file, says to restore the backup, and has none of SQLite's words.
    static void expectClerkWords(const QString& said, const QString& name) {
        EXPECT_TRUE(said.contains("data/" + name + ".db")) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("已損壞")) && said.contains(QStringLiteral("備份回存"))) << said.toStdString();
        for (const char* sqlite : {"malformed", "not a database", "disk image", "SQLITE", "corrupt"})
            EXPECT_FALSE(said.contains(QLatin1String(sqlite), Qt::CaseInsensitive)) << said.toStdString();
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
                expectClerkWords(e.message, name);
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
            expectClerkWords(e.message, name);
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
                expectClerkWords(e.message, name);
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
