/*
 * Gathers the table and view declarations of rc into one definition, which both name lookup and
 * database creation read. It is built on first use and then shared, so a table missing from its
 * lists can be neither looked up nor created.
 */
#include "rc.h"

#include "rctables.h"
#include "services/db/creation.h"
#include "services/statusline.h"

namespace zv::schema {

namespace {

db::DatabaseDef rcDatabaseDef() {
    using namespace rc;
    // Header views stand before the line views that name them, as rcdebt_v before rcditem_v.
    return {"rc",
            {rsalc(),
             rsitem(),
             rsitemp(),
             rcseqno(),
             periodTable("rscseq"),
             periodTable("roseq"),
             periodTable("retseq"),
             periodTable("rpuseq"),
             rpunish(),
             renttype(),
             idtype(),
             costi(),
             rcashin(),
             rcashtra(),
             rcitem(),
             retcar(),
             periodTable("retseqno"),
             periodTable("ricseq"),
             roitem(),
             periodTable("roseqno"),
             routp(),
             rcdebt(),
             rcditem(),
             useritem(),
             usermark(),
             periodTable("rcdseq"),
             vehisch(),
             drvsch(),
             cash(),
             cashi(),
             periodTable("cashseqno"),
             unret(),
             unrent()},
            {rsalc_v(),    rsitem_v(),   rsitemp_v(),   rsalc_sv(),   routp_v(),    routp_sv(),  renttype_v(), idtype_v(),
             costi_v(),    rpunish_sv(), rcashin_v(),   rcashtra_v(), rcashin_sv(), retcar_sv(), retcar_v(),   rcitem_v(),
             roitem_v(),   rcdebt_v(),   rcditem_v(),   rcdebt_sv(),  costi_sv(),   rsalc_tv(),  usermark_v(), usermark_sv(),
             useritem_v(), rcashin_uv(), rcashtra_uv(), vehisch_tv(), drvsch_tv(),  cash_v(),    cash_sv(),    cashi_v(),
             unrent_tv(),  unret_tv(),   idtype_tv(),   unrent2_tv(), unrent3_tv(), rpunish_v()}};
}

}  // namespace

const db::DatabaseDef& rcDatabase() {
    // Built once, on the first call, even if several threads arrive together; references to it
    // stay valid until static objects are destroyed at exit.
    static const db::DatabaseDef def = rcDatabaseDef();
    return def;
}

const db::TableDef& rcTable(const QString& name) {
    // A null pointer means the name is not declared, and control falls through to the throw, so
    // callers need no null check.
    if (const db::TableDef* t = rcDatabase().table(name)) return *t;
    throw db::SchemaError("rc has no table " + name);
}

// showStatus is handed over as the callback that reports progress.
void _indexrc(db::Database& db) { db::createDatabase(db, rcDatabase(), zv::showStatus); }

}  // namespace zv::schema
