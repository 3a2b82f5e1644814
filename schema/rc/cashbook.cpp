// The cash book: income and expense entries by account, typed or posted by receipts,
// prepayments and supplier write-offs.
#include "rctables.h"

namespace zv::schema::rc {

TableDef cash() {
    return {"rc",
            "cash",
            {
                C("tradeno", 10),  // 收支單號, the key
                D("datadate"),
                N("tpricea", 14, 2),  // income, sum of the lines
                N("tpriceb", 14, 2),  // expense, sum of the lines
                C("cashino", 10),     // the prepayment that posted it
                C("cashino2", 15),    // the receipt or supplier write-off that posted it
                C("deptno", 10),
            },
            // cashino2: the receipt's entry is found by it when the receipt is saved.
            // datadate: the reports' periods and the first and last date they offer.
            {tag("cashn", "tradeno"), tag("cashino2n", "cashino2"), tag("cashd", "datadate")}};
}

TableDef cashi() {
    TableDef t{"rc",
               "cashi",
               {
                   C("tradeno", 10),
                   N("line_no", 5, 1),
                   C("itemno", 10),  // account, a charge item
                   C("rem", 50),
                   N("tpricea", 14, 2),  // income
                   N("tpriceb", 14, 2),  // expense
                   C("checkno", 10),     // cheque
                   D("cashdate"),
                   C("paybank", 40),    // as wide as the receipts' bank
                   N("amount", 14, 4),  // the cheque's face amount, as wide as the documents' cheques
                   D("datadate"),       // the entry's date; the reports select lines by it
                   C("ctmno", 10),
                   C("goodno", 20),
                   C("cashino", 10),  // the header's back links
                   C("cashino2", 15),
                   C("ctmname", 50),
               },
               // The browse's sorts, each with the entry number after it; the date's also
               // serves the reports' periods.
               {tag("cashin", "tradeno"), sortTag("cashid", "datadate", "tradeno"), sortTag("cashiitem", "itemno", "tradeno"),
                sortTag("cashictm", "ctmno", "tradeno"), sortTag("cashiname", "ctmname", "tradeno")}};
    // The ledger's opening balance: income and expense before its first day.
    t.monthSums = {"datadate", {"tpricea", "tpriceb"}};
    return t;
}

// A cash book grows large: the window holds the entry it shows and moves from number to number.
ViewDef cash_v() { return keyedView("cash_v", "cash", "tradeno"); }
ViewDef cash_sv() {
    ViewDef v = seekView("cash_sv", "cash", "tradeno");
    v.fields = {"tradeno", "datadate", "tpricea", "tpriceb", "cashino", "cashino2"};
    return v;
}
ViewDef cashi_v() { return lineView("cashi_v", "cashi", "tradeno", "cash_v", {"tradeno", "line_no"}, {"tradeno", "line_no"}); }

}  // namespace zv::schema::rc
