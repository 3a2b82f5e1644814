#pragma once
// What the counter's quick rental and quick return share: the settings of their
// saves, the payment taken at the desk (cash, card, discount, prepaid amount, the
// paid total and the change) and the check, inside the document's save, that the
// change the clerk was shown still holds. The receipt the payment becomes is
// receivables::postPayment's.
#include "modules/receivables/receipts.h"
#include "modules/shared/charges.h"

#include "framework/document/document.h"
#include "framework/document/quickform.h"
#include "services/db/database.h"
#include "services/db/docsave.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <optional>

class QLineEdit;

namespace zv::counter {

struct DeskSettings {
    QString dept;                          // 1/345 trimmed: the quick windows' department
    bool totalTyped = false;               // 2/346 "1": the total due may be typed
    receivables::PaymentSettings payment;  // the receipt's numbering and cash book
    QString overtimeItem;                  // 1/355, ten characters
    reservations::ChargeSettings charges;
    bool hoursMode = false;  // the rent is counted in hours (the price list's setting)
};
DeskSettings deskSettings();
// The settings of a quick window's document.
inline const DeskSettings& desk(const fw::Document& d) { return d.settings<DeskSettings>(); }
// The department a quick window's new document is made for: the desk's own, else the counter's.
QString deskDept(const DeskSettings& s);
// The prepaid balance of the document's customer, or none for a code not on file.
std::optional<Decimal> customerPrepay(const fw::Document& d);

// The days of the agreed period (rentdate at renttime to retdate at rettime) as the
// price list counts them, over the document of a quick window (its settings are
// DeskSettings). None without both dates, and none for a return before the rent; a
// count in hours that comes to zero is said ("S租用天數為零，請確認") and given.
std::optional<Decimal> deskDays(const fw::Document& d);
// The same, never said.
std::optional<Decimal> agreedDays(const fw::Document& d);

// The tax and total of a quick window's document from its amount, its tax mark and
// the tax it holds, set into it.
void setDeskTotals(fw::Document& d);

// The payment taken at the desk and the date it is taken on, as a quick window's
// save posts them: read from the window when the save starts.
struct DeskPayment {
    receivables::CounterPayment pay;
    QDate ldDate;
};

// Inside the document's save, with `due` what is owed as stored now: when the
// change it leaves is not the change the clerk was shown, the clerk is asked
// (SaveContext::confirm) with the figures as they stand.
void confirmChange(db::SaveContext& c, const receivables::CounterPayment& pay, const Decimal& due, int decimals);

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
    QLineEdit* box(const QString& name) const;  // "Cash", "Card", "Discount", "Prepay", "Paid", "Change"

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

// A quick window that takes the payment at the desk (the quick rental, the quick
// return): the payment boxes beside OK, showing what is due at every refresh, and
// the payment with the counter's date read as the save starts, for the save's hooks
// to post.
class DeskPaymentForm : public fw::QuickForm {
    Q_OBJECT
public:
    PaymentBoxes* payment() const { return payment_; }

protected:
    DeskPaymentForm(const fw::QuickSpec& spec, QWidget* parent);
    // The row below the fields with the payment, the save's hooks made over what the
    // desk takes, and what it is owed.
    void payAtDesk(const std::function<db::SaveHooks(const DeskPayment&)>& hooks, std::function<Decimal(fw::Document&)> due);
    bool beforeSave() override;
    void shown(fw::Document& d) override;

private:
    PaymentBoxes* payment_;
    DeskPayment desk_;
    std::function<Decimal(fw::Document&)> due_;
};

// Two decimals of an amount for a box, without trailing zeros.
QString amountText(const Decimal& d, int decimals);

}  // namespace zv::counter
