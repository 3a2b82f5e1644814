#pragma once
// The counter's quick reservation "預約租車": a one-page reservation started from
// the counter's customer, vehicle, department and date, priced with one button and
// saved with its charge lines in one transaction.
#include "desksave.h"

#include "deskform.h"

namespace zv::counter {

// The reservation being added in `header` (rsalc_v) with its charge lines; its trip
// lines (rsitemp_v) stay empty.
db::SaveOutcome saveQuickReservation(db::Database& db, db::Cursor& header, db::Cursor& lines, db::Cursor& trips,
                                     const DeskSettings& s);

// How a reservation is numbered, at the desk as in the reservation window.
const fw::NumberSpec& reservationNumber();
const fw::EntrySpec& quickReservationSpec();

class QuickReservationForm : public fw::QuickForm {
    Q_OBJECT
public:
    explicit QuickReservationForm(QWidget* parent = nullptr);
    db::Cursor& reservation() const { return headerCursor(); }
    db::Cursor& lines() const { return detailCursor(); }
    void calculateRent();

protected:
    QString openingKey(const QVariantList& args) override;
};

QWidget* openQuickReservation(const QVariantList& args);

}  // namespace zv::counter
