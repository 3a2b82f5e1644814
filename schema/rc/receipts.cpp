// Receipts and their allocation lines: what a customer settled, in which ways, on
// which rentals and returns.
#include "rctables.h"

namespace zv::schema::rc {

TableDef rcashin() {
    return {"rc",
            "rcashin",
            {
                C("cashino", 15),                           // 沖帳序號, the receipt's key, unique
                D("datadate"),        C("tradeno", 15),     // the rental it was taken for
                C("rtradeno", 15),                          // the return it was taken for
                C("deptno", 10),      N("cashpay", 14, 4),  // cash
                N("tranpay", 14, 4),                        // bank transfer
                N("spay", 14, 4),                           // postal giro
                N("ttpay", 14, 4),                          // remittance
                C("salesno", 10),     N("crdpay", 14, 4),   // credit card
                N("checkpay", 14, 4),                       // cheque, its face amount
                N("othpay", 14, 4),                         // other; at the counter minus the change
                N("dispay", 14, 4),                         // discount
                N("prepay", 14, 4),                         // from the prepaid balance
                N("totpay", 14, 4),                         // sum of the nine
                N("totamo", 14, 4),                         // receivable of the documents settled
                N("tottpay", 14, 4),                        // allocated total
                M("carlist"),                               // car numbers of the documents, each followed by ","
                M("remark"),          C("tranrem", 40),    C("srem", 40),   C("ttno", 40),      C("cardno", 40),
                C("checkno", 10),  // cheque
                D("cashdate"),        C("paybank", 40),    D("paydate"),    N("cashday", 3, 0), D("pcashdate"),
                L("outplace"),        C("othrem", 40),     C("disrem", 40), C("psalesno", 10),  // clerk
                C("curtype", 3),      N("exrate", 10, 4),  C("ctmno", 10),  C("ctmname", 50),   C("tel1", 20),
                C("mobtel", 20),      C("cashno", 15),  // the cash-book entry posted for it
            },
            // The one tag of rc that enforces: a receipt number is stored once. Then
            // the browse's sorts, each followed by the number.
            {{"rcashinn", "cashino", {"cashino"}, true},
             sortTag("rcashind", "datadate", "cashino"),
             sortTag("rcashint", "tradeno", "cashino"),
             sortTag("rcashinr", "rtradeno", "cashino"),
             sortTag("rcashinc", "ctmno", "cashino"),
             sortTag("rcashinm", "ctmname", "cashino"),
             sortTag("rcashins", "psalesno", "cashino")},
            // The receipt query finds a customer's name anywhere in it through a trigram index.
            {"ctmname"}};
}

TableDef rcashtra() {
    return {"rc",
            "rcashtra",
            {
                C("cashino", 15), C("tradeno", 15),  // the rental settled
                C("rtradeno", 15),                   // else the return settled
                N("tdis", 14, 4),                    // discount part
                N("tpay", 14, 4),                    // taken off the open balance, discount included
            },
            {{"rcashtran", "cashino + tradeno + rtradeno", {"cashino", "tradeno", "rtradeno"}, false}}};
}

namespace {
const QStringList kAllocationKey = {"cashino", "tradeno", "rtradeno"};
}

ViewDef rcashin_v() { return editView("rcashin_v", "rcashin", "cashino"); }
ViewDef rcashtra_v() { return lineView("rcashtra_v", "rcashtra", "cashino", "rcashin_v", {}, kAllocationKey); }
ViewDef rcashin_sv() { return seekView("rcashin_sv", "rcashin", "cashino"); }
ViewDef rcashin_uv() { return postingView("rcashin_uv", "rcashin", {"cashino"}, {"cashino"}); }
ViewDef rcashtra_uv() { return postingView("rcashtra_uv", "rcashtra", {}, kAllocationKey); }

}  // namespace zv::schema::rc
