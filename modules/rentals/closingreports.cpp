/*
 * Declares two report windows and builds the rows they print. The daily closing selects receipts,
 * filters them in memory and appends prepayments reshaped into receipt rows, so one layout can
 * print both. The vehicle statement sums four kinds of documents by plate and joins the sums to
 * the chosen vehicles. A builder reads its criteria from the ReportRun by variable name, so the
 * names in the window declarations and in the builders must agree.
 */
#include "closingreports.h"

#include "framework/report/reportwindow.h"

#include "services/decimal.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <QHash>
#include <QSet>

namespace zv::rentals {

namespace {

using fw::ReportCriterion;
using fw::ReportRun;

// The runtime must already hold an open database when a report is built, since the pointer is
// dereferenced at once.
db::Database& database() { return *Runtime::instance().database(); }

// The conditions of a date range on a column, its blank ends setting no bound, with
// the values they bind.
QString dateBounds(const QString& column, const QDate& begin, const QDate& end, QVariantList& params) {
    // Values are appended in the order of their question marks, and `params` is not cleared first.
    // With only a begin date the result is one condition and one value; with neither it is the
    // constant 1, which holds for all rows and can still be joined to more conditions with AND.
    QStringList parts;
    const db::FieldDef date = db::D("d");
    // The comma operator keeps both appends under the `if`, so a condition and its value are added
    // together or not at all.
    if (begin.isValid()) parts << column + " >= ?", params << date.toStorage(begin);
    if (end.isValid()) parts << column + " <= ?", params << date.toStorage(end);
    return parts.isEmpty() ? QStringLiteral("1") : parts.join(" AND ");
}

// Collects the first column of the result; repeated values collapse into one.
QSet<QString> textColumn(const QString& sql, const QVariantList& params) {
    QSet<QString> out;
    db::Statement s = database().prepare(sql);
    s.bindAll(params);
    while (s.step()) out.insert(s.columnText(0));
    return out;
}

// ---------------------------------------------------------------- daily closing

// Whether a receipt belongs to the vehicle: its car list names it, or it paid a
// return of the vehicle, directly or through its allocation lines (the receipts of
// returns carry no car list).
class VehicleReceipts {
public:
    // Both sets are loaded here once, so that testing a receipt needs no query of its own. A blank
    // plate loads nothing, because holds() then accepts all receipts.
    explicit VehicleReceipts(const QString& carno) : carno_(carno) {
        if (carno.isEmpty()) return;
        returns_ = textColumn("SELECT tradeno FROM rc.retcar WHERE carno = ?", {carno});
        allocated_ = textColumn(
            "SELECT DISTINCT t.cashino FROM rc.rcashtra t JOIN rc.retcar r ON r.tradeno = t.rtradeno "
            "WHERE r.carno = ?",
            {carno});
    }
    // Entries of the car list are compared whole after trimming: with the list "AB-1, AB-12" the
    // plate AB-1 matches the first entry and not the second.
    bool holds(const db::Cursor& receipt) const {
        if (carno_.isEmpty()) return true;
        for (const QString& entry : receipt.text("carlist").split(','))
            if (entry.trimmed() == carno_) return true;
        // A receipt without a return number must not match through `returns_`, so blank is ruled
        // out before the lookup. The allocation lines are searched by receipt number instead,
        // which also finds a receipt that is spread over several returns.
        const QString rtradeno = receipt.text("rtradeno").trimmed();
        return (!rtradeno.isEmpty() && returns_.contains(rtradeno)) || allocated_.contains(receipt.text("cashino"));
    }

private:
    QString carno_;
    // The first holds numbers of returns, the second numbers of receipts; they are looked up with
    // different fields of the receipt.
    QSet<QString> returns_, allocated_;
};

// Receipts are narrowed by period in the query and by customer name, department, salesman and
// vehicle afterwards. The result uses the receipt fields plus `pre`, which is 0 on a receipt and 1
// on a prepayment, so the two stay distinguishable after the merge.
std::unique_ptr<db::Cursor> dailyClosing(ReportRun& r) {
    const QDate begin = r.date("ldBdatadate"), end = r.date("ldEdatadate");
    fw::RowQuery receipts{
        .table = "rcashin",
        .derived = {{db::N("pre", 1), {"cashino"}, [](const QVariantList&) { return QVariant::fromValue(Decimal()); }}},
        .order = {"datadate"}};
    fw::addRange(receipts.where, "datadate", begin, end);
    auto rows = fw::selectRows(r.alias, receipts);
    const QString ctmname = r.text("lcCtmname"), deptno = r.text("lcDeptno"), salesno = r.text("lcSalesno");
    const VehicleReceipts vehicle(r.text("lcCarno"));
    // Department and salesman must match exactly, a blank criterion accepting all; the vehicle
    // test comes last, as it has the most to look through.
    fw::keepRows(*rows, [&](const db::Cursor& c) {
        return fw::containsTyped(c.text("ctmname"), ctmname) && (deptno.isEmpty() || c.text("deptno") == deptno) &&
               (salesno.isEmpty() || c.text("salesno") == salesno) && vehicle.holds(c);
    });

    // Prepayments: the customer range and the period only.
    fw::RowQuery prepaid{.table = "preout", .order = {"datadate"}};
    fw::addRange(prepaid.where, "ctmno", r.value("lcBctmno"), r.value("lcEctmno"));
    fw::addRange(prepaid.where, "datadate", begin, end);
    auto prepayments = fw::selectRows(r.alias + "p", prepaid);
    // Without prepayments the receipts go out as selected, by `datadate`; the sort by customer
    // below applies to a merged set.
    if (prepayments->count() == 0) return rows;
    db::Statement& name = database().cached("SELECT ctmname FROM st.ctm WHERE ctmno = ? LIMIT 1");
    const QVector<db::FieldDef>& fields = rows->fields();
    for (prepayments->goTop(); !prepayments->eof(); prepayments->skip()) {
        // appendRead takes a whole row in field order, so it is started with the empty value of
        // each field and the known ones are then put in by name. Fields a prepayment has no
        // counterpart for thus stay empty.
        QVector<QVariant> row(fields.size());
        for (int i = 0; i < fields.size(); ++i) row[i] = fields[i].emptyValue();
        auto put = [&](const char* field, const QVariant& v) { row[rows->fieldIndex(field)] = v; };
        const db::Cursor& p = *prepayments;
        put("cashino", p.value("cashino"));
        put("datadate", p.value("datadate"));
        put("ctmno", p.value("ctmno"));
        // The cached statement serves all prepayments: it is bound, read and reset for each. A
        // customer number without a master row gives a blank name.
        name.bind(1, p.text("ctmno"));
        put("ctmname", name.step() ? name.columnText(0) : QString());
        name.reset();
        put("cashpay", p.value("cashpay"));
        // From here the names differ between the tables: `chkpay` becomes `checkpay`, `subpay`
        // becomes `othpay` and `preamt` becomes `totpay`.
        put("checkpay", p.value("chkpay"));
        put("ttpay", p.value("ttpay"));
        put("crdpay", p.value("crdpay"));
        put("othpay", p.value("subpay"));
        put("totpay", p.value("preamt"));
        put("pre", QVariant::fromValue(Decimal(1)));
        rows->appendRead(std::move(row));
    }
    // Brings a customer's prepayments next to the same customer's receipts, since they were
    // appended at the end.
    fw::sortRows(*rows, {"ctmno", "ctmname"});
    return rows;
}

// ---------------------------------------------------------------- vehicle income and expense

// Sums of `tamount` per vehicle of one kind of document in the period.
QHash<QString, Decimal> sumsByVehicle(const QString& table, const QString& where, const QVariantList& params) {
    QHash<QString, Decimal> out;
    // The sum has no declared column of its own; this definition makes it come back as a Decimal
    // with four places.
    const db::FieldDef amount = db::N("tamount", 14, 4);
    db::Statement s = database().prepare(QString("SELECT carno, SUM(tamount) FROM %1 WHERE %2 GROUP BY carno").arg(table, where));
    s.bindAll(params);
    while (s.step()) out.insert(s.columnText(0), s.columnAs(1, amount).value<Decimal>());
    return out;
}

// Income is rentals plus returns, expense is repairs plus other purchases, and the profit is their
// difference. The vehicles come from the vehicle table, so sums under a plate that is not in the
// chosen range are left out.
std::unique_ptr<db::Cursor> vehicleIncome(ReportRun& r) {
    fw::RowQuery q{.table = "ctmr", .fields = {"carno"}};
    fw::addRange(q.where, "carno", r.value("lcBcarno"), r.value("lcEcarno"));
    auto vehicles = fw::selectRows(r.alias + "v", q);
    // No vehicle in the range is told to the user here, and null is returned in place of a report.
    // Vehicles that merely have no documents lead to an empty cursor instead.
    if (vehicles->count() == 0) {
        msgbox(QStringLiteral("S 查無資料"));
        return nullptr;
    }
    QVariantList params;
    // All four sums share this condition and its values. The repair test added below contains no
    // question mark, so `params` fits those two queries as well.
    const QString period = dateBounds("tradedate", r.date("ldBdate"), r.date("ldEdate"), params);
    const auto rentals = sumsByVehicle("rc.routp", period, params);
    const auto returns = sumsByVehicle("rc.retcar", period, params);
    const QString repair = QStringLiteral("trim(tkindno) = '維修'");
    // One table holds both kinds of expense; the same test, plain and negated, keeps a document
    // from being counted in both columns.
    const auto repairs = sumsByVehicle("st.inp", period + " AND " + repair, params);
    const auto purchases = sumsByVehicle("st.inp", period + " AND NOT " + repair, params);

    const int decimals = sysmark::amountDecimals().toInt();
    auto rows = std::make_unique<db::Cursor>(
        r.alias, QVector<db::FieldDef>{db::C("carno", 20), db::N("routpamo", 14, 4), db::N("retcaramo", 14, 4),
                                       db::N("outrvamo", 14, 4), db::N("inputamo", 14, 4), db::N("profitamo", 14, 4)});
    for (vehicles->goTop(); !vehicles->eof(); vehicles->skip()) {
        const QString carno = vehicles->text("carno");
        const Decimal in1 = rentals.value(carno), in2 = returns.value(carno), out1 = repairs.value(carno),
                      out2 = purchases.value(carno);
        // Tests the four sums, not the profit: a vehicle with 500 income and 500 repairs still
        // prints, with a profit of 0.
        if (in1.isZero() && in2.isZero() && out1.isZero() && out2.isZero()) continue;
        auto v = [&](const Decimal& d) { return QVariant::fromValue(d.round(decimals)); };
        // The profit is rounded from the exact sums, not added up from the rounded columns. With
        // no decimals, 100.4 and 100.4 print as 100 and 100 while the profit prints as 201.
        rows->appendRead({carno, v(in1), v(in2), v(out1), v(out2), v(in1 + in2 - out1 - out2)});
    }
    rows->goTop();
    return rows;
}

// Builds the declarations anew at each call. The variable names are what the builders ask the
// ReportRun for, so one renamed here must be renamed there too.
QVector<fw::ReportWindowSpec> reports() {
    const QString blankIsAll = QStringLiteral("(空白表全部)");
    return {
        {
            .name = "pdaypay",
            .caption = QStringLiteral("每日營業結帳日報"),
            .criteria = {{.kind = ReportCriterion::DateRange,
                          .caption = QStringLiteral("查詢期間 從"),
                          .variable = "ldBdatadate",
                          .endVariable = "ldEdatadate",
                          .begin = fw::Preset::Today,
                          .end = fw::Preset::Today},
                         {.kind = ReportCriterion::CodeRange,
                          .caption = QStringLiteral("客戶代號 從"),
                          .variable = "lcBctmno",
                          .endVariable = "lcEctmno",
                          .picker = "seekctm",
                          .table = "ctm",
                          .key = "ctmno"},
                         {.kind = ReportCriterion::Text,
                          .caption = QStringLiteral("客戶名稱"),
                          .variable = "lcCtmname",
                          .width = 50,
                          .note = QStringLiteral("(可模糊查詢)")},
                         {.kind = ReportCriterion::Code,
                          .caption = QStringLiteral("部門代號"),
                          .variable = "lcDeptno",
                          .picker = "seekdept",
                          .table = "dept",
                          .key = "deptno",
                          .note = blankIsAll},
                         {.kind = ReportCriterion::Code,
                          .caption = QStringLiteral("業務代號"),
                          .variable = "lcSalesno",
                          .picker = "seeksales",
                          .table = "sales",
                          .key = "salesno",
                          .note = blankIsAll},
                         {.kind = ReportCriterion::Code,
                          .caption = QStringLiteral("車牌號碼"),
                          .variable = "lcCarno",
                          .picker = "seekctmr",
                          .table = "ctmr",
                          .key = "carno",
                          .note = blankIsAll}},
            .layouts = {{{}, "rpdaypay"}},
            .emptyMessage = QStringLiteral("S 查無資料"),
            .build = dailyClosing,
        },
        {
            .name = "pcartot",
            .caption = QStringLiteral("車輛收支統計表"),
            .criteria = {{.kind = ReportCriterion::CodeRange,
                          .caption = QStringLiteral("車輛代號 從"),
                          .variable = "lcBcarno",
                          .endVariable = "lcEcarno",
                          .picker = "seekctmr",
                          .table = "ctmr",
                          .key = "carno"},
                         {.kind = ReportCriterion::DateRange,
                          .caption = QStringLiteral("收支期間 從"),
                          .variable = "ldBdate",
                          .endVariable = "ldEdate"}},
            .layouts = {{{}, "rpcartot"}},
            .modal = true,
            // Vehicles without documents give no rows: an empty report still prints.
            .emptyMessage = {},
            .build = vehicleIncome,
        },
    };
}

}  // namespace

// Must run before either report window can be opened by name.
void registerClosingReports() {
    for (const fw::ReportWindowSpec& s : reports()) fw::registerReportWindow(s);
}

}  // namespace zv::rentals
