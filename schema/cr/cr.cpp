#include "cr.h"

#include "crtables.h"
#include "services/db/creation.h"
#include "services/statusline.h"

namespace zv::schema {

namespace {

using namespace decl;

// Counter record: the last number issued in serial mode.
TableDef crseqno() {
    return {"cr",
            "crseqno",
            {
                C("wkmsgno", 10),    // to-do items
                C("sveventno", 10),  // call and message records
            },
            {}};
}

// Tables and views in the order of creation; crwkseqno numbers the to-do items and
// sveseqno the call and message records by day or month.
DatabaseDef build() {
    using namespace cr;
    return {"cr",
            {wkmsg(), crseqno(), periodTable("cr", "crwkseqno"), svevent(), periodTable("cr", "sveseqno")},
            {wkmsg_tv(), wkmsg_sv(), svevent_sv(), svevent_tv(),
             // The entry windows over the tables themselves, in number order.
             keyedView("wkmsg", "wkmsg", "tradeno"), keyedView("svevent", "svevent", "tradeno")}};
}

}  // namespace

const db::DatabaseDef& crDatabase() {
    static const db::DatabaseDef def = build();
    return def;
}

void _indexcr(db::Database& db) { db::createDatabase(db, crDatabase(), zv::showStatus); }

}  // namespace zv::schema
