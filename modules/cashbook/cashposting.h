#pragma once
// The cash-book posting of receipts, customer prepayments and supplier payment
// write-offs: one entry header in `cash` with one line in `cashi`, written inside
// the transaction that saves the posting document (or in one of its own for the
// "轉收支單" buttons), and the document's back link to the entry.
//
//   CashPosting p{.source = CashSource::Prepayment, .trigger = PostingTrigger::AtSave,
//                 .document = cashino, .date = today, .amount = preamt, .itemno = account, ...};
//   if (QString why = cashPostingRefusal(db, p, options); !why.isEmpty()) { msgbox(why); return; }
//   saveCursors(db, items, [&](db::Database& d) { postCashEntry(d, p, options, takeNumber); });
//
// The document's own row must be written before the posting (saveCursors runs its
// postings after the cursors), since the posting sets its `cashno`; the caller's
// cursor then holds the returned entry number after a requery.
#include "services/db/database.h"
#include "services/decimal.h"

#include <QDate>
#include <QString>

#include <functional>
#include <stdexcept>

namespace zv::cashbook {

enum class CashSource {
    Receipt,          // rcashin: income; the entry's cashino2 names it, its cashno names the entry
    Prepayment,       // preout: income; the entry's cashino names it, its cashno names the entry
    SupplierPayment,  // cashout: expense; the entry's cashino2 names it
};

enum class PostingTrigger {
    AtSave,  // automatic: a document that already has an entry is left as posted
    Button,  // "轉收支單": a document that already has an entry is refused
};

struct Cheque {
    QString checkno;
    QDate cashdate;
    QString paybank;
    Decimal amount;  // the face amount
};

struct CashPosting {
    CashSource source = CashSource::Receipt;
    PostingTrigger trigger = PostingTrigger::AtSave;
    QString document;  // the receipt's, prepayment's or write-off's number (cashino)
    QDate date;        // the entry's date
    Decimal amount;    // income of a receipt or prepayment, expense of a supplier payment
    QString itemno;    // the account of the setting for this source
    QString ctmno;     // receipts and prepayments: the customer
    QString ctmname;
    QString rem;  // supplier payments: the supplier's name; blank: the document's number and the customer
    Cheque cheque;
};

struct CashBookOptions {
    bool manualNumbering = false;  // setting 5/371 is "1": an entry cannot be numbered
};

// Takes the next cash-book number under the numbering lock, for the entry's date
// (the date modes build the number from it).
using NumberTaker = std::function<QString(db::Database&, const QDate&)>;

// Thrown by postCashEntry when the posting is refused, so that the caller's save
// rolls back; `message` is the text to show.
class CashPostingError : public std::runtime_error {
public:
    explicit CashPostingError(const QString& m) : std::runtime_error(m.toStdString()), message(m) {}
    QString message;
};

// The entry that names the document, blank when none does.
QString entryOf(db::Database& db, CashSource source, const QString& document);

// Why the posting cannot be made, or empty: numbering by hand, no account set, an
// account not on file, or
// (for a button) the document already posted; a supplier payment's button checks
// the last first.
QString cashPostingRefusal(db::Database& db, const CashPosting& posting, const CashBookOptions& options);

// The refusal of a posting to an account that is not a charge item on file.
QString unknownAccountMessage(const QString& itemno);

// Posts the entry and sets the document's back link; returns the entry's number.
// At save a document that already has an entry gets no second one: the number of
// the existing entry comes back and nothing is written. Throws CashPostingError when
// refused. Must run inside the caller's transaction.
QString postCashEntry(db::Database& db, const CashPosting& posting, const CashBookOptions& options,
                      const NumberTaker& takeNumber);

// A "轉收支單" button's posting of a stored document, a write of its own through the
// save service: the message to show (`posted` when it is done, `failed` and the
// cause on a line of its own when the write failed, else the refusal's) and the
// entry's number.
struct PostingOutcome {
    bool ok = false;
    QString message;
    QString cashno;
};
struct ButtonTexts {
    QString posted = QStringLiteral("S存檔成功!");
    QString failed = QStringLiteral("S存檔不成功,請重存!");
};
PostingOutcome postCashEntryByButton(db::Database& db, const CashPosting& posting, const CashBookOptions& options,
                                     const NumberTaker& takeNumber, const ButtonTexts& texts = {});

// The next cash-book number for an entry of that date, taken under the numbering lock.
QString takeCashBookNumber(db::Database& db, const QDate& date);

// Brings an entry a document posted in line with the document as it is saved now:
// the header's and the first line's amount, the line's cheque and customer. An
// entry no longer on file is left alone. Must run inside the caller's transaction.
void updateCashEntry(db::Database& db, const QString& tradeno, const CashPosting& posting);

// Deletes an entry with its lines, as the deletion of the receipt or prepayment
// that posted it does (inside that deletion's transaction).
void deleteCashEntry(db::Database& db, const QString& tradeno);

// Before the cash-book window deletes an entry: the receipt or prepayment that
// posted it loses its back link, when that link still names this entry.
void clearBackLink(db::Database& db, const QString& tradeno);

}  // namespace zv::cashbook
