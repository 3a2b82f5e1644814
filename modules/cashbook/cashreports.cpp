#include "cashreports.h"

#include "entries.h"

#include "framework/report/reportquery.h"
#include "framework/report/reportwindow.h"

#include "services/env.h"
#include "services/formats.h"
#include "services/numerals.h"
#include "services/progress.h"
#include "services/runtime.h"
#include "services/settings.h"
#include "services/text.h"

#include <QHash>

#include <sqlite3.h>

namespace zv::cashbook {

namespace {

const db::TableDef& cashi() { return fw::declaredTable("cashi"); }

db::Database& database() {
    db::Database* d = Runtime::instance().database();
    if (!d) throw db::SchemaError("the databases are not open");
    return *d;
}

// The account's name of a line `i`: the first costi row of its code, empty when none.
const char* const kItemName =
    "COALESCE((SELECT k.itemname FROM rc.costi k WHERE k.itemno = i.itemno ORDER BY k._recno LIMIT 1), '')";

db::FieldDef itemNameField() { return db::C("itemname", 30); }
db::FieldDef money(const QString& name) { return db::N(name, 14, 2); }

// The conditions of a selection on the lines `i`. Codes compare as whole texts:
// a blank end of the range is a blank code, not an open end. The lines are found
// through the date index, so a month reads a month's lines: the account range is
// kept off the account index (the unary +), which would walk every line of the
// accounts whatever the period. Without `byAccount` the range is left to the caller
// (inRange), which holds each account against it once rather than each line.
fw::ReportQuery selection(const LineSelection& s, bool byAccount = true) {
    fw::ReportQuery q(cashi(), "i");
    q.dateRange("datadate", s.from, s.to);
    if (byAccount) q.condition("+i.itemno >= ? AND +i.itemno <= ?", {s.itemFrom.trimmed(), s.itemTo.trimmed()});
    if (!s.ctmno.trimmed().isEmpty()) q.condition("i.ctmno = ?", {s.ctmno.trimmed()});
    return q;
}

// Whether an account code as stored (its UTF-8 text) lies in the range from..to, in
// the order the statement's condition compares codes.
bool inRange(const QByteArray& code, const QByteArray& from, const QByteArray& to) {
    return text::compareBig5Bytes(code.constData(), int(code.size()), from.constData(), int(from.size())) >= 0 &&
           text::compareBig5Bytes(code.constData(), int(code.size()), to.constData(), int(to.size())) <= 0;
}

QVariant dec(const Decimal& d) { return QVariant::fromValue(d); }

// The accounts of the selection with their sums, each with the fields of its
// first line (as stored), in code order. The period's lines are read one at a time
// and summed here, so that under the progress window the windows paint between
// them; the first lines are read after.
std::unique_ptr<db::Cursor> perAccount(const QString& alias, const LineSelection& s, const QVector<db::FieldDef>& fields) {
    const fw::ReportQuery q = selection(s, false);
    struct Sums {
        bool selected = false;  // the account lies in the range
        qint64 first = 0;
        qint64 in = 0, outgo = 0;  // in the stored units of the amounts
    };
    // By the code's stored text as the database holds it: a line's code is looked up
    // without being made a text of its own first.
    QHash<QByteArray, Sums> accounts;
    const QByteArray from = s.itemFrom.trimmed().toUtf8(), to = s.itemTo.trimmed().toUtf8();
    db::Statement lines =
        database().prepare(QString("SELECT i._recno, i.itemno, i.tpricea, i.tpriceb FROM rc.cashi i%1").arg(q.where()));
    lines.bindAll(q.values());
    // The progress window is stepped every 64 lines: often enough for the windows
    // to paint and 取消 to stop the read, without the clock read at every line.
    for (int n = 0; ((n++ & 63) != 0 || stepLongWork()) && lines.step();) {
        const char* raw = reinterpret_cast<const char*>(sqlite3_column_text(lines.handle(), 1));
        const QByteArray code = QByteArray::fromRawData(raw ? raw : "", sqlite3_column_bytes(lines.handle(), 1));
        auto it = accounts.find(code);
        if (it == accounts.end()) {
            const QByteArray kept(code.constData(), code.size());  // the statement's text goes with its next step
            it = accounts.insert(kept, Sums{.selected = inRange(kept, from, to)});
        }
        Sums& a = *it;
        if (!a.selected) continue;
        const qint64 recno = lines.columnInt(0);
        if (a.first == 0 || recno < a.first) a.first = recno;
        a.in += lines.columnInt(2);
        a.outgo += lines.columnInt(3);
    }
    auto out = std::make_unique<db::Cursor>(alias, fields);
    // The sums go into the statement as the program's own integers.
    QStringList sums;
    for (const Sums& a : accounts)
        if (a.selected) sums << QString("(%1, %2, %3)").arg(a.first).arg(a.in).arg(a.outgo);
    if (sums.isEmpty()) return out;
    QStringList columns;
    QVector<db::FieldDef> read;
    for (const db::FieldDef& f : cashi().fields) {
        if (f.name == "tpricea") columns << "g.a";
        else if (f.name == "tpriceb") columns << "g.b";
        else columns << "i." + f.name;
        read << f;
    }
    columns << kItemName;
    read << itemNameField();
    fw::appendQueried(*out,
                      QString("WITH g(first, a, b) AS (VALUES %1) SELECT %2 FROM g JOIN rc.cashi i ON i._recno = g.first "
                              "ORDER BY i.itemno")
                          .arg(sums.join(", "), columns.join(", ")),
                      {}, read);
    out->goTop();
    return out;
}

}  // namespace

std::unique_ptr<db::Cursor> accountTotals(const QString& alias, const LineSelection& s) {
    LineSelection all = s;
    all.ctmno.clear();  // the account totals never filter by customer
    return perAccount(alias, all, {db::C("itemno", 10), itemNameField(), money("tpricea"), money("tpriceb")});
}

std::unique_ptr<db::Cursor> accountDetails(const QString& alias, const LineSelection& s) {
    const fw::ReportQuery q = selection(s);
    return fw::streamQueried(alias, fw::tableFieldsWith("cashi", {itemNameField()}),
                             QString("SELECT %1, %2 FROM rc.cashi i%3 ORDER BY i.datadate, i.tradeno, i.line_no, i._recno")
                                 .arg(fw::columnList(cashi().fields, "i"), kItemName, q.where()),
                             q.values(), cashi().fields + QVector<db::FieldDef>{itemNameField()});
}

std::unique_ptr<db::Cursor> incomeStatement(const QString& alias, const LineSelection& s) {
    auto accounts = perAccount(alias, s, fw::tableFieldsWith("cashi", {itemNameField(), money("presum")}));
    const int in = accounts->fieldIndex("tpricea"), outgo = accounts->fieldIndex("tpriceb"),
              presum = accounts->fieldIndex("presum");
    std::vector<fw::ResultRow> rows = fw::cursorRows(*accounts);
    Decimal net;
    for (fw::ResultRow& r : rows) {
        net += r[in].value<Decimal>() - r[outgo].value<Decimal>();
        r[presum] = dec(net);
    }
    return fw::cursorFromRows(alias, accounts->fields(), std::move(rows));
}

Decimal balanceBefore(const QDate& from) {
    // The lines' monthly sums before the month of `from`, then that month's lines.
    db::Statement st = database().prepare(db::sumsBeforeSql(cashi()));
    st.bind(1, cashi().field("datadate").toStorage(from));
    if (!st.step()) return Decimal();
    return st.columnAs(0, money("a")).value<Decimal>() - st.columnAs(1, money("b")).value<Decimal>();
}

std::unique_ptr<db::Cursor> periodLedger(const QString& alias, const QDate& from, const QDate& to, bool daily) {
    const QVector<db::FieldDef> fields = {db::D("datadate"), db::C("itemno", 10), db::C("ctmno", 10),  itemNameField(),
                                          money("tpricea"),  money("tpriceb"),    db::N("presum", 15), db::C("rem", 50)};
    fw::ReportQuery q(cashi(), "i");
    q.dateRange("datadate", from, to);
    const QVector<db::FieldDef> read = {db::D("datadate"), itemNameField(), money("tpricea"), money("tpriceb"), db::C("rem", 50)};
    // A day's row: its sums with the name and remark of its first line.
    const QString sql = daily ? QString(
                                    "SELECT g.datadate, %1, g.a, g.b, i.rem FROM (SELECT i.datadate, MIN(i._recno) AS first, "
                                    "SUM(i.tpricea) AS a, SUM(i.tpriceb) AS b FROM rc.cashi i%2 GROUP BY i.datadate) g "
                                    "JOIN rc.cashi i ON i._recno = g.first ORDER BY g.datadate")
                                    .arg(kItemName, q.where())
                              : QString(
                                    "SELECT i.datadate, %1, i.tpricea, i.tpriceb, i.rem FROM rc.cashi i%2 "
                                    "ORDER BY i.datadate, i.tradeno, i.line_no, i._recno")
                                    .arg(kItemName, q.where());
    // A period without lines prints nothing, not even its opening balance.
    if (!database().scalar("SELECT EXISTS (" + sql + ")", q.values()).toBool())
        return std::make_unique<db::Cursor>(alias, fields);
    const Decimal opening = balanceBefore(from);
    const int in = 4, outgo = 5, presum = 6;
    // The rows are read as the report goes through them, the balance carried along:
    // it keeps its cents; only the figure a row holds is rounded.
    auto balance = std::make_shared<Decimal>(opening);
    fw::RowStream how;
    if (daily || !opening.isZero())
        how.leading.push_back({from.addDays(-1), QString(), QString(), QString(), dec(0), dec(0), dec(opening.round(0)),
                               QStringLiteral("上期結餘")});
    how.restart = [balance, opening] { *balance = opening; };
    how.reads = {"tpricea", "tpriceb"};
    how.each = [balance](fw::ResultRow& r) {
        *balance += r[in].value<Decimal>() - r[outgo].value<Decimal>();
        r[presum] = dec(balance->round(0));
    };
    return fw::streamQueried(alias, fields, sql, q.values(), read, std::move(how));
}

std::unique_ptr<db::Cursor> monthlyAnalysis(const QString& alias, int year, const QString& itemFrom, const QString& itemTo,
                                            const QString& ctmno, bool expense) {
    static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    QVector<db::FieldDef> fields{db::C("itemno", 10)};
    for (const char* m : kMonths) fields << money(m);
    fields << itemNameField();
    auto out = std::make_unique<db::Cursor>(alias, fields);
    const QDate first(year, 1, 1), last(year, 12, 31);
    if (!first.isValid()) return out;

    const fw::ReportQuery q = selection({first, last, itemFrom, itemTo, ctmno});
    const QVector<db::FieldDef> read = {db::C("itemno", 10), db::N("month", 2), money("total"), itemNameField()};
    db::Cursor groups(alias, read);
    fw::appendQueried(groups,
                      QString("SELECT i.itemno, CAST(substr(i.datadate, 6, 2) AS INTEGER), SUM(i.%1), %2 FROM rc.cashi i%3 "
                              "GROUP BY i.itemno, substr(i.datadate, 6, 2) ORDER BY i.itemno, 2")
                          .arg(expense ? "tpriceb" : "tpricea", kItemName, q.where()),
                      q.values(), read);
    QString current;
    bool any = false;
    QVector<QVariant> row;
    Decimal year_total;
    const auto flush = [&] {
        if (!any) return;
        // The expense analysis leaves out the accounts whose year adds up to 0.
        if (!expense || !year_total.isZero()) out->appendRead(row);
    };
    for (groups.goTop(); !groups.eof(); groups.skip()) {
        const QString code = groups.text("itemno");
        if (!any || code != current) {
            flush();
            any = true;
            current = code;
            year_total = 0;
            row = QVector<QVariant>(fields.size());
            row[0] = code;
            for (int m = 1; m <= 12; ++m) row[m] = dec(0);
            row[13] = groups.text("itemname");
        }
        const int month = int(groups.decimal("month").toInt64());
        if (month >= 1 && month <= 12) row[month] = dec(groups.decimal("total"));
        year_total += groups.decimal("total");
    }
    flush();
    out->goTop();
    return out;
}

std::unique_ptr<db::Cursor> receiptLines(const QString& alias, const QString& tradeno, const QString& ctmno) {
    fw::ReportQuery q(cashi(), "i");
    q.condition("i.tradeno = ?", {tradeno.trimmed()});
    if (!ctmno.trimmed().isEmpty()) q.condition("i.ctmno = ?", {ctmno.trimmed()});
    auto out = std::make_unique<db::Cursor>(alias, cashi().fields);
    fw::appendQueried(
        *out,
        QString("SELECT %1 FROM rc.cashi i%2 ORDER BY i.line_no, i._recno").arg(fw::columnList(cashi().fields, "i"), q.where()),
        q.values(), cashi().fields);
    out->goTop();
    return out;
}

void setReceiptValues(const db::Cursor& line) {
    Environment& e = env();
    const QString ctmno = line.text("ctmno").trimmed();
    e.set("lcTradeno", line.text("tradeno"));
    e.set("lcCtmno", ctmno);
    e.set("lcCtmname", customerName(ctmno));
    e.set("lcCheckno", line.text("checkno"));
    e.set("lcRem", line.text("rem"));
    const Decimal income = line.decimal("tpricea"), expense = line.decimal("tpriceb"), amount = line.decimal("amount");
    e.set("lnTpricea", dec(income));
    e.set("lnTpriceb", dec(expense));
    e.set("lnAmount", dec(amount));
    e.set("lcCamo", capprice(amount));
    // The expense when there is one, else the income; nothing for a line of neither.
    e.set("lcTpr", !expense.isZero() ? capprice(expense) : !income.isZero() ? capprice(income) : QString());
    // The parts of each date taken from the date itself, so they are its year, month
    // and day whatever order the date format writes them in.
    const auto parts = [&](const char* date, const char* y, const char* m, const char* d) {
        const QDate v = line.date(date);
        e.set(date == QStringLiteral("datadate") ? "ldDatadate" : "ldCashdate", v);
        e.set(y, v.isValid() ? v.toString("yyyy") : QString());
        e.set(m, v.isValid() ? v.toString("MM") : QString());
        e.set(d, v.isValid() ? v.toString("dd") : QString());
    };
    parts("datadate", "lcYear", "lcMonth", "lcDay");
    parts("cashdate", "lcDYear", "lcDMonth", "lcDDay");
}

std::unique_ptr<db::Cursor> entryPrintRows(db::Cursor& lines, const QString& alias) {
    QVector<db::FieldDef> fields = lines.fields();
    fields << itemNameField();
    auto out = std::make_unique<db::Cursor>(alias, fields);
    Decimal income, expense;
    const int n = int(fields.size());
    for (lines.goTop(); !lines.eof(); lines.skip()) {
        QVector<QVariant> v(n);
        for (int i = 0; i < n - 1; ++i) v[i] = lines.value(i);
        v[n - 1] = accountName(lines.text("itemno"));
        out->appendRead(std::move(v));
        income += lines.decimal("tpricea");
        expense += lines.decimal("tpriceb");
    }
    const int count = out->count();
    env().set("nTpricea", dec(income));
    env().set("nTpriceb", dec(expense));
    env().set("nTotalpage", (count + 9) / 10);
    const auto blankRow = [&] {
        QVector<QVariant> v(n);
        for (int i = 0; i < n; ++i) v[i] = fields[i].emptyValue();
        return v;
    };
    if (count % 10 != 0) {
        QVector<QVariant> closing = blankRow();
        closing[out->fieldIndex("rem")] = QStringLiteral("***   以   下   空   白   ***");
        out->appendRead(std::move(closing));
        while (out->count() % 10 != 0) out->appendRead(blankRow());
    }
    out->goTop();
    return out;
}

}  // namespace zv::cashbook
