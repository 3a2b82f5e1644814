#include "changelog.h"

namespace zv {

const db::TableDef& zvlogTable() {
    using namespace db;
    static const TableDef t{"main",
                            "syszvlog",
                            {D("datadate"), C("sysname", 20), C("tradeno", 20), C("starttime", 15), C("cmdname", 15),
                             C("hostid", 20), C("osuser", 20), C("dbuser", 20), C("okmark", 15), M("rem"),
                             C("transnote", 20)},
                            {}};
    return t;
}

void Crtzvlog(db::Database& db) {
    db::Transaction t(db);
    db.exec("DROP TABLE IF EXISTS main.syszvlog");
    for (const auto& sql : db::tableDdl(zvlogTable())) db.exec(sql);
    t.commit();
}

void checkChangeLog(db::Database& db) {
    if (db.tableExists("main", "syszvlog")) {
        bool hasRem = false;
        db::Statement s = db.prepare("PRAGMA main.table_info(syszvlog)");
        while (s.step()) hasRem = hasRem || s.columnText(1).compare("rem", Qt::CaseInsensitive) == 0;
        if (hasRem) return;
    }
    Crtzvlog(db);
}

}  // namespace zv
