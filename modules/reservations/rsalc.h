#pragma once
// The reservation entry form rsalc "預約租車管理系統": the header of a reservation
// with its charge lines (rsitem_v) and its trip lines (rsitemp_v, loaded, saved and
// deleted with it, never shown), the defaults of a new reservation, the pick-ups of
// customer, vehicle and driver, the marks and their dates, and "租金計算".
#include "modules/shared/charges.h"

#include "framework/document/entryform.h"
#include "framework/controls/pickparts.h"
#include "framework/document/documentspec.h"

namespace zv::reservations {

const fw::DocumentSpec& reservationDocument();
const fw::EntrySpec& reservationSpec();

// The reservation's rules over its document (header rsalc_v, lines rsitem_v, the
// charge settings), as the window runs them.
namespace reservationrules {
// A new reservation's defaults: today, the tax kind and rate, the default lines and their totals, the currency.
void newReservation(fw::Document& d);
// A charge item entered on a line: its unit and prices.
void itemEntered(fw::Document& d);
// The amount, tax (afresh) and total of the lines.
void documentTotals(fw::Document& d, const QString& cause);
void calculateRent(fw::Document& d);
// The clerk's word on a vehicle booked for part of the period, the totals, the lines.
bool prepareSave(fw::Document& d);
}  // namespace reservationrules

class ReservationForm : public fw::DocumentForm {
    Q_OBJECT
public:
    explicit ReservationForm(QWidget* parent = nullptr);
    db::Cursor& reservation() const { return headerCursor(); }
    db::Cursor& lines() const { return detailCursor(); }

    // The buttons of the window, run as the user's clicks.
    void calculateRent();
    void pickBrand();
    void pickModel();

protected:
    QString openingKey(const QVariantList& args) override;
};

QWidget* openReservationForm(const QVariantList& args);

}  // namespace zv::reservations
