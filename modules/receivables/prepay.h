#pragma once
// Customer prepayments (table preout): their total, their contribution to the
// customer's prepaid balance and the postings of their save and deletion.
#include "modules/cashbook/cashposting.h"

#include "framework/document/document.h"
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

// A prepayment takes money in: a negative amount is refused with this text, empty
// when there is none. A refund is the deletion of a prepayment.
QString negativePrepayRefusal(const PrepayAmounts& a);

// The prepayment's rules over its document (the header preout_v).
namespace prepayment {
// The payment kinds and the bonus, whose sum is the total.
inline const QStringList kAmounts = {"cashpay", "chkpay", "ttpay", "crdpay", "subpay"};
PrepayAmounts amountsOf(const fw::Document& d);
// `preamt`: the sum of the amounts.
void total(fw::Document& d);
// A prepayment takes money in: an amount entered negative is refused where it was
// entered, said, back to nothing, with the focus kept there.
void refuseNegative(fw::Document& d, const QString& field);
}  // namespace prepayment

// The expected clearing date of a cheque (`pcashdate`).
QDate pcashdate(const QDate& cashdate, int cashday);

// A prepayment as its save, deletion and cash-book posting need it.
struct Prepayment {
    QString cashino;
    QString ctmno;
    Decimal preamt;
    Decimal exrate = 1;
    QString cashno;             // the cash-book entry it posted; blank when none
    cashbook::Cheque cheque{};  // checkno, cashdate, paybank and the cheque amount chkpay
};

// The settings that steer the posting of prepayments into the cash book.
struct PrepayCashOptions {
    bool cashBook = false;                  // the cash-book add-on is on (5/370 "1")
    int posting = 0;                        // 5/145: 0 never, 1 when saved, 2 by the button
    QString account;                        // the prepayment account (5/135)
    cashbook::CashBookOptions numbering{};  // the cash-book numbering (5/371)
    QDate workingDate;                      // the entry's date
};

// Whether saving the prepayment posts it into the cash book: posting at save is on
// and it has no entry yet.
bool postsAtSave(const Prepayment& p, const PrepayCashOptions& options);

// A stored prepayment by number: read before its save or deletion.
std::optional<Prepayment> readPrepayment(db::Database& db, const QString& cashino);

// What a prepayment adds to its customer's prepaid balance, in local currency.
Decimal prepayContribution(const Prepayment& p, int amountDecimals);

// Why the prepayment cannot be saved: a blank number (unless `numberAtSave`: the
// save takes it), else a posting at save that the cash book refuses. Asked before
// anything is taken or written.
struct PrepayRefusal {
    enum class Kind { None, BlankNumber, CashBook };
    Kind kind = Kind::None;
    QString message;  // as it is said
    bool refused() const { return kind != Kind::None; }
};
PrepayRefusal prepaySaveRefusal(db::Database& db, const Prepayment& current, const PrepayCashOptions& options,
                                bool numberAtSave = false);

// Inside the save's transaction, after the prepayment's row is written: moves its
// contribution from how it was stored (none for a new one) to the customer it names
// now, and posts it into the cash book when `postsAtSave` (an entry it posted before
// takes its amounts, cheque and customer as saved now). Returns the prepayment's
// cash-book entry (its `cashno`). A refused posting throws DbError, so the save
// rolls back whole.
QString postPrepaymentSave(db::Database& db, const std::optional<Prepayment>& stored, const Prepayment& current,
                           int amountDecimals, const PrepayCashOptions& options = {},
                           const cashbook::NumberTaker& takeNumber = {});

// Why the save (with `current`) or the deletion (without) of the stored prepayment
// cannot take its money off the customer: receipts have already spent more of the
// balance than would be left. Empty when it can. Read inside the transaction.
QString prepayShortfall(db::Database& db, const std::optional<Prepayment>& stored, const Prepayment* current, int amountDecimals);

// Inside the deletion's transaction: takes the contribution off its customer and
// deletes the cash-book entry it posted.
void postPrepaymentDelete(db::Database& db, const Prepayment& stored, int amountDecimals);

// The button "轉收支單" on a stored prepayment, in a transaction of its own: the
// message to show, "S存檔成功!" when posted.
using cashbook::postCashEntryByButton;
using cashbook::PostingOutcome;
PostingOutcome postPrepaymentByButton(db::Database& db, const QString& cashino, const PrepayCashOptions& options,
                                      const cashbook::NumberTaker& takeNumber);

}  // namespace zv::receivables
