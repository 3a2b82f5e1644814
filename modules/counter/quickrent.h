#pragma once
// The counter's quick rental "車輛出租": one modal screen on which the desk hands a
// vehicle to a customer, prices the rent and takes the payment, saved together in
// one transaction: the rental with its lines, the reservation it takes over, the
// receipt with its allocation and the cash-book entry.
#include "desksave.h"

#include "deskform.h"

namespace zv::counter {

// The rental being added in `rental` (routp_v) with its `lines` (roitem_v), saved
// with the payment at the desk dated `ldDate`. Inside the save's transaction the
// vehicle must not be out on another rental: of two desks renting the last free
// vehicle at once, one stores its rental and the other is told and stores nothing.
db::SaveOutcome saveQuickRental(db::Database& db, db::Cursor& rental, db::Cursor& lines, const receivables::CounterPayment& pay,
                                const QDate& ldDate, const DeskSettings& s);

// Why the vehicle cannot be rented out now, or empty.
QString vehicleRefusal(db::Database& db, const QString& carno);

// How a rental is numbered, at the desk as in the rental order.
const fw::NumberSpec& rentalNumber();
const fw::EntrySpec& quickRentalSpec();

class QuickRentalForm : public DeskPaymentForm {
    Q_OBJECT
public:
    explicit QuickRentalForm(QWidget* parent = nullptr);
    db::Cursor& rental() const { return headerCursor(); }
    db::Cursor& lines() const { return detailCursor(); }
    void calculateRent();

protected:
    QString openingKey(const QVariantList& args) override;
    void saved() override;
};

QWidget* openQuickRental(const QVariantList& args);

}  // namespace zv::counter
