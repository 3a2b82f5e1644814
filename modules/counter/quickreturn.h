#pragma once
// The counter's quick return "車輛還車管理系統": the return of the rental ticked on
// the counter, with its overtime and what the customer still owes, and the payment
// at the desk, saved in one transaction with the rental it closes.
#include "desksave.h"

#include "deskform.h"

namespace zv::counter {

// The rental's amounts as the return shows them.
struct RentalBalance {
    Decimal tamount;
    Decimal paid;  // moneypay + discount
    Decimal open() const { return tamount - paid; }
};

// The return being added in `ret` (retcar_v; `lines` is rcitem_v, which stays empty),
// saved with the payment at the desk dated `ldDate`. Inside the save's transaction
// the rental must still be open: of two desks returning one rental at once, one
// stores its return and the other is told and stores nothing.
db::SaveOutcome saveQuickReturn(db::Database& db, db::Cursor& ret, db::Cursor& lines, const receivables::CounterPayment& pay,
                                const QDate& ldDate, const DeskSettings& s);

const fw::EntrySpec& quickReturnSpec();

class QuickReturnForm : public fw::QuickForm {
    Q_OBJECT
public:
    explicit QuickReturnForm(QWidget* parent = nullptr);
    db::Cursor& ret() const { return headerCursor(); }
    db::Cursor& lines() const { return detailCursor(); }
    PaymentBoxes* payment() const { return payment_; }
    QLineEdit* reference(const QString& name) const;  // "Brand", "Rentdate", ..., "Charge", "Rtotal", "Rpaid", "Ropen"

protected:
    QString openingKey(const QVariantList& args) override;
    void showStored() override;
    bool beforeSave() override;

private:
    void start();
    void takeOver();
    // The rental's total, paid and open amounts as stored now.
    void showRentalBalance();
    void overtime();
    void charge();
    void totals();
    void copyCustomer();

    DeskSettings settings_;
    PaymentBoxes* payment_;
    QWidget* referenceBox_;
    RentalBalance balance_;
    Decimal itemPrice_;
    bool itemFound_ = false;
    DeskPayment desk_;  // what the save posts: the payment at the desk and its date
};

QWidget* openQuickReturn(const QVariantList& args);

}  // namespace zv::counter
