/*
 * Builds the rows of the rental and return reports and registers the windows that ask for their
 * criteria. A run reads the window's variables into a RentalCriteria, turns that into query
 * conditions and reads the matching rows into a cursor. The grouping reports then total those rows
 * in memory and give a new cursor under the same alias, with sums and counts written over the
 * copied columns. The database is only read. Windows and builds are tied together by variable
 * names, so a criterion renamed in one place must be renamed in criteriaOf too.
 */
#include "rentalreports.h"

#include "framework/report/reportquery.h"
#include "framework/report/reportwindow.h"

#include "services/messages.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace zv::rentals {

namespace {

using Row = fw::ResultRow;

const db::TableDef& table(const QString& name) { return fw::declaredTable(name); }

// The criteria a report applies to the rentals or returns of `table` over the
// period of `dateField`: the customer range, the staff member, vehicle and
// department, the customer name contained (as a pattern with `namePattern`) and,
// for rentals, the rent type.
fw::ReportQuery criteria(const RentalCriteria& c, const QString& tableName, const QString& dateField, bool namePattern = false,
                         const QString& qualifier = {}) {
    // The qualifier is for statements that name the table by an alias: with "r" the conditions can
    // stand beside a second table that has fields of the same name.
    fw::ReportQuery q(table(tableName), qualifier);
    q.dateRange(dateField, c.from, c.to);
    q.range("ctmno", c.ctmnoFrom, c.ctmnoTo);
    // The staff member can be given as a beginning or as a range, and both are applied. The
    // windows here offer one or the other.
    q.beginsWith("salesno", c.salesno);
    q.range("salesno", c.salesnoFrom, c.salesnoTo);
    q.beginsWith("carno", c.carno);
    q.beginsWith("deptno", c.deptno);
    if (namePattern) q.matchesPattern("ctmname", c.ctmname);
    else q.contains("ctmname", c.ctmname);
    // Tested on the table name, so the returns report passes here without a condition on rentname.
    if (tableName == "routp") q.beginsWith("rentname", c.rentname);
    return q;
}

// For the reports that go by the rental date and take the customer name as contained text.
fw::ReportQuery sharedCriteria(const RentalCriteria& c) { return criteria(c, "routp", "rentdate"); }

// The rentals the query selects, with every column of routp and then the `extra`
// fields (empty), in `order`.
std::unique_ptr<db::Cursor> rentals(const QString& alias, const fw::ReportQuery& q, const QString& order,
                                    const QVector<db::FieldDef>& extra = {}) {
    const db::TableDef& routp = table("routp");
    auto c = std::make_unique<db::Cursor>(alias, fw::tableFieldsWith("routp", extra));
    // Only routp's own columns are selected, so the extra fields stay empty for the caller to
    // fill. The row number at the end of the order keeps rentals with equal sort values in stored
    // order.
    fw::appendQueried(*c,
                      QString("SELECT %1 FROM rc.routp%2 ORDER BY %3, %4")
                          .arg(fw::columnList(routp.fields), q.where(), order, db::kRecnoColumn),
                      q.values(), routp.fields);
    c->goTop();
    return c;
}

// A value that cannot be read as a Decimal comes out as a default one, so it adds nothing to a
// sum.
Decimal number(const QVariant& v) { return v.value<Decimal>(); }

// Totals rows by a key in the order the keys first appear: each group keeps its
// first row's columns, with `count` the number of rows and `amount` their sum.
std::vector<Row> totalled(const std::vector<Row>& rows, const std::function<QString(const Row&)>& key, int count, int amount) {
    // Rows with key and amount A 100, B 50, A 30 give A with count 2 and amount 130, then B with
    // count 1 and amount 50. The input need not be sorted by key, but its order decides the order
    // of the groups and which row lends a group its other columns.
    std::vector<Row> out;
    // Holds positions in `out` rather than pointers, which would go stale when the vector grows.
    QHash<QString, size_t> at;
    for (const Row& r : rows) {
        const QString k = key(r);
        auto it = at.find(k);
        if (it == at.end()) {
            at.insert(k, out.size());
            out.push_back(r);
            // The first row already carries its own amount, so only the count has to be started.
            out.back()[count] = QVariant::fromValue(Decimal(1));
            continue;
        }
        Row& g = out[*it];
        g[count] = QVariant::fromValue(number(g[count]) + Decimal(1));
        g[amount] = QVariant::fromValue(number(g[amount]) + number(r[amount]));
    }
    return out;
}

// The rate a tax-inclusive total was taxed at: the rental's own, else the program's
// (setting 1/258 when 1/262 is "!", else 5 %).
Decimal includedTaxRate(const Decimal& own) {
    // A rate of zero on the rental counts as not given.
    if (!own.isZero()) return own;
    // A setting that does not parse or is zero falls through to 5, so the result is never zero.
    if (sysmark::customTaxRateOn() == "!")
        if (const auto r = Decimal::parse(sysmark::customTaxRate().trimmed()); r && !r->isZero()) return *r;
    return Decimal(5);
}

}  // namespace

// Days are numbered as QDate::dayOfWeek gives them, 1 for Monday to 7 for Sunday. The 0 of an
// invalid date, like other numbers outside that range, gives an empty text.
QString weekdayName(int dayOfWeek) {
    static const char* names[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    return dayOfWeek >= 1 && dayOfWeek <= 7 ? QString::fromLatin1(names[dayOfWeek - 1]) : QString();
}

// Takes the same numbering as weekdayName, so both names can be filled from one day number.
QString weekdayChineseName(int dayOfWeek) {
    static const QString names[] = {QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
                                    QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("星期六"),
                                    QStringLiteral("星期日")};
    return dayOfWeek >= 1 && dayOfWeek <= 7 ? names[dayOfWeek - 1] : QString();
}

// The query picks the rentals with no rdate whose retdate lies before the calculation date. The
// days late are worked out afterwards in memory, because the minimum is tested on them.
std::unique_ptr<db::Cursor> overdueRentals(const QString& alias, const RentalCriteria& c, const QDate& lateDate, int minDaysLate,
                                           int order) {
    fw::ReportQuery q = sharedCriteria(c);
    q.condition("rdate = ''");
    // Strictly before: a rental due on the calculation date itself is not listed.
    q.condition("retdate < ?", {table("routp").field("retdate").toStorage(lateDate)});
    // The numbers follow the window's sort options: 2 is customer and rental date, 3 the planned
    // return date, and anything else the rental date.
    const QString by = order == 2 ? "ctmname, rentdate" : order == 3 ? "retdate" : "rentdate";
    auto rows = rentals(alias, q, by, {db::N("lateday", 9, 0)});
    const int retdate = rows->fieldIndex("retdate"), lateday = rows->fieldIndex("lateday");
    std::vector<Row> kept;
    for (Row& r : fw::cursorRows(*rows)) {
        // A rental without an agreed return date is late by no days.
        const QDate due = r[retdate].toDate();
        const qint64 days = due.isValid() ? due.daysTo(lateDate) : 0;
        // The minimum itself is not enough: due on the 1st and calculated on the 5th is 4 days,
        // which is dropped at a minimum of 4 and kept at 3. A minimum of 0 switches the test off,
        // so rentals with no due date stay in with 0 days.
        if (minDaysLate != 0 && days <= minDaysLate) continue;
        r[lateday] = QVariant::fromValue(Decimal(days));
        kept.push_back(std::move(r));
    }
    return fw::cursorFromRows(alias, rows->fields(), std::move(kept));
}

// The same criteria as for rentals, but applied to retcar and the period of its tradedate; the
// rows are listed one by one without totals.
std::unique_ptr<db::Cursor> periodReturns(const QString& alias, const RentalCriteria& c) {
    const db::TableDef& retcar = table("retcar");
    const fw::ReportQuery q = criteria(c, "retcar", "tradedate");
    auto out = std::make_unique<db::Cursor>(alias, retcar.fields);
    fw::appendQueried(*out,
                      QString("SELECT %1 FROM rc.retcar%2 ORDER BY tradedate, %3")
                          .arg(fw::columnList(retcar.fields), q.where(), db::kRecnoColumn),
                      q.values(), retcar.fields);
    out->goTop();
    return out;
}

// Sorting by carno makes the groups come out in vehicle order. In the result tamount is the
// vehicle's sum and tradeqty its number of rentals, while the other columns are those of its first
// rental and say nothing about the rest.
std::unique_ptr<db::Cursor> rentalsPerVehicle(const QString& alias, const RentalCriteria& c) {
    auto rows = rentals(alias, sharedCriteria(c), "carno", {db::N("tradeqty", 14, 0)});
    const int carno = rows->fieldIndex("carno");
    std::vector<Row> groups = totalled(
        fw::cursorRows(*rows), [carno](const Row& r) { return r[carno].toString(); }, rows->fieldIndex("tradeqty"),
        rows->fieldIndex("tamount"));
    return fw::cursorFromRows(alias, rows->fields(), std::move(groups));
}

// Gives one row per weekday, or per weekday and vehicle with `perVehicle`. Two Monday rentals of
// 100 and 50 and a Wednesday one of 70 become Monday with 2 and 150, and Wednesday with 1 and 70.
std::unique_ptr<db::Cursor> rentalsPerWeekday(const QString& alias, const RentalCriteria& c, bool perVehicle) {
    auto rows =
        rentals(alias, sharedCriteria(c), "rentdate",
                {db::N("tradeqty", 14, 0), db::C("wname", 20), db::C("wcname", 20), db::N("index", 1, 0), db::C("memo", 250)});
    const int rentdate = rows->fieldIndex("rentdate"), carno = rows->fieldIndex("carno");
    const int wname = rows->fieldIndex("wname"), wcname = rows->fieldIndex("wcname"), index = rows->fieldIndex("index");
    std::vector<Row> dated;
    for (Row& r : fw::cursorRows(*rows)) {
        // A rental without a rental date has no weekday and is left out.
        const QDate d = r[rentdate].toDate();
        if (!d.isValid()) continue;
        r[wname] = weekdayName(d.dayOfWeek());
        r[wcname] = weekdayChineseName(d.dayOfWeek());
        // The day number is kept beside the names because sorting by name would put Friday first.
        r[index] = QVariant::fromValue(Decimal(d.dayOfWeek()));
        dated.push_back(std::move(r));
    }
    // Totalling keeps the order of first appearance, so the vehicles have to be in order before
    // it.
    if (perVehicle)
        std::stable_sort(dated.begin(), dated.end(), [&](const Row& a, const Row& b) {
            return std::pair(number(a[index]), a[carno].toString()) < std::pair(number(b[index]), b[carno].toString());
        });
    // The separator keeps weekday and vehicle apart in the key; without `perVehicle` the weekday
    // alone is the key.
    std::vector<Row> groups = totalled(
        dated, [&](const Row& r) { return r[wname].toString() + (perVehicle ? "\x1f" + r[carno].toString() : QString()); },
        rows->fieldIndex("tradeqty"), rows->fieldIndex("tamount"));
    // Puts Monday first when the rows came in date order. Being stable, it leaves the vehicles
    // within a weekday as they were sorted.
    std::stable_sort(groups.begin(), groups.end(),
                     [index](const Row& a, const Row& b) { return number(a[index]) < number(b[index]); });
    return fw::cursorFromRows(alias, rows->fields(), std::move(groups));
}

// Each rental's total is first reduced as asked, then summed per staff number, and the sums are
// sorted from high to low and numbered.
std::unique_ptr<db::Cursor> staffRanking(const QString& alias, const RentalCriteria& c, bool netOfTax, bool netOfDiscount,
                                         int amountDecimals) {
    const db::TableDef& routp = table("routp");
    // Only the period and the staff range: the window has no other criteria.
    RentalCriteria period;
    period.from = c.from;
    period.to = c.to;
    period.salesnoFrom = c.salesnoFrom;
    period.salesnoTo = c.salesnoTo;
    const fw::ReportQuery q = criteria(period, "routp", "rentdate", false, "r");
    // Only the first of these is filled by the query, as its last column. The count and the rank
    // are set later in memory, so salesname has to stay at index 0.
    const QVector<db::FieldDef> extra = {db::C("salesname", 10), db::N("tradeqty", 5, 0), db::N("rank", 5, 0)};
    auto rows = std::make_unique<db::Cursor>(alias, fw::tableFieldsWith("routp", extra));
    // The staff name of the first staff row of that number; empty when none is on file.
    fw::appendQueried(*rows,
                      QString("SELECT %1, COALESCE((SELECT s.salesname FROM st.sales s WHERE s.salesno = r.salesno "
                              "ORDER BY s.%2 LIMIT 1), '') FROM rc.routp r%3 ORDER BY r.salesno, r.%2")
                          .arg(fw::columnList(routp.fields, "r"), db::kRecnoColumn, q.where()),
                      q.values(), routp.fields + QVector<db::FieldDef>{extra[0]});
    const int tamount = rows->fieldIndex("tamount"), tax = rows->fieldIndex("tax"), discount = rows->fieldIndex("discount");
    const int taxmark = rows->fieldIndex("taxmark"), taxrate = rows->fieldIndex("taxrate"), salesno = rows->fieldIndex("salesno");
    std::vector<Row> all = fw::cursorRows(*rows);
    for (Row& r : all) {
        Decimal amount = number(r[tamount]);
        // Taken off before the tax, so a tax-inclusive total is divided after its discount: 1050
        // less 105 is 945, and at 5 % that leaves 900.
        if (netOfDiscount) amount -= number(r[discount]);
        if (netOfTax) {
            // Kind 1 has its stored tax subtracted. Kind 2 is divided by one plus the rate, so
            // 1050 at 5 % gives 1000. Other kinds keep their total.
            const qint64 kind = r[taxmark].toLongLong();
            if (kind == 1) amount -= number(r[tax]);
            // A total that includes its tax, at the rate the rental was taxed at.
            else if (kind == 2)
                amount = amount.divide(Decimal(1) + includedTaxRate(number(r[taxrate])).divide(Decimal(100), 6), amountDecimals);
        }
        // Replaces the total in the row, so the sums below add up the reduced amounts. A division
        // is done per rental, before summing, and the staff total can differ slightly from one
        // division of the whole sum.
        r[tamount] = QVariant::fromValue(amount);
    }
    std::vector<Row> groups = totalled(
        all, [salesno](const Row& r) { return r[salesno].toString(); }, rows->fieldIndex("tradeqty"), tamount);
    // Stable, so staff with equal sums stay in the order of their numbers.
    std::stable_sort(groups.begin(), groups.end(),
                     [tamount](const Row& a, const Row& b) { return number(a[tamount]) > number(b[tamount]); });
    const int rank = rows->fieldIndex("rank");
    // Ranks simply count up and equal sums do not share one: 500, 300 and 300 are ranked 1, 2 and
    // 3.
    for (size_t i = 0; i < groups.size(); ++i) groups[i][rank] = QVariant::fromValue(Decimal(qint64(i + 1)));
    return fw::cursorFromRows(alias, rows->fields(), std::move(groups));
}

// Goes by tradedate, unlike the other rental reports, and lists the single rentals in staff order
// without summing them.
std::unique_ptr<db::Cursor> rentalsPerStaff(const QString& alias, const RentalCriteria& c) {
    const fw::ReportQuery q = criteria(c, "routp", "tradedate", true);
    return rentals(alias, q, "salesno, tradedate");
}

// Gives one row per charge line, with the rental's own columns repeated on it. A rental with three
// lines has its tamount on three rows, so adding that column over the rows would count it three
// times.
std::unique_ptr<db::Cursor> periodRentals(const QString& alias, const RentalCriteria& c, bool byNumber) {
    const db::TableDef& routp = table("routp");
    const db::TableDef& roitem = table("roitem");
    // The qualifier is needed because the joined line table has fields of the same names, tradeno
    // among them.
    const fw::ReportQuery q = criteria(c, "routp", "rentdate", true, "r");
    const QVector<db::FieldDef> lineFields = fw::fieldsOf(roitem, {"itemno", "tradeqty", "saleprice", "unit", "gamount"});
    QStringList lineColumns;
    // The left join gives nulls for a rental without lines; they become an empty text in character
    // fields and 0 in the others.
    for (const db::FieldDef& f : lineFields)
        lineColumns << QString("COALESCE(i.%1, %2)").arg(f.name, f.type == db::FieldType::Char ? "''" : "0");
    auto out = std::make_unique<db::Cursor>(alias, fw::tableFieldsWith("routp", lineFields));
    // A rental without lines stands on one row whose line fields are blank.
    fw::appendQueried(*out,
                      QString("SELECT %1, %2 FROM rc.routp r LEFT JOIN rc.roitem i ON i.tradeno = r.tradeno%3 "
                              "ORDER BY %4, r.%5, i.line_no, i.%5")
                          .arg(fw::columnList(routp.fields, "r"), lineColumns.join(", "), q.where(),
                               byNumber ? "r.tradeno" : "r.rentdate", db::kRecnoColumn),
                      q.values(), routp.fields + lineFields);
    out->goTop();
    return out;
}

namespace {

using fw::Preset;
using fw::ReportCriterion;

const QString kAll = QStringLiteral("(空白表全部)");

// The caller names the variables, because some reports ask for the rental period and others for
// that of tradedate.
ReportCriterion period(const QString& caption, const QString& from, const QString& to) {
    return {.kind = ReportCriterion::DateRange, .caption = caption, .variable = from, .endVariable = to};
}
ReportCriterion customers() {
    return {.kind = ReportCriterion::CodeRange,
            .caption = QStringLiteral("客戶代號 從"),
            .variable = "lcBctmno",
            .endVariable = "lcEctmno",
            .picker = "seekctm",
            .table = "ctm",
            .key = "ctmno"};
}
// Fills lcBsalesno and lcEsalesno, while staff() fills lcSalesno. criteriaOf reads all three, so a
// window can offer either form.
ReportCriterion staffRange() {
    return {.kind = ReportCriterion::CodeRange,
            .caption = QStringLiteral("業務代號 從"),
            .variable = "lcBsalesno",
            .endVariable = "lcEsalesno",
            .picker = "seeksales",
            .table = "sales",
            .key = "salesno"};
}
// A single code with a lookup window. The note beside it tells the user that a blank box means no
// restriction.
ReportCriterion code(const QString& caption, const QString& variable, const QString& picker, const QString& table,
                     const QString& key) {
    return {.kind = ReportCriterion::Code,
            .caption = caption,
            .variable = variable,
            .picker = picker,
            .table = table,
            .key = key,
            .note = kAll};
}
ReportCriterion staff() { return code(QStringLiteral("業務代號"), "lcSalesno", "seeksales", "sales", "salesno"); }
ReportCriterion vehicle() { return code(QStringLiteral("車牌號碼"), "lcCarno", "seekctmr", "ctmr", "carno"); }
ReportCriterion department() { return code(QStringLiteral("部門代號"), "lcDeptno", "seekdept", "dept", "deptno"); }
ReportCriterion customerName(int width = 50) {
    return {.kind = ReportCriterion::Text,
            .caption = QStringLiteral("客戶名稱"),
            .variable = "lcCtmname",
            .width = width,
            .note = kAll};
}
ReportCriterion rentType() {
    return {.kind = ReportCriterion::List,
            .caption = QStringLiteral("租車類別"),
            .variable = "lcRentname",
            .table = "renttype",
            .key = "rentname",
            .note = kAll};
}

// The criteria of the rental reports' shared block.
QVector<ReportCriterion> shared() {
    // The order matters to registerRentalReports: the returns report replaces the first entry and
    // drops the last, so the period has to stay first and the rent type last.
    return {period(QStringLiteral("租車期間 從"), "ldBrentdate", "ldErentdate"),
            customers(),
            staff(),
            vehicle(),
            department(),
            customerName(),
            rentType()};
}

// Reads one fixed set of variables for every report, whichever of them its window offers. Only the
// two period variables differ, so a report that does not go by the rental date has to pass their
// names.
RentalCriteria criteriaOf(const fw::ReportRun& run, const QString& from = "ldBrentdate", const QString& to = "ldErentdate") {
    RentalCriteria c;
    c.from = run.date(from);
    c.to = run.date(to);
    c.ctmnoFrom = run.text("lcBctmno");
    c.ctmnoTo = run.text("lcEctmno");
    c.salesno = run.text("lcSalesno");
    c.salesnoFrom = run.text("lcBsalesno");
    c.salesnoTo = run.text("lcEsalesno");
    c.carno = run.text("lcCarno");
    c.deptno = run.text("lcDeptno");
    c.rentname = run.text("lcRentname");
    c.ctmname = run.text("lcCtmname");
    return c;
}

// The five rental reports: modal, each in a session of its own, with the discount decimals.
fw::ReportWindowSpec rentalReport(const QString& name, const QString& caption, QVector<ReportCriterion> criteria,
                                  QVector<fw::AdjustLayout> layouts, fw::ReportBuild build) {
    // Sets what the modal reports have in common; the two modeless ones further down are described
    // in full where they are registered.
    return {.name = name,
            .caption = caption,
            .criteria = std::move(criteria),
            .layouts = std::move(layouts),
            .modal = true,
            .discountDecimals = true,
            .emptyMessage = QStringLiteral("S 查無資料"),
            .build = std::move(build)};
}

}  // namespace

void registerRentalReports() {
    // A copy of the shared block, so the criteria added here do not show up in the other reports.
    QVector<ReportCriterion> late = shared();
    late << ReportCriterion{.kind = ReportCriterion::Date,
                            .caption = QStringLiteral("逾期計算日"),
                            .variable = "ldLatedate",
                            .begin = Preset::Today}
         << ReportCriterion{.kind = ReportCriterion::Number,
                            .caption = QStringLiteral("逾期天數"),
                            .variable = "lnLateday",
                            .initial = 0,
                            .width = 5}
         << ReportCriterion{
                .kind = ReportCriterion::Options,
                .caption = QStringLiteral("排序方式"),
                .variable = "lnIndex",
                .initial = 1,
                .options = {QStringLiteral("依租車日期"), QStringLiteral("依客戶+租車日"), QStringLiteral("依預還日期")}};
    fw::registerReportWindow(rentalReport("proutplate", QStringLiteral("出租逾期未還清單"), late, {{{}, "rproutplate"}},
                                          [](fw::ReportRun& run) -> std::unique_ptr<db::Cursor> {
                                              const QDate lateDate = run.date("ldLatedate");
                                              // Without this date neither the overdue test nor the
                                              // days late can be worked out, so the user is told
                                              // and no cursor is returned.
                                              if (!lateDate.isValid()) {
                                                  msgbox(QStringLiteral("S 逾期計算日不可為空白"));
                                                  return nullptr;
                                              }
                                              // lnIndex counts the sort options from 1, in the
                                              // order listed above, and overdueRentals relies on
                                              // that order.
                                              return overdueRentals(run.alias, criteriaOf(run), lateDate, run.number("lnLateday"),
                                                                    run.number("lnIndex"));
                                          }));

    QVector<ReportCriterion> returns = shared();
    // The window now fills other period variables, so the build below passes the same two names to
    // criteriaOf.
    returns[0] = period(QStringLiteral("還車期間 從"), "ldBtradedate", "ldEtradedate");
    returns.removeLast();  // no rent type
    fw::registerReportWindow(rentalReport(
        "pdayrc", QStringLiteral("期間還車明細報表"), returns, {{{}, "rpdayrc"}},
        [](fw::ReportRun& run) { return periodReturns(run.alias, criteriaOf(run, "ldBtradedate", "ldEtradedate")); }));

    fw::registerReportWindow(rentalReport("proutptot", QStringLiteral("車輛出租統計報表"), shared(), {{{}, "rproutptot"}},
                                          [](fw::ReportRun& run) { return rentalsPerVehicle(run.alias, criteriaOf(run)); }));

    QVector<ReportCriterion> week = shared();
    week << ReportCriterion{
        .kind = ReportCriterion::Check, .caption = QStringLiteral("明細表"), .variable = "lcChkbox", .initial = false};
    fw::ReportWindowSpec weekday =
        rentalReport("proutpweek", QStringLiteral("星期別出租統計表"), week,
                     {{QStringLiteral("總表"), "rproutpweek"}, {QStringLiteral("明細表"), "rproutpweek2"}},
                     [](fw::ReportRun& run) { return rentalsPerWeekday(run.alias, criteriaOf(run), run.checked("lcChkbox")); });
    // The check box does two jobs: it picks the layout here and is `perVehicle` in the build, so
    // the rows always suit the layout printed.
    weekday.layoutChoice = "lcChkbox";
    weekday.layoutVariable = "rPname";
    fw::registerReportWindow(weekday);

    // Offers a staff range instead of a single code, which is why staffRanking copies the range
    // and not `salesno`.
    const QVector<ReportCriterion> ranking = {
        period(QStringLiteral("租車期間 從"), "ldBrentdate", "ldErentdate"),
        staffRange(),
        {.kind = ReportCriterion::Number, .caption = QStringLiteral("顯示名次"), .variable = "lnOrder", .initial = 0, .width = 5},
        {.kind = ReportCriterion::Check, .caption = QStringLiteral("未稅"), .variable = "lnTaxmk", .initial = false},
        {.kind = ReportCriterion::Check, .caption = QStringLiteral("排除折讓"), .variable = "lnNodiscount", .initial = false}};
    fw::registerReportWindow(
        rentalReport("psalestot", QStringLiteral("業務業績統計報表"), ranking, {{{}, "rpsalestot"}}, [](fw::ReportRun& run) {
            // The decimals come from the program's settings as text; one that is not a number
            // gives 0, which rounds the net amounts to whole units.
            return staffRanking(run.alias, criteriaOf(run), run.checked("lnTaxmk"), run.checked("lnNodiscount"),
                                sysmark::amountDecimals().toInt());
        }));

    // The staff and period reports: modeless, with their customer names taken as patterns.
    fw::registerReportWindow({.name = "proutpsa",
                              .caption = QStringLiteral("業務出租業績明細"),
                              .criteria = {period(QStringLiteral("處理期間 從"), "ldBtradedate", "ldEtradedate"), customers(),
                                           staffRange(), department(), rentType(), customerName(30)},
                              .layouts = {{{}, "rproutpsa"}},
                              .build = [](fw::ReportRun& run) {
                                  // The period variables named here have to match those of the
                                  // window's first criterion above.
                                  return rentalsPerStaff(run.alias, criteriaOf(run, "ldBtradedate", "ldEtradedate"));
                              }});
    // Both formats come from the same rows; lnRptype chooses the layout, and 2 also orders the
    // rentals by number instead of by rental date.
    fw::registerReportWindow(
        {.name = "pdayroutp",
         .caption = QStringLiteral("期間出租明細表"),
         .criteria = {period(QStringLiteral("租車期間 從"), "ldBrentdate", "ldErentdate"),
                      customers(),
                      staff(),
                      department(),
                      vehicle(),
                      rentType(),
                      customerName(),
                      {.kind = ReportCriterion::Options,
                       .caption = QStringLiteral("報表格式"),
                       .variable = "lnRptype",
                       .initial = 1,
                       .options = {QStringLiteral("總表"), QStringLiteral("明細")}}},
         .layouts = {{QStringLiteral("總計表"), "rpdayroutp1"}, {QStringLiteral("明細表"), "rpdayroutp2"}},
         .layoutChoice = "lnRptype",
         .ownSession = false,
         .build = [](fw::ReportRun& run) { return periodRentals(run.alias, criteriaOf(run), run.number("lnRptype") == 2); }});
}

}  // namespace zv::rentals
