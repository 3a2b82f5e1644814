#pragma once
// One desk renting a vehicle out with a cash payment, without a window: what both
// workstations of the race test run.
#include "modules/counter/quickrent.h"
#include "schema/schema.h"
#include "services/db/cursor.h"
#include "services/settings.h"
#include "services/text.h"

namespace zv::test {

// `rentalNumbering`: the mode digit of the rental's numbering (serial).
inline void useRaceSettings(const QString& rentalNumbering = "0") {
    schema::registerDatabases();
    auto set = [](const QString& s, int pos, const QString& v) { setmark(s, pos, text::big5Width(v), v); };
    set("1", 291, rentalNumbering);
    set("1", 292, "O");
    set("1", 340, "0");
    set("1", 341, "I");
    set("1", 252, "0");
    set("5", 370, "0");
}

// The rental of 1000 paid in cash, or with `prepay` of it from customer C1's prepaid
// balance.
inline db::SaveOutcome rentAtDesk(db::Database& db, const QString& carno, const QString& desk,
                                  const Decimal& prepay = Decimal()) {
    db::DataSession s("countrent", &db);
    db::Cursor& h = s.openView("routp_v", {}, false);
    db::Cursor& l = s.openView("roitem_v", {}, false);
    h.append();
    h.setValue("tradedate", QDate(2024, 5, 20));
    h.setValue("rentdate", QDate(2024, 5, 20));
    h.setValue("retdate", QDate(2024, 5, 21));
    h.setValue("carno", carno);
    h.setValue("ctmname", desk);
    h.setValue("taxmark", 2);
    h.setValue("tamount", QVariant::fromValue(Decimal(1000)));
    if (!prepay.isZero()) h.setValue("ctmno", "C1");
    counter::DeskSettings settings = counter::deskSettings();
    settings.totalTyped = true;
    return counter::saveQuickRental(db, h, l, {.cash = Decimal(1000) - prepay, .prepay = prepay}, QDate(2024, 5, 20), settings);
}

}  // namespace zv::test
