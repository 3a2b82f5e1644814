#pragma once
// The rental order routp "車輛出租管理系統": a vehicle handed to a customer, with
// the period, rental days, vehicle, chauffeur, identity documents and charge lines
// (roitem_v) of the rental, the take-over of a reservation, the rent calculation
// the reservation form shares, and the buttons to the payment and the return.
#include "modules/shared/charges.h"

#include "framework/document/entryform.h"
#include "framework/document/documentspec.h"

namespace zv::rentals {

const fw::DocumentSpec& rentalDocument();
const fw::EntrySpec& rentalSpec();

// The rental's rules over its document (header routp_v, lines roitem_v, the charge
// settings), as the window runs them.
namespace rentalrules {
// A new rental's defaults: today, the clock, the tax kind, the default charge lines, the currency.
void newRental(fw::Document& d);
// The rental days of the period by the days rule of setting 1/365.
void applyRentalDays(fw::Document& d);
// The reservation's period copied in, then the days.
void reservationEntered(fw::Document& d);
// The reservation chosen (the first answer) taken over.
void takeOver(fw::Document& d, const QVariantList& answers);
// A charge item entered on a line: its unit and prices where the line has none.
void itemEntered(fw::Document& d);
// The amount, tax and total of the lines (another tax kind: the tax afresh).
void documentTotals(fw::Document& d, const QString& cause);
void calculateRent(fw::Document& d);
bool prepareSave(fw::Document& d);
}  // namespace rentalrules

class RentalForm : public fw::DocumentForm {
    Q_OBJECT
public:
    explicit RentalForm(QWidget* parent = nullptr);
    db::Cursor& rental() const { return headerCursor(); }
    db::Cursor& lines() const { return detailCursor(); }

    // The window's buttons, run as the user's clicks.
    void calculateRent();    // 租金計算
    void pay();              // 收款單
    void returnVehicle();    // 還車
    void pickIdTypes();      // "..." beside 證件類別
    void showIdDocuments();  // "..." beside 証件號碼

protected:
    QString openingKey(const QVariantList& args) override;
};

QWidget* openRentalForm(const QVariantList& args);

}  // namespace zv::rentals
