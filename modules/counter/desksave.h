#pragma once
// What the counter's quick rental and quick return share: the settings of their
// saves, the payment taken at the desk (cash, card, discount, prepaid amount, the
// paid total and the change) and the receipt it becomes inside the document's save,
// with its cash-book entry.
#include "modules/receivables/receipts.h"
#include "modules/reservations/charges.h"
#include "services/db/database.h"
#include "services/db/docsave.h"

#include <QDate>
#include <QString>
#include <QWidget>

class QLineEdit;

namespace zv::counter {

struct DeskSettings {
    QString dept;               // 1/345 trimmed: the quick windows' department
    bool totalTyped = false;    // 2/346 "1": the total due may be typed
    bool manualReceipts = false;  // 1/340 "1": receipts numbered by hand
    bool postsCash = false;     // 5/370 and 5/369 "1": receipts post the cash book at save
    bool manualCash = false;    // 5/371 "1": cash-book entries numbered by hand
    QString cashAccount;        // 5/359, ten characters as stored
    QString overtimeItem;       // 1/355, ten characters
    reservations::ChargeSettings charges;
};
DeskSettings deskSettings();

// Why the payment cannot be saved, checked before the save takes any number: a
// receipt due with receipts numbered by hand, a cash-book posting that cannot be
// numbered or has no account, or more prepaid money than the customer holds.
QString deskPaymentRefusal(db::Database& db, const DeskSettings& s, bool receiptDue, const QString& ctmno,
                           const Decimal& prepay);

// Inside the document's save: takes the receipt's number, appends the receipt with
// its allocation (the receipt's one line, or `lines` when given), applies it to its
// documents and the customer's prepaid balance, and posts the cash book when
// receipts post at save. Returns the receipt's number; refuses the save
// (SaveRefusal) when no number could be had.
QString postDeskReceipt(db::Database& db, receivables::Receipt r, const DeskSettings& s,
                        const QVector<receivables::Allocation>& lines = {});

// The six payment boxes of a quick window. The paid total and the change always
// follow the four amounts and the total due: they are shown, never typed, so the
// change handed back and the settled amount cannot disagree with the payment.
class PaymentBoxes : public QWidget {
    Q_OBJECT
public:
    explicit PaymentBoxes(QWidget* parent);
    receivables::CounterPayment payment() const;
    void setDue(const Decimal& tamount);
    void setPrepay(const Decimal& prepay);
    Decimal paid() const { return payment().tendered(); }
    Decimal change() const { return receivables::changeDue(payment(), due_); }
    QLineEdit* box(const QString& name) const;   // "Cash", "Card", "Discount", "Prepay", "Paid", "Change"

private:
    void recompute();
    QLineEdit* cash_;
    QLineEdit* card_;
    QLineEdit* discount_;
    QLineEdit* prepay_;
    QLineEdit* paid_;
    QLineEdit* change_;
    Decimal due_;
};

// Two decimals of an amount for a box, without trailing zeros.
QString amountText(const Decimal& d, int decimals);

}  // namespace zv::counter
