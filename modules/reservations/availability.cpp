#include "modules/reservations/availability.h"

#include "modules/reservations/schedule.h"

#include "services/text.h"

#include <QSet>

namespace zv::reservations {

namespace {

const QStringList kGroup = {"carbrand", "carsize", "ckdname", "carcap"};

bool sameGroup(db::Cursor& a, db::Cursor& b) {
    for (const QString& f : kGroup)
        if (a.text(f) != b.text(f)) return false;
    return true;
}

QString iso(const QDate& d) { return d.isValid() ? d.toString(Qt::ISODate) : QString(""); }

}  // namespace

void fillFreeVehicles(db::Database& db, db::Cursor& all, db::Cursor& groups, db::Cursor& picked, const QDate& day) {
    all.clear();
    groups.clear();
    picked.clear();
    db::Statement q = db.prepare(
        "SELECT v.carno, v.carbrand, v.carsize, v.colorname, v.ckdname, v.carcap FROM rv.ctmr v "
        "WHERE v.stopmk <> 1 "
        "AND NOT EXISTS (SELECT 1 FROM rc.routp o WHERE o.carno = v.carno AND o.retdate >= ?1 "
        "AND o.rentdate <> '' AND o.rentdate <= ?1) "
        "AND NOT EXISTS (SELECT 1 FROM rc.routp o WHERE o.rtradeno = '' AND o.carno = v.carno "
        "AND o.rentdate <> '' AND o.rentdate <= ?1) "
        "AND NOT EXISTS (SELECT 1 FROM rc.rsalc r WHERE r.carno = v.carno AND r.retdate >= ?1 AND r.cancelmk = 0 "
        "AND r.obmark = 0 AND r.rentdate <> '' AND r.rentdate <= ?1) "
        "ORDER BY v.carbrand, v.carsize, v.ckdname, v.carcap, v.carno");
    q.bind(1, iso(day));
    const QStringList fields = {"carno", "carbrand", "carsize", "colorname", "ckdname", "carcap"};
    while (q.step()) {
        all.append();
        for (int i = 0; i < fields.size(); ++i) all.setValue(fields[i], q.columnText(i));
        all.setValue("unrent", 1);
        if (groups.count() == 0 || !sameGroup(all, groups)) {
            groups.append();
            for (const QString& f : kGroup) groups.setValue(f, all.text(f));
        }
        groups.setValue("rentcount", groups.integer("rentcount") + all.integer("unrent"));
    }
    all.goTop();
    groups.goTop();
}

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
        next.bind(1, all.text("carno")).bind(2, iso(day));
        if (next.step()) picked.setValue("rentdate", next.columnText(0));
        next.reset();
    }
    all.goTop();
    picked.goTop();
}

void tickOnly(db::Cursor& rows, const QString& markField) {
    if (rows.eof()) return;
    const int ticked = rows.recno();
    for (rows.goTop(); !rows.eof(); rows.skip()) rows.setValue(markField, rows.recno() == ticked ? 1 : 0);
    rows.go(ticked);
}

void fillUnreturned(db::Database& db, db::Cursor& list, UnreturnedOrder order) {
    static const char* const kSort[] = {"rentdate", "carno", "ctmname", "tel1", "mobtel", "retdate"};
    list.clear();
    db::Statement q = db.prepare(QString("SELECT rentdate, carno, ctmname, tel1, mobtel, retdate, rettime, tradeno "
                                         "FROM rc.routp WHERE rtradeno = '' ORDER BY %1, %2")
                                     .arg(kSort[static_cast<int>(order)], db::kRecnoColumn));
    const QStringList fields = {"rentdate", "carno", "ctmname", "tel1", "mobtel", "retdate", "rettime", "tradeno"};
    while (q.step()) {
        list.append();
        for (int i = 0; i < fields.size(); ++i) {
            const db::FieldDef& f = list.field(fields[i]);
            const QString v = q.columnText(i);
            list.setValue(fields[i], f.type == db::FieldType::Char ? text::big5Cut(v, f.width) : v);
        }
        list.setValue("retmark", 0);
    }
    list.goTop();
}

QString unreturnedRentalOf(db::Database& db, const QString& carno) {
    db::Statement& q = db.cached("SELECT tradeno FROM rc.routp WHERE carno = ?1 AND rtradeno = '' ORDER BY " +
                                 QString(db::kRecnoColumn) + " LIMIT 1");
    q.bind(1, carno.trimmed());
    const QString tradeno = q.step() ? q.columnText(0) : QString();
    q.reset();
    return tradeno;
}

bool overdue(const QDate& retdate, const QDate& today) { return retdate.isValid() && retdate < today; }

QVector<db::FieldDef> freeDayFields() {
    return {db::D("datadate"),   db::C("carno", 10),       db::C("carbrand", 25), db::C("carsize", 20),
            db::C("carcap", 20), db::N("capacity", 10, 0), db::N("sendmk", 1, 0), db::C("colorname", 20),
            db::C("yearno", 10), db::C("carid", 25),       db::C("ckdname", 40)};
}

int fillFreeDays(db::Database& db, db::Cursor& rows, const FreeDaysQuery& query) {
    if (!query.from.isValid() || !query.to.isValid() || query.from > query.to) return 0;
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
        car.busy.fill(false, int(days));
        taken.bind(1, cars.columnText(0)).bind(2, to).bind(3, from).bind(4, today);
        while (taken.step()) {
            const QDate a = QDate::fromString(taken.columnText(0), Qt::ISODate);
            const QDate b = taken.columnInt(2) != 0 ? query.to : QDate::fromString(taken.columnText(1), Qt::ISODate);
            for (qint64 n = std::max<qint64>(0, query.from.daysTo(a)); n <= std::min<qint64>(days - 1, query.from.daysTo(b)); ++n)
                car.busy[int(n)] = true;
        }
        taken.reset();
        free.push_back(std::move(car));
    }
    int added = 0;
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

QStringList periodTaken(db::Database& db, const QString& carno, const QDate& from, const QDate& to, const QDate& today) {
    // Blank times take whole days: a booking returned on the day the period begins
    // shares that day with it and counts; one returned the day before does not.
    QStringList out = reservations::overlappingBookings(db, {carno, from, {}, to, {}}, {});
    if (!today.isValid() || !to.isValid()) return out;
    db::Statement q = db.prepare(
        "SELECT tradeno FROM rc.routp WHERE carno = ?1 AND rtradeno = '' AND rentdate <> '' AND retdate < ?2 "
        "AND rentdate <= ?3 ORDER BY tradeno");
    q.bind(1, carno.trimmed()).bind(2, today.toString(Qt::ISODate)).bind(3, to.toString(Qt::ISODate));
    while (q.step())
        if (!out.contains(q.columnText(0))) out << q.columnText(0);
    return out;
}

}  // namespace zv::reservations
