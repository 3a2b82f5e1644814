// Reference lists of the documents: rent types, identity-document types and charge
// items (the accounts of charge lines and cash-book lines).
#include "rctables.h"

namespace zv::schema::rc {

TableDef renttype() {
    return {"rc",
            "renttype",
            {
                N("line_no", 5, 0),  // display order, typed
                C("rentname", 40),   // 類別名稱
                I("pkno"),           // row number
            },
            {tag("renttypen", "pkno")}};
}

TableDef idtype() {
    return {"rc",
            "idtype",
            {
                N("line_no", 5, 1),  // display order, typed
                C("idname", 40),     // 證件類別
                I("pkno"),           // row number
                I("chk"),            // tick of the multi-select
            },
            {tag("idtypen", "pkno")}};
}

TableDef costi() {
    return {"rc",
            "costi",
            {
                C("itemno", 10),  // 科目代號, the key
                C("itemname", 30),
                N("amount", 14, 4),  // default unit price
                I("defset"),
                C("plantype", 10),
                N("planmonth", 2, 0),
                N("planday", 2, 0),
                C("rem", 60),
                I("pkno"),   // row number
                I("bmark"),  // 預設: put on every new reservation and rental
                C("unit", 4),
            },
            {tag("itemn", "itemno")}};
}

ViewDef renttype_v() { return editView("renttype_v", "renttype", {"line_no"}, {"line_no", "pkno"}); }
ViewDef idtype_v() {
    return editView("idtype_v", "idtype", {"line_no", "pkno"}, {"line_no", "pkno"}, {"line_no", "idname", "pkno"});
}
ViewDef costi_v() { return editView("costi_v", "costi", {"itemno"}, {"itemno", "pkno"}); }
ViewDef costi_sv() { return seekView("costi_sv", "costi", "itemno"); }
ViewDef idtype_tv() { return workView("idtype_tv", "idtype", {"line_no"}); }

}  // namespace zv::schema::rc
