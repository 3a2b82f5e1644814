/*
 * Builds the customer statements and the receivables reports and registers their windows. A
 * StatementRun reads customers, open balances and rows in its constructor; statement() then
 * assembles one customer's sheet from memory, and printStatements() prints the sheets one after
 * another. The other three reports hand a single cursor back to their window. What a document
 * still owes is its total less payments less discount, and rentals carry gmark 0, returns 1.
 */
#include "statements.h"

#include "framework/report/eachprint.h"
#include "framework/report/reportquery.h"
#include "framework/report/reportwindow.h"
#include "framework/controls/stdforms.h"

#include "services/env.h"
#include "ui/printer.h"
#include "ui/report/dispatch.h"
#include "ui/report/output.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"
#include "services/text.h"

#include <QApplication>
#include <QPrinter>

#include <algorithm>

namespace zv::receivables {

namespace {

using Row = fw::ResultRow;

const db::TableDef& statementTable(const QString& name) { return fw::declaredTable(name); }

Decimal number(const QVariant& v) { return v.value<Decimal>(); }

// What a document still owes, as SQL over its own columns.
QString openBalanceSql(const QString& qualifier = {}) {
    // With qualifier h the result is (h.tamount - h.moneypay - h.discount); without one the
    // columns stand bare, which suits a query over a single table.
    const QString p = qualifier.isEmpty() ? QString() : qualifier + ".";
    return QString("(%1tamount - %1moneypay - %1discount)").arg(p);
}

// The customer range of the statements and these reports: stored codes compared in
// full, a blank start setting no lower bound.
void customerRange(fw::ReportQuery& q, const QString& from, const QString& to) {
    if (!from.trimmed().isEmpty()) q.condition(q.column("ctmno") + " >= ?", {from.trimmed()});
    // The upper bound is set even when the end code is blank, so a blank end is not an open range;
    // the windows preset it to Highest.
    q.condition(q.column("ctmno") + " <= ?", {to.trimmed()});
}

// The fields of `wanted` that `source` has too, as `source` declares them.
QVector<db::FieldDef> sharedFields(const db::TableDef& source, const QVector<db::FieldDef>& wanted) {
    // Keeps the order of wanted and drops names the source lacks, so a SELECT made from the result
    // names columns the table really has.
    QVector<db::FieldDef> out;
    for (const db::FieldDef& f : wanted)
        if (source.fieldIndex(f.name) >= 0) out << source.field(f.name);
    return out;
}

// Reads a query's rows into a work cursor of `fields` (columns as `columns` declares them).
std::unique_ptr<db::Cursor> queried(const QString& alias, const QVector<db::FieldDef>& fields, const QString& sql,
                                    const QVariantList& values, const QVector<db::FieldDef>& columns) {
    auto c = std::make_unique<db::Cursor>(alias, fields);
    fw::appendQueried(*c, sql, values, columns);
    c->goTop();
    return c;
}

// The record number comes last as a tie-breaker, so rows with equal sort values come out in a
// fixed sequence. order may itself hold several columns, as in "tradedate, tradeno".
QString tail(const QString& where, const QString& order) {
    return QString("%1 ORDER BY %2, %3").arg(where, order, db::kRecnoColumn);
}

}  // namespace

// Reads everything up front, so statement() needs no database. The order matters: fields_ must be
// complete before readLines and readDocuments, which shape their cursors by it, and the sort has
// to wait until both tables are in.
StatementRun::StatementRun(Kind kind, const QString& ctmnoFrom, const QString& ctmnoTo, const QDate& from, const QDate& to,
                           int amountDecimals)
    : kind_(kind), from_(ctmnoFrom.trimmed()), to_(ctmnoTo.trimmed()), bdate_(from), edate_(to), decimals_(amountDecimals) {
    const db::TableDef& retcar = statementTable("retcar");
    if (kind == Lines) {
        const db::TableDef& rcitem = statementTable("rcitem");
        // Rental lines and return lines both take the layout of rcitem, followed by eight header
        // columns for tax, staff and money.
        fields_ = rcitem.fields +
                  fw::fieldsOf(retcar, {"tax", "taxmark", "salesno", "taxrate", "tamount", "moneypay", "discount", "amount"});
    } else {
        fields_ = retcar.fields;
    }
    // gmark must stay the last field: readLines and readDocuments write it at fields_.size() - 1.
    fields_ << db::C("gmark", 1);

    const db::TableDef& ctm = statementTable("ctm");
    fw::ReportQuery q(ctm);
    customerRange(q, from_, to_);
    const QVector<db::FieldDef> columns = fw::fieldsOf(ctm, {"ctmno", "ctmname", "tel1", "fax1", "addresss", "addressc", "idno"});
    auto c = queried("_ctm", columns, "SELECT " + fw::columnList(columns) + " FROM st.ctm" + tail(q.where(), "ctmno"), q.values(),
                     columns);
    for (c->goTop(); !c->eof(); c->skip())
        customers_.push_back({c->text("ctmno"), c->text("ctmname"), c->text("tel1"), c->text("fax1"), c->text("addresss"),
                              c->text("addressc"), c->text("idno")});
    // With no customer in range the balances and rows stay empty; printStatements() tests
    // customers() first.
    if (customers_.isEmpty()) return;

    readBalances("routp");
    readBalances("retcar");
    if (kind == Lines) {
        readLines("roitem", "routp", "0");
        readLines("rcitem", "retcar", "1");
        // A document without lines (the counter's quick return saves none) still
        // owes its amount: it stands as one row, so the rows add up to what is due.
        readDocuments("routp", "0", "roitem");
        readDocuments("retcar", "1", "rcitem");
    } else {
        readDocuments("routp", "0");
        readDocuments("retcar", "1");
    }
    // By date (the empty date first), rentals before returns, then by number; the
    // lines of one document stay in their order.
    auto at = [this](const char* name) {
        // Positions are looked up by name because the layout differs between the two kinds. A
        // missing name throws and so cannot turn into a wrong index.
        for (int i = 0; i < fields_.size(); ++i)
            if (fields_[i].name == name) return i;
        throw db::SchemaError(QString("no statement field ") + name);
    };
    const int tradedate = at("tradedate"), gmark = at("gmark"), tradeno = at("tradeno");
    // Sorts each customer's rows on their own. The opening row is not among them; statement() puts
    // it in front later.
    for (auto it = rows_.begin(); it != rows_.end(); ++it)
        std::stable_sort(it->begin(), it->end(), [&](const Row& a, const Row& b) {
            // As yyyyMMdd text the dates compare in calendar order, 20240305 before 20240312, and
            // an invalid date gives an empty string, which sorts before both.
            const QString da = a[tradedate].toDate().toString("yyyyMMdd"), dz = b[tradedate].toDate().toString("yyyyMMdd");
            if (da != dz) return da < dz;
            if (a[gmark].toString() != b[gmark].toString()) return a[gmark].toString() < b[gmark].toString();
            // Rows that compare equal keep the order they were read in, as the sort is stable; for
            // lines that is line_no.
            return text::compareBig5(a[tradeno].toString(), b[tradeno].toString()) < 0;
        });
}

// Sums what each customer in range still owes into a pair: first for before the period, second for
// within it. The query has no date condition because older documents count too, so the loop tells
// them apart.
void StatementRun::readBalances(const QString& name) {
    const db::TableDef& t = statementTable(name);
    fw::ReportQuery q(t);
    customerRange(q, from_, to_);
    q.condition(openBalanceSql() + " <> 0");
    const QVector<db::FieldDef> columns = fw::fieldsOf(t, {"ctmno", "tradedate", "tamount", "moneypay", "discount"});
    auto c =
        queried("_bal", columns, "SELECT " + fw::columnList(columns) + " FROM rc." + t.name + q.where(), q.values(), columns);
    for (c->goTop(); !c->eof(); c->skip()) {
        const QDate d = c->date("tradedate");
        // For a period of 1 to 31 March, 28 February goes to first, 15 March to second, and 2
        // April is skipped. A document without a valid date counts as before the period.
        const bool before = d < bdate_ || !d.isValid();
        const bool within = !before && d <= edate_;
        if (!before && !within) continue;
        // Rounded per document and not on the sum: at 0 decimals two balances of 1000.4 add up to
        // 2000, where rounding the sum would give 2001.
        const Decimal open = (c->decimal("tamount") - c->decimal("moneypay") - c->decimal("discount")).round(decimals_);
        auto& b = balances_[c->text("ctmno")];
        (before ? b.first : b.second) += open;
    }
}

// Adds the lines of open documents, joined to their header by tradeno. Period and customer range
// are tested on the line l, the open balance on the header h.
void StatementRun::readLines(const QString& lineTable, const QString& headerTable, const QString& gmark) {
    const db::TableDef& lines = statementTable(lineTable);
    const db::TableDef& header = statementTable(headerTable);
    fw::ReportQuery q(lines, "l");
    customerRange(q, from_, to_);
    q.dateRange("tradedate", bdate_, edate_);
    q.condition(openBalanceSql("h") + " <> 0");
    const QVector<db::FieldDef> own = sharedFields(lines, statementTable("rcitem").fields);
    const QVector<db::FieldDef> head =
        fw::fieldsOf(header, {"tax", "taxmark", "salesno", "taxrate", "tamount", "moneypay", "discount", "amount"});
    // The column list passed last must have the same order as the SELECT: own, then head. Sorting
    // by line_no here sets the order that the stable sort in the constructor preserves.
    auto c = queried(
        "_lines", fields_,
        QString("SELECT %1, %2 FROM rc.%3 l JOIN rc.%4 h ON h.tradeno = l.tradeno%5 ORDER BY l.line_no, l.%6")
            .arg(fw::columnList(own, "l"), fw::columnList(head, "h"), lines.name, header.name, q.where(), db::kRecnoColumn),
        q.values(), own + head);
    const int mark = int(fields_.size()) - 1, ctmno = c->fieldIndex("ctmno");
    for (Row& r : fw::cursorRows(*c)) {
        r[mark] = gmark;
        // The key is read before the row is moved away; r must not be used after this.
        rows_[r[ctmno].toString()].push_back(std::move(r));
    }
}

// Adds one row per open document of the period. With withoutLinesOf set, documents that have lines
// in that table are excluded, as readLines has already added them and they would otherwise appear
// twice.
void StatementRun::readDocuments(const QString& name, const QString& gmark, const QString& withoutLinesOf) {
    const db::TableDef& t = statementTable(name);
    fw::ReportQuery q(t);
    customerRange(q, from_, to_);
    q.dateRange("tradedate", bdate_, edate_);
    q.condition(openBalanceSql() + " <> 0");
    if (!withoutLinesOf.isEmpty())
        q.condition(QString("NOT EXISTS (SELECT 1 FROM rc.%1 l WHERE l.tradeno = %2.tradeno)")
                        .arg(statementTable(withoutLinesOf).name, t.name));
    // In a Lines run fields_ is the line layout, so a header row fills just the columns the two
    // have in common.
    const QVector<db::FieldDef> own = sharedFields(t, fields_);
    auto c = queried("_docs", fields_, "SELECT " + fw::columnList(own) + " FROM rc." + t.name + tail(q.where(), "tradedate"),
                     q.values(), own);
    const int mark = int(fields_.size()) - 1, ctmno = c->fieldIndex("ctmno");
    for (Row& r : fw::cursorRows(*c)) {
        r[mark] = gmark;
        rows_[r[ctmno].toString()].push_back(std::move(r));
    }
}

// Puts the opening row, if a balance was carried over, before the customer's sorted rows. The rows
// are copied out of rows_, so the same customer can be asked for again. A customer with neither
// gets an empty cursor.
CustomerStatement StatementRun::statement(const QString& alias, const StatementCustomer& customer) const {
    CustomerStatement s;
    const auto b = balances_.value(customer.ctmno);
    s.predebt = b.first;
    s.predebtn = b.second;
    std::vector<Row> rows;
    // A negative balance, from overpayment, also opens the sheet; a zero one does not.
    if (!s.predebt.isZero()) {
        // The opening row: the balance carried from before the period.
        auto opening = std::make_unique<db::Cursor>("_open", fields_);
        opening->append();
        opening->setValue("tradeno", QStringLiteral("上期未收"));
        opening->setValue("tamount", QVariant::fromValue(s.predebt));
        // The mark u sets this row apart from the 0 of rentals and the 1 of returns.
        opening->setValue("gmark", "u");
        rows = fw::cursorRows(*opening);
    }
    const auto it = rows_.constFind(customer.ctmno);
    if (it != rows_.constEnd()) rows.insert(rows.end(), it->begin(), it->end());
    s.rows = fw::cursorFromRows(alias, fields_, std::move(rows));
    return s;
}

std::unique_ptr<db::Cursor> periodReceipts(const QString& alias, const ReceivableCriteria& c) {
    const db::TableDef& rcashin = statementTable("rcashin");
    fw::ReportQuery q(rcashin);
    q.dateRange("datadate", c.from, c.to);
    customerRange(q, c.ctmnoFrom, c.ctmnoTo);
    q.contains("ctmname", c.ctmname);
    auto out = queried(alias, rcashin.fields,
                       "SELECT " + fw::columnList(rcashin.fields) + " FROM rc.rcashin" + tail(q.where(), "datadate"), q.values(),
                       rcashin.fields);
    // A card number is not printed in full: its last four characters identify it.
    for (out->goTop(); !out->eof(); out->skip()) {
        // A 16-character number becomes 12 stars and its last four characters; a value of four
        // characters or fewer stays as it is.
        const QString card = out->text("cardno");
        if (card.size() > 4) out->setValue("cardno", QString(card.size() - 4, '*') + card.right(4));
    }
    // The loop ends past the last row, so the cursor is set back for the caller.
    out->goTop();
    return out;
}

namespace {

// The rentals and returns of the period for the receivables reports, in one cursor
// of the rental's columns and gmark; returns fill the columns they have too.
std::unique_ptr<db::Cursor> documents(const QString& alias, const ReceivableCriteria& c, bool withReturns,
                                      const QString& extraCondition, const QString& returnCondition) {
    const db::TableDef& routp = statementTable("routp");
    const QVector<db::FieldDef> fields = routp.fields + QVector<db::FieldDef>{db::C("gmark", 1)};
    auto out = std::make_unique<db::Cursor>(alias, fields);
    for (const QString& name : withReturns ? QStringList{"routp", "retcar"} : QStringList{"routp"}) {
        const db::TableDef& t = statementTable(name);
        fw::ReportQuery q(t);
        q.dateRange("tradedate", c.from, c.to);
        customerRange(q, c.ctmnoFrom, c.ctmnoTo);
        q.contains("ctmname", c.ctmname);
        if (!extraCondition.isEmpty()) q.condition(extraCondition);
        if (name == "retcar" && !returnCondition.isEmpty()) q.condition(returnCondition);
        const QVector<db::FieldDef> own = sharedFields(t, fields);
        // Records are counted from 1: with 12 rentals already in, first is 12 and the loop below
        // starts marking at record 13, the first return.
        const int first = out->count();
        fw::appendQueried(*out, "SELECT " + fw::columnList(own) + " FROM rc." + t.name + tail(q.where(), "tradedate, tradeno"),
                          q.values(), own);
        const QString gmark = name == "routp" ? "0" : "1";
        for (out->go(first + 1); !out->eof(); out->skip()) out->setValue("gmark", gmark);
    }
    out->goTop();
    return out;
}

}  // namespace

// Status 1 keeps settled documents, 2 open ones, and another value sets no condition. A rental of
// 5000 with 4500 paid and 500 discount leaves 0 and is settled; an overpaid one counts as settled
// too.
std::unique_ptr<db::Cursor> receivableDocuments(const QString& alias, const ReceivableCriteria& c, bool withReturns, int status) {
    const QString open = openBalanceSql();
    return documents(alias, c, withReturns, status == 1 ? open + " <= 0" : status == 2 ? open + " > 0" : QString(), {});
}

// Totals per customer code or, with byName, per customer name, where customers who share a name
// fall into one row. Returns with a zero tamount are left out; rentals are not tested for it.
std::unique_ptr<db::Cursor> receivableTotals(const QString& alias, const ReceivableCriteria& c, bool byName, bool withReturns) {
    auto docs = documents(alias, c, withReturns, {}, "tamount <> 0");
    const int key = docs->fieldIndex(byName ? "ctmname" : "ctmno");
    QVector<int> summed;
    for (const char* f : {"tamount", "amount", "tax", "moneypay", "discount"}) summed << docs->fieldIndex(f);
    std::vector<Row> groups;
    // Holds positions in groups and not pointers, since push_back may move the rows in memory.
    QHash<QString, size_t> at;
    for (const Row& r : fw::cursorRows(*docs)) {
        const QString k = r[key].toString();
        const auto it = at.constFind(k);
        if (it == at.constEnd()) {
            at.insert(k, groups.size());
            // The group starts as a copy of its first document, so columns that are not summed,
            // such as tradeno, show that document's values.
            groups.push_back(r);
            continue;
        }
        Row& g = groups[*it];
        // Adds the money columns one by one: 3000 in the group and 1200 in the row give 4200.
        for (int i : summed) g[i] = QVariant::fromValue(number(g[i]) + number(r[i]));
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [key](const Row& a, const Row& b) { return text::compareBig5(a[key].toString(), b[key].toString()) < 0; });
    return fw::cursorFromRows(alias, docs->fields(), std::move(groups));
}

namespace {

using fw::Preset;
using fw::ReportCriterion;

// One statement per customer of the range, each a report run of its own; F4 stops
// the run between customers and the clerk is told how far it came.
std::unique_ptr<db::Cursor> printStatements(fw::ReportRun& run, StatementRun::Kind kind) {
    // The sheets are printed from here and the function returns null on each path, so the window
    // gets no cursor back.
    const StatementRun statements(kind, run.text("lcBctmno"), run.text("lcEctmno"), run.date("ldBdate"), run.date("ldEdate"),
                                  sysmark::amountDecimals().toInt());
    if (statements.customers().isEmpty()) {
        msgbox(QStringLiteral("S無此查詢資料"));
        return nullptr;
    }
    fw::PrintEach each(run);
    if (!each.ok()) return nullptr;
    bool stopped = false;
    for (const StatementCustomer& c : statements.customers()) {
        // The stop is tested at three points: before the customer is read, before the print and
        // after it.
        if ((stopped = each.stopped())) break;
        Environment& e = env();
        // Set anew for each customer before the print, so that no value of the previous customer
        // is left standing.
        e.set("lcCtmno", c.ctmno);
        e.set("lcCtmname", c.ctmname);
        e.set("lcTel", c.tel1);
        e.set("lcFax", c.fax1);
        e.set("lcAddresss", c.addresss);
        e.set("lcAddressc", c.addressc);
        e.set("lcIdno", c.idno);
        CustomerStatement s = statements.statement(run.alias, c);
        e.set("lnPredebt", QVariant::fromValue(s.predebt));
        e.set("lnPredebtn", QVariant::fromValue(s.predebtn));
        if ((stopped = each.stopped())) break;
        // With neither an opening balance nor rows in the period, the customer gets no sheet.
        if (s.rows->count() > 0) {
            db::DataSession& session = run.session();
            // The session takes over the cursor under run.alias. It is closed after the print
            // because the next customer's cursor uses the same alias; rows must not be touched
            // after that.
            db::Cursor& rows = session.add(std::move(s.rows));
            const bool ok = each.print(rows);
            session.close(run.alias);
            if (!ok) return nullptr;
        }
        if ((stopped = each.stopped())) break;
    }
    if (stopped) msgbox(QStringLiteral("S已按F4中斷,共輸出 %1 位客戶的對帳單").arg(each.printed()));
    return nullptr;
}

// Statements begin at Lowest, the other reports at Blank, which customerRange() reads as no lower
// bound.
ReportCriterion statementCustomers(Preset begin) {
    return {.kind = ReportCriterion::CodeRange,
            .caption = QStringLiteral("客戶代號 從"),
            .variable = "lcBctmno",
            .endVariable = "lcEctmno",
            .picker = "seekctm",
            .table = "ctm",
            .key = "ctmno",
            .begin = begin,
            .end = Preset::Highest};
}

// kind is captured by value, as the build function runs after this call has returned. emptyMessage
// is left empty since printStatements() reports an empty customer range itself.
fw::ReportWindowSpec statementWindow(const QString& name, const QString& caption, const QString& layout,
                                     StatementRun::Kind kind) {
    return {.name = name,
            .caption = caption,
            .criteria = {statementCustomers(Preset::Lowest),
                         {.kind = ReportCriterion::DateRange,
                          .caption = QStringLiteral("對帳期間 從"),
                          .variable = "ldBdate",
                          .endVariable = "ldEdate",
                          .begin = Preset::MonthStart,
                          .end = Preset::MonthEnd,
                          .note = QStringLiteral("(F4中斷查詢)")}},
            .layouts = {{{}, layout}},
            .emptyMessage = {},
            .build = [kind](fw::ReportRun& run) { return printStatements(run, kind); }};
}

// The criteria the receipts and receivables reports share.
QVector<ReportCriterion> receivableCriteria(bool fuzzyNote) {
    return {{.kind = ReportCriterion::DateRange,
             .caption = QStringLiteral("查詢期間 從"),
             .variable = "ldBdate",
             .endVariable = "ldEdate",
             .table = "rcashin",
             .key = "datadate",
             .begin = Preset::Lowest,
             .end = Preset::Highest},
            statementCustomers(Preset::Blank),
            {.kind = ReportCriterion::Text,
             .caption = QStringLiteral("客戶名稱"),
             .variable = "lcCtmname",
             .width = 50,
             .note = fuzzyNote ? QStringLiteral("(可模糊查詢)") : QString()}};
}

// The values go in by position: period from and to, customer code from and to, then the name. The
// variable names must agree with those in receivableCriteria().
ReceivableCriteria statementCriteriaOf(const fw::ReportRun& run) {
    return {run.date("ldBdate"), run.date("ldEdate"), run.text("lcBctmno"), run.text("lcEctmno"), run.text("lcCtmname")};
}

fw::ReportWindowSpec receivableReport(const QString& name, const QString& caption, QVector<ReportCriterion> criteria,
                                      const QString& layout, fw::ReportBuild build) {
    return {.name = name,
            .caption = caption,
            .criteria = std::move(criteria),
            .layouts = {{{}, layout}},
            .emptyMessage = QStringLiteral("S 查無資料"),
            .build = std::move(build)};
}

}  // namespace

// The two statement windows differ in layout and in kind, lines or whole documents. The other
// three share their basic criteria, and two of them append options of their own.
void registerReceivableReports() {
    fw::registerReportWindow(statementWindow("pctmde", QStringLiteral("月結應收對帳單表"), "rpctmdel", StatementRun::Lines));
    fw::registerReportWindow(statementWindow("pctmde2", QStringLiteral("月結對帳單總計表"), "rpctmde2", StatementRun::Documents));
    fw::registerReportWindow(
        receivableReport("pdayci", QStringLiteral("期間收款明細報表"), receivableCriteria(true), "rpdayci",
                         [](fw::ReportRun& run) { return periodReceipts(run.alias, statementCriteriaOf(run)); }));
    QVector<ReportCriterion> settled = receivableCriteria(false);
    settled << ReportCriterion{.kind = ReportCriterion::Check,
                               .caption = QStringLiteral("含還車單"),
                               .variable = "lnRetmk",
                               .initial = true}
            << ReportCriterion{.kind = ReportCriterion::Options,
                               .caption = QStringLiteral("收款狀況"),
                               .variable = "lnPaystat",
                               .initial = 1,
                               .options = {QStringLiteral("已結"), QStringLiteral("未結"), QStringLiteral("全部")}};
    fw::registerReportWindow(
        receivableReport("pdayci2", QStringLiteral("客戶應收帳款明細"), settled, "rpdayci2", [](fw::ReportRun& run) {
            // The option's number arrives as status, so the order of the choices matters: 1
            // settled, 2 open, 3 without a condition.
            return receivableDocuments(run.alias, statementCriteriaOf(run), run.checked("lnRetmk"), run.number("lnPaystat"));
        }));
    QVector<ReportCriterion> totals = receivableCriteria(true);
    totals << ReportCriterion{.kind = ReportCriterion::Options,
                              .caption = QStringLiteral("統計方式"),
                              .variable = "lnTottype",
                              .initial = 1,
                              .options = {QStringLiteral("依客戶代號"), QStringLiteral("依客戶名稱")}}
           << ReportCriterion{.kind = ReportCriterion::Check,
                              .caption = QStringLiteral("統計含還車單"),
                              .variable = "lnRetmk",
                              .initial = true};
    fw::registerReportWindow(
        receivableReport("ptotci", QStringLiteral("客戶應收帳款統計"), totals, "rptotci", [](fw::ReportRun& run) {
            // Choice 2, by customer name, becomes byName; otherwise the totals go by customer
            // code.
            return receivableTotals(run.alias, statementCriteriaOf(run), run.number("lnTottype") == 2, run.checked("lnRetmk"));
        }));
}

}  // namespace zv::receivables
