// The numbering tables of the documents of st: one counter record and the period
// sequence tables. None has a tag.
#include "st_parts.h"

namespace zv::schema::st {

using namespace db;

Group numberingTables() {
    return {{{"st", "stseqno", {C("inpseqno", 10), C("inpbseqno", 10), C("icashseqno", 10), C("preseqno", 10)}, {}},
             {"st", "iseqno", {C("seqno", 10)}, {}},
             {"st", "ibseqno", {C("seqno", 10)}, {}},
             {"st", "preseqno", {C("seqno", 10)}, {}}},
            {}};
}

}  // namespace zv::schema::st
