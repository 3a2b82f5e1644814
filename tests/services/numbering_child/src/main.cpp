// Takes numbers of one kind in the program folder given and prints each on a line:
// the other half of the test that two processes never get the same number. It says
// "ready" once its databases are open and starts when a line comes on its input.
#include "services/numbering.h"
#include "services/runtime.h"
#include "tests/services/numbering_child/numbering_tables.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <program folder> <count>\n", argv[0]);
        return 2;
    }
    zv::Runtime& rt = zv::Runtime::instance();
    rt.setProgramDir(QString::fromLocal8Bit(argv[1]));
    zv::db::Database& db = rt.openDatabases();
    db.setBusyHandler([](int) { return true; });  // wait for the other process as long as it takes
    zv::test::useNumberingTables(db);
    const int count = QString::fromLocal8Bit(argv[2]).toInt();
    // Both processes open the files first, then take at the same time.
    std::printf("ready\n");
    std::fflush(stdout);
    for (int c = std::getchar(); c != '\n' && c != EOF; c = std::getchar()) {}
    for (int i = 0; i < count; ++i) {
        const QString n = zv::getbotno("rcseqno", "rsseqno", "A", zv::kTake, {}, "rsalc", "rsalcno");
        std::printf("%s\n", qPrintable(n));
    }
    return 0;
}
