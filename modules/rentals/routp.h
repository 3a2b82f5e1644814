#pragma once
// The rental order routp "車輛出租管理系統": a vehicle handed to a customer, with
// the period, rental days, vehicle, chauffeur, identity documents and charge lines
// (roitem_v) of the rental, the take-over of a reservation, the rent calculation
// the reservation form shares, and the buttons to the payment and the return.
#include "modules/shared/charges.h"

#include "framework/document/entryform.h"

namespace zv::rentals {

const fw::EntrySpec& rentalSpec();

class RentalForm : public fw::EntryForm {
    Q_OBJECT
public:
    explicit RentalForm(QWidget* parent = nullptr);
    db::Cursor& rental() const { return headerCursor(); }
    db::Cursor& lines() const { return detailCursor(); }

    // The window's buttons, run as the user's clicks.
    void takeOver();           // 代預約單
    void calculateRent();      // 租金計算
    void queryAvailability();  // 可租查詢
    void pay();                // 收款單
    void returnVehicle();      // 還車
    void pickIdTypes();        // "..." beside 證件類別
    void showIdDocuments();    // "..." beside 証件號碼
    void queryReservation();   // "..." beside 預約單號
    // The rental days of the period by the days rule of setting 1/365.
    void applyRentalDays();

protected:
    void newDocument() override;
    QString openingKey(const QVariantList& args) override;
    bool beforeSave() override;

private:
    void peekDateNumber();
    void copyCustomer();
    void copyVehicle();
    void reservationTyped();
    void lineEntered(const QString& field);
    void itemEntered();
    void totals();
    reservations::ChargeSettings settings_;
};

QWidget* openRentalForm(const QVariantList& args);

}  // namespace zv::rentals
