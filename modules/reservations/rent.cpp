/*
 * Works out the rent of a document's period and writes it into the charge lines and the header.
 * rentSettings gathers the stored options, and calculateRent takes them through a fixed sequence:
 * checks, day count, vehicle price, list price, total, price per day, rent line, totals. The stops
 * all come before the first write to either cursor, so a refused calculation leaves the document
 * as it was. A new stop has to go above the rent line step to keep that.
 */
#include "rent.h"

#include "services/settingnames.h"
#include "services/settings.h"

namespace zv::reservations {

namespace {

// The result's ok flag keeps its default of false, which is how callers tell a stop from a
// finished calculation.
RentOutcome stop(const QString& message, const QString& focus = {}) { return {.message = message, .focus = focus}; }

// Ten zeros count as no code, just like an empty or all-space text. A shorter run such as "000" is
// taken as a real code.
bool blankItem(const QString& code) {
    const QString t = code.trimmed();
    return t.isEmpty() || t == QString(10, '0');
}

void setDecimal(db::Cursor& c, const QString& field, const Decimal& v) { c.setValue(field, QVariant::fromValue(v)); }

}  // namespace

// Every option has a fallback: a price source other than "1" or "2" means the vehicle's own
// prices, only "0" turns the hours mode off, and decimals that are not a number become 0. The rent
// item is kept untrimmed, because it is written into a new line as stored and trimmed only for
// comparing.
RentSettings rentSettings() {
    RentSettings s;
    const QString source = sysmark::rentPriceSource();
    s.pricing.source = source == "1"   ? vehicles::PriceSource::PriceList
                       : source == "2" ? vehicles::PriceSource::PriceListAndCustomer
                                       : vehicles::PriceSource::Vehicle;
    s.pricing.generalCustomer = sysmark::generalCustomer().trimmed();
    s.pricing.hoursMode = sysmark::rentDaysByHours() != "0";
    s.pricing.priceDecimals = sysmark::priceDecimals().toInt();
    s.rentItem = sysmark::rentItem();
    return s;
}

RentOutcome calculateRent(db::Database& db, RentDocument document, db::Cursor& header, db::Cursor& lines, const RentSettings& rs,
                          const ChargeSettings& cs) {
    const bool reservation = document == RentDocument::Reservation;
    const bool hours = rs.pricing.hoursMode;
    const QDate rentDate = header.date("rentdate");
    const QDate returnDate = header.date("retdate");
    const QString rentTime = header.text("renttime");
    const QString returnTime = header.text("rettime");

    // 1. The checks, in their order.
    if (!rentDate.isValid()) return stop(QStringLiteral("S租車日期未輸入，請確認"), "rentdate");
    if (!returnDate.isValid()) return stop(QStringLiteral("S預還日期未輸入，請確認"), "retdate");
    // Times are demanded only of a rental counted by hours. A reservation may be priced without
    // them.
    if (hours && !reservation && rentTime.trimmed().isEmpty()) return stop(QStringLiteral("S租車時間未輸入，請確認"), "renttime");
    if (hours && !reservation && returnTime.trimmed().isEmpty())
        return stop(QStringLiteral("S預還時間未輸入，請確認"), "rettime");
    // 2. D. A return before the rent gives a count of 0 or less: it stops here too,
    // so nothing is ever divided by it.
    const Decimal days = vehicles::rentDays(rentDate, rentTime, returnDate, returnTime, hours);
    // A message set by the caller wins; otherwise the document's kind decides the wording.
    const QString zeroDays = !rs.zeroDaysMessage.isEmpty() ? rs.zeroDaysMessage
                             : reservation                 ? QStringLiteral("S預租天數為0，請確認")
                                                           : QStringLiteral("S租用天數為零，請確認");
    // In hours mode a zero count is reported before a missing rent item or a reversed period.
    // Without hours mode it is left to the last check, so the order decides which message the
    // clerk sees first.
    if (hours && days.isZero()) return stop(zeroDays);
    if (blankItem(rs.rentItem)) return stop(QStringLiteral("S請先在參數設定設定租金科目代號"));
    if (returnDate < rentDate)
        return reservation ? stop(QStringLiteral("S預還日期小於預租日期，請確認"), "retdate")
                           : stop(QStringLiteral("S 租車日期不可比預還日期大"), "retdate");
    // A reservation may be priced before a vehicle is chosen; a rental may not.
    if (!reservation && header.text("carno").trimmed().isEmpty()) return stop(QStringLiteral("S 車牌號碼不可為空白"), "carno");
    // Catches what the earlier test lets through: a zero count outside hours mode and a negative
    // count in either mode. Past this line the day count is above zero.
    if (days <= Decimal(0)) return stop(zeroDays);

    const bool withDriver = header.integer("drimark") == 1;
    const bool vehiclePrices = rs.pricing.source == vehicles::PriceSource::Vehicle;
    // 3. V: both documents fall back on it when the price list yields no rent, so a
    // rental is never given a rent of 0 without a word.
    const Decimal vehicleTotal = vehicles::vehicleRent(db, header.text("carno"), days, withDriver, rs.pricing.priceDecimals);
    // 4. L.
    Decimal listTotal;
    // When the vehicle is the price source the list is not asked, listTotal stays zero and the
    // total below becomes the vehicle's.
    if (!vehiclePrices) {
        const vehicles::RentRequest request{
            .model = {header.text("carbrand").trimmed(), header.text("carsize").trimmed(), header.text("carcap").trimmed()},
            .rentDate = rentDate,
            .returnDate = returnDate,
            .days = days,
            .withDriver = withDriver,
            .ctmno = header.text("ctmno").trimmed()};
        const vehicles::PriceListRent rent = vehicles::priceListRent(db, request, rs.pricing, rs.entryMatch);
        // No entry at all is a stop, while an entry that yields a total of zero goes on and falls
        // back to the vehicle's price.
        if (!rent.entryFound) return stop(QStringLiteral("S 查無資料"));
        listTotal = rent.total;
    }
    // 5. T.
    Decimal total = listTotal.isZero() ? vehicleTotal : listTotal;
    // Only a reservation's total is rounded here, and before the division, so its price per day
    // comes from the rounded total.
    if (reservation) total = total.round(cs.amountDecimals);
    // The price is limited to the price decimals, so price times days need not give the total
    // back: 1000 over 3 days with 2 decimals is 333.33 a day, and three of those make 999.99.
    const Decimal price = total.divide(days, cs.priceDecimals);

    // 6. The rent line.
    for (lines.goTop(); !lines.eof();) {
        // The cursor is moved on only when the row is kept. The loop counts on deleteRow leaving
        // it on the following row.
        if (lines.text("itemno").trimmed().isEmpty()) lines.deleteRow();
        else lines.skip();
    }
    const QString item = rs.rentItem.trimmed();
    bool found = false;
    int lastLine = 0;
    for (lines.goTop(); !lines.eof(); lines.skip()) {
        lastLine = int(lines.decimal("line_no").toInt64());
        if (!found && lines.text("itemno").trimmed() == item) found = true;
    }
    if (found) {
        // The loop above has run to the end of the lines, so the search starts again from the top.
        // If several lines carry the rent item, the first is updated and the others keep their
        // values.
        lines.goTop();
        lines.locate([&](const db::Cursor& c) { return c.text("itemno").trimmed() == item; });
        lines.setValue("unit", QStringLiteral("天"));
        setDecimal(lines, "tradeqty", days);
        setDecimal(lines, "saleprice", price);
        // A reservation's list price follows the new price and its amount is made from price and
        // days. A rental keeps the list price it had and takes the total as its amount.
        if (reservation) {
            setDecimal(lines, "saleprice2", price);
            setDecimal(lines, "gamount", lineAmount(price, days, cs.amountDecimals));
        } else {
            setDecimal(lines, "gamount", total);
        }
    } else {
        // The line's key comes from the header's counter, which is written back below so that the
        // next line gets another one. With imaxno at 4 the line gets pkno 5 and the counter
        // becomes 5.
        const qint64 pkno = header.integer("imaxno") + 1;
        lines.append();
        lines.setValue("line_no", lastLine + 1);
        lines.setValue("itemno", rs.rentItem);
        lines.setValue("unit", QStringLiteral("天"));
        setDecimal(lines, "tradeqty", days);
        setDecimal(lines, "saleprice2", price);
        setDecimal(lines, "saleprice", price);
        lines.setValue("discrate", 100);
        lines.setValue("pkno", pkno);
        setDecimal(lines, "gamount", total);
        header.setValue("imaxno", pkno);
    }
    // 7. Totals: the rental's own tax rule is its window's; its amount is the sum of
    // the line amounts.
    if (reservation) {
        writeTotals(header, lines, cs);
    } else {
        // Only the amount is written for a rental; its tax and final total are left to its window.
        Decimal sum;
        for (lines.goTop(); !lines.eof(); lines.skip()) sum += lines.decimal("gamount");
        setDecimal(header, "amount", sum);
    }
    // The loops above leave the cursor elsewhere, so it is put back on the first line. There is at
    // least one by now, the rent line.
    lines.goTop();
    return {.ok = true, .days = days, .total = total};
}

}  // namespace zv::reservations
