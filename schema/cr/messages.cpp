// The record of calls, messages and service events. The table carries a wider,
// general layout than the message windows use.
#include "crtables.h"

namespace zv::schema::cr {

using namespace decl;

TableDef svevent() {
    QVector<FieldDef> f = {
        C("tradeno", 10),                                              // 留言單號, not unique by itself
        D("tradedate"),                                                // 留言日期
        C("tradetime", 20),                                            // 留言時間, text: hh:mm or hh:mm:ss
        C("gsno", 25),      C("ctmno", 10),                            // 客戶代號
        C("csno", 10),      C("goodno", 20),        C("ctmname", 50),  // 名稱
        C("attention", 30),                                            // 聯絡人
        C("tel", 20),                                                  // 電話
        C("fax", 20),                                                  // 傳真
        C("address", 60),                                              // 公司地址
        C("email", 50),                                                // E-MAIL
        M("askmemo"),                                                  // 留言
        C("whyno", 10),     C("kindno", 10),        N("svtype", 1, 0),
        M("wksos"),  // 回覆
        N("wkhour", 10, 0), N("qsaleprice", 14, 4), D("qdatadate"),    N("saleprice", 14, 4),
        D("clsdate"),        // 結案日期
        N("clsmark", 1, 0),  // 已結案
        C("salesno", 10),    // 轉交人員
        C("crdno", 20),     N("nowuse", 14, 4),     M("quottext"),     C("agentno", 10),
        D("agedate"),       M("agetext"),           C("ctmkind", 10),  C("nctmname", 50),
        C("natten", 30),    C("naddr", 60),         C("natel", 20),    C("nafax", 20),
        C("nemail", 50),    M("newtext"),           C("psalesno", 10),                     // 留言業務
        M("saletext"),      D("saledate"),          M("remark"),       C("datatype", 20),  // 處理狀況
        C("tsalesno", 10),                                                                 // 建檔人員
        C("clsdata", 40),   C("goodname", 40),      D("sdatadate"),    D("rdate"),
        C("datatime", 15),
        I("impmark"),  // urgency
        C("applyno", 25),
        D("svokdate"),  // 預計回覆日期
        C("oktime", 15),
    };
    f << numbered(I("ck"), 42, 2);
    f << numbered(C("note", 30), 4);
    f << QVector<FieldDef>{
        C("note5", 150), N("fixtime", 10, 1), C("supno", 10),  // 廠商代號
    };
    return {"cr",
            "svevent",
            f,
            {tag("traden", "tradeno"), tag("gsn", "gsno"), tag("ctmn", "ctmno"), tag("goodn", "goodno"),
             // The browse's sorts.
             sortTag("svdaten", "tradedate", "tradeno"), sortTag("svnamen", "ctmname", "tradeno"),
             sortTag("svteln", "tel", "tradeno"), sortTag("svsalesn", "salesno", "tradeno"),
             // The message board's order, so that a page of open messages needs no sort.
             sortTag("svboardn", "tradedate", "tradetime")}};
}

ViewDef svevent_sv() { return seekView("svevent_sv", "svevent", "tradeno"); }

// The open messages, by date and then time as text, for the message board.
ViewDef svevent_tv() {
    return {.name = "svevent_tv",
            .family = ViewFamily::Work,
            .table = "svevent",
            .order = {"tradedate", "tradetime"},
            .where = "clsmark <> 1"};
}

}  // namespace zv::schema::cr
