#pragma once
// The settlement walk that write-offs of suppliers and of customers share.
#include "services/decimal.h"

#include <QVector>

namespace zv::purchasing {

// The automatic allocation of a new write-off: spreads its discount `dispay`, then the
// rest of its total `totpay`, over the purchase rows in order, each up to its open
// balance, and stops once the total is used.
struct AllocationRow {
    Decimal balance;  // the purchase's open balance
    Decimal tdis;
    Decimal tpay;
};
void autoAllocate(QVector<AllocationRow>& rows, Decimal dispay, Decimal totpay);

}  // namespace zv::purchasing
