#pragma once
// Customer prepayments (table preout): their total, their contribution to the
// customer's prepaid balance and the postings of their save and deletion.
#include "services/db/database.h"
#include "services/decimal.h"

#include <QDate>
#include <QString>

#include <optional>

namespace zv::receivables {

struct PrepayAmounts {
    Decimal cashpay, chkpay, ttpay, crdpay, subpay;
};

// The total prepaid (`preamt`): every payment kind and the bonus.
Decimal preamt(const PrepayAmounts& a);

// The expected clearing date of a cheque (`pcashdate`).
QDate pcashdate(const QDate& cashdate, int cashday);

// A prepayment as its save and deletion need it.
struct Prepayment {
    QString cashino;
    QString ctmno;
    Decimal preamt;
    Decimal exrate = 1;
    QString cashno;  // the cash-book entry it posted; blank when none
};

// A stored prepayment by number: read before its save or deletion.
std::optional<Prepayment> readPrepayment(db::Database& db, const QString& cashino);

// What a prepayment adds to its customer's prepaid balance, in local currency.
Decimal prepayContribution(const Prepayment& p, int amountDecimals);

// Inside the save's transaction: moves the prepayment's contribution from how it
// was stored (none for a new one) to the customer it names now.
void postPrepaymentSave(db::Database& db, const std::optional<Prepayment>& stored, const Prepayment& current,
                        int amountDecimals);
// Inside the deletion's transaction: takes the contribution off its customer.
void postPrepaymentDelete(db::Database& db, const Prepayment& stored, int amountDecimals);

}  // namespace zv::receivables
