// The vehicle register. Fields 3 to 67 repeat the customer table's layout (same
// names, types and order); of those the vehicle window uses only a few.
#include "rvtables.h"

namespace zv::schema::rv {

using namespace decl;

TableDef ctmr() {
    QVector<FieldDef> f = {
        C("carno", 10),    // 車牌編號, the vehicle's key
        C("ckdname", 20),  // 車輛種類
        // Owner block, customer layout.
        C("ctmno", 10),      // 車主編號
        C("ctmname", 50),    // 車主名稱
        C("shortname", 10),  // 車主簡稱
        C("tel1", 20),       // 電話
        C("tel2", 20),
        C("fax1", 20),
        C("fax2", 20),
        C("mobtel", 20),  // 行動電話
        C("email", 50),
        C("addresss", 60),  // 車主地址
        C("addresss2", 60),
        C("addresss3", 60),
        C("addressc", 60),  // 公司地址
        C("addressr", 60),
        C("attention", 30),
        C("president", 30),
        C("payment", 40),
        N("paytype", 1, 0),
        N("payday", 3, 0),
        C("idno", 8),  // 統一編號
        N("debtday", 2, 0),
        N("credit", 10, 0),
        N("usecredit", 10, 0),
        N("debt", 14, 3),
        M("rem"),  // 車況說明
        N("initdebt", 14, 3),
        N("discrate", 10, 4),
        C("areano", 10),
        C("salesno", 10),
        N("outside", 1, 0),
        C("placeno", 10),
        D("datadate"),  // 建檔日期
        C("kindno", 10),
        N("ctmkindno", 1, 0),
        C("ectmname", 50),
        C("abbrname", 10),
        C("contact1", 20),
        C("contact2", 20),
        C("contact3", 20),
        C("sendtel1", 20),
        C("sendtel2", 20),
        C("sendtel3", 20),
        N("basevalue", 10, 0),
        D("startdate"),  // 領牌日
        C("curtype", 3),
        M("tbkname"),
        C("taccount", 20),
        C("cur_p", 3),
        N("prepay", 14, 4),
        C("dts", 12),
        C("website", 50),
        C("gradeno", 10),  // 等級
        C("markno", 10),
        C("comeinno", 10),
        N("okrate", 14, 4),
        C("countryno", 10),
        C("seqno", 4),
    };
    f << numbered(C("udcname", 20), 5);
    f << QVector<FieldDef>{
        D("birthdate"),     // 出生日期
        C("pidno", 10),     // 身分證號
        C("ctmname2", 60),  // 公司
        // The vehicle itself.
        C("carbrand", 25),                     // 車輛廠牌
        C("carsize", 20),                      // 車型
        C("engno", 20),                        // 引擎代號
        C("telc", 20),                         // 公司電話
        C("wayunit", 10),                      // 里程單位, "km" or "mi"
        C("carcap", 20),                       // 排氣量
        C("rsupname", 60),                     // 保險公司
        C("carid", 25),                        // 車身碼
        C("rtypename", 40), C("oilname", 20),  // 使用機油
        N("ramount", 14, 4),                   // 保險金額
        N("svmonth", 5, 2),                    // 保養週期 (months)
        C("colorname", 20),                    // 顏色
        D("rexpdate"), C("yearno", 10),        // 年份
        D("rchkdate"),                         // 下次驗車日
        C("cardrv", 20),                       // 駕駛人
        D("lastin"),                           // 最近進廠日
        D("rvlastin"),                         // 最近保養日
        I("sendmk"),                           // 外調車輛
        I("stopmk"),                           // 停租中
        C("photo1", 60), C("photo2", 60),
        I("capacity"),          // 乘坐人數
        D("exdate"),            // 換照日期
        N("dayprice", 14, 4),   // 日租車價
        N("rentprice", 14, 4),  // 包租車價
        M("rem2"),              // 備註
        N("ramount2", 14, 4),   // 保險金額, second pair
        D("enbdate"),           // 強制險 from
        D("enedate"),           //        to
        D("randbdate"),         // 任意險 from
        D("randedate"),         //        to
        C("rsupname2", 60),     // 保險公司, second pair
        M("rrem"),              // 保險註記
    };
    QVector<TagDef> tags{tag("ctmrn", "carno")};
    // The browse's sorts, each followed by the plate number.
    const QStringList sorts{"ctmname",  "pidno",   "tel1",   "mobtel",    "startdate", "ckdname",
                            "carbrand", "carsize", "carcap", "colorname", "yearno"};
    for (const QString& s : sorts) tags << sortTag("ctmr" + s, s, "carno");
    return {"rv", "ctmr", f, tags};
}

ViewDef ctmr_sv() { return seekView("ctmr_sv", "ctmr", "carno"); }
// The register checks every field it read, so a vehicle another workstation (or a
// repair order) changed meanwhile fails the save instead of being overwritten.
ViewDef ctmr_v() {
    ViewDef v = keyedView("ctmr", "ctmr", "carno");
    for (const FieldDef& f : ctmr().fields)
        if (!v.keyFields.contains(f.name)) v.keyFields << f.name;
    return v;
}

}  // namespace zv::schema::rv
