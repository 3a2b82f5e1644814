#include "pricing.h"

#include "schema/rv/rv.h"
#include "schema/st/rows.h"
#include "services/db/cursor.h"

namespace zv::vehicles {

namespace {

const db::TableDef& rvTable(const char* name) { return *schema::rvDatabase().table(name); }

// Every row of a table in stored order, typed by its declaration.
db::Cursor readTable(db::Database& db, const db::TableDef& table) {
    const db::ViewDef view{.name = table.name + "_all", .family = db::ViewFamily::List, .table = table.name};
    db::Cursor c(view.name, db, view, table);
    c.requery();
    return c;
}

// Hours and minutes of a time text "hh:mm" or "hh:mm:ss"; a blank time is 00:00.
int minutesOf(const QString& time) { return time.mid(0, 2).toInt() * 60 + time.mid(3, 2).toInt(); }

const Decimal kHalf = Decimal::fromUnits(5, 1);

}  // namespace

Decimal rentDays(const QDate& rentDate, const QString& rentTime, const QDate& returnDate, const QString& returnTime,
                 bool hoursMode) {
    const qint64 days = rentDate.daysTo(returnDate);
    if (!hoursMode) return Decimal(days + 1);
    const qint64 minutes = days * 24 * 60 + minutesOf(returnTime) - minutesOf(rentTime);
    const Decimal d = Decimal(minutes).divide(Decimal(24 * 60), 1);
    std::int64_t tenths = d.abs().unitsAt(1);
    const std::int64_t digit = tenths % 10;
    if (digit >= 1 && digit <= 4) tenths += 5 - digit;
    else if (digit >= 6) tenths += 10 - digit;
    return Decimal::fromUnits(d.isNegative() ? -tenths : tenths, 1);
}

Decimal vehicleRent(db::Database& db, const QString& carno, const Decimal& days, bool withDriver, int priceDecimals) {
    const db::TableDef& ctmr = rvTable("ctmr");
    const auto row = schema::firstRow(db, ctmr, {"carno"}, {carno.trimmed()});
    if (!row) return Decimal(0);
    const QVariantList rate = schema::readFields(db, ctmr, *row, {withDriver ? "rentprice" : "dayprice"});
    return (days * rate[0].value<Decimal>()).round(priceDecimals);
}

bool SpecialPrice::covers(const QDate& day) const {
    if (!enddate.isValid()) return false;
    return (!begindate.isValid() || begindate <= day) && day <= enddate;
}

std::optional<PriceList> findPriceList(db::Database& db, const VehicleModel& model, const EntryMatch& match) {
    auto agree = [&](const QString& stored, const QString& wanted) {
        const QString a = stored.trimmed(), b = wanted.trimmed();
        if (!match.prefix) return a == b;
        return a.startsWith(b) || b.startsWith(a);
    };
    db::Cursor entries = readTable(db, rvTable("carcharge"));
    std::optional<PriceList> list;
    QStringList matching;
    for (entries.goTop(); !entries.eof(); entries.skip()) {
        if (!agree(entries.text("carbrand"), model.carbrand) || !agree(entries.text("carsize"), model.carsize) ||
            (match.engineSize && !agree(entries.text("carcap"), model.carcap)))
            continue;
        matching << entries.text("chargeno");
        if (list) continue;
        PriceEntry& e = list.emplace().entry;
        e.chargeno = entries.text("chargeno");
        e.dayprice = entries.decimal("dayprice");
        e.rentprice = entries.decimal("rentprice");
        e.holidaymk = entries.integer("holidaymk") == 1;
        e.muldmk = entries.integer("muldmk") == 1;
        e.dmk = entries.integer("dmk") == 1;
        for (int n = 1; n <= 7; ++n) {
            const QString i = QString::number(n);
            e.damount[n] = int(entries.integer("damount" + i));
            e.ddcharge[n] = entries.decimal("ddcharge" + i);
            e.drcharge[n] = entries.decimal("drcharge" + i);
            e.wdcharge[n] = entries.decimal("wdcharge" + i);
            e.wrcharge[n] = entries.decimal("wrcharge" + i);
        }
    }
    if (!list) return list;
    db::Cursor specials = readTable(db, rvTable("carchargei"));
    for (specials.goTop(); !specials.eof(); specials.skip()) {
        if (!matching.contains(specials.text("chargeno"))) continue;
        list->specials << SpecialPrice{specials.text("chargeno"), specials.date("begindate"),
                                       specials.date("enddate"),  specials.text("ctmno"),
                                       specials.decimal("dcharge"), specials.decimal("rcharge")};
    }
    return list;
}

int tierFor(const PriceEntry& entry, const Decimal& days) {
    for (int n = 1; n <= 6; ++n)
        if (Decimal(entry.damount[n]) <= days && days < Decimal(entry.damount[n + 1])) return n;
    return days >= Decimal(entry.damount[7]) ? 7 : 0;
}

QStringList specialPriceCustomers(const PricingOptions& options, const QString& ctmno) {
    const QString general = options.generalCustomer.trimmed();
    if (options.source != PriceSource::PriceListAndCustomer) return {general};
    const QString own = ctmno.trimmed().isEmpty() ? general : ctmno.trimmed();
    return own == general ? QStringList{general} : QStringList{own, general};
}

DayPrice dayPrice(const PriceList& list, const QDate& day, int tier, bool withDriver, const QStringList& customers) {
    const PriceEntry& e = list.entry;
    if (e.holidaymk) {
        for (const QString& customer : customers)
            for (const SpecialPrice& s : list.specials)
                if (s.ctmno == customer && s.covers(day))
                    return {day, withDriver ? s.rcharge : s.dcharge, DayRule::Special};
    }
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
    if (options.source == PriceSource::Vehicle) return rent;
    const std::optional<PriceList> list = findPriceList(db, request.model, match);
    if (!list) return rent;
    rent.entryFound = true;
    const int tier = tierFor(list->entry, request.days);
    const QStringList customers = specialPriceCustomers(options, request.ctmno);
    Decimal remaining = request.days;  // hours mode: days still to charge
    for (QDate d = request.rentDate; d.isValid() && d <= request.returnDate; d = d.addDays(1)) {
        const DayPrice p = dayPrice(*list, d, tier, request.withDriver, customers);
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
