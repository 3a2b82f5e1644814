// The numbering state of the seven rental document kinds. The counter record holds
// the last number issued in serial or machine serial mode per kind; each period
// table holds one row per day or month: the last number of that period without
// the head character. roseq and retseq serve no kind.
#include "rctables.h"

namespace zv::schema::rc {

TableDef rcseqno() {
    return {"rc",
            "rcseqno",
            {
                C("roseqno", 15),   // [06]出租單號, rentals
                C("rsseqno", 15),   // [02]預約單號, reservations
                C("retseqno", 15),  // [03]還車單號, returns
                C("rpuseqno", 15),  // [04]罰單單號, traffic tickets
                C("icseqno", 15),   // [05]收款單號, receipts
                C("rcdseqno", 15),  // [07]索賠單號, damage claims
                C("casseqno", 15),  // [01]收支單號, cash-book entries (serial mode only)
            },
            {}};
}

// rscseq reservations, roseqno rentals, retseqno returns, rpuseq tickets, ricseq
// receipts, rcdseq claims, cashseqno cash-book entries.
TableDef periodTable(const QString& name) { return {"rc", name, {C("seqno", 15)}, {}}; }

}  // namespace zv::schema::rc
