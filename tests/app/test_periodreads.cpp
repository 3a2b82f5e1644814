// Every period report reads its period through an index: each statement a report's
// build runs is held against SQLite's plan (the tables get no statistics, as a
// clerk's never do). A statement that walks a table of documents or lines whole, or
// the whole of one of its indexes, reads every year of the office for one month's
// report, and fails here.
#include "modules/cashbook/cashreports.h"
#include "modules/receivables/claimreports.h"
#include "modules/receivables/preout.h"
#include "modules/receivables/statements.h"
#include "modules/repairs/prints.h"
#include "schema/schema.h"
#include "services/db/database.h"
#include "services/runtime.h"

#include "tests/support/runtimefixture.h"

#include <sqlite3.h>

#include <QRegularExpression>
#include <QSet>

#include <functional>
#include <tuple>

using namespace zv;

namespace {

db::Database& database() { return *Runtime::instance().database(); }

// The statements run while it lives, as written (the values left as parameters).
class StatementLog {
public:
    StatementLog() { sqlite3_trace_v2(database().handle(), SQLITE_TRACE_STMT, &StatementLog::seen, this); }
    ~StatementLog() { sqlite3_trace_v2(database().handle(), 0, nullptr, nullptr); }
    QStringList statements;

private:
    static int seen(unsigned, void* self, void* stmt, void*) {
        const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
        auto* log = static_cast<StatementLog*>(self);
        if (!sql.startsWith("--") && !sql.startsWith("EXPLAIN") && !log->statements.contains(sql)) log->statements << sql;
        return 0;
    }
};

QStringList planOf(const QString& sql) {
    db::Statement s = database().prepare("EXPLAIN QUERY PLAN " + sql);
    QStringList lines;
    while (s.step()) lines << s.columnText(3);
    return lines;
}

// What the build's statements read beside their period: a table scanned row by row,
// an index walked from end to end, or a range of codes walked instead of the dates
// (`date`, the period's field). A subquery's own result (g, o, a count's) is not a table.
QStringList wholeReads(const std::function<void()>& build, const QString& date) {
    StatementLog log;
    build();
    QStringList faults;
    static const QRegularExpression scan("^SCAN (?!g\\b|o\\b|CONSTANT ROW|\\(subquery)");
    static const QRegularExpression range("\\((\\w+)[<>]");
    for (const QString& sql : log.statements) {
        if (!sql.trimmed().startsWith("SELECT", Qt::CaseInsensitive)) continue;
        const QStringList plan = planOf(sql);
        for (const QString& line : plan) {
            const QRegularExpressionMatch r = range.match(line);
            if (scan.match(line).hasMatch() || (r.hasMatch() && r.captured(1) != date))
                faults << line + " in: " + sql + "\n  plan: " + plan.join("; ");
        }
    }
    return faults;
}

class PeriodReads : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        schema::registerDatabases();
        for (const QString& name : db::Catalog::global().databases())
            database().ensureTables(*db::Catalog::global().database(name));
    }
};

}  // namespace

TEST_F(PeriodReads, EveryPeriodReportReadsItsPeriodThroughAnIndex) {
    const QDate from(2024, 1, 1), to(2024, 12, 31);
    const receivables::ClaimCriteria claims{.from = from, .to = to, .ctmnoTo = "C99999", .carnoTo = "ZZZ"};
    const cashbook::LineSelection lines{from, to, "", "ZZZ", ""};
    const repairs::RepairCriteria repairs{.from = from, .to = to, .ctmnoTo = "C99999", .goodnoTo = "ZZZ"};
    const receivables::ReceivableCriteria receivables{from, to, "", "C99999", ""};
    const std::tuple<const char*, const char*, std::function<void()>> reports[] = {
        {"claims", "datadate", [&] { receivables::periodClaims("_r", claims, false); }},
        {"claim lines", "datadate", [&] { receivables::periodClaims("_r", claims, true); }},
        {"claims by vehicle", "datadate", [&] { receivables::perVehicle("_r", claims, false); }},
        {"tickets", "datadate", [&] { receivables::periodTickets("_r", claims, false); }},
        {"tickets by offence date", "pundate", [&] { receivables::periodTickets("_r", claims, true); }},
        {"tickets by vehicle", "datadate", [&] { receivables::perVehicle("_r", claims, true); }},
        {"prepayments", "datadate", [&] { receivables::periodPrepayments("_r", "", "C99999", from, to); }},
        {"receipts", "datadate", [&] { receivables::periodReceipts("_r", receivables); }},
        {"receivable documents", "tradedate", [&] { receivables::receivableDocuments("_r", receivables, true, 3); }},
        {"receivable totals", "tradedate", [&] { receivables::receivableTotals("_r", receivables, false, true); }},
        {"account totals", "datadate", [&] { cashbook::accountTotals("_r", lines); }},
        {"account details", "datadate", [&] { cashbook::accountDetails("_r", lines); }},
        {"income statement", "datadate", [&] { cashbook::incomeStatement("_r", lines); }},
        {"ledger", "datadate", [&] { cashbook::periodLedger("_r", from, to, false); }},
        {"daily ledger", "datadate", [&] { cashbook::periodLedger("_r", from, to, true); }},
        {"monthly analysis", "datadate", [&] { cashbook::monthlyAnalysis("_r", 2024, "", "ZZZ", "", false); }},
        {"repair orders", "tradedate", [&] { repairs::periodOrders("_r", repairs); }},
        {"repair lines", "tradedate", [&] { repairs::periodLines("_r", repairs); }},
    };
    for (const auto& [name, date, build] : reports) {
        SCOPED_TRACE(name);
        const QStringList faults = wholeReads(build, date);
        EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
    }
}
