// Returns and their extra-charge lines. The fields shared with the rental and its
// lines carry the same names, so statements list both by field name.
#include "rctables.h"

namespace zv::schema::rc {

TableDef retcar() {
    QVector<FieldDef> f = {
        C("tradeno", 15),   // 還車單號, the key
        C("otradeno", 15),  // the rental returned
    };
    f << renterFields();
    f << QVector<FieldDef>{
        C("remark", 100),
        M("remark2"),  // 詳細備註
        C("carno", 10),
        D("tradedate"),  // actual return
        C("ttime", 5),
        D("retdate"),                                // agreed return, from the rental
        C("rettime", 5),      N("overhour", 10, 2),  // hours late
        C("recpno", 10),                             // invoice number
        C("deptno", 10),      C("psalesno", 10),     // who handled the return
        N("moneypay", 14, 4),                        // running totals of the receipts' allocations
        N("discount", 14, 4), N("amount", 14, 4),   I("taxmark"),
        N("tax", 14, 4),      N("taxrate", 10, 2),  N("tamount", 14, 4),  // amount + tax
        C("salesno", 10),
        I("imaxno"),    // last line key issued
        M("itemlist"),  // item names of the lines, joined by ","
        C("curtype", 10),     N("exrate", 10, 4),   N("inmile", 10, 0),
    };
    // retcarc, retcaro: the write-off fetches a customer's and a rental's open returns.
    // The browse's sorts, each followed by the number; the handler's by the handler's code.
    return {"rc",
            "retcar",
            f,
            {tag("retcarn", "tradeno"), sortTag("retcarc", "ctmno", "tradeno"), sortTag("retcaro", "otradeno", "tradeno"),
             sortTag("retcard", "tradedate", "tradeno"), sortTag("retcarcar", "carno", "tradeno"),
             sortTag("retcars", "psalesno", "tradeno")},
            // The return query finds a customer's name anywhere in it through a trigram index.
            {"ctmname"}};
}

TableDef rcitem() {
    return {"rc",
            "rcitem",
            {
                N("line_no", 5, 1),
                C("itemno", 10),  // extra-charge item
                N("tradeqty", 13, 4),
                C("unit", 4),
                N("saleprice", 14, 4),
                N("gamount", 14, 4),
                C("addnote", 150),  // reason for the charge
                C("rem", 60),
                I("pkno"),         // line key, never reused within the return
                C("tradeno", 15),  // copies of the header, written at save
                C("ctmno", 10),
                C("curtype", 10),
                N("exrate", 10, 4),
                D("tradedate"),
            },
            {}};
}

ViewDef retcar_sv() { return seekView("retcar_sv", "retcar", "tradeno"); }
// One return at a time: the navigator moves by number.
ViewDef retcar_v() { return keyedView("retcar_v", "retcar", "tradeno"); }
ViewDef rcitem_v() { return lineView("rcitem_v", "rcitem", "tradeno", "retcar_v", {"line_no"}, {"pkno", "tradeno"}); }

}  // namespace zv::schema::rc
