/*
 * Draws the discount and the total down together in one pass over the rows; the tpay of a row
 * includes its tdis.
 */
#include "allocation.h"

namespace zv::purchasing {

void autoAllocate(QVector<AllocationRow>& rows, Decimal dispay, Decimal totpay) {
    for (auto& row : rows) {
        const Decimal balance = row.balance;
        Decimal money;
        if (dispay >= balance) {
            row.tdis = balance;
            dispay -= balance;
            totpay -= balance;
        } else {
            row.tdis = dispay;
            dispay = 0;
            if (totpay >= balance) {
                // With balance 100, dispay 30 and totpay 150, money is 70, tpay is 100 and 50 is
                // left for the next row.
                money = balance - row.tdis;
                totpay -= balance;
            } else {
                money = totpay - row.tdis;
                totpay = 0;
            }
        }
        row.tpay = row.tdis + money;
        if (totpay <= 0) break;
    }
}

}  // namespace zv::purchasing
