#pragma once
// Receipts and what they settle. What a customer still owes lives on the rentals
// and returns as their paid and discount amounts (`moneypay`, `discount`); every
// receipt changes them through its allocation lines, and a receipt that takes from
// the customer's prepaid balance lowers that balance.
//
// All postings are relative updates inside the caller's save transaction, so two
// workstations settling the same document never lose each other's amounts, and a
// failed save leaves no trace:
//
//   auto stored = storedAllocations(db, cashino);          // before the save
//   saveCursors(db, items, [&](db::Database& d) {
//       applyAllocations(d, stored, -1);
//       applyAllocations(d, current, +1);
//       settlePrepaid(d, storedCtmno, storedPrepay, ctmno, prepay);
//   });
#include "services/db/cursor.h"
#include "services/db/database.h"
#include "services/decimal.h"

#include <QDate>
#include <QString>
#include <QVector>

namespace zv::receivables {

// The nine ways a receipt is paid, as its fields hold them.
struct Payment {
    Decimal cashpay;   // cash
    Decimal tranpay;   // bank transfer
    Decimal spay;      // postal giro
    Decimal ttpay;     // remittance
    Decimal crdpay;    // credit card
    Decimal checkpay;  // cheque
    Decimal othpay;    // other; at the counter minus the change
    Decimal dispay;    // discount
    Decimal prepay;    // from the prepaid balance
    // totpay: the nine together, discount and prepaid amount included.
    Decimal total() const;
};
// The nine amounts of the current row of a receipt cursor.
Payment paymentOf(db::Cursor& receipt);

// One allocation of a receipt: it settles the rental `tradeno` when that is not
// blank, else the return `rtradeno`.
struct Allocation {
    QString tradeno;
    QString rtradeno;
    Decimal tdis;  // discount part
    Decimal tpay;  // taken off the open balance, discount included
};

// The allocation lines of a receipt as stored, in stored order.
QVector<Allocation> storedAllocations(db::Database& db, const QString& cashino);
// The rows of a line cursor (rcashtra_v, rcashtra_uv) that are not deleted.
QVector<Allocation> allocationsOf(db::Cursor& lines);

// The write-off keeps a line that names a document and takes something off it.
bool keepAllocation(const Allocation& line);
// tottpay of the write-off: the lines' tpay, each rounded to the amount decimals.
Decimal allocatedTotal(const QVector<Allocation>& lines, int amountDecimals);

// Applies (+1) or takes back (-1) allocations: the document's moneypay moves by
// tpay − tdis and its discount by tdis. A document not on file is skipped.
void applyAllocations(db::Database& db, const QVector<Allocation>& lines, int sign);

// tamount − moneypay − discount of the allocation's document; 0 when it is not on file.
Decimal openBalance(db::Database& db, const Allocation& line);

// The customers' prepaid balances (`ctm.prepay`) after a receipt is saved: the
// stored customer gets the stored amount back, the receipt's customer gives the new
// amount. A new receipt passes a blank stored customer; a delete passes blank new
// ones.
void settlePrepaid(db::Database& db, const QString& storedCtmno, const Decimal& storedPrepay, const QString& ctmno,
                   const Decimal& prepay);

// "自動沖帳": spends the discount first and then the total over the lines in their
// order, each line at most its document's open balance (`balances`, one per line);
// the walk stops after the line that leaves the total at 0 or below, and the lines
// after it keep their amounts.
void autoAllocate(QVector<Allocation>& lines, const QVector<Decimal>& balances, Decimal discount, Decimal total);

// The car numbers of the lines' documents in line order, each trimmed, once, and
// each followed by ",". Documents not on file or without a car add nothing.
QString carList(db::Database& db, const QVector<Allocation>& lines);
// Whether a receipt with this car list settled the car.
bool carListHolds(const QString& carlist, const QString& carno);

// What a payment at a rental or a return, or at the counter, settles.
struct ReceiptDocument {
    bool isReturn = false;
    QString number;      // the rental's or the return's tradeno
    QString ctmno;
    QString ctmname;
    QString tel1;
    QString mobtel;
    QString deptno;
    QString salesno;
    QString psalesno;    // returns only
    QString remark;
    QString carno;       // the document's vehicle goes into the car list
    Decimal tamount;
    Decimal moneypay;
    Decimal discount;
};
// The current row of a rental (routp_v) or return (retcar_v) cursor.
ReceiptDocument documentOf(db::Cursor& document, bool isReturn);

// Why a payment cannot be taken for the document, or empty: a document already
// settled, or receipts numbered by hand.
QString paymentRefusal(const ReceiptDocument& doc, bool manualReceiptNumbers);
// Why a receipt of these amounts cannot be saved, or empty.
QString receiptRefusal(const Payment& payment);

// A receipt with its one allocation line, as the payment windows and the counter
// make it.
struct Receipt {
    QString cashino;
    QDate datadate;
    ReceiptDocument document;
    Payment payment;
    Decimal totpay;
    Decimal totamo;
    Decimal tottpay;
    QString carlist;
    QString remark;
    Allocation line() const;  // the one line: tdis the discount, tpay the total
};

// At a rental or a return: the receipt total is the nine amounts; the document's
// car goes into the car list; the document's remark becomes the receipt's.
Receipt paymentReceipt(const ReceiptDocument& doc, const Payment& payment, const QString& cashino,
                       const QDate& date);

// At the counter: cash, card, discount and prepaid amount tendered; the change is
// what they exceed the document's total by, and is stored as a negative other
// payment, so that the receipt settles what was tendered less the change.
struct CounterPayment {
    Decimal cash;
    Decimal card;
    Decimal discount;
    Decimal prepay;
    Decimal tendered() const { return cash + card + discount + prepay; }
};
Decimal changeDue(const CounterPayment& p, const Decimal& tamount);
Receipt counterReceipt(const ReceiptDocument& doc, const CounterPayment& p, const QString& cashino,
                       const QDate& date, const QString& deptno);

// The payment windows: fills the current row of `receipts` (rcashin_uv) and appends
// the one line to `lines` (rcashtra_uv).
void writeReceipt(const Receipt& r, db::Cursor& receipts, db::Cursor& lines);
// The counter: appends the receipt and its line to the tables, inside the save.
void appendReceipt(db::Database& db, const Receipt& r);
// Inside the save of either: the line is applied to its document and the prepaid
// amount leaves the customer's balance.
void postReceipt(db::Database& db, const Receipt& r);

}  // namespace zv::receivables
