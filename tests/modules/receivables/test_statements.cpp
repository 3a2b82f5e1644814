// Customer statements and the receipts and receivables reports over rentals,
// returns, receipts and their allocations put into the tables; the paid amounts of
// the documents come from the allocations through the receivables' own posting.
#include "modules/receivables/receipts.h"
#include "modules/receivables/statements.h"

#include "schema/schema.h"
#include "schema/st/rows.h"
#include "services/clock.h"
#include "services/db/database.h"
#include "services/env.h"
#include "services/settings.h"
#include "tests/support/reportfixture.h"

#include <QMap>
#include <QStringList>

using namespace zv;
using namespace zv::test;
using namespace zv::receivables;

namespace {

const QDate kToday(2024, 5, 20);
const QDate kBegin(2024, 5, 1), kEnd(2024, 5, 31);

Decimal d(const char* v) { return Decimal::fromString(v); }

struct DocumentRow {
    const char* table;   // routp or retcar
    const char* tradeno;
    const char* ctmno;
    const char* ctmname;
    QDate date;
    const char* tamount;
};
struct Line {
    const char* table;
    const char* tradeno;
    int no;
    const char* itemno;
    const char* gamount;
};
struct ReceiptRow {
    const char* cashino;
    const char* ctmno;
    QDate date;
    const char* tradeno;   // the rental, or the return when it starts with T
    const char* tpay;
    const char* tdis;
    const char* cardno;
};

// C1 has two open rentals from April (100.4 and 200.4 still open), one April rental
// paid in full, in May a rental partly paid with a discount, a return of the same
// day, and a rental overpaid by 10. C2 has one open May rental, C3 only paid ones.
const DocumentRow kDocuments[] = {
    {"routp", "R1", "C1", "大安租車", {2024, 4, 10}, "100.4"},
    {"routp", "R2", "C1", "大安租車", {2024, 4, 20}, "500.4"},
    {"routp", "R3", "C1", "大安租車", {2024, 4, 25}, "400"},
    {"routp", "R4", "C1", "大安租車", {2024, 5, 3}, "1050"},
    {"retcar", "T4", "C1", "大安租車", {2024, 5, 3}, "120"},
    {"routp", "R5", "C1", "大安租車", {2024, 5, 10}, "300"},
    {"routp", "R6", "C2", "信義商行", {2024, 5, 15}, "800"},
    {"routp", "R7", "C2", "信義商行", {2024, 3, 1}, "90"},
    {"routp", "R8", "C3", "王小明", {2024, 5, 5}, "600"},
    {"retcar", "T9", "C3", "王小明", {2024, 5, 6}, "0"},
};
const Line kLines[] = {
    {"roitem", "R4", 1, "RENT", "1000"}, {"roitem", "R4", 2, "INS", "50"}, {"rcitem", "T4", 1, "OVT", "120"},
    {"roitem", "R5", 1, "RENT", "300"},  {"roitem", "R6", 1, "RENT", "800"}, {"roitem", "R1", 1, "RENT", "100.4"},
    {"roitem", "R8", 1, "RENT", "600"},
};
const ReceiptRow kReceipts[] = {
    {"CI1", "C1", {2024, 4, 22}, "R2", "300", "0", ""},
    {"CI2", "C1", {2024, 5, 5}, "R4", "400", "50", ""},
    {"CI3", "C1", {2024, 4, 26}, "R3", "400", "0", ""},
    {"CI4", "C1", {2024, 5, 12}, "R5", "310", "0", ""},
    {"CI5", "C2", {2024, 3, 5}, "R7", "90", "0", ""},
    {"CI6", "C3", {2024, 5, 6}, "R8", "600", "0", "4111111111111111"},
};

// What a document still owes, from the lists above.
Decimal openOf(const DocumentRow& doc) {
    Decimal open = d(doc.tamount);
    for (const ReceiptRow& r : kReceipts)
        if (QString(r.tradeno) == doc.tradeno) open -= d(r.tpay);
    return open;
}

class Statements : public ReportsTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        openDatabases(kToday);
        setmark("1", 252, 1, "0");
        row("st.ctm", {{"ctmno", "C1"}, {"ctmname", QStringLiteral("大安租車")}, {"tel1", "02-1234"}, {"fax1", "02-5678"},
                       {"addresss", QStringLiteral("台北市大安路1號")}, {"idno", "12345678"}});
        row("st.ctm", {{"ctmno", "C2"}, {"ctmname", QStringLiteral("信義商行")}});
        row("st.ctm", {{"ctmno", "C3"}, {"ctmname", QStringLiteral("王小明")}});
        for (const DocumentRow& doc : kDocuments)
            row(QString("rc.") + doc.table, {{"tradeno", doc.tradeno}, {"ctmno", doc.ctmno}, {"ctmname", QString::fromUtf8(doc.ctmname)},
                                             {"tradedate", doc.date}, {"tamount", QVariant::fromValue(d(doc.tamount))},
                                             {"amount", QVariant::fromValue(d(doc.tamount))}, {"salesno", "S1"}});
        for (const Line& l : kLines)
            row(QString("rc.") + l.table, {{"tradeno", l.tradeno}, {"pkno", l.no}, {"line_no", QVariant::fromValue(Decimal(l.no))},
                                           {"itemno", l.itemno}, {"gamount", QVariant::fromValue(d(l.gamount))},
                                           {"tradeqty", QVariant::fromValue(Decimal(1))}, {"ctmno", docOf(l.tradeno).ctmno},
                                           {"tradedate", docOf(l.tradeno).date}});
        QVector<Allocation> allocations;
        for (const ReceiptRow& r : kReceipts) {
            row("rc.rcashin", {{"cashino", r.cashino}, {"ctmno", r.ctmno}, {"datadate", r.date},
                               {"ctmname", QString::fromUtf8(docOf(r.tradeno).ctmname)},
                               {"cashpay", QVariant::fromValue(d(r.tpay) - d(r.tdis))}, {"dispay", QVariant::fromValue(d(r.tdis))},
                               {"totpay", QVariant::fromValue(d(r.tpay))}, {"cardno", r.cardno}});
            row("rc.rcashtra", {{"cashino", r.cashino}, {"tradeno", r.tradeno}, {"tpay", QVariant::fromValue(d(r.tpay))},
                                {"tdis", QVariant::fromValue(d(r.tdis))}});
            allocations.push_back({r.tradeno, {}, d(r.tdis), d(r.tpay)});
        }
        db::Database& db = *Runtime::instance().database();
        db::Transaction tx(db);
        applyAllocations(db, allocations, +1);
        tx.commit();
    }
    static const DocumentRow& docOf(const QString& tradeno) {
        for (const DocumentRow& doc : kDocuments)
            if (tradeno == doc.tradeno) return doc;
        throw std::logic_error("no such document");
    }
    static QString text(const QVariant& x) {
        return x.metaType() == QMetaType::fromType<Decimal>() ? x.value<Decimal>().toString() : x.toString();
    }
    static QStringList rows(db::Cursor& c, const QStringList& fields) {
        QStringList out;
        for (c.goTop(); !c.eof(); c.skip()) {
            QStringList v;
            for (const QString& f : fields) v << text(c.value(f));
            out << v.join("|");
        }
        return out;
    }
};

}  // namespace

TEST_F(Statements, AStatementCarriesTheBalanceBeforeThePeriodAndListsWhatIsOpen) {
    StatementRun run(StatementRun::Lines, "", "C3", kBegin, kEnd, 0);
    ASSERT_EQ(run.customers().size(), 3);
    const StatementCustomer& c1 = run.customers()[0];
    EXPECT_EQ(c1.addresss, QStringLiteral("台北市大安路1號"));

    // Worked out from the lists: each open balance rounded, then added.
    Decimal before, within;
    for (const DocumentRow& doc : kDocuments) {
        if (QString(doc.ctmno) != "C1" || openOf(doc).isZero()) continue;
        (doc.date < kBegin ? before : within) += openOf(doc).round(0);
    }
    const CustomerStatement s = run.statement("_s", c1);
    EXPECT_EQ(s.predebt, before);
    EXPECT_EQ(s.predebt.toString(0), "300");   // not 100.4 + 200.4 = 300.8, rounded to 301
    EXPECT_EQ(s.predebtn, within);
    EXPECT_EQ(s.predebtn.toString(0), "760");  // 650 + 120 - 10: the overpaid rental lowers it
    // The opening row, then by date; the rental's lines before the return's of that day.
    EXPECT_EQ(rows(*s.rows, {"tradedate", "tradeno", "gmark", "itemno", "gamount", "tamount", "moneypay", "discount"}),
              (QStringList{"|上期未收|u||0.0000|300.0000|0.0000|0.0000",
                           "2024-05-03|R4|0|RENT|1000.0000|1050.0000|350.0000|50.0000",
                           "2024-05-03|R4|0|INS|50.0000|1050.0000|350.0000|50.0000",
                           "2024-05-03|T4|1|OVT|120.0000|120.0000|0.0000|0.0000",
                           "2024-05-10|R5|0|RENT|300.0000|300.0000|310.0000|0.0000"}));

    // C2 has nothing before; C3 nothing open at all, so no statement.
    EXPECT_EQ(rows(*run.statement("_s", run.customers()[1]).rows, {"tradeno"}), QStringList{"R6"});
    EXPECT_EQ(run.statement("_s", run.customers()[2]).rows->count(), 0);

    // The documents form: one row per open document.
    StatementRun docs(StatementRun::Documents, "C1", "C1", kBegin, kEnd, 0);
    ASSERT_EQ(docs.customers().size(), 1);
    EXPECT_EQ(rows(*docs.statement("_s", docs.customers()[0]).rows, {"tradeno", "gmark", "tamount"}),
              (QStringList{"上期未收|u|300.0000", "R4|0|1050.0000", "T4|1|120.0000", "R5|0|300.0000"}));
}

TEST_F(Statements, AnOnlyOpenDocumentBeforeThePeriodGivesTheOpeningRowAlone) {
    StatementRun june(StatementRun::Lines, "C1", "C1", QDate(2024, 6, 1), QDate(2024, 6, 30), 0);
    const CustomerStatement s = june.statement("_s", june.customers()[0]);
    EXPECT_EQ(rows(*s.rows, {"tradeno", "tamount"}), QStringList{"上期未收|1060.0000"});   // 300 + 760
    EXPECT_TRUE(s.predebtn.isZero());
    StatementRun none(StatementRun::Lines, "C4", "C9", kBegin, kEnd, 0);
    EXPECT_TRUE(none.customers().isEmpty());
}

TEST_F(Statements, ReceiptsOfAPeriodWithTheirCardNumbersMasked) {
    ReceivableCriteria c{QDate(2024, 4, 1), QDate(2024, 5, 31), "", "C3", ""};
    Decimal total;
    QStringList want;
    for (const ReceiptRow& r : kReceipts)
        if (r.date >= c.from && r.date <= c.to) total += d(r.tpay);
    auto receipts = periodReceipts("_r", c);
    Decimal got;
    for (receipts->goTop(); !receipts->eof(); receipts->skip()) got += receipts->decimal("totpay");
    EXPECT_EQ(got, total);
    EXPECT_EQ(rows(*receipts, {"cashino"}), (QStringList{"CI1", "CI3", "CI2", "CI6", "CI4"}));
    receipts->locate([](const db::Cursor& r) { return r.text("cashino") == "CI6"; });
    EXPECT_EQ(receipts->text("cardno"), "************1111");
    c.ctmname = QStringLiteral("小");
    EXPECT_EQ(rows(*periodReceipts("_r", c), {"cashino"}), QStringList{"CI6"});
    c.ctmname = "%";
    EXPECT_EQ(periodReceipts("_r", c)->count(), 0);
}

TEST_F(Statements, ReceivablesBySettlementAndTotalsPerCustomer) {
    const ReceivableCriteria c{QDate(2024, 3, 1), QDate(2024, 5, 31), "", "C3", ""};
    struct Case {
        int status;
        bool withReturns;
    };
    for (const Case k : {Case{1, true}, Case{2, true}, Case{3, true}, Case{3, false}}) {
        QStringList want;
        for (const QString table : {"routp", "retcar"})
            for (const DocumentRow& doc : kDocuments) {
                if (table != doc.table || (table == "retcar" && !k.withReturns)) continue;
                const Decimal open = openOf(doc);
                if ((k.status == 1 && open > Decimal(0)) || (k.status == 2 && open <= Decimal(0))) continue;
                want << QString("%1|%2").arg(doc.tradeno, table == "routp" ? "0" : "1");
            }
        QStringList got = rows(*receivableDocuments("_d", c, k.withReturns, k.status), {"tradeno", "gmark"});
        // Rentals first; within a kind by date: the test's list is in no order, so compare as sets per kind.
        QStringList sortedGot = got, sortedWant = want;
        sortedGot.sort();
        sortedWant.sort();
        EXPECT_EQ(sortedGot, sortedWant) << k.status << k.withReturns;
        EXPECT_TRUE(std::is_sorted(got.begin(), got.end(), [](const QString& a, const QString& b) {
            return a.section('|', 1) < b.section('|', 1);
        }));
    }
    EXPECT_EQ(rows(*receivableDocuments("_d", c, true, 3), {"tradeno"}).mid(0, 3), (QStringList{"R7", "R1", "R2"}));

    // Totals per customer: every rental, and returns of an amount other than 0.
    QMap<QString, std::pair<Decimal, Decimal>> perCustomer;   // tamount, moneypay
    for (const DocumentRow& doc : kDocuments) {
        if (QString(doc.table) == "retcar" && d(doc.tamount).isZero()) continue;
        auto& t = perCustomer[doc.ctmno];
        t.first += d(doc.tamount);
        t.second += d(doc.tamount) - openOf(doc);
    }
    QStringList want;
    for (auto it = perCustomer.begin(); it != perCustomer.end(); ++it)
        want << QString("%1|%2|%3").arg(it.key(), it->first.toString(4), it->second.toString(4));
    auto totals = receivableTotals("_t", c, false, true);
    QStringList got;
    for (totals->goTop(); !totals->eof(); totals->skip())
        got << QString("%1|%2|%3").arg(totals->text("ctmno"), totals->decimal("tamount").toString(4),
                                       (totals->decimal("moneypay") + totals->decimal("discount")).toString(4));
    EXPECT_EQ(got, want);
    // By name: the same customers under their names, in name order.
    EXPECT_EQ(receivableTotals("_t", c, true, true)->count(), 3);
    // A customer range of one code totals only that customer.
    const ReceivableCriteria one{c.from, c.to, "C2", "C2", ""};
    EXPECT_EQ(rows(*receivableTotals("_t", one, false, false), {"ctmno", "tamount"}), QStringList{"C2|890.0000"});
}
