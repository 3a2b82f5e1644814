// Car brands with their model lines, vehicle kinds, colours and engine oils: the
// lists from which vehicle descriptions are picked (by name, not by code).
#include "rvtables.h"

namespace zv::schema::rv {

using namespace decl;

TableDef carmodel() {
    return {"rv",
            "carmodel",
            {
                C("mtradeno", 10),   // 編號, the brand's key
                D("datadate"),       // 建檔日期
                C("carbrand", 25),   // 廠牌
                C("ecarbrand", 25),  // 英文
                I("imaxno"),         // last pkno issued to the brand's lines
            },
            {tag("carmodeln", "mtradeno"), sortTag("carmodeld", "datadate", "mtradeno"),
             sortTag("carmodelb", "carbrand", "mtradeno"), sortTag("carmodele", "ecarbrand", "mtradeno")}};
}

TableDef carmitem() {
    return {"rv",
            "carmitem",
            {
                C("mtradeno", 10), D("datadate"), C("carbrand", 25), C("ecarbrand", 25), N("line_no", 5, 0),  // 項次
                C("cartype", 20),                                                                             // 車型類別
                C("carsize", 20),                                                                             // 車型
                C("carcap", 20),                                                                              // 排氣量
                C("remark", 60),                                                                              // 備註
                C("udfrem1", 20), C("udfrem2", 20), C("udfrem3", 20),
                I("pkno"),  // 序, the line key within the brand
            },
            {{"caritempk", "mtradeno + STR(pkno,10)", {"mtradeno", "pkno"}, true}}};
}

TableDef carkind() {
    return {"rv",
            "carkind",
            {
                C("ckdno", 10),    // 車輛代號
                C("ckdname", 20),  // 車輛種類
                I("carchktype"),   // 驗車方式, 0 to 3
            },
            {tag("carkindn", "ckdno"), tag("carkindm", "ckdname")}};
}

TableDef colortype() {
    return {"rv",
            "colortype",
            {
                C("colorno", 10),    // 顏色代號
                C("colorname", 20),  // 顏色
            },
            {tag("colortypen", "colorno"), tag("colortypem", "colorname")}};
}

TableDef caroil() {
    return {"rv",
            "caroil",
            {
                C("oilno", 10),    // 機油代號
                C("oilname", 20),  // 機油名稱
                C("unit", 4),      // 單位
                N("updmark", 1, 0),
            },
            {tag("caroiln", "oilno"), tag("caroilm", "oilname")}};
}

ViewDef carmodel_v() { return editView("carmodel_v", "carmodel", "mtradeno"); }

ViewDef carmitem_v() {
    return lineView("carmitem_v", "carmitem", "mtradeno", "carmodel_v", {"mtradeno", "pkno", "line_no"},
                    {"mtradeno", "line_no", "pkno"});
}

ViewDef carmodel_sv() { return seekView("carmodel_sv", "carmodel", "mtradeno"); }
ViewDef colortype_v() { return editView("colortype_v", "colortype", "colorno"); }
ViewDef caroil_v() { return editView("caroil_v", "caroil", "oilno"); }
ViewDef carkind_v() { return editView("carkind_v", "carkind", "ckdno"); }

}  // namespace zv::schema::rv
