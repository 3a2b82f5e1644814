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
#include "services/db/docsave.h"
#include "services/decimal.h"

#include <QDate>
#include <QPair>
#include <QString>
#include <QVector>

#include <optional>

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
    QString number;  // the rental's or the return's tradeno
    QString ctmno;
    QString ctmname;
    QString tel1;
    QString mobtel;
    QString deptno;
    QString salesno;
    QString psalesno;  // returns only
    QString remark;
    QString carno;  // the document's vehicle goes into the car list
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
    // The payment windows' detail fields (transfer and card notes, the cheque ...),
    // stored as typed; the cheque goes into the cash-book entry too.
    QVector<QPair<QString, QVariant>> details;
    Allocation line() const;  // the one line: tdis the discount, tpay the total
};

// At a rental or a return: the receipt total is the nine amounts; the document's
// car goes into the car list; the document's remark becomes the receipt's.
Receipt paymentReceipt(const ReceiptDocument& doc, const Payment& payment, const QString& cashino, const QDate& date);
// The fields of a receipt cursor's current row that the payment windows' detail
// dialogs fill: every field the receipt itself does not set.
QVector<QPair<QString, QVariant>> detailsOf(db::Cursor& receipt);

// At the counter: cash, card, discount and prepaid amount tendered; the change is
// what they exceed the document's total by, and is stored as a negative other
// payment, so that the receipt settles what was tendered less the change.
struct CounterPayment {
    Decimal cash;
    Decimal card;
    Decimal discount;
    Decimal prepay;
    // The total the clerk was shown and worked the change out against; none: not shown.
    std::optional<Decimal> shownDue;
    Decimal tendered() const { return cash + card + discount + prepay; }
};
Decimal changeDue(const CounterPayment& p, const Decimal& tamount);
Receipt counterReceipt(const ReceiptDocument& doc, const CounterPayment& p, const QString& cashino, const QDate& date,
                       const QString& deptno);

// ---------------------------------------------------------------- posting a payment
//
// A payment at a desk or in a payment window is posted inside the save of the
// document it pays, where its figures are checked as stored:
//
//   hooks.validate = [&](db::SaveContext& c) { return paymentSettingsRefusal(c.db, settings); };
//   hooks.postings = [&](db::SaveContext& c) { posted = postPayment(c, receipt, settings); };
//   hooks.ask = &askClerk;

// The settings a payment's posting reads.
struct PaymentSettings {
    bool manualReceiptNumbers = false;  // 1/340 "1": receipts numbered by hand
    bool postsCashBook = false;         // 5/370 and 5/369 "1": receipts post the cash book at save
    bool manualCashNumbers = false;     // 5/371 "1"
    QString account;                    // 5/359, the income account of receipts
    int amountDecimals = 4;             // 1/252
};
PaymentSettings paymentSettings();

// Why no payment can be saved with these settings, or empty; asked before anything
// is taken: receipts numbered by hand, a cash-book entry that cannot be numbered or
// has no account.
QString paymentSettingsRefusal(db::Database& db, const PaymentSettings& s);

// Why `prepay` cannot be taken from the customer's prepaid balance as stored, with
// `givenBack` (what the receipt took before) returned to it first; empty when it
// can. A balance already below 0 does not stop taking no more than before.
QString prepaidRefusal(db::Database& db, const QString& ctmno, const Decimal& prepay, const Decimal& givenBack, int decimals);

// The question when the lines take more off a document than is open on it as
// stored now (a document's lines together), naming the open amounts; empty when
// none does. Asked with SaveContext::confirm inside the save.
QString overpaymentQuestion(db::Database& db, const QVector<Allocation>& lines, int decimals);

// A question put to the clerk through the interaction service: true is a yes.
bool askClerk(const QString& question);

struct PostedPayment {
    QString cashino;  // the receipt's number
    QString cashno;   // its cash-book entry; blank when none
};

// Inside the save's transaction: the payment `r` settling `lines` (none: the
// receipt's one line). Under the lock, a document already settled refuses, more
// than it still owes is asked about (confirm), and more prepaid money than the
// customer holds refuses. Then the receipt's number is taken (when it has none), the receipt and its
// lines appended, the documents' paid and discount amounts and the prepaid
// balance moved (relative updates), and the cash-book entry posted with its back
// link when receipts post at save.
PostedPayment postPayment(db::SaveContext& c, Receipt r, const PaymentSettings& s, QVector<Allocation> lines = {});

}  // namespace zv::receivables
