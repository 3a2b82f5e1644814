#include "rv.h"

#include "rvtables.h"
#include "services/db/creation.h"
#include "services/statusline.h"

namespace zv::schema {

namespace {

using namespace decl;

// Counter record: the last number issued in serial (or machine serial) mode.
TableDef rvseqno() {
    return {"rv",
            "rvseqno",
            {
                C("chaseqno", 15),  // price-list entries
                C("outseqno", 10),  // repair orders
            },
            {}};
}

// Tables and views in the order of creation; rseqno numbers the repair orders by
// day or month.
DatabaseDef rvDatabaseDef() {
    using namespace rv;
    return {
        "rv",
        {carmitem(), carmodel(), carkind(), colortype(), caroil(), ctmr(), rvseqno(), carchargei(), carcharge(), outrv(),
         orvitem(), orvitems(), periodTable("rv", "rseqno")},
        {carmodel_v(), carmitem_v(), carmodel_sv(), ctmr_v(), ctmr_sv(), colortype_v(), caroil_v(), carchargei_v(),
         carcharge_sv(), carcharge_v(), carkind_v(), outrv_v(), outrv_sv(), outrv_cv(), orvitem_v(), orvitem_cv(), orvitems_v()}};
}

}  // namespace

const db::DatabaseDef& rvDatabase() {
    static const db::DatabaseDef def = rvDatabaseDef();
    return def;
}

void _indexrv(db::Database& db) { db::createDatabase(db, rvDatabase(), zv::showStatus); }

}  // namespace zv::schema
