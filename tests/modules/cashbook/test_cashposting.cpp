#include "modules/cashbook/cashposting.h"
#include "modules/cashbook/entries.h"
#include "tests/schema/rc/rcfolder.h"

#include <gtest/gtest.h>

using zv::Decimal;
using namespace zv::cashbook;

namespace {

Decimal dec(const char* s) { return Decimal::fromString(s); }

class CashPostingTest : public ::testing::Test {
protected:
    void SetUp() override {
        f.row("rc.rcashin", {{"cashino", "I00001"}});
        f.row("st.preout", {{"cashino", "P00001"}});
        f.row("rc.costi", {{"itemno", "4101"}, {"itemname", "租金收入"}});
        f.row("rc.costi", {{"itemno", "5101"}, {"itemname", "材料支出"}});
    }
    CashPosting receipt(PostingTrigger trigger = PostingTrigger::AtSave) {
        return {.source = CashSource::Receipt,
                .trigger = trigger,
                .document = "I00001",
                .date = QDate(2024, 3, 5),
                .amount = 500,
                .itemno = "4101",
                .ctmno = "C1",
                .ctmname = "王小明",
                .cheque = {"CK123", QDate(2024, 4, 1), "第一銀行台北分行營業部外匯科", dec("99999.9999")}};
    }
    QString post(const CashPosting& p) {
        zv::db::Transaction t(f.db());
        const QString no = postCashEntry(f.db(), p, options, take);
        t.commit();
        return no;
    }
    QString text(const QString& sql) { return f.scalar(sql).toString(); }

    zv::test::RcFolder f;
    CashBookOptions options;
    int taken = 0;
    NumberTaker take = [this](zv::db::Database&, const QDate& d) {
        return QString("%1%2").arg(d.toString("yyMMdd")).arg(++taken, 3, 10, QChar('0'));
    };
};

}  // namespace

TEST_F(CashPostingTest, AReceiptPostsOneEntryWithOneLineAndALinkBothWays) {
    EXPECT_EQ(post(receipt()), "240305001");
    EXPECT_EQ(text("SELECT tradeno || ' ' || datadate || ' ' || tpricea || ' ' || tpriceb || ' ' || cashino || '|' || "
                   "cashino2 || '|' || deptno FROM rc.cash"),
              "240305001 2024-03-05 50000 0 |I00001|");
    EXPECT_EQ(text("SELECT tradeno || ' ' || line_no || ' ' || itemno || ' ' || tpricea || ' ' || datadate || ' ' || "
                   "ctmno || ' ' || ctmname || ' ' || cashino2 || ' ' || checkno || ' ' || cashdate || ' ' || amount "
                   "FROM rc.cashi"),
              "240305001 10 4101 50000 2024-03-05 C1 王小明 I00001 CK123 2024-04-01 999999999");
    EXPECT_EQ(text("SELECT paybank FROM rc.cashi"), "第一銀行台北分行營業部外匯科");  // as wide as the receipt's
    EXPECT_EQ(text("SELECT cashno FROM rc.rcashin"), "240305001");

    // Saved again: the receipt keeps the entry it has; its button refuses.
    EXPECT_EQ(post(receipt()), "240305001");
    EXPECT_EQ(f.scalar("SELECT count(*) FROM rc.cash").toInt(), 1);
    EXPECT_EQ(cashPostingRefusal(f.db(), receipt(PostingTrigger::Button), options), "S 此沖帳單已拋轉，請確認");
    EXPECT_THROW(post(receipt(PostingTrigger::Button)), CashPostingError);
    EXPECT_EQ(taken, 1);
}

TEST_F(CashPostingTest, PrepaymentsAndSupplierPaymentsPostTheirOwnWay) {
    CashPosting pre = receipt(PostingTrigger::Button);
    pre.source = CashSource::Prepayment;
    pre.document = "P00001";
    pre.amount = dec("1200.556");
    const QString no = post(pre);
    EXPECT_EQ(text("SELECT cashino || '|' || cashino2 || '|' || tpricea FROM rc.cash"), "P00001||120056");
    EXPECT_EQ(text("SELECT cashno FROM st.preout"), no);
    EXPECT_EQ(cashPostingRefusal(f.db(), pre, options), "S 此預收單已拋轉，請確認");

    CashPosting sup{.source = CashSource::SupplierPayment,
                    .trigger = PostingTrigger::Button,
                    .document = "K00001",
                    .date = QDate(2024, 3, 6),
                    .amount = 300,
                    .itemno = "5101",
                    .rem = "大同汽車材料有限公司",
                    .cheque = {.amount = dec("250000")}};
    post(sup);
    EXPECT_EQ(text("SELECT tpricea || ' ' || tpriceb || ' ' || cashino2 FROM rc.cash WHERE datadate = '2024-03-06'"),
              "0 30000 K00001");
    EXPECT_EQ(text("SELECT tpriceb || ' ' || rem || ' ' || ctmno || '|' || amount FROM rc.cashi WHERE "
                   "datadate = '2024-03-06'"),
              "30000 大同汽車材料有限公司 |2500000000");  // a cheque of 250000 posts whole
    EXPECT_EQ(cashPostingRefusal(f.db(), sup, options), "S 此沖帳單已拋轉過，請確認");
}

TEST_F(CashPostingTest, RefusalsStopThePostingAndTheWholeSave) {
    struct Case {
        CashSource source;
        const char* message;
    };
    const Case blankAccount[] = {
        {CashSource::Receipt, "S沖帳轉收支科目代號未輸入，請確認"},
        {CashSource::Prepayment, "S預收科目代號未設定，請確認"},
        {CashSource::SupplierPayment, "S 租借轉收支單的科目未設定 , 請至系統參數設定中設定"},
    };
    for (const auto& c : blankAccount) {
        CashPosting p = receipt();
        p.source = c.source;
        p.itemno = " ";
        EXPECT_EQ(cashPostingRefusal(f.db(), p, options), c.message);
    }
    options.manualNumbering = true;
    EXPECT_EQ(cashPostingRefusal(f.db(), receipt(), options), "S 欲拋轉收支單，請先設定為流水號");

    // A refused posting inside a save rolls the document back with it.
    zv::db::DataSession s("rcashin", &f.db());
    zv::db::Cursor& receipts = s.openView("rcashin_v");
    receipts.append();
    receipts.setValue("cashino", "I00002");
    const auto r = zv::db::saveCursors(f.db(), {{&receipts, true}}, [&](zv::db::Database& db) {
        CashPosting p = receipt();
        p.document = "I00002";
        postCashEntry(db, p, options, take);
    });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(f.scalar("SELECT count(*) FROM rc.rcashin WHERE cashino = 'I00002'").toInt(), 0);
    EXPECT_EQ(f.scalar("SELECT count(*) FROM rc.cash").toInt(), 0);

    options.manualNumbering = false;
    take = [](zv::db::Database&, const QDate&) { return QString(); };  // no number could be taken
    EXPECT_THROW(post(receipt()), CashPostingError);
    EXPECT_THROW(postCashEntry(f.db(), receipt(), options, take), std::logic_error);  // outside a save
}

TEST_F(CashPostingTest, DeletingAnEntryClearsOnlyTheLinksThatNameIt) {
    const QString first = post(receipt());
    CashPosting pre = receipt();
    pre.source = CashSource::Prepayment;
    pre.document = "P00001";
    const QString second = post(pre);

    zv::db::Transaction t(f.db());
    f.db().exec("UPDATE rc.rcashin SET cashno = 'OTHER'");  // the receipt names another entry by now
    clearBackLink(f.db(), first);
    clearBackLink(f.db(), second);
    deleteCashEntry(f.db(), second);
    t.commit();
    EXPECT_EQ(text("SELECT cashno FROM rc.rcashin"), "OTHER");
    EXPECT_EQ(text("SELECT cashno FROM st.preout"), "");
    EXPECT_EQ(f.scalar("SELECT count(*) FROM rc.cash WHERE tradeno = ?", {second}).toInt(), 0);
    EXPECT_EQ(f.scalar("SELECT count(*) FROM rc.cashi WHERE tradeno = ?", {second}).toInt(), 0);
    EXPECT_EQ(f.scalar("SELECT count(*) FROM rc.cashi").toInt(), 1);
}

TEST(CashEntries, ASavedEntryKeepsNumberedLinesWithAnAccountAndTheirSums) {
    zv::test::RcFolder f;
    zv::db::DataSession s("cash", &f.db());
    zv::db::Cursor& lines = s.openView("cashi_v");
    struct Line {
        int line_no;
        const char* itemno;
        int income, expense;
        bool kept;
    };
    const Line rows[] = {{1, "4101", 500, 0, true}, {0, "4101", 1, 0, false}, {2, " ", 0, 7, false}, {3, "5101", 0, 200, true}};
    for (const auto& r : rows) {
        lines.append();
        lines.setValue("line_no", r.line_no);
        lines.setValue("itemno", r.itemno);
        lines.setValue("tpricea", r.income);
        lines.setValue("tpriceb", r.expense);
    }
    int i = 0;
    for (lines.goTop(); !lines.eof(); lines.skip(), ++i) EXPECT_EQ(keepCashLine(lines), rows[i].kept) << i;
    const EntryTotals t = entryTotals(lines);
    EXPECT_EQ(t.tpricea, 501);
    EXPECT_EQ(t.tpriceb, 207);
}

TEST_F(CashPostingTest, ASupplierPaymentIsRefusedAsPostedBeforeItsSettingsAreChecked) {
    CashPosting sup = receipt(PostingTrigger::Button);
    sup.source = CashSource::SupplierPayment;
    sup.document = "K00001";
    CashPosting rec = receipt(PostingTrigger::Button);
    post(sup);
    post(rec);
    options.manualNumbering = true;
    sup.itemno = rec.itemno = " ";
    CashPosting fresh = sup;
    fresh.document = "K00002";
    struct Case {
        const CashPosting& posting;
        const char* message;
    };
    const Case cases[] = {
        {sup, "S 此沖帳單已拋轉過，請確認"},          // posted: the first refusal
        {fresh, "S 欲拋轉收支單，請先設定為流水號"},  // then the numbering, then the account
        {rec, "S 欲拋轉收支單，請先設定為流水號"},    // a receipt checks its settings first
    };
    for (const Case& c : cases) EXPECT_EQ(cashPostingRefusal(f.db(), c.posting, options), c.message) << c.message;
}

// An account the charge items do not hold would post rows with no name that the
// reports' account ranges leave out; a posted row says what it came from.
TEST_F(CashPostingTest, EachSourcePostsOnlyToAnAccountOnFileAndDescribesItsRow) {
    struct Case {
        CashSource source;
        const char* document;
        const char* rem;  // as the document hands it on
        const char* described;
    };
    const Case cases[] = {
        {CashSource::Receipt, "I00001", "", "沖帳單I00001 王小明"},
        {CashSource::Prepayment, "P00001", "", "預收單P00001 王小明"},
        {CashSource::SupplierPayment, "K00001", "大同汽車材料有限公司", "大同汽車材料有限公司"},
    };
    for (const Case& c : cases) {
        CashPosting p = receipt();
        p.source = c.source;
        p.document = c.document;
        p.rem = c.rem;
        p.itemno = "0000000000";  // what a new folder's settings once held
        EXPECT_EQ(cashPostingRefusal(f.db(), p, options), "S 收支科目代號 0000000000 不在科目資料中,請至系統參數設定中確認")
            << c.document;
        EXPECT_THROW(post(p), CashPostingError) << c.document;
        p.itemno = "4101";
        const QString no = post(p);
        EXPECT_EQ(text("SELECT rem FROM rc.cashi WHERE tradeno = '" + no + "'"), QString::fromUtf8(c.described)) << c.document;
        EXPECT_EQ(text("SELECT k.itemname FROM rc.cashi i JOIN rc.costi k ON k.itemno = i.itemno WHERE i.tradeno = '" + no + "'"),
                  "租金收入");
    }
    EXPECT_EQ(f.scalar("SELECT count(*) FROM rc.cashi WHERE itemno = '0000000000'").toInt(), 0);
}
