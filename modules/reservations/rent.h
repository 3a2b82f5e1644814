#pragma once
// The "租金計算" button of the reservation and the rental order: the rent of the
// document's vehicle and period written into its rent line, then its totals. Which
// price applies to which day is the vehicles' pricing; what is here is what the
// two documents do with it: their checks and messages, the fallback to the
// vehicle's day prices, rounding, and the rent line found or appended.
#include "modules/shared/charges.h"

#include "modules/vehicles/pricing.h"

#include <QString>

namespace zv::reservations {

enum class RentDocument { Reservation, Rental };

struct RentSettings {
    vehicles::PricingOptions pricing;  // 1/265, 1/366, 1/365, 1/251
    QString rentItem;                  // 1/279, ten characters
    // The document's own rules: how its vehicle finds its price-list entries, and
    // the message of a day count of zero (empty: the reservation's or the rental's).
    vehicles::EntryMatch entryMatch{.prefix = true};
    QString zeroDaysMessage;
};
RentSettings rentSettings();

struct RentOutcome {
    bool ok = false;
    QString message;  // the stop's message; empty when ok
    QString focus;    // the header field the focus goes to after the message
    Decimal days;     // D
    Decimal total;    // T
};

// Reads the header's customer, vehicle, model, period and driver mark, prices the
// period and writes the rent line into `lines` (lines without an item code are
// dropped first) and the totals into the header. A stop changes nothing.
RentOutcome calculateRent(db::Database& db, RentDocument document, db::Cursor& header, db::Cursor& lines, const RentSettings& rs,
                          const ChargeSettings& cs);

}  // namespace zv::reservations
