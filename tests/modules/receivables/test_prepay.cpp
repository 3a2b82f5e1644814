/*
 * Checks how a prepayment moves its customer's balance and its cash-book entry. Rows go straight
 * into a test database, and the posting functions are then called with the version stored before,
 * if there was one, and the version now saved. The saves and deletions run inside a transaction,
 * as balance, entry and back link have to change together. The prepayment row must exist before it
 * is posted, because the entry's number is written back to it. The last test runs the entry rules
 * alone on a bare header.
 */
#include "modules/receivables/prepay.h"
#include "ui/interaction.h"
#include "schema/rc/rc.h"
#include "tests/schema/st/stfolder.h"

#include <gtest/gtest.h>

using namespace zv;
using namespace zv::receivables;

namespace {

Decimal d(const char* s) { return Decimal::fromString(s); }

// Two customers, one deposit account and the helpers the posting tests share. The test framework
// builds a new fixture for each test, so balances and cash-book numbers start over each time.
class Prepay : public ::testing::Test {
protected:
    void SetUp() override {
        // Must run before the insert into rc.costi below, which needs the rc tables in this same
        // database.
        schema::_indexrc(st.db());
        st.db().exec("INSERT INTO st.ctm (ctmno, ctmname) VALUES ('A', 'Ace Travel'), ('B', 'Bay Tours')");
        st.db().exec("INSERT INTO rc.costi (itemno, itemname) VALUES ('4101', 'Deposits')");
    }
    Decimal prepay(const char* code) {
        // Balances are stored as whole ten-thousandths, so a stored 17000000 reads as 1700.
        return Decimal::fromUnits(st.db().scalar("SELECT prepay FROM st.ctm WHERE ctmno = ?1", {code}).toLongLong(), 4);
    }
    // Moves the balance only: no row is written to st.preout and no cash-book options are passed.
    // An empty stored version stands for a new prepayment.
    void save(const std::optional<Prepayment>& stored, const Prepayment& now, int decimals = 0) {
        st.inTransaction([&](db::Database& db) { postPrepaymentSave(db, stored, now, decimals); });
    }
    // A prepayment as the window writes its row before the postings run.
    Prepayment stored(const char* no, const char* ctmno, int amount) {
        // Amounts and rate are bound as ten-thousandths, so the rate 10000 means 1. The whole
        // amount is paid by cheque, as ?3 fills both preamt and chkpay.
        st.db().exec(
            "INSERT INTO st.preout (cashino, ctmno, preamt, exrate, checkno, cashdate, paybank, chkpay) "
            "VALUES (?1, ?2, ?3, 10000, 'CHK9', '2024-03-08', 'First Bank of the Harbour District', ?3)",
            {no, ctmno, qint64(amount) * 10000});
        return *readPrepayment(st.db(), no);
    }
    int count(const char* table) { return st.db().scalar(QString("SELECT count(*) FROM rc.%1").arg(table)).toInt(); }
    // The options under which the save itself posts to the cash book. Tests copy them and change
    // one setting to reach another case.
    PrepayCashOptions atSave() {
        PrepayCashOptions o;
        o.cashBook = true;
        o.posting = 1;
        o.account = "4101";
        o.workingDate = QDate(2024, 3, 9);
        return o;
    }
    // Stands in for the cash book's own numbering: C00001, C00002 and so on, whatever the date, so
    // that tests can name the entry they expect.
    cashbook::NumberTaker numbers = [this](db::Database&, const QDate&) {
        return QString("C%1").arg(++taken, 5, 10, QChar('0'));
    };
    int taken = 0;
    test::StFolder st;
};

}  // namespace

TEST(PrepayTotals, TotalAndClearingDate) {
    EXPECT_EQ(preamt({1000, 0, 0, 500, 200}), 1700);
    EXPECT_EQ(preamt({100, 50, 0, 0, 10}), 160);
    EXPECT_EQ(pcashdate({2024, 1, 30}, 5), QDate(2024, 2, 4));
    EXPECT_FALSE(pcashdate({}, 5).isValid());
    // Amount times rate, rounded to the decimals given: 100.56 at rate 1 with one decimal is
    // 100.6, and 100 at 30.5 with none is 3050.
    EXPECT_EQ(prepayContribution({"P1", "A", d("100.56"), 1, ""}, 1), d("100.6"));
    EXPECT_EQ(prepayContribution({"P1", "A", 100, d("30.5"), ""}, 0), 3050);
}

TEST_F(Prepay, SavesAndDeletionsMoveTheCustomersBalance) {
    const Prepayment first{"P1", "A", 1700, 1, ""};
    save(std::nullopt, first);
    EXPECT_EQ(prepay("A"), 1700);

    Prepayment edited = first;
    edited.preamt = 1200;
    // The stored version is taken off and the new one put on, a net change of 1200 - 1700 = -500.
    save(first, edited);
    EXPECT_EQ(prepay("A"), 1200);

    Prepayment moved = edited;
    moved.ctmno = "B";
    moved.preamt = 1700;
    // With a changed customer the two halves land on different balances: 1200, the old amount,
    // leaves A and 1700, the new one, goes to B.
    save(edited, moved);
    EXPECT_EQ(prepay("A"), 0);
    EXPECT_EQ(prepay("B"), 1700);

    save(std::nullopt, {"P2", "", 500, 1, ""});  // no customer: no balance moves
    st.inTransaction([&](db::Database& db) { postPrepaymentDelete(db, moved, 0); });
    EXPECT_EQ(prepay("B"), 0);
}

TEST_F(Prepay, TheStoredVersionIsReadByNumber) {
    st.db().exec("INSERT INTO st.preout (cashino, ctmno, preamt, exrate, cashno) VALUES ('P1', 'A', 17000000, 10000, 'C1')");
    const auto p = readPrepayment(st.db(), "P1");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->ctmno, "A");
    EXPECT_EQ(p->preamt, 1700);
    EXPECT_EQ(p->exrate, 1);
    EXPECT_EQ(p->cashno, "C1");
    // An unknown number gives an empty result, so callers must test it before reading through it.
    EXPECT_FALSE(readPrepayment(st.db(), "P9"));
}

TEST_F(Prepay, PostingAtSaveMakesOneCashBookEntry) {
    const Prepayment p = stored("P1", "A", 1700);
    const PrepayCashOptions o = atSave();
    EXPECT_FALSE(prepaySaveRefusal(st.db(), p, o).refused());
    QString cashno;
    st.inTransaction([&](db::Database& db) { cashno = postPrepaymentSave(db, std::nullopt, p, 0, o, numbers); });
    EXPECT_EQ(cashno, "C00001");
    // The number is also written to the prepayment's row; that link is how the entry is found
    // again later.
    EXPECT_EQ(readPrepayment(st.db(), "P1")->cashno, "C00001");
    EXPECT_EQ(prepay("A"), 1700);
    EXPECT_EQ(count("cash"), 1);
    db::Statement line = st.db().prepare(
        "SELECT h.datadate, h.tpricea, h.cashino, l.line_no, l.itemno, l.tpricea, l.checkno, l.paybank, l.ctmname "
        "FROM rc.cash h JOIN rc.cashi l ON l.tradeno = h.tradeno");
    ASSERT_TRUE(line.step());
    EXPECT_EQ(line.columnText(0), "2024-03-09");  // the working date, not the day received
    // The prepayment keeps four decimals and the cash book two, so 1700 is 17000000 there and
    // 170000 here.
    EXPECT_EQ(line.columnInt(1), 170000);         // two decimals in the cash book
    EXPECT_EQ(line.columnText(2), "P1");
    EXPECT_EQ(line.columnInt(3), 10);
    EXPECT_EQ(line.columnText(4), "4101");
    EXPECT_EQ(line.columnInt(5), 170000);
    EXPECT_EQ(line.columnText(6), "CHK9");
    EXPECT_EQ(line.columnText(7), "First Bank of the Harbour District");  // as wide as the prepayment's
    EXPECT_EQ(line.columnText(8), "Ace Travel");
    EXPECT_FALSE(line.step());

    // Saved again after an edit: no second entry; the first follows the new total.
    Prepayment edited = *readPrepayment(st.db(), "P1");
    edited.preamt = 1200;
    // p was read before the first posting and edited after it, so only edited carries C00001. The
    // header and the line of that entry must both come down to 1200.
    st.inTransaction([&](db::Database& db) { postPrepaymentSave(db, p, edited, 0, o, numbers); });
    EXPECT_EQ(prepay("A"), 1200);
    EXPECT_EQ(count("cash"), 1);
    EXPECT_EQ(st.db().scalar("SELECT tpricea FROM rc.cash").toLongLong(), 120000);
    EXPECT_EQ(st.db().scalar("SELECT tpricea FROM rc.cashi").toLongLong(), 120000);

    // Deleted: the balance comes off and the entry goes with its line.
    st.inTransaction([&](db::Database& db) { postPrepaymentDelete(db, edited, 0); });
    EXPECT_EQ(prepay("A"), 0);
    EXPECT_EQ(count("cash") + count("cashi"), 0);
}

TEST_F(Prepay, RefusedPostingsStopTheSaveBeforeAnythingMoves) {
    const Prepayment p = stored("P1", "A", 500);
    PrepayCashOptions manual = atSave();
    manual.numbering.manualNumbering = true;
    PrepayCashOptions noAccount = atSave();
    noAccount.account = "";
    Prepayment blank = p;
    blank.cashino = "";
    PrepayCashOptions none = manual;
    // Manual numbering is still set here, yet nothing is refused: the cash-book checks apply only
    // when the save does the posting.
    none.posting = 2;  // posted only by the button: the save is not refused
    using Kind = PrepayRefusal::Kind;
    const struct {
        const char* what;
        Prepayment prepayment;
        PrepayCashOptions options;
        bool numberAtSave;
        Kind kind;
        QString message;
    } cases[] = {
        {"manual cash-book numbering", p, manual, false, Kind::CashBook, QStringLiteral("S 欲拋轉收支單，請先設定為流水號")},
        {"no account", p, noAccount, false, Kind::CashBook, QStringLiteral("S預收科目代號未設定，請確認")},
        {"blank number", blank, atSave(), false, Kind::BlankNumber, QStringLiteral("S 預收單號不可為空白。")},
        // The number the save takes is no refusal; the cash book is still asked.
        {"blank number taken at the save", blank, atSave(), true, Kind::None, QString()},
        {"blank number taken at the save, no account", blank, noAccount, true, Kind::CashBook,
         QStringLiteral("S預收科目代號未設定，請確認")},
        {"posted by the button only", p, none, false, Kind::None, QString()},
    };
    for (const auto& c : cases) {
        // The kind is checked along with the text, as it separates a blank prepayment number from
        // a cash-book setting that prevents posting.
        const PrepayRefusal r = prepaySaveRefusal(st.db(), c.prepayment, c.options, c.numberAtSave);
        EXPECT_EQ(r.kind, c.kind) << c.what;
        EXPECT_EQ(r.message, c.message) << c.what;
    }

    // Refused inside the transaction all the same: the balance rolls back with it.
    st.db().begin();
    // The transaction is opened by hand so that the test can catch the exception first and then
    // roll back itself.
    EXPECT_THROW(postPrepaymentSave(st.db(), std::nullopt, p, 0, manual, numbers), db::DbError);
    st.db().rollback();
    EXPECT_EQ(prepay("A"), 0);
    EXPECT_EQ(count("cash"), 0);
}

TEST_F(Prepay, TheButtonPostsOnceUntilTheEntryIsGone) {
    stored("P1", "B", 300);
    PrepayCashOptions o = atSave();
    o.posting = 2;
    PostingOutcome r = postPrepaymentByButton(st.db(), "P1", o, numbers);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("S存檔成功!"));
    EXPECT_EQ(readPrepayment(st.db(), "P1")->cashno, r.cashno);
    // The second press finds the link left by the first and posts nothing.
    r = postPrepaymentByButton(st.db(), "P1", o, numbers);
    EXPECT_EQ(r.message, QStringLiteral("S 此預收單已拋轉，請確認"));
    // Once link and entry are both gone the button may post again, and the count of 1 below is the
    // new entry alone.
    st.inTransaction([&](db::Database& db) {
        cashbook::clearBackLink(db, "C00001");
        cashbook::deleteCashEntry(db, "C00001");
    });
    EXPECT_TRUE(postPrepaymentByButton(st.db(), "P1", o, numbers).ok);
    EXPECT_EQ(count("cash"), 1);
}

// The prepayment's rules over a bare header with no window: the total of the amounts,
// and a negative amount refused where it was entered.
TEST(PrepaymentRules, TheTotalFollowsTheAmountsAndANegativeOneIsRefusedWhereEntered) {
    test::StFolder st;
    auto ui = std::make_shared<ScriptedInteraction>();
    // The interaction installed before is kept and put back at the end, so that later tests do not
    // talk to this one's script.
    const auto before = Interaction::install(ui);
    db::Cursor h("preout_v", {db::C("cashino", 10), db::N("cashpay", 14, 4), db::N("chkpay", 14, 4), db::N("ttpay", 14, 4),
                              db::N("crdpay", 14, 4), db::N("subpay", 14, 4), db::N("preamt", 14, 4)});
    h.append();
    fw::Document doc(st.db(), h);
    // The cases build on one header, so their order matters: 100, then 150.5, then 160.5. The
    // refused -30 becomes 0 and leaves 160.5; the last case wipes the 100 in cashpay, leaving
    // 60.5.
    const struct {
        const char* field;
        const char* entered;
        const char* kept;  // what the field holds after the rule
        const char* total;
        bool refused;
    } cases[] = {
        {"cashpay", "100", "100", "100", false}, {"chkpay", "50.5", "50.5", "150.5", false},
        {"subpay", "10", "10", "160.5", false},  {"crdpay", "-30", "0", "160.5", true},
        {"ttpay", "0", "0", "160.5", false},     {"cashpay", "-0.0001", "0", "60.5", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.entered);
        ui->shown.clear();
        doc.set(c.field, QVariant::fromValue(d(c.entered)));
        // Refusal comes before the total; the other way round, -30 would be added in and give
        // 130.5.
        prepayment::refuseNegative(doc, c.field);
        prepayment::total(doc);
        EXPECT_EQ(h.decimal(c.field), d(c.kept));
        EXPECT_EQ(h.decimal("preamt"), d(c.total));
        EXPECT_EQ(ui->shown.size(), c.refused ? 1u : 0u);
        // A refusal asks for the focus to return to its own field. An accepted amount must find no
        // request, not even one left over from the case before.
        EXPECT_EQ(doc.takeFocusRequest(), c.refused ? QString(c.field) : QString());
    }
    Interaction::install(before);
}
