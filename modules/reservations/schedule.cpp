#include "schedule.h"

#include "services/text.h"

#include <algorithm>
#include <functional>

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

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

bool holds(const QString& value, const QString& typed) { return typed.trimmed().isEmpty() || value.contains(typed.trimmed()); }

// The first column of the rows the statement gives for which `keep` is true.
QStringList keysWhere(db::Database& db, const QString& sql, const std::function<bool(db::Statement&)>& keep) {
    db::Statement q = db.prepare(sql);
    QStringList out;
    while (q.step())
        if (keep(q)) out << q.columnText(0);
    return out;
}

// A list of document numbers as its field will hold it, and its width as the field
// counts it. A number is added alone into a blank list, else after a comma; what
// does not fit the field's width is cut off, and a full list takes nothing more.
struct NumberList {
    QString text;
    int width = 0;
    bool full(int limit) const { return width >= limit; }
    void add(const QString& number, int limit) {
        if (full(limit)) return;
        const int comma = text.isEmpty() ? 0 : 1;
        const int w = text::big5Width(number);
        if (width + comma + w <= limit) {
            if (comma) text += QLatin1Char(',');
            text += number;
            width += comma + w;
            return;
        }
        text = text::rtrim(text::big5Cut(comma ? text + "," + number : number, limit));
        width = text::big5Width(text);
    }
};

// One schedule row while it is made: a cell per day, the numbers of days 1 to 7
// and every number of the row.
struct ScheduleRow {
    const QString* cells[31] = {};
    NumberList days[7];
    NumberList memo;
};

// Where the row's fields are in the cursor, and how wide the number lists may grow.
struct ScheduleLayout {
    int key, cells[31], days[7], memo;
    int dayWidth, memoWidth;
    explicit ScheduleLayout(const db::Cursor& rows, const QString& keyField)
        : key(rows.fieldIndex(keyField)),
          memo(rows.fieldIndex("secmemo")),
          dayWidth(rows.field("sersalc1").width),
          memoWidth(rows.field("secmemo").width) {
        for (int n = 0; n < 31; ++n) cells[n] = rows.fieldIndex("sec" + QString::number(n + 1));
        for (int n = 0; n < 7; ++n) days[n] = rows.fieldIndex("sersalc" + QString::number(n + 1));
    }
};

// The statement of the counted documents of the keys, each key's in rent date
// order (then stored order), giving key, number, rent date, return date,
// department and whether a rental is still out past its agreed return. The keys
// are bound as one JSON array.
db::Statement& documentsOf(db::Database& db, bool rentals, const QString& keyField, const QStringList& keys, const QDate& start,
                           const QDate& end, const std::optional<QDate>& holdUnreturned) {
    // keyField is carno or driverno, chosen by the caller's kind; the keys are bound.
    const bool hold = rentals && holdUnreturned && holdUnreturned->isValid();
    const QString in = QString("%1 IN (SELECT value FROM json_each(?1))").arg(keyField);
    // Each read lies inside the index of the key and the return date, which holds
    // every field it reads.
    QString sql;
    if (!rentals) {
        sql = QString(
                  "SELECT %1, rsalcno, rentdate, retdate, deptno, 0, %2 FROM rc.rsalc WHERE %3 AND cancelmk = 0 "
                  "AND obmark = 0 AND rentdate <> '' AND retdate <> '' AND rentdate <= ?2 AND retdate >= ?3 "
                  "ORDER BY 1, 3, 7")
                  .arg(keyField, db::kRecnoColumn, in);
    } else if (!hold) {
        sql = QString(
                  "SELECT %1, tradeno, rentdate, retdate, deptno, 0, %2 FROM rc.routp WHERE %3 AND rentdate <> '' "
                  "AND retdate <> '' AND rentdate <= ?2 AND retdate >= ?3 ORDER BY 1, 3, 7")
                  .arg(keyField, db::kRecnoColumn, in);
    } else {
        // Those of the period, and apart (each by its own index) those still out
        // whose agreed return lies before the period.
        sql = QString(
                  "SELECT %1, tradeno, rentdate, retdate, deptno, rtradeno = '' AND retdate < ?4, %2 FROM rc.routp "
                  "WHERE %3 AND rentdate <> '' AND retdate <> '' AND rentdate <= ?2 AND retdate >= ?3 "
                  "UNION ALL SELECT %1, tradeno, rentdate, retdate, deptno, 1, %2 FROM rc.routp "
                  "WHERE rtradeno = '' AND %3 AND rentdate <> '' AND retdate <> '' AND rentdate <= ?2 "
                  "AND retdate < ?3 AND retdate < ?4 ORDER BY 1, 3, 7")
                  .arg(keyField, db::kRecnoColumn, in);
    }
    db::Statement& q = db.cached(sql);
    q.bind(1, QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact)));
    q.bind(2, end.toString(Qt::ISODate)).bind(3, start.toString(Qt::ISODate));
    if (hold) q.bind(4, holdUnreturned->toString(Qt::ISODate));
    return q;
}

// Marks the documents the statement gives on the rows of their keys.
void markDocuments(db::Statement& q, const QHash<QString, int>& rowOfKey, QVector<ScheduleRow>& rows,
                   const ScheduleLayout& layout, const QDate& start, const std::optional<CodeRange>& departments,
                   const QString& mark) {
    QString lastKey;
    int row = -1;
    while (q.step()) {
        // The rows come key by key: a key is looked up where it changes.
        const QString key = q.columnText(0);
        if (row < 0 || key != lastKey) {
            lastKey = key;
            row = rowOfKey.value(key, -1);
        }
        if (row < 0) continue;
        if (departments && !departments->contains(q.columnText(4))) continue;
        const QDate rentdate = q.columnDate(2), retdate = q.columnDate(3);
        const bool stillOut = q.columnInt(5) != 0;
        const qint64 first = std::max<qint64>(1, start.daysTo(rentdate) + 1);
        const qint64 last = stillOut ? 31 : std::min<qint64>(31, start.daysTo(retdate) + 1);
        ScheduleRow& r = rows[row];
        // The number is read only while a list has room for it.
        QString number;
        bool read = false;
        auto add = [&](NumberList& list, int width) {
            if (list.full(width)) return;
            if (!read) number = q.columnText(1).trimmed(), read = true;
            list.add(number, width);
        };
        for (qint64 n = first; n <= last; ++n) {
            r.cells[n - 1] = &mark;
            if (n <= 7) add(r.days[n - 1], layout.dayWidth);
        }
        add(r.memo, layout.memoWidth);
    }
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

void fillSchedule(db::Database& db, db::Cursor& rows, ScheduleKind kind, const QStringList& keys, const ScheduleQuery& query) {
    const QString keyField = kind == ScheduleKind::Vehicles ? "carno" : "driverno";
    const QDate end = query.start.addDays(query.span);
    rows.clear();
    const ScheduleLayout layout(rows, keyField);
    // A range of two blank bounds takes every department.
    std::optional<CodeRange> departments = query.departments;
    if (departments && departments->from.trimmed().isEmpty() && departments->to.trimmed().isEmpty()) departments.reset();
    // The rows are made in plain arrays, key by key in the given order (a key given
    // twice gets the same marks twice), and go into the cursor whole.
    QVector<ScheduleRow> made(keys.size());
    QHash<QString, int> rowOfKey;
    rowOfKey.reserve(keys.size());
    for (int i = 0; i < keys.size(); ++i) rowOfKey.insert(keys[i], i);  // the last of equal keys
    // Reservations first, then rentals.
    for (const bool rentals : {false, true}) {
        db::Statement& q = documentsOf(db, rentals, keyField, keys, query.start, end, query.holdUnreturned);
        // A kept statement ends its read as soon as it is done with, also on a failure.
        const struct Done {
            db::Statement& q;
            ~Done() { q.reset(); }
        } done{q};
        markDocuments(q, rowOfKey, made, layout, query.start, departments, rentals ? kRentedMark : kReservedMark);
    }
    const int width = int(rows.fields().size());
    for (int i = 0; i < keys.size(); ++i) {
        const ScheduleRow& row = made[rowOfKey.value(keys[i])];
        // Fields left invalid take their empty value.
        QVector<QVariant> values(width);
        values[layout.key] = rows.fields()[layout.key].normalize(keys[i]);
        for (int n = 0; n < 31; ++n)
            if (row.cells[n]) values[layout.cells[n]] = *row.cells[n];
        for (int n = 0; n < 7; ++n)
            if (!row.days[n].text.isEmpty()) values[layout.days[n]] = row.days[n].text;
        if (!row.memo.text.isEmpty()) values[layout.memo] = row.memo.text;
        rows.appendRead(std::move(values));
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
    db::Statement r =
        db.prepare("SELECT rsalcno FROM rc.rsalc WHERE carno = ?1 AND cancelmk = 0 AND obmark = 0 AND rsalcno <> ?4 AND " +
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
