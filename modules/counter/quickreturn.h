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

// How a return is numbered, at the desk as in the return window.
const fw::NumberSpec& returnNumber();
const fw::EntrySpec& quickReturnSpec();

class QuickReturnForm : public DeskPaymentForm {
    Q_OBJECT
public:
    explicit QuickReturnForm(QWidget* parent = nullptr);
    db::Cursor& ret() const { return headerCursor(); }
    db::Cursor& lines() const { return detailCursor(); }
    QLineEdit* reference(const QString& name) const;  // "Brand", "Rentdate", ..., "Charge", "Rtotal", "Rpaid", "Ropen", "Due"

protected:
    QString openingKey(const QVariantList& args) override;
    void started() override;
    void showStored() override;

private:
    static fw::QuickSpec declaration(QuickReturnForm* w);
    // What the desk owes: the return's total and what is still open on the rental.
    Decimal due(fw::Document& d) const;

    // What the rental says, read when the return starts; its balance again when a
    // changed total was declined.
    struct Rental {
        QString brand, rentdate, renttime, outmile;
        RentalBalance balance;
    } rental_;
};

QWidget* openQuickReturn(const QVariantList& args);

}  // namespace zv::counter
