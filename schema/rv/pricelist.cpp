// The rental price list: one entry per brand, model and engine size, with day,
// weekday and day-count tier prices, and its special prices per period and customer.
#include "rvtables.h"

namespace zv::schema::rv {

using namespace decl;

TableDef carcharge() {
    QVector<FieldDef> f = {
        C("chargeno", 15),      // 價目編號, the entry's key
        D("datadate"),          // 異動日期
        C("carbrand", 25),      // 車輛廠牌
        C("carsize", 20),       // 車型
        C("carcap", 20),        // 排氣量
        N("dayprice", 14, 4),   // 日租費用, one day without a driver
        N("rentprice", 14, 4),  // 包租費用, one day with a driver
        N("ekmcharge", 14, 4),  // 超出公里
        N("eticharge", 14, 4),  // 超時費用
    };
    // Weekdays 1 (Monday) to 7 (Sunday): percentage, price without and with a driver.
    f << numbered(N("wdisc", 10, 4), 7) << numbered(N("wdcharge", 14, 4), 7) << numbered(N("wrcharge", 14, 4), 7);
    // Day-count tiers 1 to 7: lowest total of days, percentage, prices.
    f << numbered(I("damount"), 7) << numbered(N("ddisc", 10, 4), 7) << numbered(N("ddcharge", 14, 4), 7)
      << numbered(N("drcharge", 14, 4), 7);
    f << QVector<FieldDef>{
        M("rem"),        // 備註
        I("holidaymk"),  // special prices in use
        I("imaxno"),     // last pkno issued to the special prices
        I("dmk"),        // weekday prices in use
        I("muldmk"),     // day-count tiers in use
    };
    return {"rv",
            "carcharge",
            f,
            {tag("carchargen", "chargeno"), sortTag("carcharged", "datadate", "chargeno"),
             sortTag("carchargeb", "carbrand", "chargeno"), sortTag("carcharges", "carsize", "chargeno")}};
}

TableDef carchargei() {
    return {"rv",
            "carchargei",
            {
                N("line_no", 5, 1),                                           // 項次
                D("begindate"),                                               // 啟始日期, empty: open towards the past
                D("enddate"),                                                 // 終止日期, empty: covers no day
                N("disc", 10, 4),                                             // 折數%
                N("dcharge", 14, 4),                                          // 日租費用
                N("rcharge", 14, 4),                                          // 包租費用
                C("rem", 100),                                                // 備註
                I("pkno"), C("chargeno", 15), D("datadate"), C("ctmno", 10),  // the customer the price is for
            },
            // The rent calculation reads the special prices of its entries by number.
            {tag("carchargein", "chargeno")}};
}

ViewDef carchargei_v() {
    return lineView("carchargei_v", "carchargei", "chargeno", "carcharge_v", {"line_no"}, {"pkno", "chargeno"});
}

ViewDef carcharge_sv() { return seekView("carcharge_sv", "carcharge", "chargeno"); }
// Read one entry at a time by its number, as the register moves from key to key.
ViewDef carcharge_v() { return keyedView("carcharge_v", "carcharge", "chargeno"); }

}  // namespace zv::schema::rv
