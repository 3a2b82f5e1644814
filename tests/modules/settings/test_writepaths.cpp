// The writes that are not one document's save, each failing part-way: the whole
// write rolls back and the clerk is told as a save's failure is told.
#include "modules/cashbook/cashposting.h"
#include "modules/communication/messages.h"
#include "modules/orderentry/serverdata.h"
#include "modules/settings/address.h"
#include "schema/ts/ts.h"
#include "services/messages.h"
#include "tests/support/databases.h"
#include "tests/support/runtimefixture.h"

#include <functional>

using namespace zv;

namespace {

// Puts several kinds of write through the same failure and checks that none leaves a trace on
// file. Each Write entry brings its starting rows, the table and event to fail, a query that
// condenses the affected tables to one text, and a function that runs the write and returns the
// message. The loop sets up, takes the text, arms a temporary trigger, runs the write, drops the
// trigger and compares. The entries share one connection and one set of databases, so rows set up
// by one entry are still there for the next.
class WritePaths : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        test::makeDatabases();
        schema::ensureOrderEntryTables(db());
    }
    db::Database& db() { return *Runtime::instance().database(); }
    QString text(const QString& sql) { return db().scalar(sql).toString(); }
};

struct Write {
    const char* name;
    QStringList setup;  // rows on file before
    // The statement of the write that fails, after the others have run.
    QString failingTable, failingEvent;
    // What the write may change, as one text.
    QString stored;
    // Runs the write and answers what the clerk is told.
    std::function<QString(db::Database&)> run;
    QString told;  // how that begins
};

// As a message shows it, without its kind letter.
const QString kSaveFailed = QStringLiteral("存檔不成功!請檢查及重新輸入!(01111111111)\n");

TEST_F(WritePaths, AWriteFailingPartWayLeavesTheDatabasesAsTheyWereAndSaysSo) {
    using communication::MessageInput;
    const QDateTime now(QDate(2026, 5, 4), QTime(9, 30));
    const QVector<Write> writes = {
        {"a message left on a pending call",
         {"INSERT INTO cr.svevent (tradeno, askmemo) VALUES ('M1', 'missed')"},
         "svevent",
         "UPDATE",
         "SELECT group_concat(tradeno || askmemo) FROM cr.svevent",
         [&](db::Database& d) {
             // The row M1 from the setup has to exist, because an UPDATE that matches no row would
             // never fire the trigger.
             const db::SaveOutcome r = communication::recordMessage(d, "M1", true, MessageInput{"call back", "E01"}, now);
             reportSave("留言", r);
             return lastMessage();
         },
         kSaveFailed},
        {"a cash posting by its button",
         {"INSERT INTO rc.rcashin (cashino) VALUES ('I00001')", "INSERT INTO rc.costi (itemno) VALUES ('4101')"},
         "rcashin",
         "UPDATE",
         "SELECT (SELECT count(*) FROM rc.cash) || '/' || (SELECT count(*) FROM rc.cashi) || '/' || "
         "(SELECT coalesce(cashno, '') FROM rc.rcashin)",
         [](db::Database& d) {
             // The expected text is 0/0/ before and after: no row in cash, none in cashi, and a
             // blank cashno. Rows the posting adds to the first two before its UPDATE of rcashin
             // would show up in the counts if they survived.
             const cashbook::CashPosting p{.source = cashbook::CashSource::Receipt,
                                           .trigger = cashbook::PostingTrigger::Button,
                                           .document = "I00001",
                                           .date = QDate(2026, 5, 4),
                                           .amount = 500,
                                           .itemno = "4101"};
             // The number comes from this function and is C001, so the posting depends on no
             // number sequence on file. The message is taken from the result, not from the
             // messages shown.
             return cashbook::postCashEntryByButton(d, p, {}, [](db::Database&, const QDate&) { return QString("C001"); })
                 .message;
         },
         QStringLiteral("S存檔不成功,請重存!\n")},
        {"the second screen's line",
         {},
         "scr2_datai",
         "INSERT",
         "SELECT count(*) FROM st.scr2_datai",
         [&](db::Database& d) {
             reportSave("客顯", orderentry::insertRow(d, "scr2_datai", {{"goodname2", "tea"}, {"pkno", 1}}));
             return lastMessage();
         },
         kSaveFailed},
        {"a touch screen's write of several rows",
         {},
         "scr2_data",
         "INSERT",
         "SELECT (SELECT count(*) FROM st.scr2_datai) || '/' || (SELECT count(*) FROM st.scr2_data)",
         [&](db::Database& d) {
             const orderentry::TableSource src{d};
             try {
                 // The first insert succeeds and the second fails, so the count of scr2_datai is
                 // the part that proves the rollback: a row kept from the first insert would turn
                 // 0/0 into 1/0.
                 src.atomically([&] {
                     src.insert("scr2_datai", {{"goodname2", "tea"}, {"pkno", 1}});
                     src.insert("scr2_data", {{"scr_line1", "tea"}});
                     return true;
                 });
             } catch (const orderentry::ServerWriteError&) {
                 return lastMessage();
             }
             // Reached only if no ServerWriteError came out of atomically. The text does not begin
             // with the expected message, so the check on told then fails.
             return QString("(stored)");
         },
         kSaveFailed},
        {"new address nodes",
         {},
         "addr",
         "INSERT",
         "SELECT count(*) FROM st.addr",
         [](db::Database& d) {
             // Two nodes go in with one call. The trigger lets the first through and fails the
             // second, so an unchanged count shows that the first was taken back too.
             return settings::saveAddressNodes(d, {},
                                               {{{}, QStringLiteral("臺北市"), {}, {}}, {{}, QStringLiteral("新北市"), {}, {}}})
                 .message;
         },
         QStringLiteral("S存檔不成功,請重存!\n")},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.name);
        for (const QString& sql : w.setup) db().exec(sql);
        // Taken after the setup rows and before the trigger, so that the comparison covers the
        // write alone.
        const QString before = text(w.stored);
        // The second time the write reaches that table's statement, or the first
        // when it has only one, the disk fails it.
        db().exec("CREATE TEMP TABLE IF NOT EXISTS reached (n INTEGER)");
        // The table outlives one pass of the loop, so it is emptied to let every write count from
        // zero.
        db().exec("DELETE FROM temp.reached");
        // The trigger fires once per row and adds its own row before counting. With a limit of 2
        // the first addr row counts 1 and passes, the second counts 2 and aborts. ABORT undoes
        // only the statement it stops and leaves an open transaction open, so taking back the
        // earlier statements is left to the write under test.
        db().exec(QString("CREATE TEMP TRIGGER fault BEFORE %1 ON %2 BEGIN "
                          "INSERT INTO reached VALUES (1); "
                          "SELECT RAISE(ABORT, 'the disk failed') WHERE (SELECT count(*) FROM reached) >= %3; END")
                      .arg(w.failingEvent, w.failingTable)
                      .arg(w.failingTable == "addr" ? 2 : 1));
        const QString told = w.run(db());
        // Dropped before the next pass, which creates a trigger of the same name and would
        // otherwise fail; it could also disturb that entry's setup.
        db().exec("DROP TRIGGER temp.fault");
        // The comparison below reads through the same connection and would see uncommitted rows as
        // well, so an open transaction has to be ruled out separately.
        EXPECT_FALSE(db().inTransaction());
        EXPECT_EQ(text(w.stored), before);
        EXPECT_TRUE(told.startsWith(w.told)) << told.toStdString();
        EXPECT_GT(told.size(), w.told.size()) << "the cause follows";
    }
}

}  // namespace
