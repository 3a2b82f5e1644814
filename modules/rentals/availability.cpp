/*
 * Works out which vehicles are free on a day and which rentals are still out, and puts the results
 * in cursors the caller owns. fillFreeVehicles runs first: it loads the free vehicles sorted by
 * group and condenses them into one row per group. pickFreeGroup then relies on both cursors and
 * on the row the user stands on in the group list. The unreturned list and its helpers stand apart
 * and go straight to the rental table.
 */
#include "availability.h"

#include "services/text.h"

namespace zv::rentals {

namespace {

const QStringList kGroup = {"carbrand", "carsize", "ckdname", "carcap"};

// Compares the current rows of the two cursors, so moving either one changes the answer.
bool sameGroup(db::Cursor& a, db::Cursor& b) {
    for (const QString& f : kGroup)
        if (a.text(f) != b.text(f)) return false;
    return true;
}

// ISO text sorts as the dates do, so the queries can compare days as text: 2024-03-09 comes before
// 2024-03-10.
QString iso(const QDate& d) { return d.isValid() ? d.toString(Qt::ISODate) : QString(""); }

}  // namespace

void fillFreeVehicles(db::Database& db, db::Cursor& all, db::Cursor& groups, db::Cursor& picked, const QDate& day) {
    all.clear();
    groups.clear();
    picked.clear();
    // Both ends of a period count as taken. A rental of 1 to 5 March takes the vehicle on the 5th;
    // on the 6th it is free if a return number is recorded, but still taken if not, since the
    // second test ignores the agreed return date.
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
        // The query's order keeps a group's vehicles together, so comparing with the last group
        // row is enough. Groups A, A, B give two rows with counts 2 and 1; another sort order
        // would split a group over several rows.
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
    // With no group row current there is nothing to compare with, and `picked` stays empty.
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
        // An aggregate without GROUP BY yields one row even when no reservation matches; its null
        // then reads as no date.
        if (next.step()) picked.setValue("rentdate", next.columnText(0));
        // The statement is prepared once and run per vehicle, so it is reset before the next bind.
        next.reset();
    }
    all.goTop();
    picked.goTop();
}

void tickOnly(db::Cursor& rows, const QString& markField) {
    if (rows.eof()) return;
    // The loop moves the cursor, so the row to tick is remembered by record number and made
    // current again at the end.
    const int ticked = rows.recno();
    for (rows.goTop(); !rows.eof(); rows.skip()) rows.setValue(markField, rows.recno() == ticked ? 1 : 0);
    rows.go(ticked);
}

void fillUnreturned(db::Database& db, db::Cursor& list, UnreturnedOrder order) {
    // Indexed by UnreturnedOrder, so the entries must stay in the order of the enum. The record
    // number as second key gives rentals with equal values a fixed order.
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
            // Columns are read by position: the SELECT list and `fields` must keep the same order.
            const QString v = q.columnText(i);
            list.setValue(fields[i], f.type == db::FieldType::Char ? text::big5Cut(v, f.width) : v);
        }
        list.setValue("retmark", 0);
    }
    list.goTop();
}

QString unreturnedRentalOf(db::Database& db, const QString& carno) {
    // Of several open rentals the one with the lowest record number wins; the result is a null
    // string when there is none. The statement is cached and shared, so its column is read before
    // the reset.
    db::Statement& q = db.cached("SELECT tradeno FROM rc.routp WHERE carno = ?1 AND rtradeno = '' ORDER BY "
                                 + QString(db::kRecnoColumn) + " LIMIT 1");
    q.bind(1, carno.trimmed());
    const QString tradeno = q.step() ? q.columnText(0) : QString();
    q.reset();
    return tradeno;
}

// A vehicle due on 10 March is not overdue that day, but is from the 11th; without a valid return
// date it never is.
bool overdue(const QDate& retdate, const QDate& today) { return retdate.isValid() && retdate < today; }

}  // namespace zv::rentals
