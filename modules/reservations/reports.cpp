/*
 * Declares the reservation report windows and registers them with the report framework. Each
 * specification joins the criteria the clerk fills in with a build function that makes the rows,
 * and the two meet only through variable names such as lcBctmno, which must agree. A build
 * function describes its choice in a Selection; applyRanges puts the ranges into the query, and
 * dropRows then removes rows by the single-value boxes and the cancel mark. The rows come from
 * reservations, from charge lines or, for the staff statistics, from reservations added up per
 * member of staff.
 */
#include "reports.h"

#include "framework/report/reportwindow.h"

#include "services/decimal.h"
#include "services/runtime.h"

#include <QHash>

namespace zv::reservations {

namespace {

using fw::ReportCriterion;
using fw::ReportRun;

const QString kBlankIsAll = QStringLiteral("(空白表全部)");

// ---------------------------------------------------------------- the criteria

ReportCriterion customerRange() {
    // applyRanges reads both variables for every report, so a window without this criterion would
    // still have its customer range looked up.
    return {.kind = ReportCriterion::CodeRange,
            .caption = QStringLiteral("客戶代號 從"),
            .variable = "lcBctmno",
            .endVariable = "lcEctmno",
            .picker = "seekctm",
            .table = "ctm",
            .key = "ctmno"};
}
// The range is read only when the report's Selection sets staffRange. A window that offers this
// criterion without the flag would ignore what is typed.
ReportCriterion staffRange() {
    return {.kind = ReportCriterion::CodeRange,
            .caption = QStringLiteral("業務代號 從"),
            .variable = "lcBsalesno",
            .endVariable = "lcEsalesno",
            .picker = "seeksales",
            .table = "sales",
            .key = "salesno"};
}
// The variables keep these names whatever date is tested. The column comes from
// Selection::dateField, so the caption and that field have to be chosen together.
ReportCriterion period(const QString& caption) {
    return {.kind = ReportCriterion::DateRange, .caption = caption, .variable = "ldBdatadate", .endVariable = "ldEdatadate"};
}
// One exact code, read by dropRows after the query. A window offers either this box or staffRange,
// not both.
ReportCriterion staff() {
    return {.kind = ReportCriterion::Code,
            .caption = QStringLiteral("業務代號"),
            .variable = "lcSalesno",
            .picker = "seeksales",
            .table = "sales",
            .key = "salesno",
            .note = kBlankIsAll};
}
ReportCriterion department() {
    return {.kind = ReportCriterion::Code,
            .caption = QStringLiteral("部門代號"),
            .variable = "lcDeptno",
            .picker = "seekdept",
            .table = "dept",
            .key = "deptno",
            .note = kBlankIsAll};
}
ReportCriterion customerName() {
    return {.kind = ReportCriterion::Text,
            .caption = QStringLiteral("客戶名稱"),
            .variable = "lcCtmname",
            .width = 50,
            .note = kBlankIsAll};
}
ReportCriterion excludeCancelled() {
    // Starts ticked, so cancelled reservations are left out until the clerk unticks it.
    return {.kind = ReportCriterion::Check, .caption = QStringLiteral("排除已取消"), .variable = "lnCancelmk", .initial = true};
}

// ---------------------------------------------------------------- the runs

// What selects the rows of one report: the date tested, a staff range, the order,
// and whether cancelled rows stay (the mark condition).
struct Selection {
    // The column has to exist in the table queried, which is rsitem instead of rsalc for charge
    // lines.
    QString dateField = "datadate";
    bool staffRange = false;
    QStringList order;
    // OnlyCancelled and All ignore the check box; the default follows it.
    enum Marks { All, OnlyCancelled, ExcludeCancelledWhenChecked } marks = ExcludeCancelledWhenChecked;
};

// Exactly 1 counts as cancelled for the check box and the staff totals, while OnlyCancelled
// accepts any mark other than 0 and -1.
bool cancelled(qint64 mark) { return mark == 1; }

// The period and the ranges go into the query; the staff, department and
// customer-name boxes then drop rows, and last the report's mark condition.
// `name` and `mark` give a row's customer name and cancel mark (-1: none on file).
void applyRanges(const ReportRun& r, fw::RowQuery& q, const Selection& s) {
    // The same column names serve rsalc and rsitem, so ctmno, the date field and salesno have to
    // be present in both.
    fw::addRange(q.where, "ctmno", r.value("lcBctmno"), r.value("lcEctmno"));
    fw::addRange(q.where, s.dateField, r.value("ldBdatadate"), r.value("ldEdatadate"));
    if (s.staffRange) fw::addRange(q.where, "salesno", r.value("lcBsalesno"), r.value("lcEsalesno"));
    q.order = s.order;
}

void dropRows(const ReportRun& r, db::Cursor& rows, const Selection& s, const std::function<QString(const db::Cursor&)>& name,
              const std::function<qint64(const db::Cursor&)>& mark) {
    // The boxes are read once, before the rows are walked. A window that lacks one of them depends
    // on its reading as empty or unticked, which turns that test off.
    const QString salesno = r.text("lcSalesno"), deptno = r.text("lcDeptno"), ctmname = r.text("lcCtmname");
    const bool exclude = r.checked("lnCancelmk");
    fw::keepRows(rows, [&](const db::Cursor& c) {
        // Returning true keeps the row. The two codes must match exactly, while the customer name
        // goes through containsTyped, so it is not compared for equality.
        if (!salesno.isEmpty() && c.text("salesno") != salesno) return false;
        if (!deptno.isEmpty() && c.text("deptno") != deptno) return false;
        if (!ctmname.isEmpty() && !fw::containsTyped(name(c), ctmname)) return false;
        const qint64 m = mark(c);
        switch (s.marks) {
        // A line whose reservation is not on file has mark -1 and is not taken for a cancelled
        // one.
        case Selection::OnlyCancelled: return m != 0 && m != -1;
        case Selection::ExcludeCancelledWhenChecked: return !(exclude && cancelled(m));
        case Selection::All: return true;
        }
        // Each value of the enum has returned by now; this only gives the lambda a result on every
        // path.
        return true;
    });
}

// Reservations: every column of rsalc.
std::unique_ptr<db::Cursor> reservations(ReportRun& r, const Selection& s, QVector<fw::DerivedField> derived = {}) {
    // The derived columns are empty for the plain lists; the staff statistics pass their count and
    // amount columns here, so those are filled by the same query.
    fw::RowQuery q{.table = "rsalc", .derived = std::move(derived)};
    applyRanges(r, q, s);
    auto rows = fw::selectRows(r.alias, q);
    dropRows(
        r, *rows, s, [](const db::Cursor& c) { return c.text("ctmname"); },
        [](const db::Cursor& c) { return c.integer("cancelmk"); });
    return rows;
}

// Charge lines: every column of rsitem and the cancel mark of the line's
// reservation, which also gives the customer name the name box tests.
std::unique_ptr<db::Cursor> chargeLines(ReportRun& r, const Selection& s) {
    struct Header {
        qint64 cancelmk;
        QString ctmname;
    };
    // Every reservation's mark and name are loaded in one pass, so the lines need no query each.
    // The lambdas below hold references to this local table, so their work has to be over before
    // the function returns.
    QHash<QString, Header> headers;
    db::Statement st = Runtime::instance().database()->prepare("SELECT rsalcno, cancelmk, ctmname FROM rc.rsalc");
    while (st.step()) headers.insert(st.columnText(0), {st.columnInt(1), st.columnText(2)});
    // The derived column shows 0 for a line without a reservation, while the test further down
    // gets -1 for the same line. Either way the check box does not drop it.
    fw::RowQuery q{.table = "rsitem",
                   .derived = {{db::I("cancelmk"), {"rsalcno"}, [&headers](const QVariantList& from) -> QVariant {
                                    auto it = headers.constFind(from.value(0).toString());
                                    return it == headers.constEnd() ? 0 : it->cancelmk;
                                }}}};
    applyRanges(r, q, s);
    auto rows = fw::selectRows(r.alias, q);
    // A line without a reservation is tested against an empty customer name, because value() gives
    // a default Header for an unknown key.
    dropRows(
        r, *rows, s, [&headers](const db::Cursor& c) { return headers.value(c.text("rsalcno")).ctmname; },
        [&headers](const db::Cursor& c) -> qint64 {
            auto it = headers.constFind(c.text("rsalcno"));
            return it == headers.constEnd() ? -1 : it->cancelmk;  // no reservation on file: never dropped by the mark
        });
    return rows;
}

// The four count and amount columns of the staff totals.
QVector<fw::DerivedField> staffCounts() {
    // Makes the function for one column: it gives zero for rows of the other kind, otherwise 1 for
    // a count or the row's tamount for an amount. A staff member with one live reservation of 5000
    // and one cancelled of 3000 gets allsalc 1, clsalc 1, clamount 3000 and chkamount 5000. So
    // allsalc counts the live reservations only.
    auto by = [](bool cancelledRow, bool amount) {
        return [cancelledRow, amount](const QVariantList& from) -> QVariant {
            const bool isCancelled = cancelled(from.value(0).toLongLong());
            if (isCancelled != cancelledRow) return QVariant::fromValue(Decimal());
            return amount ? from.value(1) : QVariant::fromValue(Decimal(1));
        };
    };
    // The functions read their inputs by position, so cancelmk has to stay first and tamount
    // second in each list.
    return {{db::N("allsalc", 4), {"cancelmk", "tamount"}, by(false, false)},
            {db::N("clsalc", 4), {"cancelmk", "tamount"}, by(true, false)},
            {db::N("clamount", 13, 4), {"cancelmk", "tamount"}, by(true, true)},
            {db::N("chkamount", 13, 4), {"cancelmk", "tamount"}, by(false, true)}};
}

const QStringList kDatadateOrder{"datadate"};

// Each window has a data session of its own: a modeless window left in the
// session of the window that was current would outlive it once that one closes,
// and the reports read only shared tables.
QVector<fw::ReportWindowSpec> reports() {
    const QString bookingPeriod = QStringLiteral("預約期間 從");
    QVector<fw::ReportWindowSpec> out;
    out << fw::ReportWindowSpec{
        .name = "pctmcancel",
        .caption = QStringLiteral("客戶預約取消明細表"),
        .criteria = {customerRange(), period(QStringLiteral("預租期間 從")), staff(), department(), customerName()},
        .layouts = {{{}, "rpctmcancel"}},
        .build =
            [](ReportRun& r) {
                // The window has no check box for cancelled rows, as cancelled ones are all it
                // lists. Ordering by customer first keeps each customer's reservations together.
                return reservations(r, {.order = {"ctmno", "datadate"}, .marks = Selection::OnlyCancelled});
            },
    };
    // Selects and orders by the pick-up date instead of the booking date, and leaves cancelled
    // reservations out while the box is ticked.
    out << fw::ReportWindowSpec{
        .name = "pdayrcar",
        .caption = QStringLiteral("預計出車明細表"),
        .criteria = {customerRange(), period(QStringLiteral("預租期間 從")), staff(), department(), customerName(),
                     excludeCancelled()},
        .layouts = {{{}, "rpdayrcar"}},
        .build = [](ReportRun& r) { return reservations(r, {.dateField = "rentdate", .order = {"rentdate"}}); },
    };
    out << fw::ReportWindowSpec{
        .name = "pdayrsalc",
        .caption = QStringLiteral("期間預約明細表"),
        .criteria = {customerRange(),
                     period(bookingPeriod),
                     staff(),
                     department(),
                     customerName(),
                     {.kind = ReportCriterion::Options,
                      .caption = QStringLiteral("報表格式"),
                      .variable = "lnRptype",
                      .options = {QStringLiteral("總表"), QStringLiteral("明細表")}},
                     excludeCancelled()},
        .layouts = {{QStringLiteral("總計表"), "rpdayrsalc1"}, {QStringLiteral("明細表"), "rpdayrsalc2"}},
        .layoutChoice = "lnRptype",
        .build =
            [](ReportRun& r) {
                // Type 2 lists charge lines and any other value lists reservations. The same
                // variable picks the layout, so the options, the layouts and this test have to
                // keep one order.
                const Selection s{.order = kDatadateOrder};
                return r.number("lnRptype") == 2 ? chargeLines(r, s) : reservations(r, s);
            },
    };
    out << fw::ReportWindowSpec{
        .name = "prsalcsales",
        .caption = QStringLiteral("業務訂單接單明細"),
        .criteria = {customerRange(), staffRange(), period(bookingPeriod), department(), customerName(), excludeCancelled()},
        .layouts = {{{}, "rprsalcsales"}},
        .build = [](ReportRun& r) { return reservations(r, {.staffRange = true, .order = kDatadateOrder}); },
    };
    out << fw::ReportWindowSpec{
        .name = "ptotrsalc",
        .caption = QStringLiteral("業務訂單接單統計"),
        .criteria = {customerRange(), staffRange(), period(bookingPeriod), department(), customerName()},
        .layouts = {{{}, "rptotrsalc"}},
        .build = [](ReportRun& r) -> std::unique_ptr<db::Cursor> {
            // Cancelled rows must stay in, since two of the four columns are made from them. The
            // order puts salesno first, so a staff member's rows stand together when they are
            // added up.
            auto rows =
                reservations(r, {.staffRange = true, .order = {"salesno", "datadate"}, .marks = Selection::All}, staffCounts());
            // Nothing kept: the window's own message, before any totals are made.
            if (rows->count() == 0) return rows;
            // Leaves one row per salesno with the four columns summed.
            return fw::totalRows(*rows, r.alias, {"salesno"}, {"allsalc", "clsalc", "clamount", "chkamount"});
        },
    };
    return out;
}

}  // namespace

// A new report needs only its entry in reports(); this loop registers whatever stands there.
void registerReservationReports() {
    for (const fw::ReportWindowSpec& s : reports()) fw::registerReportWindow(s);
}

}  // namespace zv::reservations
