/*
 * Exercises the money rules of receipts: allocating a payment to rentals and returns, drawing on a
 * customer's prepaid balance, building receipts, and filling a write-off. Posting functions are
 * run either directly inside a transaction or through the save hook of the document being paid,
 * and the stored rows are then read back with SQL. In an allocation line tpay is the whole fall of
 * the balance and tdis the part of it that is allowed, so the document's moneypay moves by tpay
 * less tdis. The database keeps amounts multiplied by 10000, which is why the raw SQL divides or
 * multiplies by that number.
 */
#include "modules/receivables/rcashin.h"
#include "modules/receivables/receipts.h"
#include "tests/schema/rc/rcfolder.h"

#include <gtest/gtest.h>

using zv::Decimal;
using namespace zv::receivables;

namespace {

Decimal receiptAmount(const char* s) { return Decimal::fromString(s); }

// O2 carries the same car as O1 but with a trailing blank, which the car list test relies on. The
// balances set up here (1000, 500 and 300 due, 800 and 100 prepaid) are the starting figures of
// the sums in the tests below.
class Receipts : public ::testing::Test {
protected:
    void SetUp() override {
        f.row("rc.routp", {{"tradeno", "O1"}, {"carno", "ABC-1"}, {"tamount", 1000}, {"ctmno", "C1"}});
        f.row("rc.routp", {{"tradeno", "O2"}, {"carno", "ABC-1 "}, {"tamount", 500}});
        f.row("rc.retcar", {{"tradeno", "T1"}, {"carno", "XYZ-9"}, {"tamount", 300}});
        f.row("st.ctm", {{"ctmno", "C1"}, {"prepay", 800}});
        f.row("st.ctm", {{"ctmno", "C2"}, {"prepay", 100}});
    }
    // moneypay and discount of a rental or return, as "moneypay/discount".
    QString paid(const char* table, const char* no) {
        // The table name is put in with arg because SQL cannot bind a name as a parameter; the
        // document number is bound. Both divisions are between integers, so a fraction of a unit
        // would be dropped: use whole amounts with this helper.
        return f
            .scalar(QString("SELECT (moneypay / 10000) || '/' || (discount / 10000) FROM rc.%1 WHERE tradeno = ?").arg(table),
                    {no})
            .toString();
    }
    int prepaid(const char* ctmno) { return f.scalar("SELECT (prepay / 10000) FROM st.ctm WHERE ctmno = ?", {ctmno}).toInt(); }
    void inSave(const std::function<void(zv::db::Database&)>& postings) {
        // The posting functions need an open transaction; applyAllocations throws std::logic_error
        // without one. Commit is reached only when the postings return normally.
        zv::db::Transaction t(f.db());
        postings(f.db());
        t.commit();
    }
    // The payment posted in the save of `doc`, the document it pays.
    zv::db::SaveOutcome pay(zv::db::Cursor& doc, const Receipt& r, const QVector<Allocation>& lines = {},
                            std::function<bool(const QString&)> ask = {}) {
        zv::db::SaveHooks hooks;
        // The hook posts through the save's own context, so the payment belongs to the same save
        // as the document. It holds r and lines by reference, which is sound because save()
        // finishes before this function returns.
        hooks.postings = [&](zv::db::SaveContext& c) { postPayment(c, r, {}, lines); };
        hooks.ask = std::move(ask);
        return zv::db::DocumentSave(f.db(), doc, hooks).save();
    }
    zv::test::RcFolder f;
};

}  // namespace

TEST_F(Receipts, AllocationsMoveThePaidAndDiscountAmountsOfTheirDocuments) {
    const QVector<Allocation> lines = {
        {"O1", "", 100, 1000},                        // 900 paid and 100 allowed: the balance falls by 1000
        {"", "T1", 0, 300},    {"O2", "T1", 0, 200},  // both named: the rental only
        {"O9", "", 0, 50},                            // not on file: skipped
        {"", "", 0, 70},
    };
    inSave([&](zv::db::Database& db) { applyAllocations(db, lines, +1); });
    EXPECT_EQ(paid("routp", "O1"), "900/100");
    EXPECT_EQ(paid("retcar", "T1"), "300/0");
    EXPECT_EQ(paid("routp", "O2"), "200/0");
    // The balance is the total less what was paid and allowed: 1000 - 900 - 100 = 0 for O1 and 500
    // - 200 = 300 for O2. A document not on file counts as 0.
    EXPECT_EQ(openBalance(f.db(), lines[0]), 0);
    EXPECT_EQ(openBalance(f.db(), lines[2]), 300);
    EXPECT_EQ(openBalance(f.db(), lines[3]), 0);

    // Saving the receipt again unchanged: take back as stored, apply as saved.
    inSave([&](zv::db::Database& db) {
        // The stored lines come off before the saved ones go on, so an unchanged receipt nets to
        // nothing; applying alone would count it twice.
        applyAllocations(db, lines, -1);
        applyAllocations(db, lines, +1);
    });
    EXPECT_EQ(paid("routp", "O1"), "900/100");

    // Deleting it takes everything back.
    inSave([&](zv::db::Database& db) { applyAllocations(db, lines, -1); });
    EXPECT_EQ(paid("routp", "O1"), "0/0");
    EXPECT_EQ(paid("retcar", "T1"), "0/0");

    // What another workstation posted in between still counts.
    inSave([&](zv::db::Database& db) { applyAllocations(db, {lines[0]}, +1); });
    // 500000 is 50 in stored units. The next posting must add to the row as it now stands: 900 +
    // 50 + 900 = 1850 paid and 100 + 100 = 200 allowed, with no cap at the rental's total of 1000.
    f.db().exec("UPDATE rc.routp SET moneypay = moneypay + 500000 WHERE tradeno = 'O1'");
    inSave([&](zv::db::Database& db) { applyAllocations(db, {lines[0]}, +1); });
    EXPECT_EQ(paid("routp", "O1"), "1850/200");
    EXPECT_THROW(applyAllocations(f.db(), lines, +1), std::logic_error);  // never outside a save
}

TEST_F(Receipts, StoredLinesAreReadBackInTheirOrder) {
    f.row("rc.rcashtra", {{"cashino", "I1"}, {"tradeno", "O2"}, {"tpay", "12.5"}});
    f.row("rc.rcashtra", {{"cashino", "I2"}, {"tradeno", "O1"}, {"tpay", 1}});
    // The I2 row stands between the two I1 rows to show the selection by receipt. This line has no
    // rental number, so sorting by that column would put it before O2; the order expected is the
    // one of entry.
    f.row("rc.rcashtra", {{"cashino", "I1"}, {"rtradeno", "T1"}, {"tdis", 3}, {"tpay", 30}});
    const auto lines = storedAllocations(f.db(), "I1");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].tradeno, "O2");
    EXPECT_EQ(lines[0].tpay, receiptAmount("12.5"));
    EXPECT_EQ(lines[1].rtradeno, "T1");
    EXPECT_EQ(lines[1].tdis, 3);
    EXPECT_TRUE(storedAllocations(f.db(), "I9").isEmpty());
}

TEST_F(Receipts, ThePrepaidBalanceFollowsTheReceiptsCustomer) {
    // The first customer and amount are what the receipt held before, the second pair what it
    // holds now: the old amount is given back, then the new one taken, here 800 - 300 = 500.
    inSave([&](zv::db::Database& db) { settlePrepaid(db, "", 0, "C1", 300); });  // a new receipt
    EXPECT_EQ(prepaid("C1"), 500);
    // C1 gets its 300 back, 500 + 300 = 800, and C2 gives 100 - 50 = 50.
    inSave([&](zv::db::Database& db) { settlePrepaid(db, "C1", 300, "C2", 50); });  // edited: another customer
    EXPECT_EQ(prepaid("C1"), 800);
    EXPECT_EQ(prepaid("C2"), 50);
    inSave([&](zv::db::Database& db) { settlePrepaid(db, "C2", 50, "", 0); });  // deleted
    EXPECT_EQ(prepaid("C2"), 100);
    inSave([&](zv::db::Database& db) { settlePrepaid(db, "C9", 10, "C8", 10); });  // not on file
    EXPECT_EQ(prepaid("C1") + prepaid("C2"), 900);
}

TEST(WriteOffLines, KeptLinesAndTheirAllocatedTotal) {
    EXPECT_TRUE(keepAllocation({"O1", "", 0, 1}));
    EXPECT_TRUE(keepAllocation({"", "T1", 0, 1}));
    // A number of blanks names no document, and a line with a zero tpay is dropped even when it
    // has a discount.
    EXPECT_FALSE(keepAllocation({" ", "", 0, 1}));
    EXPECT_FALSE(keepAllocation({"O1", "", 5, 0}));
    // The sum 10.009 is rounded to the two decimals asked for.
    EXPECT_EQ(allocatedTotal({{"O1", "", 0, receiptAmount("10.005")}, {"O2", "", 0, receiptAmount("0.004")}}, 2),
              receiptAmount("10.01"));
}

TEST(AutoAllocation, SpendsTheDiscountFirstThenTheTotal) {
    struct Case {
        const char* name;
        QVector<Decimal> balances;
        Decimal discount, total;
        QVector<std::pair<Decimal, Decimal>> after;  // tdis, tpay per line
    };
    // The discount is part of what a line takes from the total. With balances 100 and 500,
    // discount 150 and total 600, the first line takes 100, all of it discount; 50 of discount and
    // 500 of total remain, and the second line takes both. A zero balance is written as 0/0 and
    // the walk goes on, but a spent total ends it.
    const Case cases[] = {
        {"enough for all", {300, 200}, 0, 600, {{0, 300}, {0, 200}}},
        {"the total runs out", {300, 200, 100}, 0, 400, {{0, 300}, {0, 100}, {7, 7}}},
        {"discount covers a whole line", {100, 500}, 150, 600, {{100, 100}, {50, 500}}},
        {"discount below the balance", {500}, 20, 500, {{20, 500}}},
        {"a missing document takes nothing", {0, 200}, 0, 200, {{0, 0}, {0, 200}}},
        {"exactly spent stops the walk", {300, 200}, 0, 300, {{0, 300}, {7, 7}}},
    };
    for (const auto& c : cases) {
        // Each line starts at 7/7, so a line the walk never reached can be told from one set to
        // zero.
        QVector<Allocation> lines(c.balances.size(), Allocation{"O", "", 7, 7});
        autoAllocate(lines, c.balances, c.discount, c.total);
        for (int i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].tdis, c.after[i].first) << c.name << " line " << i;
            EXPECT_EQ(lines[i].tpay, c.after[i].second) << c.name << " line " << i;
        }
    }
}

TEST_F(Receipts, TheCarListHoldsEachCarOnce) {
    // O2's car equals O1's once its trailing blank is trimmed, and O9 is not on file, so neither
    // adds an entry. Each entry ends with a comma, the last one too.
    const QString list = carList(f.db(), {{"O1", "", 0, 1}, {"", "T1", 0, 1}, {"O2", "", 0, 1}, {"O9", "", 0, 1}});
    EXPECT_EQ(list, "ABC-1,XYZ-9,");
    EXPECT_TRUE(carListHolds(list, "XYZ-9 "));
    EXPECT_TRUE(carListHolds(list, "ABC-1"));
    // Only a whole entry matches, not the beginning of one.
    EXPECT_FALSE(carListHolds(list, "ABC"));
    EXPECT_EQ(carList(f.db(), {}), "");
}

TEST_F(Receipts, APaymentWindowReceiptSettlesItsDocument) {
    zv::db::DataSession s("routp", &f.db());
    zv::db::Cursor& rental = s.openView("routp_v");
    rental.setParameter("O1");
    rental.requery();
    zv::db::Cursor& receipts = s.openView("rcashin_uv");
    rental.goTop();
    // Set on the cursor and not yet stored; the receipt's remark read back below comes from here.
    rental.setValue("remark", "備註");
    // The flag tells a return from a rental and decides which of the line's two numbers is filled.
    ReceiptDocument doc = documentOf(rental, false);
    EXPECT_EQ(paymentRefusal(doc, false), "");
    EXPECT_EQ(paymentRefusal(doc, true), "S 收款單號不可為自定");

    // A fresh receipt has no amounts yet, so it is refused until a payment is entered.
    receipts.append();
    EXPECT_EQ(receiptRefusal(paymentOf(receipts)), "S 沖帳金額不可為「0」");
    receipts.setValue("cashpay", 500);
    receipts.setValue("dispay", 100);
    receipts.setValue("prepay", 200);
    receipts.setValue("ttno", "TT-7");
    // The payments add up to 500 + 100 + 200 = 800, which becomes the line's tpay with the 100
    // discount as its tdis. The rental therefore gets 700 paid and 100 allowed.
    Receipt r = paymentReceipt(doc, paymentOf(receipts), "I00001", QDate(2024, 3, 5));
    // paymentReceipt is given only the amounts, so typed details such as ttno must be copied over
    // before the save.
    r.details = detailsOf(receipts);
    EXPECT_EQ(receiptRefusal(r.payment), "");
    const auto result = pay(rental, r);
    ASSERT_TRUE(result.ok) << result.errors.join("\n").toStdString();
    EXPECT_EQ(f.scalar("SELECT ttno FROM rc.rcashin").toString(), "TT-7");  // the details as typed

    EXPECT_EQ(f.scalar("SELECT (totpay / 10000) || ' ' || (totamo / 10000) || ' ' || (tottpay / 10000) || ' ' || carlist "
                       "|| ' ' || remark || ' ' || tradeno || ' ' || datadate FROM rc.rcashin")
                  .toString(),
              "800 1000 800 ABC-1, 備註 O1 2024-03-05");
    EXPECT_EQ(f.scalar("SELECT cashino || ' ' || tradeno || ' ' || (tdis / 10000) || ' ' || (tpay / 10000) "
                       "FROM rc.rcashtra")
                  .toString(),
              "I00001 O1 100 800");
    EXPECT_EQ(paid("routp", "O1"), "700/100");
    EXPECT_EQ(prepaid("C1"), 600);  // the prepaid amount left the customer's balance

    // doc is a copy in memory, so these figures do not touch the stored rental.
    doc.moneypay = 900;
    doc.discount = 100;  // paid and allowed reach the total
    EXPECT_EQ(paymentRefusal(doc, false), "S此單據已完成收款，請確認");

    // A return's receipt names the return and lists its car, as a rental's does.
    zv::db::Cursor& ret = s.openView("retcar_v", {}, false);
    ret.setParameter("T1");
    ret.requery();
    ret.setValue("psalesno", "S7");
    const Receipt rr = paymentReceipt(documentOf(ret, true), {.cashpay = 300}, "I00002", QDate(2024, 3, 5));
    EXPECT_EQ(rr.line().tradeno, "");
    EXPECT_EQ(rr.line().rtradeno, "T1");
    EXPECT_EQ(rr.carlist, "XYZ-9,");
    EXPECT_EQ(rr.document.psalesno, "S7");
}

TEST_F(Receipts, ACounterReceiptKeepsTheChangeAsANegativeOtherPayment) {
    ReceiptDocument doc;
    doc.number = "O2";
    doc.tamount = 800;
    doc.salesno = "S1";
    // Cash of 1000 against 800 due leaves 200 to hand back. The cash stays as tendered and othpay
    // takes -200, so totpay is 800 while tottpay keeps the 1000.
    const CounterPayment tendered{.cash = 1000};
    EXPECT_EQ(changeDue(tendered, 800), 200);
    // A payment that falls short gives no change, never a negative one.
    EXPECT_EQ(changeDue(CounterPayment{.cash = 700}, 800), 0);
    const Receipt r = counterReceipt(doc, tendered, "I00003", QDate(2024, 3, 6), "櫃台");
    EXPECT_EQ(r.payment.cashpay, 1000);
    EXPECT_EQ(r.payment.othpay, -200);
    EXPECT_EQ(r.totpay, 800);
    EXPECT_EQ(r.tottpay, 1000);
    EXPECT_EQ(r.totamo, 800);
    EXPECT_EQ(r.line().tpay, 800);
    // The counter's department is the one passed in, and the document's salesno is cleared.
    EXPECT_EQ(r.document.deptno, "櫃台");
    EXPECT_EQ(r.document.salesno, "");
    f.db().exec("UPDATE rc.routp SET tamount = 8000000 WHERE tradeno = 'O2'");  // 800 due
    zv::db::DataSession s("counter", &f.db());
    zv::db::Cursor& rental = s.openView("routp_v");
    rental.setParameter("O2");
    rental.requery();
    ASSERT_TRUE(pay(rental, r).ok);
    EXPECT_EQ(f.scalar("SELECT (othpay / 10000) || ' ' || (totpay / 10000) FROM rc.rcashin WHERE cashino = 'I00003'").toString(),
              "-200 800");
    EXPECT_EQ(paid("routp", "O2"), "800/0");

    // Card and discount tendered on a total of 1000.
    doc.tamount = 1000;
    // 600 + 300 + 100 meets the total exactly, so there is no change to book; the discount counts
    // in totpay and also goes to the line's tdis.
    const Receipt mixed = counterReceipt(doc, {.cash = 600, .card = 300, .discount = 100}, "I4", {}, {});
    EXPECT_EQ(mixed.totpay, 1000);
    EXPECT_EQ(mixed.line().tdis, 100);
    EXPECT_EQ(mixed.payment.othpay, 0);
}

// The write-off's rules over its cursors, with no window.
TEST_F(Receipts, AWriteOffFillsFromTheDocumentNamedAndFollowsItsPrepaidBalance) {
    f.row("rc.routp", {{"tradeno", "O3"}, {"ctmno", "C2"}, {"ctmname", QStringLiteral("陳大文")}, {"salesno", "S1"}});
    f.row("rc.retcar", {{"tradeno", "T3"}, {"ctmno", "C1"}, {"ctmname", QStringLiteral("王小明")}});
    zv::db::DataSession s("rcashin", &f.db());
    zv::db::Cursor& receipt = s.openView("rcashin_v");
    zv::db::Cursor& lines = s.openView("rcashtra_v");
    receipt.append();
    // The rules work on this document's cursors, so the receipt row has to be appended before they
    // run.
    zv::fw::Document d(f.db(), receipt, {&lines}, std::any(WriteOffSettings{}), zv::fw::kAdding);
    struct Case {
        const char* tradeno;
        const char* rtradeno;
        bool fromReturn;
        const char* ctmname;  // filled in; empty: nothing filled
        int prepay;
    };
    // A return fills only while no rental is named.
    for (const Case& c : {Case{"", "", false, "", 0}, Case{"O3", "", false, "陳大文", 100}, Case{"O3", "T3", true, "", 0},
                          Case{"", "T3", true, "王小明", 800}}) {
        // Clears what the previous case filled in, so that a case expecting nothing cannot pass on
        // old values.
        for (const char* field : {"ctmno", "ctmname", "salesno"}) receipt.setValue(field, QString());
        receipt.setValue("prepay", 0);
        receipt.setValue("tradeno", c.tradeno);
        receipt.setValue("rtradeno", c.rtradeno);
        // Empties the record of changes made by the setup above; what is taken after the fill is
        // then the fill's own doing.
        d.takeChanged();
        writeoffrules::fillFromDocument(d, c.fromReturn);
        EXPECT_EQ(receipt.text("ctmname").trimmed(), QString::fromUtf8(c.ctmname)) << c.tradeno << "/" << c.rtradeno;
        EXPECT_EQ(receipt.decimal("prepay"), c.prepay) << c.tradeno << "/" << c.rtradeno;
        // The totals follow the prepaid balance the fill brought.
        EXPECT_EQ(d.takeChanged().contains("prepay"), *c.ctmname != 0) << c.tradeno << "/" << c.rtradeno;
    }
    // The payments' total counts the prepaid balance with them.
    receipt.setValue("cashpay", 50);
    writeoffrules::totals(d);
    EXPECT_EQ(receipt.decimal("totpay"), 850);
}
