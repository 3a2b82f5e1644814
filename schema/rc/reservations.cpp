// Reservations: the header, its charge lines and its trip lines.
#include "rctables.h"

namespace zv::schema::rc {

namespace {

// What the schedules read of a reservation they find by vehicle or driver: its
// period, whether it was cancelled or taken over, its department and number.
const QStringList kReservationScheduleCarries = {"rentdate", "cancelmk", "obmark", "deptno", "rsalcno"};

}  // namespace

TableDef rsalc() {
    QVector<FieldDef> f = {
        C("rsalcno", 15),   // 預約單號, the key
        C("rentname", 40),  // rent type, by name
    };
    f << renterFields();
    f << QVector<FieldDef>{
        C("remark", 100),
        D("datadate"),  // 訂車日期
        I("chkmark"),   // confirmed
        D("chkdate"),
        I("cancelmk"),  // cancelled
        D("cldate"),
        I("obmark"),                                                     // taken over by a rental
        D("obtdate"),         C("deptno", 10),      N("amount", 14, 4),  // 金額小計
        I("taxmark"),                                                    // 1 三聯, 2 二聯, 3 零稅
        N("tax", 14, 4),      N("tamount", 14, 4),                       // amount + tax
        N("moneypay", 14, 4), N("discount", 14, 4), C("salesno", 10),
        D("rentdate"),  // 預租日期
        C("renttime", 5),
        D("retdate"),  // 預還日期
        C("rettime", 5),      C("payway", 30),      C("payman", 30),    C("carno", 10),
        I("drimark"),  // with chauffeur
        C("carbrand", 25),    C("carsize", 20),     C("carcap", 20),    I("capacity"),  M("equlist"),      C("contno", 25),
        I("imaxno"),  // last line key of the charge lines
        I("pmaxno"),  // last line key of the trip lines
        M("caplist"),         M("rlist"),           C("driverno", 10),  M("picklist"),  M("remark2"),      N("drvpay", 14, 4),
        C("octmno", 10),      C("octmname", 50),    C("otel", 20),      I("otranmk"),   N("otpay", 14, 4), N("exrate", 10, 4),
        C("curtype", 3),      N("taxrate", 10, 2),
    };
    return {"rc",
            "rsalc",
            f,
            {tag("rsalcn", "rsalcno"),
             // The schedules, the availability lists and the counter read a vehicle's or a driver's
             // documents from a day on; the schedules find all they show in the index.
             {"rsalccar", "carno + DTOS(retdate)", {"carno", "retdate"}, false, false, kReservationScheduleCarries},
             {"rsalcdrv", "driverno + DTOS(retdate)", {"driverno", "retdate"}, false, false, kReservationScheduleCarries},
             // The browse's sorts, each followed by the number.
             sortTag("rsalcd", "datadate", "rsalcno"),
             sortTag("rsalcc", "ctmno", "rsalcno"),
             sortTag("rsalcm", "ctmname", "rsalcno"),
             sortTag("rsalct", "tel1", "rsalcno"),
             sortTag("rsalcmt", "mobtel", "rsalcno"),
             sortTag("rsalcr", "rentname", "rsalcno"),
             sortTag("rsalcv", "carno", "rsalcno"),
             sortTag("rsalcdp", "deptno", "rsalcno")},
            // The reservation query finds a customer's name or telephone anywhere in them
            // through a trigram index.
            {"ctmname", "tel1", "mobtel"}};
}

TableDef rsitem() {
    return {"rc",
            "rsitem",
            {
                C("rsalcno", 15),
                I("pkno"),           // line key, never reused within the reservation
                N("line_no", 5, 1),  // 項次
                C("itemno", 10),     // charge item
                N("tradeqty", 13, 4),
                N("saleprice2", 14, 4),  // list price
                N("discrate", 10, 4),    // percent of the list price
                N("saleprice", 14, 4),   // net unit price
                N("gamount", 14, 4),
                C("unit", 4),
                D("datadate"),  // copies of the header, written at save
                C("salesno", 10),
                C("deptno", 10),
                C("ctmno", 10),
                C("carno", 10),
                C("curtype", 3),
                N("exrate", 10, 4),
            },
            {lineTag("rsitemn", "rsalcno")}};
}

TableDef rsitemp() {
    return {"rc",
            "rsitemp",
            {
                C("rsalcno", 15), I("pkno"),        N("line_no", 5, 1), C("ptkno", 20),  // trip reference
                D("pmdate"),                                                             // pick-up
                C("pmtime", 5),   C("splace", 150), C("arrplace", 150), I("tripmark"),
                D("airdate"),                                                                            // flight
                C("airtime", 5),  C("fightno", 20), C("capatn", 20),                                     // passenger to contact
                I("capqty"),      C("captel", 20),  C("camobtel", 20),  C("rem", 60),   C("ctmno", 10),  // copies of the header
                C("salesno", 10), C("deptno", 10),  D("datadate"),      C("carno", 10),
            },
            {lineTag("rsitempn", "rsalcno")}};
}

// Too many to hold in memory: the navigator moves from number to number.
ViewDef rsalc_v() { return keyedView("rsalc_v", "rsalc", "rsalcno"); }
ViewDef rsitem_v() { return lineView("rsitem_v", "rsitem", "rsalcno", "rsalc_v", {"rsalcno", "line_no"}, {"rsalcno", "pkno"}); }
ViewDef rsitemp_v() {
    return lineView("rsitemp_v", "rsitemp", "rsalcno", "rsalc_v", {"rsalcno", "line_no"}, {"rsalcno", "pkno"});
}
ViewDef rsalc_sv() { return seekView("rsalc_sv", "rsalc", "rsalcno"); }
ViewDef rsalc_tv() { return workView("rsalc_tv", "rsalc", {"rsalcno"}); }

}  // namespace zv::schema::rc
