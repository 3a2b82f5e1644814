// Whole-process start-up, from starting the program to its main window painted the
// first time (the program says "painted" then and ends): the first start in a folder
// without databases (which it creates), a later start there, and a start in a folder
// of 100,000 customers and 100,000 rentals, each beside its anchor, a bare Qt main
// window shown maximized and painted the same way (this program run with --bare).
// Start-up must not scan business tables, so the last two should take about the
// same time. The sides run in turn, run by run; medians of --repetitions=N runs
// (5 unless told); --seed=DIR only fills DIR as the large case's folder;
// --before=PROGRAM adds the same three cases for another build of the program, run in
// turn with these, to compare two versions under the same load. The platform is
// QT_QPA_PLATFORM's (offscreen unless set: run under an X server with
// QT_QPA_PLATFORM=xcb for the figures on X).
#include "schema/schema.h"
#include "services/db/database.h"
#include "tablefill.h"
#include "ui/screen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

QString programPath() { return QStringLiteral(ZV_PROGRAM); }

double median(QVector<double> runs) {
    std::sort(runs.begin(), runs.end());
    return runs.size() % 2 ? runs[runs.size() / 2] : (runs[runs.size() / 2 - 1] + runs[runs.size() / 2]) / 2;
}

// Milliseconds from starting `program` to its "painted"; the process then ends.
double paintedAfterMs(const QString& program, const QStringList& args, const QString& folder) {
    QProcess p;
    p.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains("QT_QPA_PLATFORM")) env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ZV_QUIT_AFTER_PAINT", "1");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    double ms = -1;
    while (ms < 0 && p.waitForReadyRead(60000))
        while (p.canReadLine())
            if (p.readLine().trimmed() == "painted") ms = t.nsecsElapsed() / 1e6;
    p.waitForFinished(60000);
    return ms;
}

double programMs(const QString& folder, const QString& program = programPath()) { return paintedAfterMs(program, {}, folder); }
double bareMs() { return paintedAfterMs(QCoreApplication::applicationFilePath(), {"--bare"}, QDir::tempPath()); }

void seed(const QString& folder, int n) {
    zv::schema::registerDatabases();
    auto db = zv::db::Database::open(folder);
    for (const QString& name : zv::db::Catalog::global().databases()) db->ensureTables(*zv::db::Catalog::global().database(name));
    zv::bench::insertRows(*db, "st.ctm", {"ctmno", "ctmname", "tel1", "addresss"}, 0, n, [](int i) -> QVariantList {
        return {QString("C%1").arg(i, 7, 10, QChar('0')), QString("客戶名稱%1").arg(i),
                QString("02-%1").arg(i, 8, 10, QChar('0')), QString("台北市中山路%1號").arg(i % 997)};
    });
    zv::bench::insertRows(*db, "rc.routp", {"tradeno", "ctmno", "carno"}, 0, n, [](int i) -> QVariantList {
        return {QString("R%1").arg(i, 9, 10, QChar('0')), QString("C%1").arg(i % 5000, 7, 10, QChar('0')),
                QString("CAR%1").arg(i % 300)};
    });
}

// The anchor: a bare main window, shown maximized, ending after its first paint.
int bareWindow(int argc, char** argv) {
    QApplication app(argc, argv);
    zv::ui::installWindows();
    QMainWindow w;
    struct FirstPaint : QObject {
        bool seen = false;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint && !seen) {
                seen = true;
                QTimer::singleShot(0, qApp, [] {
                    std::fputs("painted\n", stdout);
                    std::fflush(stdout);
                    QCoreApplication::quit();
                });
            }
            return QObject::eventFilter(o, e);
        }
    } first;
    w.installEventFilter(&first);
    w.showMaximized();
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--bare") return bareWindow(argc, argv);
    QCoreApplication app(argc, argv);
    int repetitions = 5;
    QString before;
    for (const QString& a : app.arguments()) {
        if (a.startsWith("--repetitions=")) repetitions = std::max(1, a.mid(14).toInt());
        if (a.startsWith("--before=")) before = a.mid(9);
        // --seed=DIR fills DIR as the large case's folder and stops, to look into one start.
        if (a.startsWith("--seed=")) {
            seed(a.mid(7), 100000);
            return 0;
        }
    }
    QTemporaryDir empty, emptyBefore, full;
    programMs(empty.path());  // creates its databases
    seed(full.path(), 100000);
    programMs(full.path());  // the system's file cache holds it, as after any start
    struct Case {
        QString what;
        std::function<double()> run;
        QVector<double> runs;
    };
    QVector<Case> cases = {
        {"bare Qt main window (the anchor)", bareMs, {}},
        {"first start in a folder without databases",
         [] {
             QTemporaryDir fresh;
             return programMs(fresh.path());
         },
         {}},
        {"a later start, empty databases", [&] { return programMs(empty.path()); }, {}},
        {"100,000 customers and 100,000 rentals", [&] { return programMs(full.path()); }, {}},
    };
    if (!before.isEmpty()) {
        programMs(emptyBefore.path(), before);
        cases << Case{"before: first start",
                      [&] {
                          QTemporaryDir fresh;
                          return programMs(fresh.path(), before);
                      },
                      {}}
              << Case{"before: a later start, empty databases", [&] { return programMs(emptyBefore.path(), before); }, {}}
              << Case{"before: 100,000 customers and rentals", [&] { return programMs(full.path(), before); }, {}};
    }
    for (int i = 0; i < repetitions; ++i)
        for (Case& c : cases) c.runs << c.run();
    const double anchor = median(cases[0].runs);
    std::printf("start-up to the painted main window, platform %s, medians of %d runs\n",
                qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ? qgetenv("QT_QPA_PLATFORM").constData() : "offscreen", repetitions);
    for (const Case& c : cases)
        std::printf("%-46s %8.1f ms  %5.2fx the anchor\n", qPrintable(c.what), median(c.runs), median(c.runs) / anchor);
    return 0;
}
