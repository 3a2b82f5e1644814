// Repair orders: the header, its part and labour lines and its service items, all
// three carrying the order's number.
#include "rvtables.h"

namespace zv::schema::rv {

using namespace decl;

// The order number tradeno ties the three tables together, and each declares it ten characters
// wide, so a change of width has to be made in all three. The header also keeps two separate line
// counters: imaxno for orvitem and smaxno for orvitems. The same pkno can therefore occur in both
// line tables of one order, and a line is identified only by its table together with tradeno and
// pkno.
TableDef outrv() {
    // The psamount, pwamount and pdamount fields carry four decimals, amount and tamount three,
    // and tax none. A total built from the finer fields has to be rounded to its own field's scale
    // before it can be compared with the stored value.
    return {"rv",
            "outrv",
            {
                C("tradeno", 10),                            // 進廠單號
                C("salcno", 10),      C("ctmno", 10),        // 車主代號, the customer charged
                D("tradedate"),                              // 入廠日期
                C("recpno", 10),                             // 發票號碼
                C("addresss", 50),    N("taxmark", 1, 0),    // 外加稅
                N("amount", 14, 3),                          // 應收小計
                N("tax", 10, 0),                             // whole number
                C("salesno", 10),                            // 業務人員
                C("stno", 10),        N("moneypay", 14, 3),  // 已收金額
                N("discount", 14, 3),                        // 收款折讓
                N("tpay", 14, 3),     N("tdis", 14, 3),     C("clsmark", 1),   N("tamount", 14, 3),  // 應收總計
                N("unpay", 13, 3),    C("remark", 50),      C("monthsec", 10),                       // 帳款月份
                C("sendtype", 12),    C("signo", 2),        C("sender", 10),   N("discrate", 10, 4),
                C("accno", 10),       C("invono", 10),      C("curtype", 3),   N("exrate", 10, 4),
                N("oamount", 14, 4),  C("payment", 30),     C("rpmonth", 6),   C("carno", 10),  // 車牌號碼
                C("intime", 10),                                                                // 入廠時間
                C("rvdest", 60),                                                                // 進廠原因
                N("inmile", 10, 0),                                                             // 進廠里程
                D("poutdate"),                                                                  // 預計出廠
                M("rvsug"),                                                                     // 維修建議
                N("psamount", 14, 4),                                                           // 零件
                N("pwamount", 14, 4),                                                           // 工資
                N("pdamount", 14, 4),                                                           // 折扣
                D("foutdate"),                                                                  // 出廠日期
                C("fouttime", 10),                                                              // 出廠時間
                D("fdbdate"),                                                                   // 結帳日期
                C("fdbmark", 1),
                M("rvchk"),         // 檢查項目
                I("imaxno"),        // highest orvitem.pkno given out
                C("pouttime", 10),  // 預出時間
                C("rvkindno", 20),  // 維修類別
                N("amtcost", 14, 4),
                I("chk5k"),       // 保養
                I("smaxno"),      // highest orvitems.pkno given out
                C("deptno", 10),  // 部門代號
                C("supno", 10),   // 維修廠商
            },
            // The browse's sorts and the vehicle's history read through their own tags.
            {sortTag("outrvd", "tradedate", "tradeno"),
             {"outrvn", "tradeno", {"tradeno"}, true},
             sortTag("outrvc", "carno", "tradeno"),
             sortTag("outrvf", "foutdate", "tradeno")}};
}

// Part and labour lines repeat header fields such as tradedate, ctmno, carno, curtype and exrate
// under the same names and types as in outrv. With the date held on the line itself, the orvitemd
// tag can order lines by date without reading their headers.
TableDef orvitem() {
    // The key joins tradeno with pkno written as text five places wide. The padding keeps text
    // order equal to number order: 9 becomes four blanks and a 9, which sorts before three blanks
    // and 10. Five places hold a pkno up to 99999.
    return {"rv",
            "orvitem",
            {
                C("tradeno", 10),       C("salcno", 10),    C("ctmno", 10),     N("line_no", 5, 1),  // 項次
                D("tradedate"),         C("goodno", 20),                                             // 零件編號
                N("saleprice", 14, 4),                                                               // 單價
                N("tradeqty", 13, 3),                                                                // 數量
                N("cost", 14, 4),                                                                    // 單位進價成本
                N("discrate", 10, 4),                                                                // 折扣%
                N("saleprice2", 14, 4), N("pquan1", 10, 4), N("pquan2", 10, 4), N("pqty1", 13, 3),  N("pqty2", 13, 3),
                N("pqty4", 13, 3),      C("punit1", 4),     C("punit2", 4),     C("unit", 4),       C("rem", 60),  // 備註
                N("osaleprice", 14, 4), N("gcost", 14, 4),  N("smark", 1, 0),   C("ctmgno", 20),    C("gmark", 1),
                N("exrate", 10, 4),     C("curtype", 3),    D("shipdate"),      C("recpno", 10),    I("pkno"),
                C("rvdeptname", 20),   // 維修部門
                N("disprice", 14, 4),  // 折扣額
                N("wkprice", 14, 4),   // 工資金額
                N("gamount", 14, 4),   // 金額合計
                C("rvsalesno", 10),    // 維修人員
                C("supno", 10),        // 廠商代號
                C("stno", 10),         // 庫別代號
                C("carno", 10),
            },
            {{"orvitempk", "tradeno + STR(pkno,5)", {"tradeno", "pkno"}, true}, tag("orvitemd", "tradedate")}};
}

// Service items are numbered from the header's smaxno, not from imaxno.
TableDef orvitems() {
    // The orvitemsk tag covers the same pair of fields as orvitempk but passes false, the value
    // that tag() gives a regular tag, where orvitempk passes true. The second tag, on tradeno
    // alone, matches the field by which orvitems_v selects its rows.
    return {"rv",
            "orvitems",
            {
                C("tradeno", 10),
                D("tradedate"),
                C("carno", 10),
                C("ctmno", 10),
                I("pkno"),
                N("line_no", 5, 1),
                C("sopino", 100),
                C("sopiname", 100),
                C("sopiname2", 100),
                C("remark", 100),
                M("sopmemo"),
                C("goodno", 20),
                N("tradeqty", 13, 3),
                C("sopunit", 10),
            },
            {{"orvitemsk", "tradeno + STR(pkno,5)", {"tradeno", "pkno"}, false}, tag("orvitemsn", "tradeno")}};
}

// Both line views name this view as their header, so moving to another order here changes which
// lines they select. Renaming it means changing orvitem_v and orvitems_v too.
ViewDef outrv_v() { return editView("outrv_v", "outrv", "tradeno"); }
// Order numbers are text, so the seek compares characters: from a key of 5 it includes 7 but not
// 10.
ViewDef outrv_sv() { return seekView("outrv_sv", "outrv", "tradeno"); }

// Opened empty; the history window appends one vehicle's orders into it, newest first.
ViewDef outrv_cv() { return {.name = "outrv_cv", .family = ViewFamily::List, .table = "outrv", .order = {"tradedate"}}; }

ViewDef orvitem_v() { return lineView("orvitem_v", "orvitem", "tradeno", "outrv_v", {"line_no"}, {"tradeno", "pkno"}); }

// The lines of the order whose number the history window sets as its key value.
ViewDef orvitem_cv() {
    // Unlike orvitem_v, this view names no header view, so moving through outrv_v does not choose
    // its rows. It also sets neither key fields nor sendUpdates.
    return {.name = "orvitem_cv",
            .family = ViewFamily::List,
            .table = "orvitem",
            .rows = ViewRows::KeyEquals,
            .paramField = "tradeno",
            .order = {"line_no"}};
}

// The order number comes from outrv_v just as for orvitem_v, so the two line views show the same
// order side by side.
ViewDef orvitems_v() { return lineView("orvitems_v", "orvitems", "tradeno", "outrv_v", {"line_no"}, {"tradeno", "pkno"}); }

}  // namespace zv::schema::rv
