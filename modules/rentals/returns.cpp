/*
 * Computes the overtime and sums of a vehicle return and keeps the link between the return and the
 * rental it closes. The functions hold no state: they work on the cursor or database given. On a
 * save, otherReturnOf and returnDateRefusal are asked first, then relinkRental releases the old
 * rental and marks the new one; a delete calls unlinkRental alone.
 */
#include "returns.h"

#include "rental.h"

#include "framework/controls/controls.h"
#include "schema/rc/rc.h"
#include "services/db/rows.h"

#include <QDateTime>
#include <QTime>

namespace zv::rentals {

namespace {

// A blank or malformed time such as 25:10 gives no moment, which overtimeHours passes on as no
// result.
std::optional<QDateTime> momentOf(const QDate& date, const QString& time) {
    const QTime t = QTime::fromString(time.trimmed(), "hh:mm");
    if (!date.isValid() || !t.isValid()) return std::nullopt;
    return QDateTime(date, t);
}

}  // namespace

std::optional<Decimal> overtimeHours(const QDate& actualDate, const QString& actualTime, const QDate& agreedDate,
                                     const QString& agreedTime) {
    const auto actual = momentOf(actualDate, actualTime);
    const auto agreed = momentOf(agreedDate, agreedTime);
    if (!actual || !agreed) return std::nullopt;
    const qint64 seconds = agreed->secsTo(*actual);
    // Early and punctual returns both give 0, never negative hours.
    if (seconds <= 0) return Decimal(0);
    // Agreed 10:00 and returned 12:30 the same day is 9000 seconds, which gives 2.5 hours.
    return Decimal(seconds).divide(3600, 2);
}

QString itemList(db::Database& db, db::Cursor& lines) {
    QStringList names;
    // One name is added per line, so an item charged twice is listed twice.
    for (lines.goTop(); !lines.eof(); lines.skip())
        names << db.scalar(QString("SELECT itemname FROM rc.costi WHERE itemno = ?1 ORDER BY %1 LIMIT 1").arg(db::kRecnoColumn),
                           {lines.text("itemno")})
                     .toString();
    lines.goTop();
    return joinTrimmed(names);
}

Decimal linesTotal(db::Cursor& lines) {
    // The row is remembered and restored, as the sum is taken while a line may be in use.
    const int at = lines.recno();
    Decimal sum;
    for (lines.goTop(); !lines.eof(); lines.skip()) sum += lines.decimal("gamount");
    lines.go(at);
    return sum;
}

bool returnHasReceipts(db::Database& db, const QString& returnNo) {
    if (returnNo.trimmed().isEmpty()) return false;
    // Only rows with a blank tradeno of their own count as allocations to the return.
    return db.scalar("SELECT count(*) FROM rc.rcashtra WHERE rtradeno = ?1 AND tradeno = ''", {returnNo.trimmed()}).toInt() > 0;
}

QString otherReturnOf(db::Database& db, const QString& otradeno, const QString& returnNo) {
    if (otradeno.trimmed().isEmpty()) return {};
    // The join to retcar matters: a rental naming a return that is no longer on file counts as
    // free.
    const QString linked = db.scalar(
                                 "SELECT r.tradeno FROM rc.routp o JOIN rc.retcar r ON r.tradeno = o.rtradeno "
                                 "WHERE o.tradeno = ?1 AND o.rtradeno <> '' AND o.rtradeno <> ?2 LIMIT 1",
                                 {otradeno.trimmed(), returnNo.trimmed()})
                               .toString();
    return linked;
}

QString returnDateRefusal(db::Database& db, const QString& otradeno, const QDate& returnDate) {
    if (otradeno.trimmed().isEmpty() || !returnDate.isValid()) return {};
    const QDate rented = QDate::fromString(
        db.scalar("SELECT rentdate FROM rc.routp WHERE tradeno = ?1 LIMIT 1", {otradeno.trimmed()}).toString(), Qt::ISODate);
    // A return on the rent date itself is accepted.
    if (!rented.isValid() || returnDate >= rented) return {};
    return QStringLiteral("S 還車日期(%1)不可早於租車日期(%2),請確認").arg(fw::shownText(returnDate), fw::shownText(rented));
}

void unlinkRental(db::Database& db, const QString& otradeno, const QString& returnNo) {
    if (otradeno.trimmed().isEmpty()) return;
    db::requireTransaction(db);
    // The second condition keeps a rental that another return has since closed from being
    // reopened.
    db.exec(
        "UPDATE rc.routp SET rtradeno = '', rdate = '', rtime = '', addcash = 0 "
        "WHERE tradeno = ?1 AND rtradeno = ?2",
        {otradeno.trimmed(), returnNo.trimmed()});
}

void relinkRental(db::Database& db, const QString& storedOtradeno, const ReturnLink& r) {
    // An unchanged rental is cleared and written again, which brings its date, time and amount up
    // to date.
    unlinkRental(db, storedOtradeno, r.tradeno);
    if (r.otradeno.trimmed().isEmpty()) return;
    // Plain SQL bypasses the cursor, so the amount is brought into the field's stored form here.
    const db::FieldDef& addcash = schema::rcTable("routp").field("addcash");
    db.exec("UPDATE rc.routp SET rtradeno = ?1, rdate = ?2, rtime = ?3, addcash = ?4 WHERE tradeno = ?5",
            {r.tradeno.trimmed(), r.tradedate.isValid() ? r.tradedate.toString(Qt::ISODate) : QString(""), r.ttime.trimmed(),
             addcash.toStorage(addcash.normalize(QVariant::fromValue(r.tamount))), r.otradeno.trimmed()});
}

}  // namespace zv::rentals
