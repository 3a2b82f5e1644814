/*
 * Works out what is owed to each supplier for an account month, and prints it as a detail or a
 * summary statement; a separate report lists the payments of a period. The report window calls
 * printStatements, which takes the suppliers from statementSuppliers and has supplierStatement
 * work out one supplier at a time. The figures reach the layout through environment variables and
 * the rows through a cursor, so both are set before each print. Amounts in foreign money are
 * converted and rounded document by document. The payment list takes the plain way: its build
 * function returns a cursor for the window to print.
 */
#include "statements.h"

#include "modules/shared/currency.h"
#include "modules/goodslines/linerules.h"
#include "stockdocform.h"

#include "schema/st/st.h"
#include "services/db/rows.h"

#include "framework/report/eachprint.h"
#include "framework/report/reportquery.h"
#include "framework/report/reportwindow.h"
#include "framework/controls/pickparts.h"

#include "services/env.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <QHash>

#include <algorithm>

namespace zv::purchasing {

namespace {

using fw::Preset;
using fw::ReportCriterion;
using fw::ResultRow;
using schema::stTable;

db::Database& database() { return *Runtime::instance().database(); }

QVariant statementDecimal(const Decimal& d) { return QVariant::fromValue(d); }

// The stored rows of one supplier's documents in `table` that `condition` keeps
// (bound from ?3 on), every field as declared, with the supplier in ?1 and the
// month in ?2.
std::vector<ResultRow> documents(const QString& table, const QString& condition, const QString& supno, const QString& month) {
    // Columns are selected in the order of the table's fields, which is what lets Document find a
    // value by field index. ?2 is bound on each call, so the condition has to use the month.
    const db::TableDef& t = stTable(table);
    db::Statement s = database().prepare(QString("SELECT %1 FROM %2 WHERE supno = ?1 AND %3 ORDER BY tradedate, tradeno, %4")
                                             .arg(fw::columnList(t.fields), t.qualifiedName(), condition, db::kRecnoColumn));
    s.bind(1, t.field("supno").toStorage(t.field("supno").normalize(supno)));
    s.bind(2, month);
    std::vector<ResultRow> out;
    while (s.step()) {
        ResultRow r;
        for (int i = 0; i < t.fields.size(); ++i) r << s.columnAs(i, t.fields[i]);
        out.push_back(r);
    }
    return out;
}

// The sum in local money of `amount` (stored figures of the table's money) over one
// supplier's documents in `table` that `condition` keeps, each document's rounded
// on its own; ?1 the supplier, ?2 the month.
Decimal localSum(const QString& table, const QString& amount, const QString& condition, const QString& supno,
                 const QString& month, int decimals) {
    // `amount` may be an expression and is decoded as `tamount`. Rounding each document matters:
    // two of 10.4 at rate 1 with no decimals give 20, while rounding their sum would give 21.
    // Document::local rounds in the same way, so earlier months and the current one are counted
    // alike.
    const db::TableDef& t = stTable(table);
    db::Statement s = database().prepare(
        QString("SELECT %1, exrate FROM %2 WHERE supno = ?1 AND %3").arg(amount, t.qualifiedName(), condition));
    s.bind(1, t.field("supno").toStorage(t.field("supno").normalize(supno)));
    s.bind(2, month);
    Decimal sum;
    while (s.step())
        sum += (s.columnAs(0, t.field("tamount")).value<Decimal>() *
                conversionRate(s.columnAs(1, t.field("exrate")).value<Decimal>()))
                   .round(decimals);
    return sum;
}

// The same sum as Document::open, written in SQL; the two have to change together.
const QString kOpen = QStringLiteral("tamount - moneypay - discount <> 0");
const QString kNotOffset = QStringLiteral("paymark = 1");

// A view of one row that gives access by field name. It holds references, so it must not outlive
// the row or the table, and the row must have that table's own field order, not the detail layout.
struct Document {
    const ResultRow& row;
    const db::TableDef& table;
    Decimal at(const QString& f) const { return row[table.fieldIndex(f)].value<Decimal>(); }
    QVariant value(const QString& f) const { return row[table.fieldIndex(f)]; }
    Decimal local(const Decimal& v, int decimals) const { return (v * conversionRate(at("exrate"))).round(decimals); }
    Decimal open() const { return at("tamount") - at("moneypay") - at("discount"); }
};

// The fields of the detail rows: the purchase line's, then its header's that the layout reads.
const QStringList kHeaderFields{"clsmark", "monthsec", "tax", "taxmark", "tamount", "moneypay", "discount"};

// The order is relied on elsewhere: the line's fields, then the header fields in the order of
// kHeaderFields, then `goodname` at the very end. addLines counts back from the end to find
// `clsmark` and writes the name into the last column.
QVector<db::FieldDef> detailFields() {
    QVector<db::FieldDef> f = stTable("ipitem").fields;
    for (const QString& h : kHeaderFields) f << stTable("inp").field(h);
    f << db::C("goodname", 40);
    return f;
}

// Where each field of a row of `fields` comes from: a field of the header (of
// kHeaderFields), one of `from`, or neither (its empty value). Worked out once for
// a table, not once a row.
class RowPlan {
public:
    // With a header given, a name in kHeaderFields is taken from it even if the line table has a
    // field of that name too. A name found in neither gets a negative index and stays empty.
    RowPlan(const QVector<db::FieldDef>& fields, const db::TableDef& from, const db::TableDef* header = nullptr) {
        for (const db::FieldDef& f : fields) {
            empty_ << f.emptyValue();
            const bool fromHeader = header && kHeaderFields.contains(f.name);
            source_.push_back({fromHeader, fromHeader ? header->fieldIndex(f.name) : from.fieldIndex(f.name)});
        }
    }
    // A row filled from the values of `from` (and of the header).
    ResultRow row(const ResultRow& values, const ResultRow* headerValues = nullptr) const {
        // Starts from the empty row, so fields without a source keep a value of their type. A plan
        // built with a header needs `headerValues` here, as the pointer is used unchecked.
        ResultRow r = empty_;
        for (int i = 0; i < source_.size(); ++i) {
            const auto [fromHeader, at] = source_[i];
            if (fromHeader) r[i] = (*headerValues)[at];
            else if (at >= 0) r[i] = values[at];
        }
        return r;
    }

private:
    QVector<std::pair<bool, int>> source_;
    ResultRow empty_;
};

// The goods names of the codes a statement's lines name, each read once.
class GoodsNames {
public:
    // A code for which nothing is found is remembered with an empty name, so it is not asked for
    // again on the next line either.
    QVariant operator()(const QString& goodno) {
        auto it = names_.constFind(goodno);
        if (it == names_.constEnd())
            it = names_.insert(goodno,
                               fw::recordFields(database(), "goods", {"goodno"}, {goodno}, {"goodname"}).value(0, QString()));
        return *it;
    }

private:
    QHash<QString, QVariant> names_;
};

// Appends one document's lines to `rows` in the detail layout, followed by its tax row if it has
// one. For a return the lines come from `ibitem` and are matched by name to the fields of
// `ipitem`, so purchases and returns share one cursor.
void addLines(std::vector<ResultRow>& rows, const QVector<db::FieldDef>& fields, const QString& lineTable,
              const QString& headerTable, const ResultRow& header, bool isReturn, GoodsNames& goodsName) {
    const db::TableDef& h = stTable(headerTable);
    const db::TableDef& l = stTable(lineTable);
    const QString tradeno = header[h.fieldIndex("tradeno")].toString();
    // Counted from the end, past `goodname` and the seven header fields. With 20 line fields there
    // are 28 in all, and 28 - 1 - 7 + 0 gives index 20, the first one after the line's own.
    const int clsmark = int(fields.size()) - 1 - int(kHeaderFields.size()) + int(kHeaderFields.indexOf("clsmark"));
    const int goodno = l.fieldIndex("goodno");
    const RowPlan plan(fields, l, &h);
    // One statement for every document's lines, kept prepared.
    db::Statement& s = database().cached(QString("SELECT %1 FROM %2 WHERE tradeno = ?1 ORDER BY line_no, %3")
                                             .arg(fw::columnList(l.fields), l.qualifiedName(), db::kRecnoColumn));
    s.bind(1, l.field("tradeno").toStorage(l.field("tradeno").normalize(tradeno)));
    ResultRow v(l.fields.size());
    while (s.step()) {
        for (int i = 0; i < l.fields.size(); ++i) v[i] = s.columnAs(i, l.fields[i]);
        ResultRow r = plan.row(v, &header);
        // Replaces the header's settled mark by a row kind. Return lines get "a", the tax row of a
        // purchase "t", that of a return "b", and the carried-forward row "u"; purchase lines keep
        // the stored mark.
        if (isReturn) r[clsmark] = QStringLiteral("a");
        r.back() = goodsName(v[goodno].toString());
        rows.push_back(std::move(r));
    }
    // The statement is shared through the cache and used again for the next document, so it is
    // reset here, before the early return for documents without a tax row.
    s.reset();
    // The tax the document adds to its lines, on a row of its own after them, so
    // that the rows add up to what is owed (an invoice with the tax included in its
    // prices has none).
    const Decimal tax = header[h.fieldIndex("tax")].value<Decimal>();
    if (tax.isZero() || int(header[h.fieldIndex("taxmark")].value<Decimal>().toInt64()) == 2) return;
    ResultRow t;
    for (const db::FieldDef& f : fields) t << f.emptyValue();
    const auto put = [&](const char* field, const QVariant& v) {
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].name == QLatin1String(field)) t[i] = v;
    };
    // Number and date are copied from the header so that the later sort keeps this row with its
    // document.
    put("tradeno", tradeno);
    put("tradedate", header[h.fieldIndex("tradedate")]);
    put("tax", QVariant::fromValue(tax));
    put("goodname", QStringLiteral("營業稅"));
    t[clsmark] = isReturn ? QStringLiteral("b") : QStringLiteral("t");
    rows.push_back(t);
}

// The pre-tax amount and tax of a document as the summary counts them: a tax-included
// invoice is split at a fixed 5 %, the others as stored.
std::pair<Decimal, Decimal> amountAndTax(const Document& d) {
    // A total of 1050 gives 1000 before tax and 50 tax. The tax is taken as the remainder, not
    // computed by itself, so the two parts add up to the stored total whatever the rounding does.
    if (int(d.at("taxmark").toInt64()) == 2) {
        const Decimal total = d.at("tamount");
        const Decimal before = total.divide(Decimal::fromString("1.05"), 0);
        return {before, total - before};
    }
    return {d.at("amount"), d.at("tax")};
}

}  // namespace

// The two kinds start from different tables. The detail takes the suppliers of the range from
// `sup`, with or without documents; the summary takes the codes found on purchases in `inp` and
// looks each one up.
QVector<StatementSupplier> statementSuppliers(StatementKind kind, const QString& from, const QString& to) {
    QVector<StatementSupplier> out;
    QVector<fw::Match> where;
    fw::addRange(where, "supno", from.trimmed(), to.trimmed());
    if (kind == StatementKind::Detail) {
        std::unique_ptr<db::Cursor> sup =
            fw::selectRows(tempfile("C"), {"sup", {"supno", "supname", "tel1", "fax1", "addresss"}, {}, where, {}});
        for (sup->goTop(); !sup->eof(); sup->skip())
            out.push_back(
                {sup->text("supno"), sup->text("supname"), sup->text("tel1"), sup->text("fax1"), sup->text("addresss")});
        return out;
    }
    std::unique_ptr<db::Cursor> codes = fw::selectRows(tempfile("C"), {"inp", {"supno"}, {}, where, {"supno"}});
    QString last;
    bool first = true;
    // Codes come sorted, so a repeat stands right after its first and comparing with the last one
    // is enough. `first` is needed because a blank code at the start would equal the initial
    // `last` and be passed over.
    for (codes->goTop(); !codes->eof(); codes->skip()) {
        const QString supno = codes->text("supno");
        if (!first && supno == last) continue;
        first = false;
        last = supno;
        // v.value gives an invalid value past the end of the list, so a code without a supplier
        // record still gets an entry, with blank name and address.
        const QVariantList v = fw::recordFields(database(), "sup", {"supno"}, {supno}, {"supname", "tel1", "fax1", "addresss"});
        out.push_back({supno, v.value(0).toString(), v.value(1).toString(), v.value(2).toString(), v.value(3).toString()});
    }
    return out;
}

// Adds up the month's figures from whole documents first and builds the printed rows afterwards,
// so the totals are the same for both kinds of statement. Only the fields and the way a document
// becomes rows depend on `kind`.
SupplierStatement supplierStatement(StatementKind kind, const QString& alias, const QString& supno, const QString& month,
                                    int amountDecimals) {
    const db::TableDef& inp = stTable("inp");
    const db::TableDef& inpback = stTable("inpback");
    SupplierStatement out;
    // The earlier months read only the figures they add up.
    out.predebt = localSum("inp", "tamount - moneypay - discount", "monthsec < ?2 AND " + kOpen, supno, month, amountDecimals);
    // Kept negative, and then added to the balance: 5000 open on purchases and 800 of returns not
    // offset give `predebtu` -800 and `predebt` 4200.
    out.predebtu = -localSum("inpback", "tamount", "monthsec < ?2 AND " + kNotOffset, supno, month, amountDecimals);
    out.predebt += out.predebtu;

    // Settled purchases are read too, because the month's amount, tax and payments count them;
    // they are dropped only when the rows are built.
    const std::vector<ResultRow> purchases = documents("inp", "monthsec = ?2", supno, month);
    const std::vector<ResultRow> returns = documents("inpback", "monthsec = ?2 AND " + kNotOffset, supno, month);
    for (const ResultRow& r : purchases) {
        const Document d{r, inp};
        out.predent += d.local(d.open(), amountDecimals);
        const auto [amount, tax] = amountAndTax(d);
        out.amount += d.local(amount, amountDecimals);
        out.tax += d.local(tax, amountDecimals);
        out.totpay += d.local(d.at("moneypay") + d.at("discount"), amountDecimals);
    }
    // Returns reduce the month's amount and tax, but their total is gathered in `predent1` as a
    // positive figure of its own and is not taken off `predent`.
    for (const ResultRow& r : returns) {
        const Document d{r, inpback};
        out.predent1 += d.local(d.at("tamount"), amountDecimals);
        const auto [amount, tax] = amountAndTax(d);
        out.amount -= d.local(amount, amountDecimals);
        out.tax -= d.local(tax, amountDecimals);
        out.totpay += d.local(d.at("moneypay") + d.at("discount"), amountDecimals);
    }

    const QVector<db::FieldDef> fields = kind == StatementKind::Detail ? detailFields() : inp.fields;
    std::vector<ResultRow> rows;
    GoodsNames goodsNames;
    for (const ResultRow& r : purchases) {
        // A settled purchase gets no row, though its figures are already in the totals above.
        if (Document{r, inp}.open().isZero()) continue;
        if (kind == StatementKind::Detail) addLines(rows, fields, "ipitem", "inp", r, false, goodsNames);
        else rows.push_back(r);
    }
    const RowPlan returned(fields, inpback);
    for (const ResultRow& r : returns) {
        if (kind == StatementKind::Detail) {
            addLines(rows, fields, "ibitem", "inpback", r, true, goodsNames);
        } else {
            // The summary cursor has the fields of `inp`, so a return is moved into them by name;
            // fields `inpback` lacks stay empty.
            ResultRow row = returned.row(r);
            row[inp.fieldIndex("clsmark")] = QStringLiteral("a");
            rows.push_back(row);
        }
    }
    // By date and number; the carried-forward row, without a date, first.
    const int date = 0, number = 1;
    auto indexOf = [&](const QString& f) {
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].name == f) return i;
        return -1;
    };
    const int at[] = {indexOf("tradedate"), indexOf("tradeno")};
    // The sort has to be stable. Lines of one document are equal in date and number, and only
    // their order of insertion keeps them in line order with the tax row last. A purchase and a
    // return with the same date and number likewise stay in that order.
    std::stable_sort(rows.begin(), rows.end(), [&](const ResultRow& a, const ResultRow& b) {
        if (a[at[date]].toDate() != b[at[date]].toDate()) return a[at[date]].toDate() < b[at[date]].toDate();
        return a[at[number]].toString() < b[at[number]].toString();
    });
    // Inserted after the sort, so it stays on top. A supplier with neither rows nor an earlier
    // balance gets an empty cursor, which is how the summary knows to pass it over.
    if (!rows.empty() || !out.predebt.isZero()) {
        ResultRow carried;
        for (const db::FieldDef& f : fields) carried << f.emptyValue();
        carried[at[number]] = QStringLiteral("上期未付");
        carried[indexOf("tamount")] = statementDecimal(out.predebt);
        carried[indexOf("clsmark")] = QStringLiteral("u");
        rows.insert(rows.begin(), carried);
    }
    out.rows = fw::cursorFromRows(alias, fields, std::move(rows));
    return out;
}

namespace {

// One statement per supplier of the range; F4 stops between two of them.
std::unique_ptr<db::Cursor> printStatements(fw::ReportRun& run, StatementKind kind) {
    // Prints by itself, so it returns no cursor on any path. The month and the supplier range are
    // checked before PrintEach is set up, so a mistake there ends the run before any printing
    // starts.
    const QString month = run.text("lcMonthsec").trimmed();
    if (month.isEmpty()) {
        msgbox(QStringLiteral("W帳款月份未輸入"));
        return nullptr;
    }
    const QVector<StatementSupplier> suppliers = statementSuppliers(kind, run.text("lcBsupno"), run.text("lcEsupno"));
    if (suppliers.isEmpty()) {
        msgbox(QStringLiteral("S無此查詢資料"));
        return nullptr;
    }
    fw::PrintEach each(run);
    if (!each.ok()) return nullptr;
    Environment& e = env();
    // Month, heading mark and decimals are the same for the whole run and are set or read once;
    // the supplier's data and figures are set anew in each round, overwriting those of the
    // supplier before.
    e.set("lcMonthsec", month);
    e.set("cPmark", sysmark::purchaseHead());
    const int decimals = sysmark::amountDecimals().toInt();
    bool stopped = false;
    for (const StatementSupplier& s : suppliers) {
        // The stop is asked for before the calculation, after it and after the print. A stop
        // noticed after the calculation leaves that supplier unprinted, and no statement is cut
        // off halfway by this loop.
        if ((stopped = each.stopped())) break;
        e.set("lcSupno", s.supno);
        e.set("lcSupname", s.supname);
        e.set("lcTel", s.tel1);
        e.set("lcFax", s.fax1);
        e.set("lcAddresss", s.addresss);
        SupplierStatement st = supplierStatement(kind, run.alias, s.supno, month, decimals);
        for (const auto& [name, value] : {std::pair{"lnPredebt", st.predebt},
                                          {"lnPredebtu", st.predebtu},
                                          {"lnPredent", st.predent},
                                          {"lnPredent1", st.predent1},
                                          {"lnAmount", st.amount},
                                          {"lnTax", st.tax},
                                          {"lnTotpay", st.totpay}})
            e.set(name, statementDecimal(value));
        if ((stopped = each.stopped())) break;
        // A summary without rows is not printed; a detail statement always is.
        if (kind == StatementKind::Detail || st.rows->count() > 0) {
            db::DataSession& session = run.session();
            // The session takes over the cursor, and `rows` is valid only until the close. Closing
            // by alias after each print frees the name, which the next supplier's cursor uses
            // again; it comes before the check of `ok`, so a failed print leaves nothing open.
            db::Cursor& rows = session.add(std::move(st.rows));
            const bool ok = each.print(rows);
            session.close(run.alias);
            if (!ok) return nullptr;
        }
        if ((stopped = each.stopped())) break;
    }
    // Shown only after a stop. A failed print has already left the function without this message.
    if (stopped) msgbox(QStringLiteral("S已按F4中斷,共輸出 %1 家廠商的對帳單").arg(each.printed()));
    return nullptr;
}

// Shared by the statements and the payment list. The variables `lcBsupno` and `lcEsupno` are read
// by name in the build functions, so they have to be changed together.
ReportCriterion suppliers(Preset begin) {
    return {.kind = ReportCriterion::CodeRange,
            .caption = QStringLiteral("廠商代號 從"),
            .variable = "lcBsupno",
            .endVariable = "lcEsupno",
            .picker = "seeksup",
            .table = "sup",
            .key = "supno",
            .begin = begin,
            .end = Preset::Highest};
}

// Both statements use the same criteria and differ in name, layout and kind. The kind is captured
// by value for the build function, and only the summary window is modal.
fw::ReportWindowSpec statementWindow(const QString& name, const QString& caption, const QString& layout, StatementKind kind) {
    return {.name = name,
            .caption = caption,
            .criteria = {suppliers(Preset::Lowest),
                         {.kind = ReportCriterion::Text,
                          .caption = QStringLiteral("對帳月份"),
                          .variable = "lcMonthsec",
                          .width = 10,
                          .note = QStringLiteral("(F4中斷查詢)"),
                          // This month, as the account months are written.
                          .firstText = [] { return getdebtm(0, env().date("_xtoday"), accountMonthSettings()); }}},
            .layouts = {{{}, layout}},
            .modal = kind == StatementKind::Summary,
            .emptyMessage = {},
            .build = [kind](fw::ReportRun& run) { return printStatements(run, kind); }};
}

// The supplier payments of the period, in the order the chosen kind of list wants.
std::unique_ptr<db::Cursor> periodPayments(fw::ReportRun& run) {
    // Both ranges go into one list of conditions, so a payment has to meet both the dates and the
    // suppliers.
    QVector<fw::Match> where;
    fw::addRange(where, "datadate", run.date("ldBdate"), run.date("ldEdate"));
    fw::addRange(where, "supno", run.text("lcBsupno"), run.text("lcEsupno"));
    const int kind = run.number("lnKind");
    // Kinds 2 and 3 sort by supplier within the day, so that a supplier's payments of a day stand
    // together. The others sort by date alone.
    const QStringList order = kind == 2 || kind == 3 ? QStringList{"datadate", "supno"} : QStringList{"datadate"};
    return fw::selectRows(run.alias, {"cashout", {}, {supplierName()}, where, order});
}

}  // namespace

// The window names are what the rest of the program opens them by, and the layout names what they
// print with.
void registerPayableReports() {
    fw::registerReportWindow(statementWindow("psupde", QStringLiteral("廠商應付對帳明細單"), "rpsupde", StatementKind::Detail));
    fw::registerReportWindow(
        statementWindow("psupde3", QStringLiteral("廠商對帳單查詢列印"), "rpsupde3", StatementKind::Summary));
    // Used both as the choices of `lnKind` and as the captions of the layouts, so that each choice
    // has its layout at the same position. A new kind needs an entry in both, and a look at the
    // sort order in periodPayments.
    const QStringList kinds{QStringLiteral("依日小計"), QStringLiteral("依廠商做小計"), QStringLiteral("一般"),
                            QStringLiteral("票據")};
    fw::registerReportWindow(
        {.name = "pdaysis",
         .caption = QStringLiteral("期間付款明細表"),
         .criteria = {{.kind = ReportCriterion::DateRange,
                       .caption = QStringLiteral("查詢期間 從"),
                       .variable = "ldBdate",
                       .endVariable = "ldEdate",
                       .table = "cashout",
                       .key = "datadate",
                       .begin = Preset::Lowest,
                       .end = Preset::Highest},
                      suppliers(Preset::Lowest),
                      {.kind = ReportCriterion::Options,
                       .caption = QStringLiteral("查詢方式"),
                       .variable = "lnKind",
                       .initial = 1,
                       .options = kinds}},
         .layouts = {{kinds[0], "rpdaysid"}, {kinds[1], "rpdaysis"}, {kinds[2], "rpdaysig"}, {kinds[3], "rpdaysick"}},
         .layoutChoice = "lnKind",
         .emptyMessage = {},
         .build = &periodPayments});
}

}  // namespace zv::purchasing
