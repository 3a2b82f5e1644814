// Rentals and their charge lines.
#include "rctables.h"

namespace zv::schema::rc {

namespace {

// An identity document beside the first: type, number and photo file.
QVector<FieldDef> extraDocument(int n) {
    const QString k = QString::number(n);
    return {C("idname" + k, 40), C("idcno" + k, 20), C("idcphoto" + k, 40)};
}

// What the schedules read of a rental they find by vehicle, driver or return:
// the rental's period, department and number, and whether it came back.
const QStringList kScheduleCarries = {"rentdate", "deptno", "tradeno"};
const QStringList kScheduleCarriesWithReturn = kScheduleCarries + QStringList{"rtradeno"};

}  // namespace

TableDef routp() {
    QVector<FieldDef> f = {
        C("tradeno", 15),   // 租車單號, the key
        C("rentname", 40),  // rent type, by name
    };
    f << renterFields();
    f << QVector<FieldDef>{
        C("remark", 60),
        D("tradedate"),  // 處理日期
        C("ttime", 5),
        C("idname", 40),  // first identity document: type and number
        C("idcno", 20),
        C("deptno", 10),
        N("amount", 14, 4),  // sum of the lines
        I("taxmark"),        // 1 三聯, 2 二聯, 3 零稅
        N("tax", 14, 4),
        N("tamount", 14, 4),  // amount + tax
        C("salesno", 10),
        N("moneypay", 14, 4),  // running totals of the receipts' allocations
        N("discount", 14, 4),
        I("imaxno"),       // last line key issued
        C("rsalcno", 15),  // the reservation taken over
        D("rentdate"),     // out
        C("renttime", 5),
        D("retdate"),  // agreed return
        C("rettime", 5),
        N("rdayqty", 5, 1),  // rental days
        C("payway", 30),
        C("recpno", 10),
        C("crdno", 20),
        C("carno", 10),
        I("drimark"),  // with driver
        C("carbrand", 25),
        C("carsize", 20),
        C("carcap", 20),
        N("outmile", 10, 0),
        M("caplist"),
        M("rlist"),
        C("driverno", 10),
        M("picklist"),
        // The return that closed the rental, written by the return's save. Wide
        // enough for a typed return number.
        C("rtradeno", 15),
        D("rdate"),
        C("rtime", 5),
        N("addcash", 14, 4),  // the return's total
        N("drvpay", 14, 4),
        C("octmno", 10),
        C("octmname", 50),
        C("otel", 20),
        I("otranmk"),
        N("otpay", 14, 4),
        // One trip in the layout of a reservation's trip line.
        I("ppkno"),
        C("ptkno", 20),
        D("pmdate"),
        C("pmtime", 5),
        C("splace", 150),
        C("arrplace", 150),
        I("tripmark"),
        D("airdate"),
        C("airtime", 5),
        C("fightno", 20),
        C("capatn", 20),
        I("capqty"),
        C("captel", 20),
        C("camobtel", 20),
        C("rem", 60),
        N("exrate", 10, 4),
        C("curtype", 3),
        N("taxrate", 10, 2),
    };
    f << extraDocument(2) << extraDocument(3) << extraDocument(4);
    f << C("idcphoto", 40);  // photo of the first document
    f << extraDocument(5);
    // The rental query finds a customer's name anywhere in it through a trigram index.
    return {"rc",
            "routp",
            f,
            {tag("routpn", "tradeno"),
             // The write-off fetches a customer's open rentals; the browse sorts by customer.
             sortTag("routpc", "ctmno", "tradeno"),
             // The schedules, the availability lists and the counter read a vehicle's
             // or a driver's documents from a day on; the schedules find all they show
             // in the index.
             {"routpcar", "carno + DTOS(retdate)", {"carno", "retdate"}, false, false, kScheduleCarriesWithReturn},
             {"routpdrv", "driverno + DTOS(retdate)", {"driverno", "retdate"}, false, false, kScheduleCarriesWithReturn},
             // Rentals not yet returned, by vehicle: a vehicle still out is not free.
             {"routpopen", "rtradeno + carno + DTOS(retdate)", {"rtradeno", "carno", "retdate"}, false, false, kScheduleCarries},
             // The browse's other sorts, each followed by the number.
             sortTag("routpd", "tradedate", "tradeno"),
             sortTag("routpr", "rentname", "tradeno"),
             sortTag("routpm", "ctmname", "tradeno"),
             sortTag("routpv", "carno", "tradeno"),
             // The rental query by the clerk and by the reservation taken over.
             sortTag("routps", "salesno", "tradeno"),
             sortTag("routprs", "rsalcno", "tradeno")},
            {"ctmname"}};
}

TableDef roitem() {
    return {"rc",
            "roitem",
            {
                C("tradeno", 15),
                I("pkno"),           // line key, never reused within the rental
                N("line_no", 5, 1),  // 項次
                C("itemno", 10),     // charge item
                C("unit", 4),
                N("tradeqty", 13, 4),
                N("saleprice2", 14, 4),  // list price
                N("discrate", 10, 4),    // percent of the list price
                N("saleprice", 14, 4),   // unit price
                N("gamount", 14, 4),
                C("rem", 60),
                C("ctmno", 10),  // copies of the header, written at save
                C("salesno", 10),
                C("deptno", 10),
                D("tradedate"),
                C("carno", 10),
                C("curtype", 3),
                N("exrate", 10, 4),
            },
            {lineTag("roitemn", "tradeno")}};
}

// A million rentals are not held in memory: the window reads the rental it shows.
ViewDef routp_v() { return keyedView("routp_v", "routp", "tradeno"); }
ViewDef routp_sv() { return seekView("routp_sv", "routp", "tradeno"); }
ViewDef roitem_v() { return lineView("roitem_v", "roitem", "tradeno", "routp_v", {"line_no"}, {"tradeno", "pkno"}); }

}  // namespace zv::schema::rc
