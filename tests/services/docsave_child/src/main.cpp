// Adds customers in the program folder given, one for each number that comes on a
// line of its input, and prints for each "ok" or the save's message: the other half
// of the test that two workstations adding the same number store it once. It says
// "ready" once its databases are open.
#include "services/db/docsave.h"
#include "services/runtime.h"
#include "tests/services/docsave_child/docsave_tables.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <program folder> <name>\n", argv[0]);
        return 2;
    }
    zv::Runtime& rt = zv::Runtime::instance();
    rt.setProgramDir(QString::fromLocal8Bit(argv[1]));
    zv::db::Database& db = rt.openDatabases();
    db.setBusyHandler([](int) { return true; });  // wait for the other process as long as it takes
    zv::test::useDocsaveTables(db);
    zv::db::DataSession session("ctm", &db);
    zv::db::Cursor& ctm = session.openView("tctm", {}, false);
    std::printf("ready\n");
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);) {
        ctm.clear();
        ctm.append();
        ctm.setValue("ctmno", QString::fromStdString(line));
        ctm.setValue("ctmname", QString::fromLocal8Bit(argv[2]));
        zv::db::DocumentSave save(db, ctm);
        save.key = "ctmno";
        const zv::db::SaveOutcome r = save.save();
        std::printf("%s\n", r.ok ? "ok" : qPrintable(r.message.isEmpty() ? r.errors.join("; ") : r.message));
        std::fflush(stdout);
    }
    return 0;
}
