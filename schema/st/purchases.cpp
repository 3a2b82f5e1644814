// Purchases and purchase returns with their lines.
#include "st_parts.h"
#include "schema/declare.h"

namespace zv::schema::st {

using namespace decl;

using namespace db;

namespace {

// The field list of each tag repeats the parts of its expression in the same order, so the two
// must be changed together. inpdn and inpnd join the same two fields in opposite order: the first
// runs through the purchases by day and then number, the second by number first.
TableDef inp() {
    // The last tag is the only one here to set the two trailing flags. Its stradeno is 15 wide,
    // not 10 like tradeno.
    return {"st",
            "inp",
            {C("tradeno", 10),       C("pono", 10),        C("supno", 10),       D("tradedate"),
             C("recpno", 10),        C("addresss", 50),    N("taxmark", 1),      N("amount", 14, 4),
             N("tax", 10),           C("salesno", 10),     C("stno", 10),        N("moneypay", 14, 4),
             N("discount", 14, 4),   N("tpay", 14, 4),     N("tdis", 14, 4),     C("clsmark", 1),
             N("tamount", 14, 4),    N("unpay", 14, 4),    C("remark", 50),      C("monthsec", 10),
             C("sendtype", 12),      N("exrate", 10, 4),   C("curtype", 3),      C("accno", 10),
             N("carcost", 12, 2),    N("toolcost", 12, 2), N("elsecost", 12, 2), N("payamo", 14, 4),
             C("payment", 60),       C("invono", 10),      N("discrate", 10, 4), N("postage", 10, 2),
             N("commission", 14, 4), N("profit", 14, 4),   C("sgateno", 10),     C("billno", 15),
             C("ctmno", 10),         N("taxrate", 10, 2),  C("deptno", 10),      C("carno", 10),
             C("tkindno", 10),       C("stradeno", 15),    I("stmark")},
            {{"inpd", "tradedate", {"tradedate"}},
             {"inpn", "tradeno", {"tradeno"}},
             {"inpdn", "DTOS(tradedate) + tradeno", {"tradedate", "tradeno"}},
             {"inpnd", "tradeno + DTOS(tradedate)", {"tradeno", "tradedate"}},
             {"inpsn", "supno + tradeno", {"supno", "tradeno"}},
             {"inpsd", "supno + DTOS(tradedate)", {"supno", "tradedate"}},
             {"inpmn", "monthsec + tradeno", {"monthsec", "tradeno"}},
             {"inprn", "recpno + tradeno", {"recpno", "tradeno"}},
             {"inpsm", "supno + monthsec", {"supno", "monthsec"}},
             // At most one purchase comes from a given repair order.
             {"inpst", "stradeno", {"stradeno"}, true, true}}};
}

// A line repeats supno, tradedate, recpno, pono, curtype and exrate from its header. ipitemgs
// depends on that: a tag reaches only the fields of its own table, and this one finds the
// purchases of a goods item from one supplier by date without reading inp. If a header's supplier
// or date changes, its lines must change with it, or the tag keeps them under the old values.
TableDef ipitem() {
    return {"st",
            "ipitem",
            {C("tradeno", 10),   C("supno", 10),        N("line_no", 5, 1),   D("tradedate"),      C("goodno", 20),
             D("shipdate"),      N("saleprice", 14, 4), N("tradeqty", 13, 3), N("shipqty", 13, 3), C("pono", 10),
             N("pquan1", 10, 4), N("pquan2", 10, 4),    N("pqty1", 13, 3),    N("pqty2", 13, 3),   N("pqty4", 13, 3),
             C("punit1", 4),     C("punit2", 4),        C("unit", 4),         C("sgateno", 10),    C("gmark", 1),
             C("curtype", 3),    N("exrate", 10, 4),    C("recpno", 10),      C("rem", 20)},
            {{"ipitemn", "tradeno", {"tradeno"}},
             {"ipitemng", "tradeno + STR(ROUND(line_no, 0), 5)", {"tradeno", "line_no"}},
             {"ipitemgs", "goodno + supno + DTOS(tradedate)", {"goodno", "supno", "tradedate"}}}};
}

// otradeno holds a second document number beside the return's own. Because inpbo adds tradeno to
// it, several returns with the same otradeno stand together in order of their numbers. The other
// nine tags match those of inp, without inpst.
TableDef inpback() {
    // taxrate has four decimals here and two in inp, so a rate of 0.125 is held exactly in a
    // return but not in a purchase.
    return {"st",
            "inpback",
            {C("tradeno", 10),  C("otradeno", 10),   C("pono", 10),        C("supno", 10),       D("tradedate"),
             C("recpno", 10),   C("addresss", 50),   N("taxmark", 1),      N("amount", 14, 4),   N("tax", 10),
             C("salesno", 10),  C("stno", 10),       N("moneypay", 14, 4), N("discount", 14, 4), N("tpay", 14, 4),
             N("tdis", 14, 4),  C("clsmark", 1),     N("tamount", 14, 4),  N("unpay", 14, 4),    C("remark", 50),
             C("monthsec", 10), C("sendtype", 12),   N("exrate", 10, 4),   C("curtype", 3),      N("paymark", 1),
             C("accno", 10),    N("taxrate", 10, 4), C("deptno", 10)},
            {{"inpbd", "tradedate", {"tradedate"}},
             {"inpbn", "tradeno", {"tradeno"}},
             {"inpbdn", "DTOS(tradedate) + tradeno", {"tradedate", "tradeno"}},
             {"inpbnd", "tradeno + DTOS(tradedate)", {"tradeno", "tradedate"}},
             {"inpbsn", "supno + tradeno", {"supno", "tradeno"}},
             {"inpbsd", "supno + DTOS(tradedate)", {"supno", "tradedate"}},
             {"inpbmn", "monthsec + tradeno", {"monthsec", "tradeno"}},
             {"inpbrn", "recpno + tradeno", {"recpno", "tradeno"}},
             {"inpbsm", "supno + monthsec", {"supno", "monthsec"}},
             {"inpbo", "otradeno + tradeno", {"otradeno", "tradeno"}}}};
}

// The fields of ipitem without shipdate, shipqty and sgateno. There is no tag by goods item and
// supplier, so the returns of one item can't be looked up the way ipitemgs allows for purchases.
TableDef ibitem() {
    return {
        "st",
        "ibitem",
        {C("tradeno", 10),     C("supno", 10),  N("line_no", 5, 1), D("tradedate"),     C("goodno", 20),   N("saleprice", 14, 4),
         N("tradeqty", 13, 3), C("pono", 10),   N("pquan1", 10, 4), N("pquan2", 10, 4), N("pqty1", 13, 3), N("pqty2", 13, 3),
         N("pqty4", 13, 3),    C("punit1", 4),  C("punit2", 4),     C("unit", 4),       C("curtype", 3),   C("gmark", 1),
         N("exrate", 10, 4),   C("recpno", 10), C("rem", 20)},
        {{"ibitemn", "tradeno", {"tradeno"}}, {"ibitemng", "tradeno + STR(ROUND(line_no, 0), 5)", {"tradeno", "line_no"}}}};
}

}  // namespace

// Purchases and returns are built alike: a seek view, the header view and a line view tied to that
// header by tradeno. The line views write back by tradeno and line_no, so a line number must not
// occur twice in a document. They sort by line_no as stored, so 2.4 comes after 2 although the
// tags round both to 2.
Group purchaseTables() {
    return {{inp(), ipitem(), inpback(), ibitem()},
            {seekView("inp_sv", "inp", "tradeno", {"tradeno", "tradedate"}), keyedView("inp_v", "inp", "tradeno"),
             lineView("ipitem_v", "ipitem", "tradeno", "inp_v", {"line_no"}, {"tradeno", "line_no"}),
             seekView("inpback_sv", "inpback", "tradeno"), keyedView("inpback_v", "inpback", "tradeno"),
             lineView("ibitem_v", "ibitem", "tradeno", "inpback_v", {"line_no"}, {"tradeno", "line_no"})}};
}

}  // namespace zv::schema::st
