// Customer statements and the receipts and receivables reports over rentals,
// returns, receipts and their allocations put into the tables; the paid amounts of
// the documents come from the allocations through the receivables' own posting.
// The windows print through their print buttons into PDF files read back as text.
#include "modules/receivables/receipts.h"
#include "modules/receivables/statements.h"

#include "schema/schema.h"
#include "services/db/rows.h"
#include "services/clock.h"
#include "services/db/database.h"
#include "services/env.h"
#include "services/settings.h"
#include "tests/support/reportfixture.h"
#include "tests/support/reporttext.h"

#include "framework/controls/controls.h"
#include "framework/report/prtseter.h"
#include "framework/report/reportwindow.h"
#include "framework/controls/stdforms.h"
#include "framework/registry/windowdeclarations.h"
#include "framework/controls/windowregistry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QToolButton>

#include <QMap>
#include <QStringList>

using namespace zv;
using namespace zv::test;
using namespace zv::receivables;

namespace {

// Seeds a small set of rentals, returns and receipts, posts the receipts, and checks what the
// statement and report code derives from them. Many expected figures are recomputed from the same
// constant lists that fill the tables, so a changed list row moves both sides, while the literal
// figures and row lists beside them must be edited by hand. The first group of tests calls the
// report functions directly. The second opens the windows on the same data and reads their
// printouts, relying on this fixed day for the month that the statement window proposes.
const QDate kToday(2024, 5, 20);
const QDate kBegin(2024, 5, 1), kEnd(2024, 5, 31);

// Amounts stay text until here so that 100.4 or 500.4 becomes a decimal directly and never passes
// through a binary double, which could not hold them exactly.
Decimal amountOf(const char* v) { return Decimal::fromString(v); }

// One row of the rental or return table. SetUp writes tamount to both the tamount and amount
// columns and leaves the paid columns out; those are filled when the allocations are posted.
struct DocumentRow {
    const char* table;  // routp or retcar
    const char* tradeno;
    const char* ctmno;
    const char* ctmname;
    QDate date;
    const char* tamount;
};
// One charge of a document. The customer and date are not given here because SetUp copies them
// from the document, so tradeno must occur in kDocuments.
struct Line {
    const char* table;
    const char* tradeno;
    int no;
    const char* itemno;
    const char* gamount;
};
// A receipt that settles exactly one document. tpay is the whole amount taken off the document and
// already includes the discount tdis: CI2 has 400 and 50, so 350 was paid in cash.
struct ReceiptRow {
    const char* cashino;
    const char* ctmno;
    QDate date;
    const char* tradeno;  // the rental, or the return when it starts with T
    const char* tpay;
    const char* tdis;
    const char* cardno;
};

// C1 has two open rentals from April (100.4 and 200.4 still open), one April rental
// paid in full, in May a rental partly paid with a discount, a return of the same
// day, and a rental overpaid by 10. C2 has one open May rental, C3 only paid ones.
const DocumentRow kDocuments[] = {
    {"routp", "R1", "C1", "大安租車", {2024, 4, 10}, "100.4"}, {"routp", "R2", "C1", "大安租車", {2024, 4, 20}, "500.4"},
    {"routp", "R3", "C1", "大安租車", {2024, 4, 25}, "400"},   {"routp", "R4", "C1", "大安租車", {2024, 5, 3}, "1050"},
    {"retcar", "T4", "C1", "大安租車", {2024, 5, 3}, "120"},   {"routp", "R5", "C1", "大安租車", {2024, 5, 10}, "300"},
    {"routp", "R6", "C2", "信義商行", {2024, 5, 15}, "800"},   {"routp", "R7", "C2", "信義商行", {2024, 3, 1}, "90"},
    {"routp", "R8", "C3", "王小明", {2024, 5, 5}, "600"},      {"retcar", "T9", "C3", "王小明", {2024, 5, 6}, "0"},
};
// R2 is open but has no charge line here. Its balance still belongs in the expected opening row,
// so the amount brought forward has to come from the documents and not from their lines.
const Line kLines[] = {
    {"roitem", "R4", 1, "RENT", "1000"}, {"roitem", "R4", 2, "INS", "50"},   {"rcitem", "T4", 1, "OVT", "120"},
    {"roitem", "R5", 1, "RENT", "300"},  {"roitem", "R6", 1, "RENT", "800"}, {"roitem", "R1", 1, "RENT", "100.4"},
    {"roitem", "R8", 1, "RENT", "600"},
};
// The dates are deliberately not those of the documents and not in order: CI3 stands after CI2 but
// is dated earlier, which lets the receipts test see whether the report sorts by date.
const ReceiptRow kReceipts[] = {
    {"CI1", "C1", {2024, 4, 22}, "R2", "300", "0", ""}, {"CI2", "C1", {2024, 5, 5}, "R4", "400", "50", ""},
    {"CI3", "C1", {2024, 4, 26}, "R3", "400", "0", ""}, {"CI4", "C1", {2024, 5, 12}, "R5", "310", "0", ""},
    {"CI5", "C2", {2024, 3, 5}, "R7", "90", "0", ""},   {"CI6", "C3", {2024, 5, 6}, "R8", "600", "0", "4111111111111111"},
};

// What a document still owes, from the lists above.
Decimal openOf(const DocumentRow& doc) {
    // Only tpay is subtracted, because the discount is part of it: R4 is 1050 - 400 = 650, not
    // 600. The result goes negative for an overpaid document, as for R5 with 300 - 310 = -10.
    Decimal open = amountOf(doc.tamount);
    for (const ReceiptRow& r : kReceipts)
        if (QString(r.tradeno) == doc.tradeno) open -= amountOf(r.tpay);
    return open;
}

// Fills the tables from the constant lists before each test. The helpers turn cursor rows into
// plain strings, so that a whole result can be compared in one assertion that also checks the row
// order.
class Statements : public ReportsTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        openDatabases(kToday);
        setmark("1", 252, 1, "0");
        row("st.ctm", {{"ctmno", "C1"},
                       {"ctmname", QStringLiteral("大安租車")},
                       {"tel1", "02-1234"},
                       {"fax1", "02-5678"},
                       {"addresss", QStringLiteral("台北市大安路1號")},
                       {"idno", "12345678"}});
        row("st.ctm", {{"ctmno", "C2"}, {"ctmname", QStringLiteral("信義商行")}});
        row("st.ctm", {{"ctmno", "C3"}, {"ctmname", QStringLiteral("王小明")}});
        // Documents go in before lines and receipts, and without any paid amount. Writing paid
        // amounts here as well would count them twice once the allocations are posted below.
        for (const DocumentRow& doc : kDocuments)
            row(QString("rc.") + doc.table, {{"tradeno", doc.tradeno},
                                             {"ctmno", doc.ctmno},
                                             {"ctmname", QString::fromUtf8(doc.ctmname)},
                                             {"tradedate", doc.date},
                                             {"tamount", QVariant::fromValue(amountOf(doc.tamount))},
                                             {"amount", QVariant::fromValue(amountOf(doc.tamount))},
                                             {"salesno", "S1"}});
        for (const Line& l : kLines)
            row(QString("rc.") + l.table, {{"tradeno", l.tradeno},
                                           {"pkno", l.no},
                                           {"line_no", QVariant::fromValue(Decimal(l.no))},
                                           {"itemno", l.itemno},
                                           {"gamount", QVariant::fromValue(amountOf(l.gamount))},
                                           {"tradeqty", QVariant::fromValue(Decimal(1))},
                                           {"ctmno", docOf(l.tradeno).ctmno},
                                           {"tradedate", docOf(l.tradeno).date}});
        QVector<Allocation> allocations;
        // Each receipt gives a header row, an allocation row and an entry for the posting. For CI2
        // the header gets cashpay 400 - 50 = 350, dispay 50 and totpay 400.
        for (const ReceiptRow& r : kReceipts) {
            row("rc.rcashin", {{"cashino", r.cashino},
                               {"ctmno", r.ctmno},
                               {"datadate", r.date},
                               {"ctmname", QString::fromUtf8(docOf(r.tradeno).ctmname)},
                               {"cashpay", QVariant::fromValue(amountOf(r.tpay) - amountOf(r.tdis))},
                               {"dispay", QVariant::fromValue(amountOf(r.tdis))},
                               {"totpay", QVariant::fromValue(amountOf(r.tpay))},
                               {"cardno", r.cardno}});
            row("rc.rcashtra", {{"cashino", r.cashino},
                                {"tradeno", r.tradeno},
                                {"tpay", QVariant::fromValue(amountOf(r.tpay))},
                                {"tdis", QVariant::fromValue(amountOf(r.tdis))}});
            // The discount stands before the total here, the reverse of the order in ReceiptRow.
            // Both are decimals, so swapping them would still compile and would post wrong paid
            // amounts.
            allocations.push_back({r.tradeno, {}, amountOf(r.tdis), amountOf(r.tpay)});
        }
        db::Database& db = *Runtime::instance().database();
        // The posting runs once, after the loop, when all the documents it updates are in the
        // tables. Without the commit the paid amounts would not be kept, and every document would
        // look unpaid to the tests.
        db::Transaction tx(db);
        applyAllocations(db, allocations, +1);
        tx.commit();
    }
    // The reference points into a constant array and stays valid for the whole run. An unknown
    // number throws, so a mistyped tradeno in a line or receipt fails SetUp instead of seeding a
    // row without a customer.
    static const DocumentRow& docOf(const QString& tradeno) {
        for (const DocumentRow& doc : kDocuments)
            if (tradeno == doc.tradeno) return doc;
        throw std::logic_error("no such document");
    }
    // Decimal is a custom type inside the variant and needs its own conversion, which keeps the
    // stored scale, as in 300.0000. Dates take the other branch and come out in ISO form, such as
    // 2024-05-03.
    static QString text(const QVariant& x) {
        return x.metaType() == QMetaType::fromType<Decimal>() ? x.value<Decimal>().toString() : x.toString();
    }
    // Walks the cursor from the top and leaves it past the last row, so a caller that wants a
    // particular row afterwards must position it again.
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
    // C3 owes nothing and is still in the list: the run collects the customers of the code range,
    // and whether one has anything to show appears only when its statement is built. The empty
    // lower bound takes in the codes from the start.
    ASSERT_EQ(run.customers().size(), 3);
    const StatementCustomer& c1 = run.customers()[0];
    EXPECT_EQ(c1.addresss, QStringLiteral("台北市大安路1號"));

    // Worked out from the lists: each open balance rounded, then added.
    Decimal before, within;
    // The test is for zero and not for a positive balance, so the overpaid R5 stays in with its
    // -10. A document dated on kBegin counts as within the period. The end is not checked because
    // no document in the list is later than May; adding one would need that check here.
    for (const DocumentRow& doc : kDocuments) {
        if (QString(doc.ctmno) != "C1" || openOf(doc).isZero()) continue;
        (doc.date < kBegin ? before : within) += openOf(doc).round(0);
    }
    const CustomerStatement s = run.statement("_s", c1);
    EXPECT_EQ(s.predebt, before);
    EXPECT_EQ(s.predebt.toString(0), "300");  // not 100.4 + 200.4 = 300.8, rounded to 301
    EXPECT_EQ(s.predebtn, within);
    EXPECT_EQ(s.predebtn.toString(0), "760");  // 650 + 120 - 10: the overpaid rental lowers it
    // The opening row, then by date; the rental's lines before the return's of that day.
    EXPECT_EQ(rows(*s.rows, {"tradedate", "tradeno", "gmark", "itemno", "gamount", "tamount", "moneypay", "discount"}),
              (QStringList{
                  "|上期未收|u||0.0000|300.0000|0.0000|0.0000", "2024-05-03|R4|0|RENT|1000.0000|1050.0000|350.0000|50.0000",
                  "2024-05-03|R4|0|INS|50.0000|1050.0000|350.0000|50.0000", "2024-05-03|T4|1|OVT|120.0000|120.0000|0.0000|0.0000",
                  "2024-05-10|R5|0|RENT|300.0000|300.0000|310.0000|0.0000"}));

    // C2 has nothing before; C3 nothing open at all, so no statement.
    EXPECT_EQ(rows(*run.statement("_s", run.customers()[1]).rows, {"tradeno"}), QStringList{"R6"});
    // An empty cursor is what marks a customer without a statement; there is not even an opening
    // row.
    EXPECT_EQ(run.statement("_s", run.customers()[2]).rows->count(), 0);

    // The documents form: one row per open document.
    StatementRun docs(StatementRun::Documents, "C1", "C1", kBegin, kEnd, 0);
    ASSERT_EQ(docs.customers().size(), 1);
    // gmark tells the rows apart: u is the balance brought forward, 0 a rental and 1 a return. R4
    // has two charge lines but gives a single row in this form.
    EXPECT_EQ(rows(*docs.statement("_s", docs.customers()[0]).rows, {"tradeno", "gmark", "tamount"}),
              (QStringList{"上期未收|u|300.0000", "R4|0|1050.0000", "T4|1|120.0000", "R5|0|300.0000"}));
}

// Moving the period to June puts all of C1's documents before it. What was split into 300 before
// and 760 within becomes one opening amount, and the amount of the period itself drops to zero.
TEST_F(Statements, AnOnlyOpenDocumentBeforeThePeriodGivesTheOpeningRowAlone) {
    StatementRun june(StatementRun::Lines, "C1", "C1", QDate(2024, 6, 1), QDate(2024, 6, 30), 0);
    const CustomerStatement s = june.statement("_s", june.customers()[0]);
    EXPECT_EQ(rows(*s.rows, {"tradeno", "tamount"}), QStringList{"上期未收|1060.0000"});  // 300 + 760
    EXPECT_TRUE(s.predebtn.isZero());
    // No customer has a code from C4 to C9, so the run must be empty rather than fail.
    StatementRun none(StatementRun::Lines, "C4", "C9", kBegin, kEnd, 0);
    EXPECT_TRUE(none.customers().isEmpty());
}

TEST_F(Statements, ReceiptsOfAPeriodWithTheirCardNumbersMasked) {
    // The range starts after CI5 of 5 March, which must therefore be left out. The other five
    // receipts add up to 300 + 400 + 400 + 310 + 600 = 2010.
    ReceivableCriteria c{QDate(2024, 4, 1), QDate(2024, 5, 31), "", "C3", ""};
    Decimal total;
    QStringList want;
    for (const ReceiptRow& r : kReceipts)
        if (r.date >= c.from && r.date <= c.to) total += amountOf(r.tpay);
    auto receipts = periodReceipts("_r", c);
    Decimal got;
    for (receipts->goTop(); !receipts->eof(); receipts->skip()) got += receipts->decimal("totpay");
    EXPECT_EQ(got, total);
    // By receipt date: 22 April, 26 April, 5, 6 and 12 May. This order differs from both the
    // receipt numbers and the order of insertion.
    EXPECT_EQ(rows(*receipts, {"cashino"}), (QStringList{"CI1", "CI3", "CI2", "CI6", "CI4"}));
    // The call above left the cursor at its end, so it has to be placed on the one receipt with a
    // card number before the field is read.
    receipts->locate([](const db::Cursor& r) { return r.text("cashino") == "CI6"; });
    // Of the 16 digits only the last four may appear; the other twelve become asterisks, so the
    // length is kept.
    EXPECT_EQ(receipts->text("cardno"), "************1111");
    // This is the middle character of C3's name, so the name filter has to match anywhere in the
    // name and not just at its start.
    c.ctmname = QStringLiteral("小");
    EXPECT_EQ(rows(*periodReceipts("_r", c), {"cashino"}), QStringList{"CI6"});
    // The percent sign must be taken literally. Used as a wildcard in the query it would match
    // every name and return five receipts instead of none.
    c.ctmname = "%";
    EXPECT_EQ(periodReceipts("_r", c)->count(), 0);
}

TEST_F(Statements, ReceivablesBySettlementAndTotalsPerCustomer) {
    const ReceivableCriteria c{QDate(2024, 3, 1), QDate(2024, 5, 31), "", "C3", ""};
    // status picks the documents by settlement: 1 gives the settled ones, 2 the open ones and 3
    // both.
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
                // An overpaid document counts as settled, since its balance is below zero. With
                // returns, status 1 leaves R3, R5, R7, R8 and T9, and status 2 leaves R1, R2, R4,
                // R6 and T4.
                if ((k.status == 1 && open > Decimal(0)) || (k.status == 2 && open <= Decimal(0))) continue;
                want << QString("%1|%2").arg(doc.tradeno, table == "routp" ? "0" : "1");
            }
        QStringList got = rows(*receivableDocuments("_d", c, k.withReturns, k.status), {"tradeno", "gmark"});
        // Rentals first; within a kind by date: the test's list is in no order, so compare as sets per kind.
        QStringList sortedGot = got, sortedWant = want;
        sortedGot.sort();
        sortedWant.sort();
        EXPECT_EQ(sortedGot, sortedWant) << k.status << k.withReturns;
        // Sorting both lists above hides the order, so it is checked separately on the unsorted
        // result. Only the gmark after the bar is compared: no 0 may follow a 1.
        EXPECT_TRUE(std::is_sorted(got.begin(), got.end(),
                                   [](const QString& a, const QString& b) { return a.section('|', 1) < b.section('|', 1); }));
    }
    // Within the rentals the order is by date: R7 of 1 March comes before R1 and R2 of April,
    // although its number is higher.
    EXPECT_EQ(rows(*receivableDocuments("_d", c, true, 3), {"tradeno"}).mid(0, 3), (QStringList{"R7", "R1", "R2"}));

    // Totals per customer: every rental, and returns of an amount other than 0.
    QMap<QString, std::pair<Decimal, Decimal>> perCustomer;  // tamount, moneypay
    for (const DocumentRow& doc : kDocuments) {
        // Drops T9, the return of amount 0, just as the totals are expected to.
        if (QString(doc.table) == "retcar" && amountOf(doc.tamount).isZero()) continue;
        auto& t = perCustomer[doc.ctmno];
        t.first += amountOf(doc.tamount);
        // The amount less the open balance is everything allocated, discount included. C1 comes to
        // 2470.8 in documents and 300 + 400 + 400 + 310 = 1410 settled.
        t.second += amountOf(doc.tamount) - openOf(doc);
    }
    QStringList want;
    // QMap iterates in key order, so the expected rows are in order of customer code, and the
    // comparison below also requires the totals to come in that order.
    for (auto it = perCustomer.begin(); it != perCustomer.end(); ++it)
        want << QString("%1|%2|%3").arg(it.key(), it->first.toString(4), it->second.toString(4));
    auto totals = receivableTotals("_t", c, false, true);
    QStringList got;
    // The report keeps money and discount apart while the expectation has them together, so they
    // are added here: for C1 that is 1360 + 50 = 1410.
    for (totals->goTop(); !totals->eof(); totals->skip())
        got << QString("%1|%2|%3")
                   .arg(totals->text("ctmno"), totals->decimal("tamount").toString(4),
                        (totals->decimal("moneypay") + totals->decimal("discount")).toString(4));
    EXPECT_EQ(got, want);
    // By name: the same customers under their names, in name order.
    EXPECT_EQ(receivableTotals("_t", c, true, true)->count(), 3);
    // A customer range of one code totals only that customer.
    const ReceivableCriteria one{c.from, c.to, "C2", "C2", ""};
    // Both of C2's rentals lie in the period: 800 + 90 = 890.
    EXPECT_EQ(rows(*receivableTotals("_t", one, false, false), {"ctmno", "tamount"}), QStringList{"C2|890.0000"});
}

namespace {

// Counts the wait messages of the reports (one per statement) and lets a test press
// a key while one is shown.
class CountsJobs : public ScriptedInteraction {
public:
    // The count goes up before the callback runs, so onJob sees 1 for the first statement. It runs
    // while the report is still inside its wait call, which lets a test post events into the
    // middle of a run.
    void wait(const QString& text, bool untilInput) override {
        ++jobs;
        if (onJob) onJob(jobs);
        ScriptedInteraction::wait(text, untilInput);
    }
    int jobs = 0;
    // Empty unless a test sets it, and then called on every wait, so a test that wants to act once
    // has to check the job number itself.
    std::function<void(int job)> onJob;
};

// Adds the report windows to the seeded data and replaces the scripted interaction with the
// counting one, so that a test can tell how many statements a run started.
class StatementWindows : public Statements {
protected:
    // The reports must be registered before a test can open their windows. jobs and ui are the
    // same object, so dialogs scripted through ui and waits counted through jobs both reach the
    // installed interaction.
    void SetUp() override {
        Statements::SetUp();
        setmark("1", 31, 1, "2");  // dates as yyyy/MM/dd
        registerReceivableReports();
        jobs = std::make_shared<CountsJobs>();
        Interaction::install(jobs);
        ui = jobs;
    }
    // The windows go before the base fixture takes down what they work on. A window already
    // destroyed has left a null QPointer and is skipped. Deferred deletions are then forced,
    // because no event loop runs here that would carry them out.
    void TearDown() override {
        for (QPointer<QWidget>& w : windows_)
            if (auto* f = qobject_cast<fw::StdForm*>(w.data())) f->release();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Statements::TearDown();
    }
    // Events are processed once so that work posted while opening is done before the test touches
    // the controls. The window is remembered so that TearDown can release it.
    QWidget* open(const char* name, int bar) {
        QWidget* w = fw::openWindow(name, {3, bar});
        QApplication::processEvents();
        windows_ << w;
        return w;
    }
    // What the print button printed into a PDF file, page by page.
    QStringList printAll(QWidget* w) { return printedText(w, dir.filePath("statements.pdf")).split('\f', Qt::SkipEmptyParts); }
    // The lines of a printout that hold these texts in this order.
    static QStringList linesWith(const QString& text, const QStringList& parts) {
        QStringList out;
        for (const QString& line : text.split('\n')) {
            int at = 0;
            bool all = true;
            for (const QString& p : parts) {
                // Each search starts behind the previous hit, so a text named twice must occur
                // twice: T4's two 120.00 need two columns. The match is on substrings, and 50.00
                // would also be found inside 350.00, so the order and number of texts matter.
                at = line.indexOf(p, at);
                if (at < 0) {
                    all = false;
                    break;
                }
                at += p.size();
            }
            if (all) out << line;
        }
        return out;
    }
    std::shared_ptr<CountsJobs> jobs;

private:
    QVector<QPointer<QWidget>> windows_;
};

}  // namespace

TEST_F(StatementWindows, AMonthsStatementsOneCustomerAfterTheOther) {
    // No control is touched before printing, so the test also covers the window's own defaults:
    // the whole month of kToday, and a customer range that takes in every customer with something
    // open.
    QWidget* w = open("pctmde", 1);
    const QStringList pages = printAll(w);
    // C1 and C2 owe something; C3 has nothing open and gets no statement. Both are in
    // the one file, each on a page of its own.
    ASSERT_EQ(jobs->jobs, 2) << lastMessage().toStdString();
    ASSERT_EQ(pages.size(), 2);
    const QString c1 = pages[0];
    EXPECT_EQ(linesWith(c1, {"C1", QStringLiteral("大安租車"), "12345678"}).size(), 1) << c1.toStdString();
    EXPECT_EQ(linesWith(c1, {"02-1234", "02-5678", QStringLiteral("台北市大安路1號")}).size(), 1) << c1.toStdString();
    EXPECT_EQ(linesWith(c1, {"2024/05/01", "2024/05/31"}).size(), 1) << c1.toStdString();
    // Line by line: the balance carried, then each open charge line by date.
    // The carried balance alone on its row, only in the documents' total column.
    const QRegularExpression opening(QStringLiteral("^\\s*上期未收\\s+300\\.00\\s*$"), QRegularExpression::MultilineOption);
    ASSERT_TRUE(opening.match(c1).hasMatch()) << c1.toStdString();
    // Starts at the opening row, so that the first charge line is also required to stand below it.
    int previous = int(opening.match(c1).capturedStart());
    // T4 has no payment and no discount, so only its charge and document total are asked for.
    const QStringList rows[] = {
        {"2024/05/03", "R4", "RENT", "1,000.00", "1,050.00", "350.00", "50.00"},
        {"2024/05/03", "R4", "INS", "50.00", "1,050.00", "350.00", "50.00"},
        {"2024/05/03", "T4", "OVT", "120.00", "120.00"},
        {"2024/05/10", "R5", "RENT", "300.00", "300.00", "310.00"},
    };
    // Each charge must be on exactly one line, and further down the page than the one before. A
    // missing, repeated or misplaced line fails one of the two checks.
    for (const QStringList& r : rows) {
        const QStringList found = linesWith(c1, r);
        ASSERT_EQ(found.size(), 1) << r.join(" ").toStdString() << "\n" << c1.toStdString();
        const int at = int(c1.indexOf(found[0]));
        EXPECT_GT(at, previous) << r.join(" ").toStdString();
        previous = at;
    }
    // 300 carried, 650 + 120 - 10 of the month.
    EXPECT_EQ(linesWith(c1, {QStringLiteral("上期未收: 300.00"), QStringLiteral("本期應收: 760.00"),
                             QStringLiteral("應收合計: 1,060.00")})
                  .size(),
              1)
        << c1.toStdString();
    const QString c2 = pages[1];
    EXPECT_EQ(linesWith(c2, {"R6", "RENT", "800.00"}).size(), 1) << c2.toStdString();
    // The line of sums uses the same label followed by a colon, as on C1's page. Asking for the
    // label at the start of a line, then spaces and a digit, matches an opening row only.
    EXPECT_FALSE(
        QRegularExpression(QStringLiteral("^\\s*上期未收\\s+\\d"), QRegularExpression::MultilineOption).match(c2).hasMatch())
        << c2.toStdString();  // nothing carried, no opening row

    // The documents' statement: one line per document.
    const QString docs = printAll(open("pctmde2", 2)).value(0);
    // If nothing was printed, the first page is taken as an empty text, so these checks fail with
    // a message instead of reading past the end of the list.
    EXPECT_EQ(linesWith(docs, {"R4", "1,050.00", "350.00", "50.00"}).size(), 1) << docs.toStdString();
    EXPECT_EQ(linesWith(docs, {"T4", "120.00"}).size(), 1) << docs.toStdString();
}

TEST_F(StatementWindows, F4StopsTheRunBetweenCustomersAndSaysSo) {
    // Two more customers, each with an unpaid rental of 70, bring the run to four statements: C1,
    // C2, C4 and C5. The stop after the second then leaves something that was not printed.
    for (const char* c : {"C4", "C5"}) {
        row("st.ctm", {{"ctmno", c}});
        row("rc.routp", {{"tradeno", QString("R") + c},
                         {"ctmno", c},
                         {"tradedate", QDate(2024, 5, 7)},
                         {"tamount", QVariant::fromValue(Decimal(70))}});
        row("rc.roitem", {{"tradeno", QString("R") + c},
                          {"pkno", 1},
                          {"itemno", "RENT"},
                          {"ctmno", c},
                          {"tradedate", QDate(2024, 5, 7)},
                          {"gamount", QVariant::fromValue(Decimal(70))}});
    }
    QWidget* w = open("pctmde", 1);
    // F4 while the second statement goes out: the third is never printed.
    jobs->onJob = [w](int job) {
        // The key is posted and not sent, so it waits in the queue until the run itself processes
        // events. The second statement is still completed, and the run ends before the third.
        if (job == 2) QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier));
    };
    const QStringList stopped = printAll(w);
    EXPECT_EQ(jobs->jobs, 2);
    ASSERT_EQ(stopped.size(), 2);
    EXPECT_TRUE(stopped[1].contains("R6") && !stopped.join("").contains("RC4")) << stopped.join("").toStdString();
    EXPECT_EQ(lastMessage(), QStringLiteral("已按F4中斷,共輸出 2 位客戶的對帳單"));
    // Without the key the run goes through all four.
    jobs->onJob = nullptr;
    // The callback and the counter are both reset, and the same window prints again. That it now
    // reaches all four shows that an earlier F4 does not carry over into the next run.
    jobs->jobs = 0;
    EXPECT_EQ(printAll(w).size(), 4);
    EXPECT_EQ(jobs->jobs, 4);
}

TEST_F(StatementWindows, ACustomerRangeWithNobodyInItSaysSo) {
    QWidget* w = open("pctmde", 1);
    // An empty upper bound is not taken as no limit: with both fields empty the range holds
    // nobody. No wait is shown then, only the message.
    static_cast<QLineEdit*>(fw::reportWindowControl(w, "lcBctmno"))->setText("");
    static_cast<QLineEdit*>(fw::reportWindowControl(w, "lcEctmno"))->setText("");
    printAll(w);
    EXPECT_EQ(jobs->jobs, 0);
    EXPECT_EQ(lastMessage(), QStringLiteral("無此查詢資料"));
}

TEST_F(StatementWindows, TheReceivablesReportsPrintTheirSums) {
    // The periods start at the earliest receipt, 5 March, and end at the latest, 12 May.
    Decimal received, owed;
    // All six receipts lie in the default period: 2010 plus the 90 of March is 2100, looked for as
    // 2,100.00 with the English grouping.
    for (const ReceiptRow& r : kReceipts) received += amountOf(r.tpay);
    const QString receipts = printAll(open("pdayci", 4)).join("");
    EXPECT_TRUE(receipts.contains(QLocale(QLocale::English).toString(received.toDouble(), 'f', 2))) << receipts.toStdString();

    // Open documents of the period: rentals R1, R2, R4, R5 are listed as "未結" unless paid.
    QWidget* open2 = open("pdayci2", 6);
    // The value 2 asks for open documents only. The period ends with the latest receipt on 12 May,
    // so R6 of 15 May is outside it although it is open, and the loop below leaves it out by the
    // same dates.
    static_cast<fw::OpKey*>(fw::reportWindowControl(open2, "lnPaystat"))->setValue(2);
    const QString unsettled = printAll(open2).join("");
    for (const DocumentRow& doc : kDocuments)
        if (doc.date >= QDate(2024, 3, 5) && doc.date <= QDate(2024, 5, 12) && openOf(doc) > Decimal(0)) {
            owed += openOf(doc);
            EXPECT_TRUE(unsettled.contains(doc.tradeno)) << doc.tradeno << unsettled.toStdString();
        }
    EXPECT_FALSE(unsettled.contains("R3")) << unsettled.toStdString();

    const QString totals = printAll(open("ptotci", 5)).join("");
    // C2's other rental, R6, is dated after 12 May, so neither of its documents falls in the
    // period and the customer has no line at all.
    EXPECT_EQ(linesWith(totals, {"C2", QStringLiteral("信義商行")}).size(), 0) << totals.toStdString();  // R7 is before 5 March
    EXPECT_EQ(linesWith(totals, {"C3", QStringLiteral("王小明"), "600.00"}).size(), 1) << totals.toStdString();
}

TEST_F(StatementWindows, ScreenshotsWhenAsked) {
    const QString out = QString::fromLocal8Bit(qgetenv("ZV_SCREENSHOT_DIR"));
    // Writes pictures for a person to look at, so an ordinary run without the variable skips the
    // rest.
    if (out.isEmpty()) GTEST_SKIP() << "ZV_SCREENSHOT_DIR not set";
    env().set("_xtitle", QStringLiteral("測試租車有限公司"));
    QWidget* w = open("pctmde", 1);
    w->show();
    QApplication::processEvents();
    w->grab().save(out + "/pctmde.png");
    int shown = 0;
    // Has to be in place before the preview is asked for. It runs for each preview and returns 0
    // to end it; the first is also resized, shown and saved after several rounds of events for
    // layout and painting.
    ui->onEveryDialog("reportpreview", [&](QDialog& d) {
        if (++shown == 1) {
            d.resize(1366, 768);
            d.show();
            for (int i = 0; i < 5; ++i) QApplication::processEvents();
            d.grab().save(out + "/statement-preview.png");
        }
        return 0;
    });
    w->findChild<fw::Prtseter*>()->click(fw::Prtseter::Preview);
    // One preview for each customer with a statement, C1 and C2.
    EXPECT_EQ(shown, 2);
}

TEST_F(StatementWindows, EachReportHasItsAdjustWindowOverItsLayout) {
    // The explicit pair in the first element fixes the element type; the plain braces after it are
    // converted to it.
    for (const auto& [name, layout] : {std::pair{"pctmde", "rpctmdel"},
                                       {"pctmde2", "rpctmde2"},
                                       {"pdayci", "rpdayci"},
                                       {"pdayci2", "rpdayci2"},
                                       {"ptotci", "rptotci"}}) {
        EXPECT_TRUE(fw::hasWindowFactory(name)) << name;
        // A name without a declaration yields a default spec instead of an error, so the size has
        // to be asserted before the first layout is read.
        const fw::AdjustSpec spec = fw::windowDeclarations().adjusts.value(QString("scr_") + name);
        ASSERT_EQ(spec.layouts.size(), 1) << name;
        EXPECT_EQ(spec.layouts[0].layout, layout);
        EXPECT_TRUE(QFile::exists(dir.filePath(QString("rpt/") + layout + ".rpt"))) << layout;
    }
}

TEST_F(StatementWindows, ClicksOnTheWindowWaitWhileTheStatementsGoOut) {
    QWidget* w = open("pctmde", 1);
    auto* print = w->findChild<QToolButton*>("prtbtn");
    // A second press of the print button during the run neither starts a second run
    // nor loses the first.
    jobs->onJob = [print](int job) {
        if (job != 1) return;
        const QPoint at = print->rect().center();
        QCoreApplication::postEvent(print, new QMouseEvent(QEvent::MouseButtonPress, at, print->mapToGlobal(at), Qt::LeftButton,
                                                           Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(print, new QMouseEvent(QEvent::MouseButtonRelease, at, print->mapToGlobal(at), Qt::LeftButton,
                                                           Qt::NoButton, Qt::NoModifier));
    };
    // A second run would push the job count past two, and a broken first run would leave fewer
    // pages, so both numbers are checked.
    EXPECT_EQ(printAll(w).size(), 2);
    EXPECT_EQ(jobs->jobs, 2);
}
