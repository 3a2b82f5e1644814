// Work tables of the schedules and of the counter's lists. They never hold rows:
// each window fills its own copy of the view and nothing is written back.
#include "rctables.h"

namespace zv::schema::rc {

namespace {

// One schedule row: the vehicle or driver, a cell per day ("☆" reserved, "★"
// rented), every document number of the row, and the numbers of days 1 to 7.
TableDef scheduleTable(const QString& name, const QString& key) {
    QVector<FieldDef> f = {C(key, 10)};
    f << numbered(C("sec", 4), 31);
    f << C("secmemo", 150);
    f << numbered(C("sersalc", 60), 7);
    return {"rc", name, f, {}};
}

}  // namespace

TableDef vehisch() { return scheduleTable("vehisch", "carno"); }
TableDef drvsch() { return scheduleTable("drvsch", "driverno"); }

TableDef unret() {
    return {"rc",
            "unret",
            {
                I("retmark"),  // the ticked row
                D("rentdate"),
                C("carno", 10),
                C("ctmname", 60),
                C("tel1", 20),  // as wide as the rental's, so no number is cut short
                C("mobtel", 20),
                D("retdate"),
                C("rettime", 5),
                C("tradeno", 15),
            },
            {}};
}

TableDef unrent() {
    return {"rc",
            "unrent",
            {
                I("rentmark"),  // the ticked row
                C("carno", 10), C("carbrand", 25), C("carsize", 20), C("colorname", 20),
                D("rentdate"),   // the vehicle's next reservation
                I("rentcount"),  // free vehicles of the group
                C("ckdname", 20), C("carcap", 20),
                I("unrent"),  // 1 on every free vehicle
            },
            {}};
}

ViewDef vehisch_tv() { return workView("vehisch_tv", "vehisch", {"carno"}); }
ViewDef drvsch_tv() { return workView("drvsch_tv", "drvsch", {"driverno"}); }
ViewDef unrent_tv() { return workView("unrent_tv", "unrent", {}); }
ViewDef unret_tv() { return workView("unret_tv", "unret", {}); }
ViewDef unrent2_tv() { return workView("unrent2_tv", "unrent", {}, {"carbrand", "carsize", "ckdname", "carcap", "rentcount"}); }
ViewDef unrent3_tv() { return workView("unrent3_tv", "unrent", {}, {"rentmark", "carno", "colorname", "rentdate"}); }

}  // namespace zv::schema::rc
