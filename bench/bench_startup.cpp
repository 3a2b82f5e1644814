// Whole-process start-up: from starting the program to its main window shown and
// its event loop running: the first start in a folder without databases (which it
// creates), a later start there, and a start in a folder whose rental table holds
// 100,000 rentals. Start-up must not scan business tables, so the last two should
// take about the same time. Medians of --repetitions=N runs (5 unless told).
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

double median(QVector<double> runs) {
    std::sort(runs.begin(), runs.end());
    return runs.size() % 2 ? runs[runs.size() / 2] : (runs[runs.size() / 2 - 1] + runs[runs.size() / 2]) / 2;
}

// One run of the program until its event loop has started.
double startOnce(const QString& folder) {
    {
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
        return t.nsecsElapsed() / 1e6;
    }
}

double startupMs(const QString& folder, int repetitions) {
    QVector<double> runs;
    for (int i = 0; i < repetitions; ++i) runs << startOnce(folder);
    return median(runs);
}

// Each run in a folder of its own without databases.
double firstStartMs(int repetitions) {
    QVector<double> runs;
    for (int i = 0; i < repetitions; ++i) {
        QTemporaryDir fresh;
        runs << startOnce(fresh.path());
    }
    return median(runs);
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
    int repetitions = 5;
    for (const QString& a : app.arguments())
        if (a.startsWith("--repetitions=")) repetitions = std::max(1, a.mid(14).toInt());
    std::printf("start-up, first in a folder without databases: %8.1f ms\n", firstStartMs(repetitions));
    QTemporaryDir empty, full;
    startOnce(empty.path());   // creates its databases
    std::printf("start-up, empty databases:                     %8.1f ms\n", startupMs(empty.path(), repetitions));
    seedRentals(full.path(), 100000);
    std::printf("start-up, 100,000 rentals:                     %8.1f ms\n", startupMs(full.path(), repetitions));
    std::printf("medians of %d runs each\n", repetitions);
    std::printf("target: under 500 ms for both\n");
    return 0;
}
