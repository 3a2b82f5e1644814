/*
 * Gathers the table and view groups of database st into one declaration, arranged in a fixed order
 * of creation, and builds the database from it. The groups are first joined into a pool, then each
 * name in the two order lists is looked up there and copied. The result is made at first use and
 * shared by the lookup and the build. A name without a declaration, or a declaration without a
 * place in the order, ends in a SchemaError.
 */
#include "st.h"

#include "st_parts.h"
#include "services/db/creation.h"
#include "services/statusline.h"

namespace zv::schema {

namespace {

// The order in which the build creates the tables, then the views.
const QStringList kTableOrder = {"ctm",     "sup",    "driver",  "goods",   "ctmkind",  "addr",     "sales",  "currency",
                                 "stock",   "phmst",  "phrase",  "inp",     "ipitem",   "dgoods",   "iseqno", "stseqno",
                                 "inpback", "ibitem", "ibseqno", "cashout", "cashotra", "cashotrb", "preout", "preseqno"};
const QStringList kViewOrder = {"ctm",        "ctm_sv",     "addr_sv",   "sup_sv",     "sales_sv",  "driver_sv", "goods_sv",
                                "cur_v",      "stock_v",    "ctmkind_v", "phmst_v",    "phrase_v",  "phrase_sv", "inp_sv",
                                "inp_v",      "ipitem_v",   "goods_uv",  "inpback_sv", "inpback_v", "ibitem_v",  "cashout_sv",
                                "cashotra_v", "cashotrb_v", "cashout_v", "sales_cv",   "stock_sv",  "preout_sv", "preout_v",
                                "sup",        "sales",      "driver",    "goods"};

db::DatabaseDef stDatabaseDef() {
    db::DatabaseDef groups{"st", {}, {}};
    for (const auto& g : {st::partnerTables(), st::goodsTables(), st::referenceTables(), st::purchaseTables(),
                          st::paymentTables(), st::numberingTables()}) {
        groups.tables += g.tables;
        groups.views += g.views;
    }
    db::DatabaseDef def{"st", {}, {}};
    for (const auto& name : kTableOrder) {
        const db::TableDef* t = groups.table(name);
        if (!t) throw db::SchemaError("st: no declaration of table " + name);
        def.tables << *t;
    }
    for (const auto& name : kViewOrder) {
        const db::ViewDef* v = groups.view(name);
        if (!v) throw db::SchemaError("st: no declaration of view " + name);
        def.views << *v;
    }
    // The loops above catch a listed name that isn't declared; comparing the sizes catches the
    // reverse, such as a 25th table declared but not listed.
    if (def.tables.size() != groups.tables.size() || def.views.size() != groups.views.size())
        throw db::SchemaError("st: a declared table or view has no place in the order of creation");
    return def;
}

}  // namespace

const db::DatabaseDef& stDatabase() {
    // Made once, on the first call, and kept to the end of the program, so references handed out
    // by stTable stay valid.
    static const db::DatabaseDef def = stDatabaseDef();
    return def;
}

// The declaration is put together before createDatabase starts, so a SchemaError from it leaves db
// untouched.
void _indexst(db::Database& db) { db::createDatabase(db, stDatabase(), zv::showStatus); }

const db::TableDef& stTable(const QString& name) {
    if (const db::TableDef* t = stDatabase().table(name)) return *t;
    throw db::SchemaError("st has no table " + name);
}

}  // namespace zv::schema
