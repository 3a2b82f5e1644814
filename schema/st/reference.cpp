// Currencies, the postal-address tree and the phrase book.
#include "st_parts.h"
#include "schema/declare.h"

namespace zv::schema::st {

using namespace decl;

using namespace db;

namespace {

// cur_v writes back by curtype and pkno together, so pkno tells apart rows with the same currency
// code.
TableDef currency() {
    return {"st",
            "currency",
            {C("curtype", 3), N("exrate", 10, 4), D("datadate"), C("curname", 10), I("pkno")},
            {{"curtype", "curtype", {"curtype"}}}};
}

// The tree is held in the rows themselves: fatherno has the type and width of serno.
TableDef addr() {
    return {"st", "addr", {C("serno", 6), C("fatherno", 6), C("name", 16), C("areano", 5), C("type", 4), C("scoop", 100)}, {}};
}

TableDef phmst() {
    return {"st", "phmst", {C("phmstno", 40), I("imaxno"), D("datadate")}, {{"phmstn", "phmstno", {"phmstno"}, true}}};
}

// STR pads pkno to ten places, so phrase 9 sorts before phrase 10 within its phmstno. phrase_v
// lists by phrasename instead, but still writes back by phmstno and pkno, so a phrase can be
// reworded without losing its row.
TableDef phrase() {
    return {"st",
            "phrase",
            {C("phraseno", 20), C("phrasename", 60), C("phmstno", 40), I("pkno")},
            {{"phrasen", "phmstno + STR(pkno, 10)", {"phmstno", "pkno"}}}};
}

}  // namespace

Group referenceTables() {
    return {{currency(), addr(), phmst(), phrase()},
            {editView("cur_v", "currency", {"curtype", "pkno"}, {"curtype", "pkno"}), seekView("addr_sv", "addr", "serno"),
             editView("phmst_v", "phmst", {"phmstno"}, {"phmstno"}),
             lineView("phrase_v", "phrase", "phmstno", "phmst_v", {"phrasename"}, {"phmstno", "pkno"}),
             seekView("phrase_sv", "phrase", "phraseno", {})}};
}

}  // namespace zv::schema::st
