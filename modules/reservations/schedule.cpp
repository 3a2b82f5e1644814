#include "schedule.h"

#include "services/text.h"

#include <algorithm>
#include <functional>

namespace zv::reservations {

namespace {

// The code, blank-filled as its field holds it, against the bound over the bound's
// length.
int compareToBound(const QString& code, const QString& bound) {
    const int n = text::big5Width(bound);
    return text::compareBig5(text::big5Cut(text::big5Pad(code, std::max(n, text::big5Width(code))), n), bound);
}

bool beginsWith(const QString& value, const QString& typed) {
    return typed.trimmed().isEmpty() || value.startsWith(typed.trimmed());
}

bool holds(const QString& value, const QString& typed) {
    return typed.trimmed().isEmpty() || value.contains(typed.trimmed());
}

// The first column of the rows the statement gives for which `keep` is true.
QStringList keysWhere(db::Database& db, const QString& sql, const std::function<bool(db::Statement&)>& keep) {
    db::Statement q = db.prepare(sql);
    QStringList out;
    while (q.step())
        if (keep(q)) out << q.columnText(0);
    return out;
}

// Adds a number to a list field: alone into a blank field, else after a comma; what
// does not fit the field is cut off.
void addNumber(db::Cursor& rows, const QString& field, const QString& number) {
    const QString now = rows.text(field).trimmed();
    const QString joined = now.isEmpty() ? number.trimmed() : now + "," + number.trimmed();
    rows.setValue(field, text::big5Cut(joined, rows.field(field).width));
}

struct Document {
    QString number;
    QDate rentdate;
    QDate retdate;
    QString deptno;
    bool stillOut = false;   // not returned and past its agreed return date
};

QVector<Document> documentsOf(db::Database& db, bool rentals, const QString& keyField, const QString& key,
                              const QDate& start, const QDate& end, const std::optional<QDate>& holdUnreturned) {
    // keyField is carno or driverno, chosen by the caller's kind.
    const bool hold = rentals && holdUnreturned && holdUnreturned->isValid();
    const QString sql =
        rentals ? QString("SELECT tradeno, rentdate, retdate, deptno, %3 FROM rc.routp WHERE %1 = ?1 AND rentdate <> '' "
                          "AND retdate <> '' AND rentdate <= ?2 AND %4 ORDER BY rentdate, %2")
                      .arg(keyField, db::kRecnoColumn,
                           hold ? QStringLiteral("rtradeno = '' AND retdate < ?4") : QStringLiteral("0"),
                           hold ? QStringLiteral("(retdate >= ?3 OR (rtradeno = '' AND retdate < ?4))")
                                : QStringLiteral("retdate >= ?3"))
                : QString("SELECT rsalcno, rentdate, retdate, deptno, 0 FROM rc.rsalc WHERE %1 = ?1 AND cancelmk = 0 "
                          "AND obmark = 0 AND rentdate <> '' AND retdate <> '' AND rentdate <= ?2 AND retdate >= ?3 "
                          "ORDER BY rentdate, %2")
                      .arg(keyField, db::kRecnoColumn);
    db::Statement& q = db.cached(sql);
    q.bind(1, key).bind(2, end.toString(Qt::ISODate)).bind(3, start.toString(Qt::ISODate));
    if (hold) q.bind(4, holdUnreturned->toString(Qt::ISODate));
    QVector<Document> out;
    while (q.step())
        out.push_back({q.columnText(0), QDate::fromString(q.columnText(1), Qt::ISODate),
                       QDate::fromString(q.columnText(2), Qt::ISODate), q.columnText(3), q.columnInt(4) != 0});
    q.reset();
    return out;
}

void mark(db::Cursor& rows, const Document& d, const QDate& start, const QString& mark) {
    const qint64 first = std::max<qint64>(1, start.daysTo(d.rentdate) + 1);
    const qint64 last = d.stillOut ? 31 : std::min<qint64>(31, start.daysTo(d.retdate) + 1);
    for (qint64 n = first; n <= last; ++n) {
        rows.setValue("sec" + QString::number(n), mark);
        if (n <= 7) addNumber(rows, "sersalc" + QString::number(n), d.number);
    }
    addNumber(rows, "secmemo", d.number);
}

}  // namespace

bool CodeRange::contains(const QString& code) const {
    return compareToBound(code, from.trimmed()) >= 0 && compareToBound(code, to.trimmed()) <= 0;
}

QStringList scheduleVehicles(db::Database& db, const VehicleFilter& f) {
    return keysWhere(db, "SELECT carno, ckdname, carsize, carbrand, carcap FROM rv.ctmr WHERE stopmk = 0 ORDER BY carno",
                     [&](db::Statement& q) {
                         return f.carno.contains(q.columnText(0)) && beginsWith(q.columnText(1), f.ckdname) &&
                                beginsWith(q.columnText(2), f.carsize) && beginsWith(q.columnText(3), f.carbrand) &&
                                beginsWith(q.columnText(4), f.carcap);
                     });
}

QStringList scheduleDrivers(db::Database& db, const DriverFilter& f) {
    return keysWhere(db, "SELECT driverno, drname, tel, mobtel FROM st.driver WHERE leftdate = '' ORDER BY driverno",
                     [&](db::Statement& q) {
                         return f.driverno.contains(q.columnText(0)) && holds(q.columnText(1), f.drname) &&
                                holds(q.columnText(2), f.tel) && holds(q.columnText(3), f.mobtel);
                     });
}

void fillSchedule(db::Database& db, db::Cursor& rows, ScheduleKind kind, const QStringList& keys,
                  const ScheduleQuery& query) {
    const QString keyField = kind == ScheduleKind::Vehicles ? "carno" : "driverno";
    const QDate end = query.start.addDays(query.span);
    rows.clear();
    for (const QString& key : keys) {
        rows.append();
        rows.setValue(keyField, key);
        for (bool rentals : {false, true})
            for (const Document& d : documentsOf(db, rentals, keyField, key, query.start, end, query.holdUnreturned))
                if (!query.departments || query.departments->contains(d.deptno))
                    mark(rows, d, query.start, rentals ? kRentedMark : kReservedMark);
    }
    rows.goTop();
}

QStringList overlappingBookings(db::Database& db, const Booking& booking, const QString& own) {
    QStringList out;
    if (booking.carno.trimmed().isEmpty() || !booking.rentDate.isValid() || !booking.returnDate.isValid()) return out;
    auto moment = [](const QDate& d, const QString& t, const char* blank) {
        const QString time = t.trimmed().isEmpty() ? QString(blank) : t.trimmed().left(5);
        return d.toString(Qt::ISODate) + " " + time;
    };
    const QString start = moment(booking.rentDate, booking.rentTime, "00:00");
    const QString end = moment(booking.returnDate, booking.returnTime, "24:00");
    // Moments as "yyyy-mm-dd hh:mm" texts, which sort as the moments do.
    const QString overlap = QStringLiteral(
        "rentdate <> '' AND retdate <> '' "
        "AND rentdate || ' ' || CASE WHEN trim(renttime) = '' THEN '00:00' ELSE substr(trim(renttime), 1, 5) END < ?3 "
        "AND ?2 < retdate || ' ' || CASE WHEN trim(rettime) = '' THEN '24:00' ELSE substr(trim(rettime), 1, 5) END");
    db::Statement r = db.prepare("SELECT rsalcno FROM rc.rsalc WHERE carno = ?1 AND cancelmk = 0 AND obmark = 0 AND rsalcno <> ?4 AND " +
                                 overlap + " ORDER BY rsalcno");
    db::Statement o = db.prepare("SELECT tradeno FROM rc.routp WHERE carno = ?1 AND (?4 = '' OR rsalcno <> ?4) AND " + overlap +
                                 " ORDER BY tradeno");
    for (db::Statement* q : {&r, &o}) {
        q->bind(1, booking.carno.trimmed());
        q->bind(2, start);
        q->bind(3, end);
        q->bind(4, own.trimmed());
        while (q->step()) out << q->columnText(0);
    }
    return out;
}

}  // namespace zv::reservations
