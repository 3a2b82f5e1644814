#pragma once
// The rent of a vehicle for a rental period, as the reservation, rental and counter
// windows compute it: the vehicle's own day rates (table ctmr) and the rental price
// list (carcharge with its special prices carchargei).
//
// The windows keep what differs between them (their checks and messages, which
// total counts when, rounding of the rent, the rent line); everything about which
// price applies to which day is here.
#include "services/db/database.h"
#include "services/decimal.h"

#include <QDate>
#include <QString>
#include <QVector>

#include <optional>

namespace zv::vehicles {

// Setting 1/265, "[03]租金計算價格依".
enum class PriceSource {
    Vehicle = 0,               // 車籍資料: the vehicle's own day rates
    PriceList = 1,             // 租車價目: the price list, the general customer's special prices
    PriceListAndCustomer = 2,  // 租車價目+客戶代號: special prices of the document's customer first
};

struct PricingOptions {
    PriceSource source = PriceSource::Vehicle;  // setting 1/265
    QString generalCustomer;                    // setting 1/366, "價目表預設一般客戶代號"
    bool hoursMode = false;                     // setting 1/365 not "0": days counted from hours, in halves
    int priceDecimals = 4;                      // setting 1/251
};

// The number of rental days D. By calendar days, both the rent and the return day
// count. In hours mode (times "hh:mm", blank = 00:00) the time between the two
// moments in days, rounded to one decimal, then a tenth of 1 to 4 is raised to a
// half day and a tenth of 6 to 9 to the next whole day, so D ends in .0 or .5.
// A return before the rent gives a negative count, which the windows refuse.
Decimal rentDays(const QDate& rentDate, const QString& rentTime, const QDate& returnDate, const QString& returnTime,
                 bool hoursMode);

// The vehicle's own rent: D times its day rate with a driver (rentprice) or without
// (dayprice), rounded to the price decimals; 0 for a plate number not on file.
Decimal vehicleRent(db::Database& db, const QString& carno, const Decimal& days, bool withDriver, int priceDecimals);

// How price-list entries are matched with the document's vehicle.
struct EntryMatch {
    bool engineSize = true;  // false: brand and model only (the counter's quick reservation)
    bool prefix = false;     // texts agree as far as the shorter reaches (blank agrees with anything)
};

struct VehicleModel {
    QString carbrand;
    QString carsize;
    QString carcap;
};

// One special price: a period (both days included; no start date means open towards
// the past, no end date covers no day) for one customer.
struct SpecialPrice {
    QString chargeno;
    QDate begindate;
    QDate enddate;
    QString ctmno;
    Decimal dcharge;  // without a driver
    Decimal rcharge;  // with a driver
    bool covers(const QDate& day) const;
};

// The prices of one entry, indexed 1 to 7 (index 0 unused).
struct PriceEntry {
    QString chargeno;
    Decimal dayprice, rentprice;
    bool holidaymk = false, muldmk = false, dmk = false;  // special prices, tiers, weekday prices in use
    int damount[8] = {};                                  // lowest total of days of each tier
    Decimal ddcharge[8], drcharge[8];                     // tier prices without and with a driver
    Decimal wdcharge[8], wrcharge[8];                     // weekday prices, 1 Monday to 7 Sunday
};

// What the rent calculation reads of the price list for one vehicle model: the
// first matching entry in stored order, and the special prices of every matching
// entry in stored order.
struct PriceList {
    PriceEntry entry;
    QVector<SpecialPrice> specials;
};

// nullopt when no entry matches.
std::optional<PriceList> findPriceList(db::Database& db, const VehicleModel& model, const EntryMatch& match = {});

// The tier covering a total of D days: the first N of 1 to 6 with damountN <= D <
// damount(N+1), else 7 when D >= damount7; 0 when none does.
int tierFor(const PriceEntry& entry, const Decimal& days);

// The customers whose special prices count, in the order they are tried.
QStringList specialPriceCustomers(const PricingOptions& options, const QString& ctmno);

enum class DayRule { Special, Tier, Weekday, Base };

struct DayPrice {
    QDate day;
    Decimal price;
    DayRule rule = DayRule::Base;
};

// The price of one day: a special price of the first customer in `customers` that
// has one covering the day (when special prices are in use), else the tier's price
// (when tiers are in use and `tier` is not 0), else the weekday's price (when those
// are in use), else the entry's day price. A price of 0 under the rule that applies
// is the day's price.
DayPrice dayPrice(const PriceList& list, const QDate& day, int tier, bool withDriver, const QStringList& customers);

struct RentRequest {
    VehicleModel model;
    QDate rentDate;
    QDate returnDate;
    Decimal days;             // D, as rentDays() counts it
    bool withDriver = false;  // the document's drimark ("代駕駛")
    QString ctmno;            // the document's customer
};

struct PriceListRent {
    bool entryFound = false;
    Decimal total;           // L, unrounded
    QVector<DayPrice> days;  // one per calendar day from the rent to the return date
};

// The price-list rent L: each calendar day from the rent date to the return date
// priced by dayPrice(). By calendar days L is their sum; in hours mode the days are
// charged in halves until D is used up (the first day half when D has a half), and
// days beyond D add nothing. Reads nothing with the vehicle price source.
PriceListRent priceListRent(db::Database& db, const RentRequest& request, const PricingOptions& options,
                            const EntryMatch& match = {});

}  // namespace zv::vehicles
