/*
 * Works out which vehicles are free on a day or over a period, and which rentals are still out,
 * from the vehicle register, the bookings and the rentals. The fill functions rebuild their
 * cursors from the database, while the update functions reread only the named vehicles or rentals
 * and put them where a fill would. Both go through the same helpers and the same sort order, so a
 * change to one order must be made in the other too. The period functions treat an overdue rental
 * that is still out as having no end.
 */
#include "modules/reservations/availability.h"

#include "modules/reservations/schedule.h"

#include "services/text.h"

#include <QSet>

namespace zv::reservations {

namespace {

// The fields that make vehicles interchangeable in the list. The fill sorts by these same fields
// in this order, which keeps the members of a group next to each other.
const QStringList kGroup = {"carbrand", "carsize", "ckdname", "carcap"};

// Compares the rows on which the two cursors currently stand, so both must be positioned first.
bool sameGroup(db::Cursor& a, db::Cursor& b) {
    for (const QString& f : kGroup)
        if (a.text(f) != b.text(f)) return false;
    return true;
}

QString iso(const QDate& d) { return d.isValid() ? d.toString(Qt::ISODate) : QString(""); }

// The vehicles in service that nothing takes on day ?1, with the fields of the
// free-vehicle list.
const char* const kFreeVehicles =
    "SELECT v.carno, v.carbrand, v.carsize, v.colorname, v.ckdname, v.carcap FROM rv.ctmr v "
    "WHERE v.stopmk <> 1 "
    "AND NOT EXISTS (SELECT 1 FROM rc.routp o WHERE o.carno = v.carno AND o.retdate >= ?1 "
    "AND o.rentdate <> '' AND o.rentdate <= ?1) "
    "AND NOT EXISTS (SELECT 1 FROM rc.routp o WHERE o.rtradeno = '' AND o.carno = v.carno "
    "AND o.rentdate <> '' AND o.rentdate <= ?1) "
    "AND NOT EXISTS (SELECT 1 FROM rc.rsalc r WHERE r.carno = v.carno AND r.retdate >= ?1 AND r.cancelmk = 0 "
    "AND r.obmark = 0 AND r.rentdate <> '' AND r.rentdate <= ?1) ";
// Must keep the order of the statement's columns: freeRow reads by position, and
// updateFreeVehicles picks its sort fields by index.
const QStringList kFreeFields = {"carno", "carbrand", "carsize", "colorname", "ckdname", "carcap"};

QStringList freeRow(db::Statement& q) {
    QStringList row;
    for (int i = 0; i < kFreeFields.size(); ++i) row << q.columnText(i);
    return row;
}

// A free vehicle appended to the list.
void appendFree(db::Cursor& all, const QStringList& row) {
    all.append();
    for (int i = 0; i < kFreeFields.size(); ++i) all.setValue(kFreeFields[i], row[i]);
    // The 1 is what countInGroup adds to the group's count for this vehicle.
    all.setValue("unrent", 1);
}

// The list's current vehicle counted in its group: the last one, or a new one after it.
void countInGroup(db::Cursor& all, db::Cursor& groups) {
    // Looks only at the current group, so vehicles must arrive sorted by group. The order A, A, B
    // gives counts 2 and 1, whereas A, B, A would give three groups.
    if (groups.count() == 0 || !sameGroup(all, groups)) {
        groups.append();
        for (const QString& f : kGroup) groups.setValue(f, all.text(f));
    }
    groups.setValue("rentcount", groups.integer("rentcount") + all.integer("unrent"));
}

// Every row of a cursor, each as its fields' values.
QVector<QVector<QVariant>> rowsOf(db::Cursor& c) {
    // Copies the values out so that the list can be cleared and rebuilt. The cursor is left past
    // its last row.
    QVector<QVector<QVariant>> rows;
    for (c.goTop(); !c.eof(); c.skip()) {
        QVector<QVariant> row;
        for (int i = 0; i < c.fields().size(); ++i) row << c.value(i);
        rows << row;
    }
    return rows;
}

// These names serve as the statement's columns and as the cursor's fields, so each must exist in
// both.
const QStringList kUnreturnedFields = {"rentdate", "carno", "ctmname", "tel1", "mobtel", "retdate", "rettime", "tradeno"};
// Indexed by the value of UnreturnedOrder, so the entries must stay in the order of that
// enumeration.
const char* const kUnreturnedSort[] = {"rentdate", "carno", "ctmname", "tel1", "mobtel", "retdate"};

// The rental of the statement's row (its first columns the list's fields) appended, unticked.
void addUnreturned(db::Cursor& list, db::Statement& q) {
    list.append();
    for (int i = 0; i < kUnreturnedFields.size(); ++i) {
        const db::FieldDef& f = list.field(kUnreturnedFields[i]);
        const QString v = q.columnText(i);
        // Only character fields are cut to their width; other types are handed over whole.
        list.setValue(kUnreturnedFields[i], f.type == db::FieldType::Char ? text::big5Cut(v, f.width) : v);
    }
    list.setValue("retmark", 0);
}

}  // namespace

void fillFreeVehicles(db::Database& db, db::Cursor& all, db::Cursor& groups, db::Cursor& picked, const QDate& day) {
    all.clear();
    groups.clear();
    picked.clear();
    // A vehicle is taken if a rental or an active booking covers the day, both ends included, or
    // if a rental begun by then has not been returned. A car rented from 1 to 5 June and still out
    // is therefore not free on 8 June.
    db::Statement q = db.prepare(QString(kFreeVehicles) + "ORDER BY v.carbrand, v.carsize, v.ckdname, v.carcap, v.carno");
    q.bind(1, iso(day));
    while (q.step()) {
        appendFree(all, freeRow(q));
        countInGroup(all, groups);
    }
    all.goTop();
    // Leaves the first group current, which is the one pickFreeGroup lists if it is called next.
    groups.goTop();
}

// Copies the vehicles of the group on which the groups cursor stands, and adds the start of each
// one's next booking. Without a current group the picked list stays empty.
void pickFreeGroup(db::Database& db, db::Cursor& all, db::Cursor& groups, db::Cursor& picked, const QDate& day) {
    picked.clear();
    if (groups.eof()) return;
    db::Statement next = db.prepare(
        "SELECT min(rentdate) FROM rc.rsalc WHERE carno = ?1 AND retdate >= ?2 AND cancelmk = 0 AND obmark = 0 "
        "AND rentdate >= ?2");
    for (all.goTop(); !all.eof(); all.skip()) {
        if (!sameGroup(all, groups)) continue;
        picked.append();
        picked.setValue("rentmark", all.integer("rentmark"));
        picked.setValue("carno", all.text("carno"));
        picked.setValue("colorname", all.text("colorname"));
        // Asks for the earliest active booking that begins on or after the day. With bookings from
        // 12 and 20 June and the day 10 June, the row shows 12 June.
        next.bind(1, all.text("carno")).bind(2, iso(day));
        // An aggregate without grouping returns one row even when nothing matches, so this also
        // runs for a vehicle without a further booking.
        if (next.step()) picked.setValue("rentdate", next.columnText(0));
        // The statement is prepared once for the whole loop and has to be reset before it is bound
        // for the next vehicle.
        next.reset();
    }
    all.goTop();
    picked.goTop();
}

// Makes the current row the single ticked one. The walk moves the cursor, so the record number is
// noted first and restored at the end; with no current row nothing changes.
void tickOnly(db::Cursor& rows, const QString& markField) {
    if (rows.eof()) return;
    const int ticked = rows.recno();
    for (rows.goTop(); !rows.eof(); rows.skip()) rows.setValue(markField, rows.recno() == ticked ? 1 : 0);
    rows.go(ticked);
}

// Rentals with equal sort values follow their record number. updateUnreturned counts positions by
// the same two keys, so both must change together.
void fillUnreturned(db::Database& db, db::Cursor& list, UnreturnedOrder order) {
    list.clear();
    db::Statement q =
        db.prepare(QString("SELECT %1 FROM rc.routp WHERE rtradeno = '' ORDER BY %2, %3")
                       .arg(kUnreturnedFields.join(", "), kUnreturnedSort[static_cast<int>(order)], db::kRecnoColumn));
    while (q.step()) addUnreturned(list, q);
    list.goTop();
}

// Takes the named vehicles out of the list, reads them again and puts back those that are free,
// then rebuilds the order and the groups. The plates must come without trailing blanks, since they
// are matched against trimmed text.
void updateFreeVehicles(db::Database& db, db::Cursor& all, db::Cursor& groups, db::Cursor& picked, const QDate& day,
                        const QSet<QString>& carnos) {
    // Cleared before the check for an empty set, so the picked list is emptied by every call.
    picked.clear();
    if (carnos.isEmpty()) return;
    // Each row with its place in the list's order, as the statement's: brand, model,
    // kind, engine size and plate, each compared as stored. The rows kept are copied
    // as they are; those read again go in as a fill puts them.
    struct Free {
        QByteArray order;
        QVector<QVariant> kept;
        QStringList read;
    };
    QVector<Free> rows;
    auto orderOf = [](const QStringList& row) {
        QByteArray order;
        // The indexes stand for brand, size, ckdname, carcap and plate. The zero byte ends each
        // part, so "AB" with "C" differs from "A" with "BC", and a shorter value sorts before a
        // longer one that begins with it.
        for (int i : {1, 2, 4, 5, 0}) order += row[i].toUtf8() + '\0';
        return order;
    };
    for (all.goTop(); !all.eof(); all.skip()) {
        // Left out here whether or not it is still free; the statement below brings it back if it
        // is.
        if (carnos.contains(all.text("carno").trimmed())) continue;
        QStringList row;
        for (const QString& f : kFreeFields) row << all.text(f);
        rows.push_back({orderOf(row), {}, {}});
        // All fields are kept, not just those of the statement, so a mark the user has set on an
        // untouched vehicle survives.
        for (int i = 0; i < all.fields().size(); ++i) rows.back().kept << all.value(i);
    }
    // The shared text ends inside its WHERE clause, so a further condition can simply be appended.
    db::Statement q = db.prepare(QString(kFreeVehicles) + "AND v.carno = ?2");
    for (const QString& car : carnos) {
        q.bind(1, iso(day)).bind(2, car);
        while (q.step()) {
            QStringList row = freeRow(q);
            rows.push_back({orderOf(row), {}, row});
        }
        q.reset();
    }
    // Needed because the set yields its plates in no fixed order, and because the groups are
    // counted from neighbouring rows.
    std::sort(rows.begin(), rows.end(), [](const Free& a, const Free& b) { return a.order < b.order; });
    all.clear();
    groups.clear();
    for (const Free& f : rows) {
        // An empty read list marks a row that was kept; those read again go through appendFree as
        // in a fill.
        if (f.read.isEmpty()) all.appendRead(f.kept);
        else appendFree(all, f.read);
        countInGroup(all, groups);
    }
    all.goTop();
    groups.goTop();
}

// Removes the named rentals, then inserts those still out at the place the full list would give
// them. A rental returned in the meantime is not found again and so disappears.
void updateUnreturned(db::Database& db, db::Cursor& list, UnreturnedOrder order, const QSet<QString>& tradenos) {
    if (tradenos.isEmpty()) return;
    QVector<QVector<QVariant>> rows = rowsOf(list);
    const int tradeno = list.fieldIndex("tradeno"), retmark = list.fieldIndex("retmark");
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](const QVector<QVariant>& r) { return tradenos.contains(r[tradeno].toString().trimmed()); }),
               rows.end());
    // The remaining rows lose their ticks, so the list looks as it does after a fill.
    for (QVector<QVariant>& r : rows) r[retmark] = 0;
    list.clear();
    for (const QVector<QVariant>& r : rows) list.appendRead(r);
    // Each rental still out goes where the list's statement puts it: after the
    // rentals not yet returned that sort before it.
    const QString sort = kUnreturnedSort[static_cast<int>(order)];
    // The subquery counts the open rentals that sort before this one, which is its index in the
    // complete list. The pair comparison looks at the sort field first and at the record number
    // only when those are equal.
    db::Statement q = db.prepare(QString("SELECT %1, (SELECT count(*) FROM rc.routp o WHERE o.rtradeno = '' AND "
                                         "(o.%2, o.%3) < (x.%2, x.%3)) FROM rc.routp x WHERE x.tradeno = ?1 AND x.rtradeno = ''")
                                     .arg("x." + kUnreturnedFields.join(", x."), sort, db::kRecnoColumn));
    QVector<QPair<qint64, QVector<QVariant>>> added;
    for (const QString& t : tradenos) {
        q.bind(1, t);
        while (q.step()) {
            // The row passes through the list so that its values get the same cut and type as in a
            // fill; it is copied out and deleted again at once.
            addUnreturned(list, q);
            QVector<QVariant> row;
            for (int i = 0; i < list.fields().size(); ++i) row << list.value(i);
            added.push_back({q.columnInt(int(kUnreturnedFields.size())), row});
            list.deleteRow();
        }
        q.reset();
    }
    if (added.isEmpty()) {
        list.goTop();
        return;
    }
    // The lowest place goes first, because each count includes the other added rentals. With A and
    // D kept, B at 1 and C at 2 give A, B, C, D; inserting C first would put it after D.
    std::sort(added.begin(), added.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // The table may hold open rentals that this list has not loaded, so the index can exceed its
    // size and is limited to the end.
    for (const auto& [at, row] : added) rows.insert(std::clamp<qsizetype>(at, 0, rows.size()), row);
    list.clear();
    for (const QVector<QVariant>& r : rows) list.appendRead(r);
    list.goTop();
}

// If several rentals of the vehicle are open, the one with the lowest record number is returned;
// if none is, the result is empty.
QString unreturnedRentalOf(db::Database& db, const QString& carno) {
    db::Statement& q = db.cached("SELECT tradeno FROM rc.routp WHERE carno = ?1 AND rtradeno = '' ORDER BY " +
                                 QString(db::kRecnoColumn) + " LIMIT 1");
    q.bind(1, carno.trimmed());
    const QString tradeno = q.step() ? q.columnText(0) : QString();
    // The cached statement is shared between calls, so it is reset once the number has been copied
    // out.
    q.reset();
    return tradeno;
}

// A vehicle due today is not yet overdue; one due yesterday is.
bool overdue(const QDate& retdate, const QDate& today) { return retdate.isValid() && retdate < today; }

// The shape of the cursor that fillFreeDays writes to: the day, followed by the fields it copies
// from the vehicle.
QVector<db::FieldDef> freeDayFields() {
    return {db::D("datadate"),   db::C("carno", 10),       db::C("carbrand", 25), db::C("carsize", 20),
            db::C("carcap", 20), db::N("capacity", 10, 0), db::N("sendmk", 1, 0), db::C("colorname", 20),
            db::C("yearno", 10), db::C("carid", 25),       db::C("ckdname", 40)};
}

// Adds one row for each vehicle and each day on which it is free, and returns how many were added.
// Existing rows are not cleared; an invalid or reversed period adds nothing and returns 0.
int fillFreeDays(db::Database& db, db::Cursor& rows, const FreeDaysQuery& query) {
    if (!query.from.isValid() || !query.to.isValid() || query.from > query.to) return 0;
    // Both ends count, so 1 to 3 June makes three days.
    const qint64 days = query.from.daysTo(query.to) + 1;
    const QStringList fields = {"carno",  "carbrand",  "carsize", "carcap", "capacity",
                                "sendmk", "colorname", "yearno",  "carid",  "ckdname"};
    // The vehicles, filtered by literal substrings (instr, never LIKE).
    db::Statement cars =
        db.prepare("SELECT " + fields.join(", ") +
                   " FROM rv.ctmr WHERE stopmk <> 1 AND (?1 = '' OR instr(ckdname, ?1) > 0) "
                   "AND (?2 = '' OR instr(carbrand, ?2) > 0) AND (?3 = '' OR instr(carsize, ?3) > 0) ORDER BY carno, " +
                   db::kRecnoColumn);
    cars.bind(1, query.ckdname.trimmed()).bind(2, query.carbrand.trimmed()).bind(3, query.carsize.trimmed());
    // What takes a vehicle during the period, as day spans; an open end for a rental
    // still out.
    db::Statement& taken = db.cached(
        "SELECT rentdate, retdate, 0 FROM rc.rsalc WHERE carno = ?1 AND cancelmk <> 1 AND rentdate <> '' "
        "AND rentdate <= ?2 AND retdate >= ?3 "
        "UNION ALL SELECT rentdate, retdate, rtradeno = '' AND retdate < ?4 FROM rc.routp WHERE carno = ?1 "
        "AND rentdate <> '' AND rentdate <= ?2 AND retdate >= ?3 "
        "UNION ALL SELECT rentdate, retdate, 1 FROM rc.routp WHERE rtradeno = '' AND carno = ?1 "
        "AND rentdate <> '' AND rentdate <= ?2 AND retdate < ?3 AND retdate < ?4");
    const QString from = query.from.toString(Qt::ISODate), to = query.to.toString(Qt::ISODate);
    const QString today = query.today.isValid() ? query.today.toString(Qt::ISODate) : QString();
    struct Car {
        QVariantList values;
        QVector<bool> busy;
    };
    QVector<Car> free;
    while (cars.step()) {
        Car car;
        for (int i = 0; i < fields.size(); ++i) car.values << cars.column(i);
        // Element 0 stands for the first day of the period, and every day starts out free.
        car.busy.fill(false, int(days));
        taken.bind(1, cars.columnText(0)).bind(2, to).bind(3, from).bind(4, today);
        while (taken.step()) {
            const QDate a = QDate::fromString(taken.columnText(0), Qt::ISODate);
            // A set third column means the rental has no known end and blocks up to the period's
            // last day. For 10 to 14 June with today 9 June, a rental due 5 June and still out
            // blocks all five days; one due 11 June blocks only the 10th and 11th.
            const QDate b = taken.columnInt(2) != 0 ? query.to : QDate::fromString(taken.columnText(1), Qt::ISODate);
            // Cuts the span to the period, which keeps the index inside busy. For 10 to 14 June, a
            // booking from 8 to 11 June starts at -2, raised to 0, and ends at 1, so two days are
            // marked.
            for (qint64 n = std::max<qint64>(0, query.from.daysTo(a)); n <= std::min<qint64>(days - 1, query.from.daysTo(b)); ++n)
                car.busy[int(n)] = true;
        }
        taken.reset();
        free.push_back(std::move(car));
    }
    int added = 0;
    // Days form the outer loop, so the rows come out by date and, within a date, by plate.
    for (qint64 n = 0; n < days; ++n)
        for (const Car& car : free) {
            if (car.busy[int(n)]) continue;
            rows.append();
            rows.setValue("datadate", query.from.addDays(n));
            for (int i = 0; i < fields.size(); ++i) rows.setValue(fields[i], car.values[i]);
            ++added;
        }
    rows.goTop();
    return added;
}

// Collects what stands in the way of a period: the bookings that overlap it and the overdue
// rentals that are still out. An empty list means neither was found.
QStringList periodTaken(db::Database& db, const QString& carno, const QDate& from, const QDate& to, const QDate& today) {
    // Blank times take whole days: a booking returned on the day the period begins
    // shares that day with it and counts; one returned the day before does not.
    QStringList out = reservations::overlappingBookings(db, {carno, from, {}, to, {}}, {});
    // Being overdue can only be judged against a valid today, and the rental query needs the
    // period's end, so otherwise the bookings alone are returned.
    if (!today.isValid() || !to.isValid()) return out;
    db::Statement q = db.prepare(
        "SELECT tradeno FROM rc.routp WHERE carno = ?1 AND rtradeno = '' AND rentdate <> '' AND retdate < ?2 "
        "AND rentdate <= ?3 ORDER BY tradeno");
    // The start of the period plays no part here: an overdue rental counts as open-ended, so it is
    // enough that it began by the period's last day.
    q.bind(1, carno.trimmed()).bind(2, today.toString(Qt::ISODate)).bind(3, to.toString(Qt::ISODate));
    // Adds only numbers not already in the list, so a number is not reported twice.
    while (q.step())
        if (!out.contains(q.columnText(0))) out << q.columnText(0);
    return out;
}

}  // namespace zv::reservations
