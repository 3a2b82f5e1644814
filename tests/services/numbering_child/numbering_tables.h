#pragma once
// The few tables of database rc that the numbering tests and their child program use:
// the counter record, the reservations' period table and the reservations.
#include "services/db/database.h"
#include "services/db/schema.h"

namespace zv::test {

inline const db::DatabaseDef& numberingTables() {
    using namespace db;
    static const DatabaseDef def{"rc",
                                 {{"rc", "rcseqno", {C("rsseqno", 15), C("roseqno", 15)}, {}},
                                  {"rc", "rscseq", {C("seqno", 15)}, {}},
                                  {"rc", "rsalc", {C("rsalcno", 15)}, {{"rsalcno", "rsalcno", {"rsalcno"}, false}}}},
                                 {}};
    return def;
}

// Declares the tables and creates those the databases do not have yet.
inline void useNumberingTables(db::Database& db) {
    db::Catalog::global().add(numberingTables());
    db.ensureTables(numberingTables());
}

}  // namespace zv::test
