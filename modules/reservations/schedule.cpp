#include "schedule.h"

#include "services/text.h"

#include <algorithm>
#include <functional>

#include <QHash>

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
    QString key;
    QString number;
    QDate rentdate;
    QDate retdate;
    QString deptno;
    bool stillOut = false;   // not returned and past its agreed return date
};

// The counted documents of a few keys, each key's in rent date order (then stored
// order). One statement for many keys: the keys go into an IN list of bound values.
QHash<QString, QVector<Document>> documentsOf(db::Database& db, bool rentals, const QString& keyField,
                                              const QStringList& keys, const QDate& start, const QDate& end,
                                              const std::optional<QDate>& holdUnreturned) {
    // keyField is carno or driverno, chosen by the caller's kind; the keys are bound.
    const bool hold = rentals && holdUnreturned && holdUnreturned->isValid();
    QStringList marks;
    for (int i = 0; i < keys.size(); ++i) marks << QString("?%1").arg(i + 5);
    const QString in = QString("%1 IN (%2)").arg(keyField, marks.join(", "));
    QString sql;
    if (!rentals) {
        sql = QString("SELECT %1, rsalcno, rentdate, retdate, deptno, 0, %2 FROM rc.rsalc WHERE %3 AND cancelmk = 0 "
                      "AND obmark = 0 AND rentdate <> '' AND retdate <> '' AND rentdate <= ?2 AND retdate >= ?3 "
                      "ORDER BY 3, 7")
                  .arg(keyField, db::kRecnoColumn, in);
    } else if (!hold) {
        sql = QString("SELECT %1, tradeno, rentdate, retdate, deptno, 0, %2 FROM rc.routp WHERE %3 AND rentdate <> '' "
                      "AND retdate <> '' AND rentdate <= ?2 AND retdate >= ?3 ORDER BY 3, 7")
                  .arg(keyField, db::kRecnoColumn, in);
    } else {
        // Those of the period, and apart (each by its own index) those still out
        // whose agreed return lies before the period.
        sql = QString("SELECT %1, tradeno, rentdate, retdate, deptno, rtradeno = '' AND retdate < ?4, %2 FROM rc.routp "
                      "WHERE %3 AND rentdate <> '' AND retdate <> '' AND rentdate <= ?2 AND retdate >= ?3 "
                      "UNION ALL SELECT %1, tradeno, rentdate, retdate, deptno, 1, %2 FROM rc.routp "
                      "WHERE rtradeno = '' AND %3 AND rentdate <> '' AND retdate <> '' AND rentdate <= ?2 "
                      "AND retdate < ?3 AND retdate < ?4 ORDER BY 3, 7")
                  .arg(keyField, db::kRecnoColumn, in);
    }
    db::Statement q = db.prepare(sql);
    q.bind(2, end.toString(Qt::ISODate)).bind(3, start.toString(Qt::ISODate));
    q.bind(4, hold ? holdUnreturned->toString(Qt::ISODate) : QString());
    for (int i = 0; i < keys.size(); ++i) q.bind(i + 5, keys[i]);
    QHash<QString, QVector<Document>> out;
    while (q.step()) {
        const QString key = q.columnText(0);
        out[key].push_back({key, q.columnText(1), QDate::fromString(q.columnText(2), Qt::ISODate),
                            QDate::fromString(q.columnText(3), Qt::ISODate), q.columnText(4), q.columnInt(5) != 0});
    }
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
    // The keys a few hundred at a time, each group read in two statements.
    constexpr int kKeysAtOnce = 400;
    for (int first = 0; first < keys.size(); first += kKeysAtOnce) {
        const QStringList some = keys.mid(first, kKeysAtOnce);
        const QHash<QString, QVector<Document>> documents[] = {
            documentsOf(db, false, keyField, some, query.start, end, query.holdUnreturned),
            documentsOf(db, true, keyField, some, query.start, end, query.holdUnreturned)};
        for (const QString& key : some) {
            rows.append();
            rows.setValue(keyField, key);
            for (int rentals = 0; rentals < 2; ++rentals)
                for (const Document& d : documents[rentals].value(key))
                    if (!query.departments || query.departments->contains(d.deptno))
                        mark(rows, d, query.start, rentals ? kRentedMark : kReservedMark);
        }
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
