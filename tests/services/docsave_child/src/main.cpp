// A second workstation for the document-save tests, in the program folder given.
// It says "ready" once its databases are open, then for each line of its input:
//  - customers (no third argument): adds the customer of that number and prints
//    "ok" or the save's message: two workstations adding the same number;
//  - "lines": at "read" reads document D1 with its lines and prints "read"; at
//    "save" adds a line named after itself to what it read and prints "ok" or the
//    save's message: several workstations adding lines to one document. "keyed"
//    adds it with the key the line grid gives on screen (the header's counter as
//    read, plus one); "amt <n>" changes the document's amount and saves it;
//    "delete" deletes the document with its lines;
//  - "post": at "<n>" adds one to good G1's stock n times, each a write of its own
//    that reads the stock and writes it back, and prints "ok" or the first failure.
#include "services/db/docsave.h"
#include "services/db/writejob.h"
#include "services/runtime.h"
#include "tests/services/docsave_child/docsave_tables.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

void say(const zv::db::SaveOutcome& r) {
    std::printf("%s\n", r.ok ? "ok" : qPrintable(r.message.isEmpty() ? r.errors.join("; ") : r.message));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s <program folder> <name> [lines]\n", argv[0]);
        return 2;
    }
    const QString name = QString::fromLocal8Bit(argv[2]);
    zv::Runtime& rt = zv::Runtime::instance();
    rt.setProgramDir(QString::fromLocal8Bit(argv[1]));
    zv::db::Database& db = rt.openDatabases();
    db.setBusyHandler([](int) { return true; });  // wait for the other process as long as it takes
    zv::test::useDocsaveTables(db);
    zv::db::DataSession session("doc", &db);
    zv::db::Cursor& ctm = session.openView("tctm", {}, false);
    zv::db::Cursor& doc = session.openView("tdoc_v", {}, false);
    zv::db::Cursor& lines = session.openView("tline_v", {}, false);
    std::printf("ready\n");
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);) {
        if (argc == 4 && QByteArray(argv[3]) == "post") {
            zv::db::SaveOutcome r;
            r.ok = true;
            for (int i = std::stoi(line); i > 0 && r.ok; --i)
                r = zv::db::runWrite(db, "tstock", [&] {
                    const qint64 qty = db.scalar("SELECT qty FROM st.tstock WHERE goodno = 'G1'").toLongLong();
                    db.exec("UPDATE st.tstock SET qty = ? WHERE goodno = 'G1'", {qty + 10000});
                });
            say(r);
        } else if (argc == 3) {
            ctm.clear();
            ctm.append();
            ctm.setValue("ctmno", QString::fromStdString(line));
            ctm.setValue("ctmname", name);
            zv::db::DocumentSave save(db, ctm);
            save.key = "ctmno";
            say(save.save());
        } else if (line == "read") {
            for (zv::db::Cursor* c : {&doc, &lines}) {
                c->setParameter("D1");
                c->requery();
            }
            std::printf("read\n");
            std::fflush(stdout);
        } else {
            const QString command = QString::fromStdString(line);
            if (command == "save" || command == "keyed") {
                lines.goBottom();
                lines.append();
                lines.setValue("item", name);
                if (command == "keyed") {
                    const qint64 key = doc.integer("imaxno") + 1;
                    doc.setValue("imaxno", key);
                    lines.setValue("pkno", key);
                }
            } else if (command.startsWith("amt ")) {
                doc.setValue("amt", command.mid(4).toInt());
            }
            // As a document window declares its lines: keys from the header's counter.
            zv::db::DocumentSave save(db, doc);
            save.addLines(lines, {.counter = "imaxno"});
            say(command == "delete" ? save.remove() : save.save());
        }
    }
    return 0;
}
