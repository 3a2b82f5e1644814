#pragma once
// The receivable write-off (rcashin) without its window: the open documents it
// offers, the look-ups of its lines, and what its save, deletion and cash-book
// posting write. The window fills CmdMenu hooks with these:
//
//   validate:    writeOffRefusal(settings, receipt)          before anything is taken
//   beforeWrite: stored = storedWriteOff(db, cashino); dropUnsettledLines(lines);
//                header carlist = carList(db, allocationsOf(lines))
//   postings:    postWriteOffSave(context, stored, receipt, settings, takeNumber)
//   ask:         askClerk
//   delete:      postWriteOffDelete(db, stored)
//
// Every balance moves by relative updates inside the save's transaction (see
// receipts.h), so the stored state is what the save started from.
#include "prepay.h"
#include "receipts.h"

#include "modules/cashbook/cashposting.h"
#include "services/db/cursor.h"

#include <QDate>
#include <QString>
#include <QVector>

#include <optional>

namespace zv::receivables {

// The settings the write-off reads.
struct WriteOffSettings {
    int amountDecimals = 0;                 // 1/252
    bool cashBook = false;                  // 5/370 "1": the cash-book add-on is on
    int posting = 0;                        // 5/369: 1 at save, 2 by the button "轉收支單"
    QString account;                        // 5/359: the account of the posted line
    cashbook::CashBookOptions numbering{};  // 5/371 "1": entries numbered by hand
};
WriteOffSettings writeOffSettings();

using cashbook::takeCashBookNumber;

// A rental or return with an open balance, as "代入未沖" offers it.
struct OpenDocument {
    bool isReturn = false;
    QString tradeno;   // the document's number
    QString rtradeno;  // a rental: the return that closed it (blank while out)
    Decimal tamount, moneypay, discount;
    Decimal balance() const { return tamount - moneypay - discount; }
    // The blank line of the write-off for the document.
    Allocation line() const;
};

// The open documents of the first criterion not blank: the rental and the returns
// of that rental; else the return; else every rental of the customer, then every
// return. Documents whose balance is 0 are left out; each kind in stored order.
QVector<OpenDocument> openDocuments(db::Database& db, const QString& tradeno, const QString& rtradeno, const QString& ctmno);

// What the lines' grid shows of a line's document: the rental when the line names
// one, else the return; nothing found leaves every value empty.
struct DocumentFigures {
    bool found = false;
    QDate tradedate;
    Decimal amount, tax, tamount, balance;
};
DocumentFigures documentFigures(db::Database& db, const QString& tradeno, const QString& rtradeno);

// A rental's or return's customer data, as the header takes it from the rental or
// return number typed: customer, name, telephones, salesperson, department and the
// customer's whole prepaid balance. Nothing found: every value empty, 0 prepaid.
struct CustomerFill {
    QString ctmno, ctmname, tel1, mobtel, salesno, deptno;
    Decimal prepay;
};
CustomerFill customerOfDocument(db::Database& db, const QString& tradeno, const QString& rtradeno);
// The same from the customer record (salesperson and department are not set).
CustomerFill customerFill(db::Database& db, const QString& ctmno);

// The receipt as it is being saved.
struct WriteOff {
    QString cashino;
    QString ctmno, ctmname;
    Payment payment;
    QVector<Allocation> lines;  // the lines that stay (keepAllocation)
    QString cashno;             // the cash-book entry it names; blank when none
    cashbook::Cheque cheque;    // checkno, cashdate, paybank, the amount checkpay
};
// The current row of the header cursor with these lines.
WriteOff writeOffOf(db::Cursor& header, const QVector<Allocation>& lines);

// The receipt as stored when its save or deletion begins; nothing for a new one.
struct StoredWriteOff {
    QString ctmno;
    Decimal prepay;
    QVector<Allocation> lines;
    QString cashno;
};
std::optional<StoredWriteOff> storedWriteOff(db::Database& db, const QString& cashino);

// Whether the save posts the receipt into the cash book: the add-on posts at save
// and the receipt has no entry yet.
bool postsAtSave(const WriteOff& w, const WriteOffSettings& s);
// Why the save cannot go on, or empty: the posting at save refused by the cash-book
// settings. Asked before anything is taken or written.
QString writeOffRefusal(db::Database& db, const WriteOff& w, const WriteOffSettings& s, const QDate& workingDate);

// Deletes the lines the save drops: those naming no document or taking 0.
void dropUnsettledLines(db::Cursor& lines);

// Inside the save's transaction, after the receipt's rows are written: a line
// taking a negative amount refused; the stored lines taken back and the current
// ones applied, a document given more than is open on it as stored now asked
// about (SaveContext::confirm, "Y收款金額超過未收金額(...),是否繼續存檔?"); the
// prepaid amount given back to the stored customer and taken from the current one,
// refused (SaveRefusal) when it would take the customer's balance below 0 by more
// than it did; the cash-book entry posted when postsAtSave, or brought in line
// with the receipt when it has one. Returns the receipt's cash-book entry (blank
// when none).
QString postWriteOffSave(db::SaveContext& c, const std::optional<StoredWriteOff>& stored, const WriteOff& current,
                         const WriteOffSettings& s, const QDate& workingDate,
                         const cashbook::NumberTaker& takeNumber = &takeCashBookNumber);

// Inside the deletion's transaction: the lines taken back, the prepaid amount given
// back, the cash-book entry deleted with its lines.
void postWriteOffDelete(db::Database& db, const StoredWriteOff& stored);

// The button "轉收支單" on the stored receipt, in a transaction of its own; the
// customer number and name as the window shows them.
PostingOutcome postWriteOffByButton(db::Database& db, const QString& cashino, const QString& ctmno, const QString& ctmname,
                                    const WriteOffSettings& s, const QDate& workingDate,
                                    const cashbook::NumberTaker& takeNumber = &takeCashBookNumber);

// A card number as it is kept and shown: every digit but the last four masked with
// "*" (other characters stay), so the full number is never stored nor shown again.
QString maskedCardNumber(const QString& cardno);

}  // namespace zv::receivables
