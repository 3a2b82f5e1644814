#pragma once
// The reservation entry form rsalc "預約租車管理系統": the header of a reservation
// with its charge lines (rsitem_v) and its trip lines (rsitemp_v, loaded, saved and
// deleted with it, never shown), the defaults of a new reservation, the pick-ups of
// customer, vehicle and driver, the marks and their dates, and "租金計算".
#include "modules/shared/charges.h"

#include "framework/document/entryform.h"
#include "framework/controls/pickparts.h"

namespace zv::reservations {

const fw::EntrySpec& reservationSpec();

class ReservationForm : public fw::EntryForm {
    Q_OBJECT
public:
    explicit ReservationForm(QWidget* parent = nullptr);
    db::Cursor& reservation() const { return headerCursor(); }
    db::Cursor& lines() const { return detailCursor(); }

    // The buttons of the window, run as the user's clicks.
    void calculateRent();
    void pickTime(const QString& field);
    void pickBrand();
    void pickModel();
    void queryCustomer();

protected:
    void newDocument() override;
    QString openingKey(const QVariantList& args) override;
    bool beforeSave() override;

private:
    void peekDateNumber();
    void copyCustomer();
    void copyVehicle();
    void lineEntered(const QString& field);
    void markTicked(const QString& mark, const QString& date);
    ChargeSettings settings_;
};

QWidget* openReservationForm(const QVariantList& args);

}  // namespace zv::reservations
