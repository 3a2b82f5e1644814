// To-do items.
#include "crtables.h"

namespace zv::schema::cr {

using namespace decl;

TableDef wkmsg() {
    return {"cr",
            "wkmsg",
            {
                C("tradeno", 20),    // 待辦單號, unique among live items
                C("kindno", 30),     // 待辦類別
                D("tradedate"),      // 建檔日期
                C("tradetime", 15),  // 建檔時間, text
                C("wksub", 120),     // 待辦主旨
                M("wkmemo"),         // 待辦內容
                M("ntflister"),      // 通知人員
                M("keepmemo"),       // 處理說明
                M("okmemo"),         // 結案說明
                C("tsalesno", 10),   // 建檔人員
                C("salesno", 10),    // 處理人員
                C("chsalesno", 10),  // 轉交人員
                D("pshipdate"),      // 預計完成
                C("pshiptime", 15),  // 預計時間
                I("impmark"),        // 急迫度, 0 to 9
                D("rcdate"),         // 接單日期
                C("rctime", 15),     // 接單時間
                C("msgtype", 30),    // 處理狀況
                I("okmark"),         // 已結案
                D("okdate"),         // 結案日期
                C("oktime", 15),     // 結案時間
                N("wkhour", 10, 2),  // 處理時數
            },
            {{"wkmsgn", "tradeno", {"tradeno"}, true},
             tag("wkmsgd", "tradedate"),
             // The browse's sorts and the query by creator.
             sortTag("wkmsgds", "tradedate", "tradeno"),
             sortTag("wkmsgs", "salesno", "tradeno"),
             sortTag("wkmsgo", "okdate", "tradeno"),
             sortTag("wkmsgt", "tsalesno", "tradeno")}};
}

// The open items, for the to-do board; never written back.
ViewDef wkmsg_tv() { return {.name = "wkmsg_tv", .family = ViewFamily::Work, .table = "wkmsg", .where = "okmark <> 1"}; }

ViewDef wkmsg_sv() { return seekView("wkmsg_sv", "wkmsg", "tradeno"); }

}  // namespace zv::schema::cr
