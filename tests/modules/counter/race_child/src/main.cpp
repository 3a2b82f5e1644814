// Rents out, at the desk of the program folder given, each vehicle that comes on a
// line of its input (with the amount taken from the prepaid balance after it, when
// one is), and prints for each "ok" or the save's message. It says "ready" once its
// databases are open. A second argument is the rental numbering's mode (serial).
#include "tests/modules/counter/racedesk.h"

#include "services/runtime.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <program folder> [rental numbering mode]\n", argv[0]);
        return 2;
    }
    zv::Runtime& rt = zv::Runtime::instance();
    rt.setProgramDir(QString::fromLocal8Bit(argv[1]));
    zv::db::Database& db = rt.openDatabases();
    db.setBusyHandler([](int) { return true; });  // wait for the other desk as long as it takes
    zv::test::useRaceSettings(argc == 3 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("0"));
    std::printf("ready\n");
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);) {
        const QStringList words = QString::fromStdString(line).split(' ');
        const zv::Decimal prepay = zv::Decimal::parse(words.value(1)).value_or(zv::Decimal());
        const zv::db::SaveOutcome r = zv::test::rentAtDesk(db, words.value(0), "B", prepay);
        std::printf("%s\n", r.ok ? "ok" : qPrintable(r.message.isEmpty() ? r.errors.join("; ") : r.message));
        std::fflush(stdout);
    }
    return 0;
}
