#pragma once
// Settlement of what is owed to suppliers: a supplier write-off (`cashout`) settles
// purchases through its rows in `cashotra` and offsets purchase returns through its
// rows in `cashotrb`. While a write-off stands its rows are counted in the settled
// amounts of those documents.
#include "modules/shared/allocation.h"

#include "services/db/database.h"
#include "services/decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

namespace zv::purchasing {

struct PurchaseAllocation {
    QString tradeno;  // the purchase
    Decimal tdis;     // the part given as discount
    Decimal tpay;     // the amount settled, discount included
};

// The rows of one write-off: the purchases it settles and the returns it offsets.
struct WriteOffRows {
    QVector<PurchaseAllocation> purchases;
    QStringList returns;
};

// The rows that the tables hold for a write-off: read before its save or deletion.
WriteOffRows storedWriteOff(db::Database& db, const QString& cashino);

// Inside the save's transaction: takes back what the stored rows counted in their
// purchases and returns, then counts the current rows. A deletion passes no current
// rows. Rows without a document number, purchase rows settling 0 and documents no
// longer on file are passed over. Every document touched gets its open balance
// `unpay` and its settled mark `clsmark` again from the stored amounts. Between the
// two steps, purchases the current rows settle for more than they still owe are put
// to `confirm` as one question (the save's confirm: a no rolls the save back).
void replaceWriteOff(db::Database& db, const WriteOffRows& stored, const WriteOffRows& current,
                     const std::function<void(const QString&)>& confirm = {}, int decimals = 0);

// The open balance `unpay` and the settled mark `clsmark` of the stored purchase or
// purchase return `tradeno` of table `t` (inp, inpback), from its total and what is
// paid and discounted as stored now: inside the transaction of a save that wrote the
// document or what pays it.
void keepOpenBalance(db::Database& db, const db::TableDef& t, const QString& tradeno);

// Which open documents the fill of a write-off offers.
struct OpenItemFilter {
    QString monthsec;         // the write-off's account month, matching every month it begins; blank: every month
    bool byCurrency = false;  // only documents in the write-off's currency
    QString curtype;          // the write-off's currency
    QString localCurrency;    // the currency a document with a blank one counts in
};

struct OpenPurchase {
    QString tradeno;
    QDate tradedate;
    Decimal tamount;
    Decimal balance;  // tamount - moneypay - discount, not 0
};
struct OpenReturn {
    QString tradeno;
    QDate tradedate;
    QString otradeno;
    QString pono;
    Decimal tamount;
};

// The supplier's purchases whose open balance is not 0 (negative ones included), and
// its returns not yet offset, each in number order.
QVector<OpenPurchase> openPurchases(db::Database& db, const QString& supno, const OpenItemFilter& filter);
QVector<OpenReturn> openReturns(db::Database& db, const QString& supno, const OpenItemFilter& filter);

}  // namespace zv::purchasing

#include "modules/cashbook/cashposting.h"

namespace zv::purchasing {

// The cash-book entry of a stored write-off, as "轉收支單" posts it and as its edit
// keeps it: the total and the cheque converted into the local currency (the write-off's
// rate, 0 counting as 1), the supplier's name as the line's text. Nothing for a
// write-off not on file.
std::optional<cashbook::CashPosting> supplierPaymentPosting(db::Database& db, const QString& cashino, const QString& account,
                                                            cashbook::PostingTrigger trigger);

}  // namespace zv::purchasing
