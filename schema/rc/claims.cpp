// Damage claims with their lines, and traffic tickets.
#include "rctables.h"

namespace zv::schema::rc {

TableDef rcdebt() {
    return {"rc",
            "rcdebt",
            {
                C("tradeno", 15),   // 索賠單號, the key
                C("otradeno", 15),  // the rental it arises from
                D("datadate"),     C("dtime", 5),       C("ctmno", 10),       C("ctmname", 50),
                C("tel1", 20),     C("email", 50),      C("addressc", 60),    C("debtrem", 100),  // reason
                I("sex"),          C("mobtel", 20),     C("carno", 10),       C("deptno", 10),
                C("salesno", 10),  N("tamount", 14, 4),                        // sum of the lines
                I("clsmark"),                                                  // closed
                D("clsdate"),      D("paydate"),        N("moneypay", 14, 4),  // received, typed
                C("payway", 30),   M("remark"),
                I("imaxno"),  // last line key issued
                C("curtype", 3),   N("exrate", 10, 4),
            },
            // The browse sorts read through tags of their field and the number.
            {tag("rcdebtn", "tradeno"), sortTag("rcdebtd", "datadate", "tradeno"), sortTag("rcdebto", "otradeno", "tradeno"),
             sortTag("rcdebtc", "ctmno", "tradeno"), sortTag("rcdebtm", "ctmname", "tradeno"),
             sortTag("rcdebtv", "carno", "tradeno"), sortTag("rcdebtr", "debtrem", "tradeno")}};
}

TableDef rcditem() {
    return {"rc",
            "rcditem",
            {
                C("tradeno", 15),    N("line_no", 5, 1), C("itkno", 40),  // category
                C("goodno", 20),     C("goodname", 60),  C("unit", 10),    N("tradeqty", 13, 4), N("saleprice", 14, 4),
                N("gamount", 14, 4), C("rem1", 60),      C("rem2", 60),
                I("pkno"),        // line key, never reused within the claim
                C("curtype", 3),  // copies of the header, written at save
                N("exrate", 10, 4),  C("ctmno", 10),     C("salesno", 10), C("deptno", 10),      C("carno", 10),
                D("datadate"),
            },
            // Keyed on the whole line key, so every line has a key of its own.
            {{"rcditem", "tradeno + STR(pkno, 1, 4)", {"tradeno", "pkno"}, false}}};
}

TableDef rpunish() {
    return {
        "rc",
        "rpunish",
        {
            C("tradeno", 15),   // 罰單單號, the key
            C("otradeno", 15),  // the rental during which it happened
            D("datadate"),      // received
            C("dtime", 5),     C("salesno", 10),   I("sex"),           C("ctmno", 10),  C("ctmname", 50),
            C("email", 50),    C("mobtel", 20),    C("addressc", 60),
            D("pundate"),                                                                                  // the offence
            C("puntime", 5),   N("punamo", 14, 4),                                                         // the fine
            C("carno", 10),    C("punaddr", 60),   M("atvmemo"),       C("arrtime", 5), C("atvname", 20),  // issuing officer
            C("atvtel", 20),
            I("okmark"),                                                                                  // closed
            D("okdate"),       C("okrem", 100),    C("pphoto1", 50),                                      // picture files
            C("pphoto2", 50),  C("curtype", 3),    N("exrate", 10, 4), C("tel1", 20),   C("drname", 20),  // driver at the time
        },
        {tag("rpunishn", "tradeno"), sortTag("rpunishd", "datadate", "tradeno"), sortTag("rpunishc", "ctmno", "tradeno"),
         sortTag("rpunisho", "otradeno", "tradeno"), sortTag("rpunishv", "carno", "tradeno"),
         // The tickets of a period by offence date.
         sortTag("rpunishp", "pundate", "tradeno")}};
}

ViewDef rpunish_sv() { return seekView("rpunish_sv", "rpunish", "tradeno"); }
// The ticket window's own record, edited alone.
ViewDef rpunish_v() { return keyedView("rpunish_v", "rpunish", "tradeno"); }
// The claim shown, read by its number as the navigator moves: the window opens as
// fast on a long file as on a short one.
ViewDef rcdebt_v() { return keyedView("rcdebt_v", "rcdebt", "tradeno"); }
ViewDef rcditem_v() {
    return lineView("rcditem_v", "rcditem", "tradeno", "rcdebt_v", {"tradeno", "pkno", "line_no"}, {"tradeno", "pkno"});
}
ViewDef rcdebt_sv() { return seekView("rcdebt_sv", "rcdebt", "tradeno"); }

}  // namespace zv::schema::rc
