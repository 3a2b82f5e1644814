// Whole-process start-up: from starting the program to its main window shown and
// its event loop running, in an empty program folder and in one whose rental table
// holds 100,000 rentals. Start-up must not scan business tables, so the two should
// take about the same time.
#include "schema/schema.h"
#include "services/db/database.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QString programPath() { return QStringLiteral(ZV_PROGRAM); }

// Median of a few runs of the program until its event loop has started.
double startupMs(const QString& folder) {
    QVector<double> runs;
    for (int i = 0; i < 5; ++i) {
        QProcess p;
        p.setWorkingDirectory(folder);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ZV_QUIT_AFTER_MS", "0");
        p.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        p.start(programPath(), {});
        p.waitForFinished(60000);
        runs << t.nsecsElapsed() / 1e6;
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

void seedRentals(const QString& folder, int n) {
    zv::schema::registerDatabases();
    auto db = zv::db::Database::open(folder);
    for (const QString& name : zv::db::Catalog::global().databases())
        db->ensureTables(*zv::db::Catalog::global().database(name));
    zv::db::Transaction t(*db);
    zv::db::Statement s = db->prepare("INSERT INTO rc.routp (tradeno, ctmno, carno) VALUES (?, ?, ?)");
    for (int i = 0; i < n; ++i) {
        s.bindAll({QString("R%1").arg(i, 9, 10, QChar('0')), QString("C%1").arg(i % 5000), QString("CAR%1").arg(i % 300)});
        s.step();
        s.reset();
    }
    t.commit();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir empty, full;
    std::printf("start-up, empty program folder: %8.1f ms\n", startupMs(empty.path()));
    seedRentals(full.path(), 100000);
    std::printf("start-up, 100,000 rentals:       %8.1f ms\n", startupMs(full.path()));
    std::printf("target: under 500 ms for both\n");
    return 0;
}
