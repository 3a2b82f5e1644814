/*
 * Carries data from stored reservations and identity types into the rental row being edited. A
 * take-over reads rsalc and rsitem but writes only to the caller's cursors, so nothing is stored
 * until the caller saves. The one table write is the take-over mark on the reservation, which
 * needs the caller's open transaction so that it is kept or rolled back with the rental. The
 * identity helpers join their texts through one function and write only a result that is not
 * blank, so an existing value is not wiped.
 */
#include "rental.h"

#include "schema/rc/rc.h"
#include "services/db/rows.h"
#include "services/text.h"

namespace zv::rentals {

using reservations::ChargeSettings;

namespace {

// The header fields a take-over copies from the reservation, under the same names.
const QStringList kTakenOver = {"ctmno",   "tel1",    "email",  "addressc", "remark",  "rentname", "ctmname",
                                "mobtel",  "sex",     "deptno", "taxmark",  "salesno", "rentdate", "renttime",
                                "retdate", "rettime", "payway", "carno",    "drimark", "carbrand", "carsize",
                                "carcap",  "caplist", "rlist",  "driverno", "picklist"};
// The line fields copied from the reservation's charge lines.
const QStringList kLineFields = {"itemno", "unit",    "tradeqty", "saleprice2", "discrate", "saleprice", "gamount",
                                 "ctmno",  "salesno", "deptno",   "carno",      "curtype",  "exrate"};
const QStringList kPeriod = {"rentdate", "renttime", "retdate", "rettime"};

// Sets a text field, cut to the field's width as the original tables cut it.
void setCut(db::Cursor& c, const QString& field, const QString& value) {
    c.setValue(field, text::big5Cut(value, c.field(field).width));
}

// Gives the row of the first match; a blank number finds nothing without asking the database.
std::optional<qint64> reservationRow(db::Database& db, const QString& rsalcno) {
    if (rsalcno.trimmed().isEmpty()) return std::nullopt;
    return db::firstRow(db, schema::rcTable("rsalc"), {"rsalcno"}, {rsalcno});
}

// A blank number returns before the transaction check, so only a real change demands one.
// Releasing stores an empty text as the date, and a number not on file matches no row.
void setTakeOverMark(db::Database& db, const QString& rsalcno, bool taken, const QDate& date) {
    if (rsalcno.trimmed().isEmpty()) return;
    db::requireTransaction(db);
    db.exec("UPDATE rc.rsalc SET obmark = ?1, obtdate = ?2 WHERE rsalcno = ?3",
            {taken ? 1 : 0, taken && date.isValid() ? date.toString(Qt::ISODate) : QString(""), rsalcno.trimmed()});
}

}  // namespace

// {" A1 ", "", "B2"} gives "A1,B2". Texts that are all blank give an empty string, which the
// callers test before they overwrite a field. Repeated texts are kept.
QString joinTrimmed(const QStringList& texts) {
    QStringList kept;
    for (const QString& t : texts)
        if (!t.trimmed().isEmpty()) kept << t.trimmed();
    return kept.join(",");
}

// Both end days count: the 1st to the 3rd gives 3, and a return on the same day gives 1.
Decimal takeOverDays(const QDate& rentdate, const QDate& retdate) {
    if (!rentdate.isValid() || !retdate.isValid() || rentdate > retdate) return 0;
    return Decimal(rentdate.daysTo(retdate) + 1);
}

bool takeOverReservation(db::Database& db, const QString& rsalcno, db::Cursor& rental, db::Cursor& lines,
                         const ChargeSettings& s) {
    // Looked up before anything is written, so that a failed take-over leaves the rental and its
    // lines as they were.
    const auto row = reservationRow(db, rsalcno);
    if (!row) return false;
    const db::TableDef& rsalc = schema::rcTable("rsalc");
    const QVariantList values = db::readFields(db, rsalc, *row, kTakenOver);
    rental.setValue("rsalcno", rsalcno.trimmed());
    for (int i = 0; i < kTakenOver.size(); ++i) {
        if (rental.field(kTakenOver[i]).type == db::FieldType::Char) setCut(rental, kTakenOver[i], values[i].toString());
        else rental.setValue(kTakenOver[i], values[i]);
    }
    // Reads the dates back from the rental, so it has to follow the loop that copies them.
    rental.setValue("rdayqty", QVariant::fromValue(takeOverDays(rental.date("rentdate"), rental.date("retdate"))));

    // Deletes from the top until none is left, so no position has to be tracked while rows
    // disappear.
    while (lines.count() > 0) {
        lines.goTop();
        lines.deleteRow();
    }
    const db::TableDef& rsitem = schema::rcTable("rsitem");
    // The columns are selected in the order of kLineFields, because the loop below reads them by
    // that index.
    db::Statement q = db.prepare(QString("SELECT %1 FROM rc.rsitem WHERE rsalcno = ?1 ORDER BY line_no, %2")
                                     .arg(kLineFields.join(", "), db::kRecnoColumn));
    q.bind(1, rsalcno.trimmed());
    int n = 0;
    Decimal amount;
    while (q.step()) {
        lines.append();
        ++n;
        for (int i = 0; i < kLineFields.size(); ++i) lines.setValue(kLineFields[i], q.columnAs(i, rsitem.field(kLineFields[i])));
        lines.setValue("line_no", n);
        lines.setValue("pkno", n);
        amount += lines.decimal("gamount");
    }
    lines.goTop();
    rental.setValue("imaxno", n);
    // taxmark came over with the reservation, but tax is not among the copied fields, so the
    // figure passed here is the one the rental row already had.
    const auto t = reservations::documentTotals(amount, int(rental.integer("taxmark")), rental.decimal("tax"), s);
    rental.setValue("amount", QVariant::fromValue(t.amount));
    rental.setValue("tax", QVariant::fromValue(t.tax));
    rental.setValue("tamount", QVariant::fromValue(t.tamount));
    return true;
}

std::optional<bool> copyReservationPeriod(db::Database& db, const QString& rsalcno, db::Cursor& rental) {
    const auto row = reservationRow(db, rsalcno);
    if (!row) return std::nullopt;
    // ctmname is read as the last value, after the four period fields; it is only compared, and
    // the loop stops before it.
    const QVariantList values = db::readFields(db, schema::rcTable("rsalc"), *row, QStringList(kPeriod) << "ctmname");
    for (int i = 0; i < kPeriod.size(); ++i) rental.setValue(kPeriod[i], values[i]);
    return values.last().toString().trimmed() != rental.text("ctmname").trimmed();
}

// The release comes first: when both numbers are the same, the second call sets the mark again.
// The other way round an unchanged reservation would end up released.
void moveTakeOverMark(db::Database& db, const QString& previous, const QString& current, const QDate& tradedate) {
    setTakeOverMark(db, previous, false, {});
    setTakeOverMark(db, current, true, tradedate);
}

QString extraIdNumbers(const db::Cursor& rental) {
    return joinTrimmed({rental.text("idcno2"), rental.text("idcno3"), rental.text("idcno4"), rental.text("idcno5")});
}

// The returned text is uncut, so it can be longer than what idcno holds afterwards.
QString applyExtraIdNumbers(db::Cursor& rental) {
    const QString joined = extraIdNumbers(rental);
    if (!joined.isEmpty()) setCut(rental, "idcno", joined);
    return joined;
}

void fillIdTypes(db::Database& db, db::Cursor& types) {
    types.clear();
    // The loop reads these columns by position: 0 is line_no, 1 idname and 2 pkno.
    db::Statement q = db.prepare(QString("SELECT line_no, idname, pkno FROM rc.idtype ORDER BY %1").arg(db::kRecnoColumn));
    const db::TableDef& t = schema::rcTable("idtype");
    while (q.step()) {
        types.append();
        types.setValue("line_no", q.columnAs(0, t.field("line_no")));
        types.setValue("idname", q.columnText(1));
        types.setValue("pkno", q.columnInt(2));
        types.setValue("chk", 0);
    }
    types.goTop();
}

QString applyTickedIdTypes(db::Cursor& types, db::Cursor& rental) {
    QStringList names;
    // Walks the cursor itself, so the caller's position is lost; it is put back on the first row
    // afterwards.
    for (types.goTop(); !types.eof(); types.skip())
        if (types.integer("chk") == 1) names << types.text("idname");
    types.goTop();
    const QString joined = joinTrimmed(names);
    if (!joined.isEmpty()) setCut(rental, "idname", joined);
    return joined;
}

}  // namespace zv::rentals
