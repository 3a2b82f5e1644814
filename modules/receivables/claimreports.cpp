/*
 * Selects claim and ticket rows for a period and feeds them to four report windows. The values
 * entered in a window become ClaimCriteria through criteriaOf, each report function narrows them
 * to a Selection, and queryOf turns that into conditions with bound values. The detail reports
 * read their rows in the database's order, while the per-vehicle statistics are grouped by plate,
 * loaded into a cursor and sorted there. The table alias r is shared by all these queries, since
 * the conditions and look-ups are written against it.
 */
#include "claimreports.h"

#include "framework/report/reportquery.h"
#include "framework/report/reportwindow.h"

#include "services/messages.h"
#include "services/runtime.h"

namespace zv::receivables {

namespace {

using fw::Preset;
using fw::ReportCriterion;

const db::TableDef& table(const QString& name) { return fw::declaredTable(name); }

const QString kAll = QStringLiteral("( 空白表全部 )");
const QString kNothing = QStringLiteral("S 查無資料");

// The vehicle's look-ups a claim or ticket row carries, by its plate; empty when
// the plate is not in the register.
const char* const kVehicleColumns[] = {"carbrand", "carsize", "carcap"};
QString vehicleColumn(const char* field, const QString& qualifier) {
    // A subquery limited to the first stored row keeps one result row per claim even if the
    // register holds a plate twice, where a join would repeat the claim. The names are put into
    // the text unbound, so they must be column names and aliases from the code.
    return QString("COALESCE((SELECT v.%1 FROM rv.ctmr v WHERE v.carno = %2.carno ORDER BY v.%3 LIMIT 1), '')")
        .arg(field, qualifier, db::kRecnoColumn);
}

// The claims or tickets the criteria select.
struct Selection {
    QString table;      // rcdebt or rpunish
    QString dateField;  // the period's date
    QDate from, to;
    QString ctmnoFrom, ctmnoTo, carnoFrom, carnoTo;
    QString ctmname;                           // a pattern of % and _
    QString salesno, carno, deptno, rentname;  // each a beginning
    int closed = 3;                            // 1 closed, 2 open, 3 all
};

// Builds the conditions common to the reports; callers must take where() and values() from the
// same query so that placeholders and values match. The rent type is compared through substr, so %
// and _ in it are plain characters: "AB" is bound twice, once for its length 2 and once as the
// text to equal. The department applies to claims alone.
fw::ReportQuery queryOf(const Selection& s) {
    fw::ReportQuery q(table(s.table), "r");
    q.dateRange(s.dateField, s.from, s.to);
    q.range("ctmno", s.ctmnoFrom, s.ctmnoTo);
    q.range("carno", s.carnoFrom, s.carnoTo);
    q.matchesPattern("ctmname", s.ctmname);
    q.beginsWith("salesno", s.salesno);
    q.beginsWith("carno", s.carno);
    if (s.table == "rcdebt") q.beginsWith("deptno", s.deptno);
    // A claim without its rental on file has no rent type.
    if (!s.rentname.isEmpty())
        q.condition("EXISTS (SELECT 1 FROM rc.routp o WHERE o.tradeno = r.otradeno AND substr(o.rentname, 1, length(?)) = ?)",
                    {s.rentname, s.rentname});
    // The two tables name their closing mark differently. A value other than 1 or 2 adds no
    // condition, so 3 selects open and closed rows alike.
    const QString mark = s.table == "rcdebt" ? "r.clsmark" : "r.okmark";
    if (s.closed == 1) q.condition(mark + " = 1");
    else if (s.closed == 2) q.condition(mark + " = 0");
    return q;
}

// The selected rows with every field of their table and `extra` (each an
// expression over row r), in the order of `order` and then as stored.
std::unique_ptr<db::Cursor> selected(const QString& alias, const Selection& s, const QString& order,
                                     const QVector<std::pair<db::FieldDef, QString>>& extra = {}) {
    // Columns are matched by position: the table's own fields first, then the extras in the order
    // given. The field list at the end of the call must follow the same order as the SELECT, which
    // is why extraFields and extraColumns are filled together.
    const db::TableDef& t = table(s.table);
    QVector<db::FieldDef> extraFields;
    QStringList extraColumns;
    for (const auto& [f, expr] : extra) {
        extraFields << f;
        extraColumns << expr;
    }
    // The order argument goes into the text as a column of r, so it must name a field of the
    // selected table. The record number after it settles rows with equal dates.
    const fw::ReportQuery q = queryOf(s);
    return fw::streamQueried(
        alias, fw::tableFieldsWith(s.table, extraFields),
        QString("SELECT %1%2 FROM rc.%3 r%4 ORDER BY r.%5, r.%6")
            .arg(fw::columnList(t.fields, "r"), extraColumns.isEmpty() ? QString() : ", " + extraColumns.join(", "), s.table,
                 q.where(), order, db::kRecnoColumn),
        q.values(), t.fields + extraFields);
}

// Whether the criteria select any row.
bool anySelected(const Selection& s) {
    // Asks for existence instead of counting, with the same conditions the report itself uses.
    const fw::ReportQuery q = queryOf(s);
    db::Statement st =
        Runtime::instance().database()->prepare(QString("SELECT EXISTS (SELECT 1 FROM rc.%1 r%2)").arg(s.table, q.where()));
    st.bindAll(q.values());
    return st.step() && st.columnInt(0) != 0;
}

QVector<std::pair<db::FieldDef, QString>> vehicleExtras(bool withCapacity) {
    const db::TableDef& ctmr = table("ctmr");
    QVector<std::pair<db::FieldDef, QString>> out;
    // The capacity is left out unless asked for; the claim list does without it and the
    // per-vehicle statistics take it.
    for (const char* f : kVehicleColumns)
        if (withCapacity || QString(f) != "carcap") out.push_back({ctmr.field(f), vehicleColumn(f, "r")});
    return out;
}

}  // namespace

namespace {

// Shared by anyClaims and periodClaims, so the emptiness test and the report judge the same rows.
// The plate range is not carried over; claims are narrowed by the single plate beginning instead.
Selection claimSelection(const ClaimCriteria& c) {
    return {.table = "rcdebt",
            .dateField = "datadate",
            .from = c.from,
            .to = c.to,
            .ctmnoFrom = c.ctmnoFrom,
            .ctmnoTo = c.ctmnoTo,
            .ctmname = c.ctmname,
            .salesno = c.salesno,
            .carno = c.carno,
            .deptno = c.deptno,
            .rentname = c.rentname,
            .closed = c.closed};
}

}  // namespace

bool anyClaims(const ClaimCriteria& c) { return anySelected(claimSelection(c)); }

std::unique_ptr<db::Cursor> periodClaims(const QString& alias, const ClaimCriteria& c, bool lines) {
    const Selection s = claimSelection(c);
    if (lines) {
        // The lines of the selected claims, by claim number, each claim's as stored:
        // the claims of the period found by their date, then their lines.
        const db::TableDef& rcditem = table("rcditem");
        const fw::ReportQuery q = queryOf(s);
        // The conditions test the claim, not its lines, so every line of a selected claim is
        // returned. A claim without lines contributes no row, which is why the caller checks for
        // claims separately.
        return fw::streamQueried(alias, rcditem.fields,
                                 QString("SELECT %1 FROM rc.rcdebt r CROSS JOIN rc.rcditem i ON i.tradeno = r.tradeno%2 "
                                         "ORDER BY i.tradeno, i.%3")
                                     .arg(fw::columnList(rcditem.fields, "i"), q.where(), db::kRecnoColumn),
                                 q.values(), rcditem.fields);
    }
    // A claim whose rental is not on file shows a blank rent type, and the first stored rental
    // wins if a number occurs twice.
    auto extras = vehicleExtras(false);
    extras.push_back(
        {table("routp").field("rentname"),
         QString("COALESCE((SELECT o.rentname FROM rc.routp o WHERE o.tradeno = r.otradeno ORDER BY o.%1 LIMIT 1), '')")
             .arg(db::kRecnoColumn)});
    return selected(alias, s, "datadate", extras);
}

std::unique_ptr<db::Cursor> periodTickets(const QString& alias, const ClaimCriteria& c, bool byOffenceDate) {
    // The chosen date serves twice: the period tests it and the rows are ordered by it. Department
    // and rent type stay blank in this selection, so they do not narrow the tickets.
    const Selection s{.table = "rpunish",
                      .dateField = byOffenceDate ? "pundate" : "datadate",
                      .from = c.from,
                      .to = c.to,
                      .ctmnoFrom = c.ctmnoFrom,
                      .ctmnoTo = c.ctmnoTo,
                      .ctmname = c.ctmname,
                      .salesno = c.salesno,
                      .carno = c.carno,
                      .closed = c.closed};
    return selected(alias, s, s.dateField);
}

// Returns one row per plate. Three tickets of 600, 900 and 300 for one plate give the row of the
// first stored ticket with punamo 1800 and rpucount 3. The closing state is not carried over, so
// open and closed rows both count.
std::unique_ptr<db::Cursor> perVehicle(const QString& alias, const ClaimCriteria& c, bool tickets) {
    const Selection s{.table = tickets ? "rpunish" : "rcdebt",
                      .dateField = "datadate",
                      .from = c.from,
                      .to = c.to,
                      .ctmnoFrom = c.ctmnoFrom,
                      .ctmnoTo = c.ctmnoTo,
                      .carnoFrom = c.carnoFrom,
                      .carnoTo = c.carnoTo,
                      .ctmname = c.ctmname,
                      .salesno = c.salesno};
    const QString count = tickets ? "rpucount" : "rcdcount", amount = tickets ? "punamo" : "tamount";
    const db::TableDef& t = table(s.table);
    // The database groups the period's rows by plate (a plate's trailing blanks do
    // not make another vehicle); each group's row is its first row as stored, with
    // the group's count and sum.
    QStringList columns;
    // The group's sum takes the place of the row's own amount, so a layout that prints the amount
    // field prints the total.
    for (const db::FieldDef& f : t.fields) columns << (f.name == amount ? QStringLiteral("g.total") : "r." + f.name);
    QVector<db::FieldDef> read = t.fields;
    QVector<db::FieldDef> extraFields{db::N(count, 9, 0)};
    // From here on, each addition to columns needs its field added to read in the same order,
    // because the cursor is filled by position; extraFields gives the cursor the fields that the
    // table itself lacks.
    columns << "g.n";
    read << extraFields.back();
    for (const auto& [f, expr] : vehicleExtras(true)) {
        extraFields << f;
        columns << expr;
        read << f;
    }
    // The conditions go into the inner query only. The outer r is a second use of the table that
    // fetches the group's first row by record number, and the vehicle look-ups refer to that one,
    // so the values are bound once.
    const fw::ReportQuery q = queryOf(s);
    auto out = std::make_unique<db::Cursor>(alias, fw::tableFieldsWith(s.table, extraFields));
    fw::appendQueried(*out,
                      QString("SELECT %1 FROM (SELECT MIN(r.%2) AS first, count(*) AS n, SUM(r.%3) AS total FROM rc.%4 r%5 "
                              "GROUP BY rtrim(r.carno)) g JOIN rc.%4 r ON r.%2 = g.first")
                          .arg(columns.join(", "), db::kRecnoColumn, amount, s.table, q.where()),
                      q.values(), read);
    // The groups in plate order, Big5 order for the plates' Chinese.
    fw::sortRows(*out, {"carno"});
    return out;
}

namespace {

// The variable names given in these criterion helpers are the ones criteriaOf reads back, so a
// name must be changed in both places.
ReportCriterion period(const QString& caption) {
    return {.kind = ReportCriterion::DateRange, .caption = caption, .variable = "ldBdate", .endVariable = "ldEdate"};
}
ReportCriterion customers() {
    return {.kind = ReportCriterion::CodeRange,
            .caption = QStringLiteral("客戶代號 從"),
            .variable = "lcBctmno",
            .endVariable = "lcEctmno",
            .picker = "seekctm",
            .table = "ctm",
            .key = "ctmno",
            .note = kAll};
}
ReportCriterion plates() {
    return {.kind = ReportCriterion::CodeRange,
            .caption = QStringLiteral("車牌號碼 從"),
            .variable = "lcBcarno",
            .endVariable = "lcEcarno",
            .picker = "seekctmr",
            .table = "ctmr",
            .key = "carno",
            .note = kAll};
}
// Common shape of a single code criterion with its search window and look-up table; staff and
// plate differ in the arguments alone.
ReportCriterion code(const QString& caption, const QString& variable, const QString& picker, const QString& t,
                     const QString& key) {
    return {.kind = ReportCriterion::Code,
            .caption = caption,
            .variable = variable,
            .picker = picker,
            .table = t,
            .key = key,
            .note = kAll};
}
ReportCriterion staff(const QString& caption) { return code(caption, "lcSalesno", "seeksales", "sales", "salesno"); }
ReportCriterion plate() { return code(QStringLiteral("車牌號碼"), "lcCarno", "seekctmr", "ctmr", "carno"); }
ReportCriterion customerName() {
    return {
        .kind = ReportCriterion::Text, .caption = QStringLiteral("客戶名稱"), .variable = "lcCtmname", .width = 50, .note = kAll};
}
ReportCriterion options(const QString& caption, const QString& variable, int initial, const QStringList& captions) {
    return {.kind = ReportCriterion::Options, .caption = caption, .variable = variable, .initial = initial, .options = captions};
}
ReportCriterion closingState() {
    // The order of the captions is part of the logic: the choice counts from 1, and queryOf tests
    // 1 for closed and 2 for open. The window starts on 3, all.
    return options(QStringLiteral("結案狀況"), "lnClsmark", 3,
                   {QStringLiteral("已結案"), QStringLiteral("未結案"), QStringLiteral("全部")});
}

ClaimCriteria criteriaOf(const fw::ReportRun& run) {
    ClaimCriteria c;
    c.from = run.date("ldBdate");
    c.to = run.date("ldEdate");
    c.ctmnoFrom = run.text("lcBctmno");
    c.ctmnoTo = run.text("lcEctmno");
    c.carnoFrom = run.text("lcBcarno");
    c.carnoTo = run.text("lcEcarno");
    c.ctmname = run.text("lcCtmname");
    c.salesno = run.text("lcSalesno");
    c.carno = run.text("lcCarno");
    c.deptno = run.text("lcDeptno");
    c.rentname = run.text("lcRentname");
    // A window without the closing choice has no valid value here and falls back to 3, which
    // restricts nothing.
    c.closed = run.value("lnClsmark").isValid() ? run.number("lnClsmark") : 3;
    return c;
}

}  // namespace

void registerClaimReports() {
    // The layouts stand in the order of the lnRptype choices, 1 for the summary and 2 for the
    // lines, and the build function tests the same 2 to pick its rows. Reordering one list means
    // changing the others.
    fw::registerReportWindow(
        {.name = "pdrcdebt",
         .caption = QStringLiteral("期間租車索賠明細報表"),
         .criteria = {period(QStringLiteral("索賠期間 從")),
                      customers(),
                      customerName(),
                      staff(QStringLiteral("業務代號")),
                      plate(),
                      code(QStringLiteral("部門代號"), "lcDeptno", "seekdept", "dept", "deptno"),
                      {.kind = ReportCriterion::List,
                       .caption = QStringLiteral("租車類別"),
                       .variable = "lcRentname",
                       .table = "renttype",
                       .key = "rentname",
                       .note = kAll},
                      closingState(),
                      options(QStringLiteral("報表格式"), "lnRptype", 1, {QStringLiteral("總表"), QStringLiteral("明細")})},
         .layouts = {{QStringLiteral("總表"), "rpdrcdebt"}, {QStringLiteral("明細"), "rpdrcdebt1"}},
         .layoutChoice = "lnRptype",
         .ownSession = false,
         .emptyMessage = QString(),
         .build = [](fw::ReportRun& run) -> std::unique_ptr<db::Cursor> {
             const ClaimCriteria c = criteriaOf(run);
             const bool lines = run.number("lnRptype") == 2;
             // The detail form prints its lines, also when the claims have none.
             std::unique_ptr<db::Cursor> rows = lines && !anyClaims(c) ? nullptr : periodClaims(run.alias, c, lines);
             // The two forms are empty in different cases: the summary when it has no rows, the
             // detail form when no claim matches at all. The blank emptyMessage above leaves the
             // message to this function, and a null result stands for nothing to print.
             if (!rows || (!lines && rows->count() == 0)) {
                 msgbox(kNothing);
                 return nullptr;
             }
             return rows;
         }});
    // Makes both statistics windows from one description; the flag selects the table that
    // perVehicle reads and switches adjust on for claims only. The build function captures the
    // flag by value because it runs after this registration has returned.
    const auto statistic = [](const QString& name, const QString& caption, const QString& layout, bool tickets) {
        return fw::ReportWindowSpec{
            .name = name,
            .caption = caption,
            .criteria = {period(QStringLiteral("接單日期 從")), customers(), plates(), customerName(),
                         staff(QStringLiteral("經辦代號"))},
            .layouts = {{{}, layout}},
            .emptyMessage = kNothing,
            .build = [tickets](fw::ReportRun& run) { return perVehicle(run.alias, criteriaOf(run), tickets); },
            .adjust = !tickets};
    };
    fw::registerReportWindow(statistic("ptrcdebt", QStringLiteral("期間租車索賠統計表"), "rptrcdebt", false));
    fw::registerReportWindow(statistic("ptrpunish", QStringLiteral("期間租車罰單統計表"), "rptrpunish", true));
    // Choice 2 of lnDatemk makes the period and the order follow the offence date; otherwise both
    // use datadate.
    fw::registerReportWindow(
        {.name = "pdrpunish",
         .caption = QStringLiteral("期間租車罰單明細報表"),
         .criteria = {period(QStringLiteral("查詢日期 從")), customers(), customerName(), staff(QStringLiteral("經辦代號")),
                      plate(), closingState(),
                      options(QStringLiteral("日期方式"), "lnDatemk", 1,
                              {QStringLiteral("依接單日"), QStringLiteral("依違規日")})},
         .layouts = {{{}, "rpdrpunish"}},
         .emptyMessage = kNothing,
         .build = [](fw::ReportRun& run) { return periodTickets(run.alias, criteriaOf(run), run.number("lnDatemk") == 2); },
         .adjust = false});
}

}  // namespace zv::receivables
