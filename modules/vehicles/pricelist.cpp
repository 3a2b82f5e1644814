/*
 * Derives the charges of a price-list entry from its base prices and percentages, and prepares the
 * entry and its special prices for saving. Each charge goes through percentAmount, from dayprice
 * without a driver and from rentprice with one. Weekday and tier fields share one helper, which
 * gets names built from a prefix and a number. Both cursors are changed in place.
 */
#include "pricelist.h"

#include "lines.h"
#include "services/messages.h"

namespace zv::vehicles {

namespace {

const Decimal kPercent = Decimal::fromUnits(1, 2);  // 0.01

void applyPercent(db::Cursor& entry, const QString& percent, const QString& withoutDriver, const QString& withDriver,
                  int amountDecimals) {
    const Decimal p = entry.decimal(percent);
    entry.setValue(withoutDriver, QVariant::fromValue(percentAmount(entry.decimal("dayprice"), p, amountDecimals)));
    entry.setValue(withDriver, QVariant::fromValue(percentAmount(entry.decimal("rentprice"), p, amountDecimals)));
}

}  // namespace

Decimal percentAmount(const Decimal& base, const Decimal& percent, int amountDecimals) {
    if (percent.isZero()) return Decimal(0);
    // Rounding comes once, after both products: 1999 at 85 percent is 1699.15, which becomes 1699
    // with 0 decimals.
    return (base * percent * kPercent).round(amountDecimals);
}

void applyWeekdayPercent(db::Cursor& entry, int weekday, int amountDecimals) {
    const QString n = QString::number(weekday);
    applyPercent(entry, "wdisc" + n, "wdcharge" + n, "wrcharge" + n, amountDecimals);
}

void applyTierPercent(db::Cursor& entry, int tier, int amountDecimals) {
    const QString n = QString::number(tier);
    applyPercent(entry, "ddisc" + n, "ddcharge" + n, "drcharge" + n, amountDecimals);
}

void applySpecialPercent(const db::Cursor& entry, db::Cursor& specials, int amountDecimals) {
    const Decimal p = specials.decimal("disc");
    specials.setValue("dcharge", QVariant::fromValue(percentAmount(entry.decimal("dayprice"), p, amountDecimals)));
    specials.setValue("rcharge", QVariant::fromValue(percentAmount(entry.decimal("rentprice"), p, amountDecimals)));
}

void recomputeAmounts(db::Cursor& entry, db::Cursor& specials, int amountDecimals) {
    for (int n = 1; n <= 7; ++n) {
        applyWeekdayPercent(entry, n, amountDecimals);
        applyTierPercent(entry, n, amountDecimals);
    }
    // This walk leaves `specials` past its last line, so no special price is current afterwards.
    for (specials.goTop(); !specials.eof(); specials.skip()) applySpecialPercent(entry, specials, amountDecimals);
}

void startEntry(db::Cursor& entry, const QDate& today) {
    entry.setValue("datadate", today);
    for (int n = 1; n <= 7; ++n) {
        // Only percentages are set here; the charges follow when one of the percent functions
        // runs.
        entry.setValue("wdisc" + QString::number(n), 100);
        entry.setValue("ddisc" + QString::number(n), 100);
    }
}

bool prepareEntrySave(db::Cursor& entry, db::Cursor& specials, const EntrySaveOptions& options) {
    // The refusal comes before either cursor is touched, so a failed save leaves the data as
    // entered.
    if (entry.text("chargeno").isEmpty()) {
        msgbox("S 價目編號不可為空白");
        return false;
    }
    // A special price with just one valid date is kept.
    dropLines(specials, [](const db::Cursor& s) { return !s.date("begindate").isValid() && !s.date("enddate").isValid(); });
    // Stamping after the drop spares the removed lines. The lines take the date the entry holds
    // now; with stampToday the entry itself moves to options.today only at the end, so the two
    // dates can differ.
    stampLines(specials, {{"chargeno", entry.value("chargeno")}, {"datadate", entry.value("datadate")}});
    bool told = false;
    for (specials.goTop(); !specials.eof(); specials.skip()) {
        if (!specials.text("ctmno").isEmpty()) continue;
        if (!told) msgbox("S特別價目中，空白客戶代號將以" + options.generalCustomer.trimmed() + "填入");
        told = true;
        specials.setValue("ctmno", options.generalCustomer.trimmed());
    }
    if (options.stampToday) entry.setValue("datadate", options.today);
    return true;
}

}  // namespace zv::vehicles
