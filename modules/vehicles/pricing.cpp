/*
 * Works out what a rental costs, either from the vehicle's own day rate or day by day from a price
 * list. rentDays turns the two moments into a day count, which goes on to vehicleRent or, inside a
 * RentRequest, to priceListRent. The latter reads the matching price list once, settles the tier
 * and the order of customers for the whole rental, and then asks dayPrice for each calendar day.
 * The database is only read here, and no state is kept between calls.
 */
#include "pricing.h"

#include "schema/rv/rv.h"
#include "services/db/rows.h"
#include "services/db/cursor.h"

namespace zv::vehicles {

namespace {

// The name must be a table that database rv declares, as the result of the lookup is dereferenced
// at once.
const db::TableDef& rvTable(const char* name) { return *schema::rvDatabase().table(name); }

// Hours and minutes of a time text "hh:mm" or "hh:mm:ss"; a blank time is 00:00.
int minutesOf(const QString& time) { return time.mid(0, 2).toInt() * 60 + time.mid(3, 2).toInt(); }

const Decimal kHalf = Decimal::fromUnits(5, 1);

}  // namespace

// In hours mode, 1 March 09:00 to 3 March 14:00 is 3180 minutes or 2.208 days, rounded to 2.2 and
// raised to 2.5; by calendar days the same rental counts 3.
Decimal rentDays(const QDate& rentDate, const QString& rentTime, const QDate& returnDate, const QString& returnTime,
                 bool hoursMode) {
    const qint64 days = rentDate.daysTo(returnDate);
    if (!hoursMode) return Decimal(days + 1);
    const qint64 minutes = days * 24 * 60 + minutesOf(returnTime) - minutesOf(rentTime);
    const Decimal d = Decimal(minutes).divide(Decimal(24 * 60), 1);
    // The absolute value keeps the last digit from being negative; the sign comes back at the end,
    // so -0.3 becomes -0.5.
    std::int64_t tenths = d.abs().unitsAt(1);
    const std::int64_t digit = tenths % 10;
    // A digit of 0 or 5 stays as it is; 27 tenths gain 3 and become 30, carrying into the whole
    // days.
    if (digit >= 1 && digit <= 4) tenths += 5 - digit;
    else if (digit >= 6) tenths += 10 - digit;
    return Decimal::fromUnits(d.isNegative() ? -tenths : tenths, 1);
}

Decimal vehicleRent(db::Database& db, const QString& carno, const Decimal& days, bool withDriver, int priceDecimals) {
    const db::TableDef& ctmr = rvTable("ctmr");
    const auto row = db::firstRow(db, ctmr, {"carno"}, {carno.trimmed()});
    if (!row) return Decimal(0);
    const QVariantList rate = db::readFields(db, ctmr, *row, {withDriver ? "rentprice" : "dayprice"});
    // Rounding comes after the multiplication, so a rounding difference is not multiplied by the
    // days.
    return (days * rate[0].value<Decimal>()).round(priceDecimals);
}

bool SpecialPrice::covers(const QDate& day) const {
    if (!enddate.isValid()) return false;
    return (!begindate.isValid() || begindate <= day) && day <= enddate;
}

std::optional<PriceList> findPriceList(db::Database& db, const VehicleModel& model, const EntryMatch& match) {
    // The texts agree in full, or with `prefix` as far as the shorter reaches (a
    // blank one agrees with anything); the values are bound, never spliced.
    auto agree = [&](const char* field, int n) {
        // A numbered placeholder can occur several times in the condition and still takes a single
        // bind, which the prefix form relies on.
        const QString a = QString("trim(%1)").arg(field), b = QString("?%1").arg(n);
        return match.prefix ? QString("(substr(%1, 1, length(%2)) = %2 OR substr(%2, 1, length(%1)) = %1)").arg(a, b)
                            : QString("%1 = %2").arg(a, b);
    };
    // The numbers must match the bind calls below; placeholder 3 exists only with engineSize, so
    // its bind tests the same flag.
    QStringList where{agree("carbrand", 1), agree("carsize", 2)};
    if (match.engineSize) where << agree("carcap", 3);
    const db::TableDef& carcharge = rvTable("carcharge");
    QStringList fields{"chargeno", "dayprice", "rentprice", "holidaymk", "muldmk", "dmk"};
    for (const char* f : {"damount", "ddcharge", "drcharge", "wdcharge", "wrcharge"})
        for (int n = 1; n <= 7; ++n) fields << QString("%1%2").arg(f).arg(n);
    db::Statement q = db.prepare(QString("SELECT %1 FROM rv.carcharge WHERE %2 ORDER BY %3")
                                     .arg(fields.join(", "), where.join(" AND "), db::kRecnoColumn));
    q.bind(1, model.carbrand.trimmed());
    q.bind(2, model.carsize.trimmed());
    if (match.engineSize) q.bind(3, model.carcap.trimmed());
    std::optional<PriceList> list;
    QStringList matching;
    while (q.step()) {
        // Collected before the skip below, because the special prices of later matches count too,
        // though only the first row fills the entry.
        matching << q.columnText(0);
        if (list) continue;
        // Columns are found by name in the select list, so its order is free except for chargeno,
        // which is read as column 0.
        auto at = [&](const QString& f) { return q.columnAs(int(fields.indexOf(f)), carcharge.field(f)); };
        PriceEntry& e = list.emplace().entry;
        e.chargeno = q.columnText(0);
        e.dayprice = at("dayprice").value<Decimal>();
        e.rentprice = at("rentprice").value<Decimal>();
        e.holidaymk = at("holidaymk").toInt() == 1;
        e.muldmk = at("muldmk").toInt() == 1;
        e.dmk = at("dmk").toInt() == 1;
        for (int n = 1; n <= 7; ++n) {
            const QString i = QString::number(n);
            e.damount[n] = at("damount" + i).toInt();
            e.ddcharge[n] = at("ddcharge" + i).value<Decimal>();
            e.drcharge[n] = at("drcharge" + i).value<Decimal>();
            e.wdcharge[n] = at("wdcharge" + i).value<Decimal>();
            e.wrcharge[n] = at("wrcharge" + i).value<Decimal>();
        }
    }
    // Leaving here also means the IN list below has at least one placeholder.
    if (!list) return list;
    // Only the matching entries' special prices are read, in stored order.
    const db::TableDef& carchargei = rvTable("carchargei");
    QStringList marks(matching.size(), "?");
    db::Statement sq = db.prepare(QString("SELECT chargeno, begindate, enddate, ctmno, dcharge, rcharge FROM rv.carchargei "
                                          "WHERE chargeno IN (%1) ORDER BY %2")
                                      .arg(marks.join(", "), db::kRecnoColumn));
    for (int i = 0; i < matching.size(); ++i) sq.bind(i + 1, matching[i]);
    // This order must equal that of the SELECT above and of the SpecialPrice members, since values
    // are passed by position.
    const QStringList specialFields{"chargeno", "begindate", "enddate", "ctmno", "dcharge", "rcharge"};
    while (sq.step()) {
        QVariantList v;
        for (int i = 0; i < specialFields.size(); ++i) v << sq.columnAs(i, carchargei.field(specialFields[i]));
        list->specials << SpecialPrice{v[0].toString(), v[1].toDate(),         v[2].toDate(),
                                       v[3].toString(), v[4].value<Decimal>(), v[5].value<Decimal>()};
    }
    return list;
}

// With tiers starting at 1, 3 and 7 days, 4.5 days fails the first test (4.5 is not below 3) and
// gives tier 2.
int tierFor(const PriceEntry& entry, const Decimal& days) {
    for (int n = 1; n <= 6; ++n)
        if (Decimal(entry.damount[n]) <= days && days < Decimal(entry.damount[n + 1])) return n;
    return days >= Decimal(entry.damount[7]) ? 7 : 0;
}

QStringList specialPriceCustomers(const PricingOptions& options, const QString& ctmno) {
    const QString general = options.generalCustomer.trimmed();
    if (options.source != PriceSource::PriceListAndCustomer) return {general};
    // A blank document customer counts as the general one, and the list then holds that customer
    // once instead of being searched twice.
    const QString own = ctmno.trimmed().isEmpty() ? general : ctmno.trimmed();
    return own == general ? QStringList{general} : QStringList{own, general};
}

DayPrice dayPrice(const PriceList& list, const QDate& day, int tier, bool withDriver, const QStringList& customers) {
    const PriceEntry& e = list.entry;
    if (e.holidaymk) {
        // Customers form the outer loop, so a special price of the first customer wins even when
        // one of the second is stored before it.
        for (const QString& customer : customers)
            for (const SpecialPrice& s : list.specials)
                if (s.ctmno == customer && s.covers(day)) return {day, withDriver ? s.rcharge : s.dcharge, DayRule::Special};
    }
    // Tier 0 means no tier covers the rental and index 0 holds no price, so the day falls through
    // to the weekday or base price.
    if (e.muldmk && tier != 0) return {day, withDriver ? e.drcharge[tier] : e.ddcharge[tier], DayRule::Tier};
    if (e.dmk) {
        const int w = day.dayOfWeek();  // 1 Monday .. 7 Sunday
        return {day, withDriver ? e.wrcharge[w] : e.wdcharge[w], DayRule::Weekday};
    }
    return {day, withDriver ? e.rentprice : e.dayprice, DayRule::Base};
}

PriceListRent priceListRent(db::Database& db, const RentRequest& request, const PricingOptions& options,
                            const EntryMatch& match) {
    PriceListRent rent;
    // entryFound stays false here as well, so by itself it does not tell a missing entry from the
    // vehicle price source.
    if (options.source == PriceSource::Vehicle) return rent;
    const std::optional<PriceList> list = findPriceList(db, request.model, match);
    if (!list) return rent;
    rent.entryFound = true;
    const int tier = tierFor(list->entry, request.days);
    const QStringList customers = specialPriceCustomers(options, request.ctmno);
    // With 2.5 days over three dates, the first date takes one half and leaves 2.0; the second and
    // third take two halves each, ending at 0. This needs a count ending in .0 or .5, as rentDays
    // gives in hours mode.
    Decimal remaining = request.days;  // hours mode: days still to charge
    for (QDate d = request.rentDate; d.isValid() && d <= request.returnDate; d = d.addDays(1)) {
        const DayPrice p = dayPrice(*list, d, tier, request.withDriver, customers);
        // Recorded before any charging, so in hours mode a date that adds nothing to the total is
        // still listed with its price.
        rent.days << p;
        if (!options.hoursMode) {
            rent.total += p.price;
            continue;
        }
        // Halves: the first half while days remain, the second when a half is left.
        const Decimal half = p.price * kHalf;
        if (remaining > Decimal(0)) {
            rent.total += half;
            remaining -= kHalf;
        }
        if (remaining.abs().unitsAt(1) % 10 == 5) {
            rent.total += half;
            remaining -= kHalf;
        }
    }
    return rent;
}

}  // namespace zv::vehicles
