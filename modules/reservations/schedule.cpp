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
        out[key].push_back({key, q.columnText(1), q.columnDate(2), q.columnDate(3), q.columnText(4), q.columnInt(5) != 0});
    }
    return out;
}

// One schedule row while it is made: a cell per day, the numbers of days 1 to 7
// and every number of the row, each as its field will hold it.
struct ScheduleRow {
    QString cells[31];
    QString days[7];
    QString memo;
};

// Where the row's fields are in the cursor, and how wide the number lists may grow.
struct ScheduleLayout {
    int key, cells[31], days[7], memo;
    int dayWidth, memoWidth;
    explicit ScheduleLayout(const db::Cursor& rows, const QString& keyField)
        : key(rows.fieldIndex(keyField)), memo(rows.fieldIndex("secmemo")),
          dayWidth(rows.field("sersalc1").width), memoWidth(rows.field("secmemo").width) {
        for (int n = 0; n < 31; ++n) cells[n] = rows.fieldIndex("sec" + QString::number(n + 1));
        for (int n = 0; n < 7; ++n) days[n] = rows.fieldIndex("sersalc" + QString::number(n + 1));
    }
};

// Adds a number to a list: alone into a blank list, else after a comma; what does
// not fit the width is cut off.
void addNumber(QString& list, const QString& number, int width) {
    list = text::big5Cut(list.isEmpty() ? number.trimmed() : list + "," + number.trimmed(), width);
    list = text::rtrim(list);
}

void mark(ScheduleRow& row, const ScheduleLayout& layout, const Document& d, const QDate& start, const QString& mark) {
    const qint64 first = std::max<qint64>(1, start.daysTo(d.rentdate) + 1);
    const qint64 last = d.stillOut ? 31 : std::min<qint64>(31, start.daysTo(d.retdate) + 1);
    for (qint64 n = first; n <= last; ++n) {
        row.cells[n - 1] = mark;
        if (n <= 7) addNumber(row.days[n - 1], d.number, layout.dayWidth);
    }
    addNumber(row.memo, d.number, layout.memoWidth);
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
    const ScheduleLayout layout(rows, keyField);
    // A range of two blank bounds takes every department.
    const bool everyDepartment =
        !query.departments || (query.departments->from.trimmed().isEmpty() && query.departments->to.trimmed().isEmpty());
    const int width = int(rows.fields().size());
    // The keys a few hundred at a time, each group read in two statements; each row
    // is made apart and goes into the cursor whole.
    constexpr int kKeysAtOnce = 400;
    for (int first = 0; first < keys.size(); first += kKeysAtOnce) {
        const QStringList some = keys.mid(first, kKeysAtOnce);
        const QHash<QString, QVector<Document>> documents[] = {
            documentsOf(db, false, keyField, some, query.start, end, query.holdUnreturned),
            documentsOf(db, true, keyField, some, query.start, end, query.holdUnreturned)};
        for (const QString& key : some) {
            ScheduleRow row;
            for (int rentals = 0; rentals < 2; ++rentals)
                for (const Document& d : documents[rentals].value(key))
                    if (everyDepartment || query.departments->contains(d.deptno))
                        mark(row, layout, d, query.start, rentals ? kRentedMark : kReservedMark);
            // Fields left invalid take their empty value.
            QVector<QVariant> values(width);
            values[layout.key] = rows.fields()[layout.key].normalize(key);
            for (int n = 0; n < 31; ++n)
                if (!row.cells[n].isEmpty()) values[layout.cells[n]] = row.cells[n];
            for (int n = 0; n < 7; ++n)
                if (!row.days[n].isEmpty()) values[layout.days[n]] = row.days[n];
            if (!row.memo.isEmpty()) values[layout.memo] = row.memo;
            rows.appendRead(std::move(values));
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
