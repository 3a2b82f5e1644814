// Supplier write-offs with the purchases and returns they settle, and customer
// prepayments.
#include "st_parts.h"
#include "schema/declare.h"

namespace zv::schema::st {

using namespace decl;

using namespace db;

namespace {

// The header of a write-off; cashotra and cashotrb hang on it by cashino. DTOS turns a date into
// text as year, month, day, so 5 March 2024 becomes 20240305 and text order is date order, which
// lets cashoutdn and cashoutsd join a date to a number.
TableDef cashout() {
    return {
        "st",
        "cashout",
        {C("cashino", 10),   D("datadate"),      C("supno", 10),   C("monthsec", 10),  N("cashpay", 14, 4), N("checkpay", 14, 4),
         N("dispay", 14, 4), N("totpay", 14, 4), C("curtype", 3),  N("prepay", 14, 4), N("backpay", 14, 4), M("remark"),
         C("accno", 10),     N("exrate", 10, 4), C("checkno", 10), N("amount", 14, 4), D("cashdate"),       C("paybank", 40),
         D("paydate"),       L("outplace"),      N("cashday", 3),  D("pcashdate"),     C("deptno", 10)},
        {{"cashoutd", "datadate", {"datadate"}},
         {"cashoutn", "cashino", {"cashino"}},
         {"cashoutdn", "DTOS(datadate) + cashino", {"datadate", "cashino"}},
         {"cashoutsn", "supno + cashino", {"supno", "cashino"}},
         {"cashoutsd", "supno + DTOS(datadate)", {"supno", "datadate"}},
         {"cashoutmn", "monthsec + cashino", {"monthsec", "cashino"}},
         {"cashoutcn", "checkno + cashino", {"checkno", "cashino"}}}};
}

// One row per document settled, with its own discount and payment. The tag covers cashino alone;
// the order by tradeno within a write-off comes from cashotra_v.
TableDef cashotra() {
    return {"st",
            "cashotra",
            {C("cashino", 10), C("tradeno", 10), N("tdis", 14, 4), N("tpay", 14, 4)},
            {{"cashotran", "cashino", {"cashino"}}}};
}

// Linked like cashotra, but a row carries only a mark and no amounts.
TableDef cashotrb() {
    return {"st", "cashotrb", {C("cashino", 10), C("tradeno", 10), L("cashmark")}, {{"cashotrbn", "cashino", {"cashino"}}}};
}

// Stands alone, without line tables, so the amounts of a prepayment are all in this one record.
TableDef preout() {
    return {
        "st",
        "preout",
        {C("cashino", 10),   C("ctmno", 10),     N("cashpay", 14, 4), N("chkpay", 14, 4), N("ttpay", 14, 4), N("crdpay", 14, 4),
         N("subpay", 14, 4), N("preamt", 14, 4), C("crdno", 20),      D("datadate"),      C("curtype", 3),   N("exrate", 10, 4),
         C("salesno", 10),   M("remark"),        C("checkno", 10),    D("cashdate"),      C("paybank", 40),  D("paydate"),
         N("cashday", 3),    D("pcashdate"),     L("outplace"),       C("gaaccno", 10),   C("accno", 10),    C("cashno", 15)},
        {{"preoutn", "cashino", {"cashino"}}, sortTag("preoutd", "datadate", "cashino"), sortTag("preoutc", "ctmno", "cashino")}};
}

}  // namespace

// The two line views name cashout_v as their header and show the lines of its current row. They
// write back by cashino and tradeno together, so a document may stand only once in each list of a
// write-off. Renaming cashout_v means changing both line views and the creation order in st.cpp.
Group paymentTables() {
    return {{cashout(), cashotra(), cashotrb(), preout()},
            {seekView("cashout_sv", "cashout", "cashino"),
             lineView("cashotra_v", "cashotra", "cashino", "cashout_v", {"tradeno"}, {"cashino", "tradeno"}),
             lineView("cashotrb_v", "cashotrb", "cashino", "cashout_v", {"tradeno"}, {"cashino", "tradeno"}),
             editView("cashout_v", "cashout", {"cashino"}, {"cashino"}), seekView("preout_sv", "preout", "cashino"),
             // The prepayment window's own record, edited alone.
             keyedView("preout_v", "preout", "cashino")}};
}

}  // namespace zv::schema::st
