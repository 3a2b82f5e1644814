/*
 * Checks how customer messages are kept in cr.svevent, from the missed call to the closed item on
 * the board. A missed call inserts a row with a placeholder text, and a later message either fills
 * that row or, when none is pending, adds its own. Input is checked apart from storing, so a
 * caller has to run the check first. The boards are edited on a cursor, and a write-back then
 * carries a fixed set of fields to the row with the same number. A row that has vanished is
 * reported as a failed outcome and is not inserted again.
 */
#include "modules/communication/messages.h"
#include "tests/modules/vehicles/fixture.h"

using namespace zv;
using namespace zv::communication;

namespace {

// The 45 seconds show that the stored time is cut to minutes, 14:07. Adding 3600 seconds gives
// 15:07, which tells a new stamp from a kept one.
const QDateTime kNow(QDate(2026, 5, 4), QTime(14, 7, 45));

class MessageTest : public test::ModuleDataTest {
protected:
    void SetUp() override {
        ModuleDataTest::SetUp();
        // The two records differ in each field, so a value taken from the wrong table shows.
        // Neither telephone is the calling number used below, so the tests can tell which of the
        // two was stored.
        addRow("ctm", {{"ctmno", "C1"},
                       {"ctmname", QStringLiteral("王大明")},
                       {"addressc", "Road 1"},
                       {"tel1", "02-1111"},
                       {"fax1", "02-2222"},
                       {"attention", "Lee"},
                       {"email", "c1@x.tw"}});
        addRow("sup", {{"supno", "S1"},
                       {"supname", "Parts Ltd"},
                       {"addressc", "Road 9"},
                       {"tel1", "03-1"},
                       {"fax1", "03-2"},
                       {"attention", "Chen"},
                       {"email", "s1@x.tw"}});
    }

    // The stored message as "field=value" for the given fields.
    QStringList row(const QString& tradeno, const QStringList& fields) {
        // A number with no row gives an empty list, which fails any comparison with expected
        // fields. The field names go into the SQL as they are, so pass plain column names; only
        // the number is bound.
        QStringList out;
        db::Statement s = db().prepare(QString("SELECT %1 FROM cr.svevent WHERE tradeno = ?").arg(fields.join(", ")));
        s.bind(1, tradeno);
        if (!s.step()) return out;
        for (int i = 0; i < fields.size(); ++i) out << fields[i] + "=" + s.columnText(i);
        return out;
    }
    int count(const QString& table) { return db().scalar("SELECT count(*) FROM cr." + table).toInt(); }
};

// Expected lists are compared position by position and must keep this order. Both codes are listed
// so that each case also proves the other one blank.
const QStringList kShown = {"ctmno", "supno", "askmemo",   "ctmname", "tradedate", "tradetime", "address",
                            "tel",   "fax",   "attention", "email",   "salesno",   "svokdate"};

}  // namespace

TEST_F(MessageTest, AMissedCallLeavesOneRowThatTheMessageFillsLater) {
    struct Case {
        const char* what;
        Caller caller;
        QStringList missed;
    };
    // The telephone is the number that called, not the one on file: C1 has 02-1111 but the row
    // gets 0911000111. The remaining details come from the caller's record, and stay blank when
    // nobody matched.
    const Case cases[] = {
        {"a customer",
         {Caller::Kind::Customer, "C1"},
         {"ctmno=C1", "supno=", QStringLiteral("askmemo=未接來電"), QStringLiteral("ctmname=王大明"), "tradedate=2026-05-04",
          "tradetime=14:07", "address=Road 1", "tel=0911000111", "fax=02-2222", "attention=Lee", "email=c1@x.tw",
          "salesno=", "svokdate="}},
        {"a supplier",
         {Caller::Kind::Supplier, "S1"},
         {"ctmno=", "supno=S1", QStringLiteral("askmemo=未接來電"), "ctmname=Parts Ltd", "tradedate=2026-05-04",
          "tradetime=14:07", "address=Road 9", "tel=0911000111", "fax=03-2", "attention=Chen", "email=s1@x.tw",
          "salesno=", "svokdate="}},
        {"a caller that matched nobody",
         {},
         {"ctmno=", "supno=", QStringLiteral("askmemo=未接來電"), "ctmname=", "tradedate=2026-05-04", "tradetime=14:07",
          "address=", "tel=0911000111", "fax=", "attention=", "email=", "salesno=", "svokdate="}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The steps after the loop rely on these numbers: M1 is the customer, M2 the supplier, M3
        // the unknown caller.
        const QString no = QString("M%1").arg(++n);
        recordMissedCall(db(), no, c.caller, "0911000111", kNow);
        EXPECT_EQ(row(no, kShown), c.missed);
    }
    EXPECT_EQ(count("svevent"), 3);

    // The customer's message fills its pending row; no second row is made.
    MessageInput in{QStringLiteral("請回電"), "E01", QDate(2026, 5, 6), {Caller::Kind::Customer, "C1"}};
    ASSERT_TRUE(checkMessage(in, false));
    // The message comes an hour later, yet the row keeps the call's time, 14:07. The telephone
    // does change, from the calling number to the 02-1111 on file.
    ASSERT_TRUE(recordMessage(db(), "M1", true, in, kNow.addSecs(3600)).ok);
    EXPECT_EQ(row("M1", kShown),
              QStringList({"ctmno=C1", "supno=", QStringLiteral("askmemo=請回電"), QStringLiteral("ctmname=王大明"),
                           "tradedate=2026-05-04", "tradetime=14:07", "address=Road 1", "tel=02-1111", "fax=02-2222",
                           "attention=Lee", "email=c1@x.tw", "salesno=E01", "svokdate=2026-05-06"}));

    // The unlisted-caller window fills its row with what was typed, dated now.
    MessageInput unknown{"Call back", "E02", QDate(2026, 5, 7), {}, "Mr Wu", "Road 5", "0911000111"};
    ASSERT_TRUE(recordMessage(db(), "M3", true, unknown, kNow.addSecs(3600)).ok);
    EXPECT_EQ(row("M3", kShown), QStringList({"ctmno=", "supno=", "askmemo=Call back", "ctmname=Mr Wu", "tradedate=2026-05-04",
                                              "tradetime=15:07", "address=Road 5", "tel=0911000111",
                                              "fax=", "attention=", "email=", "salesno=E02", "svokdate=2026-05-07"}));
    EXPECT_EQ(count("svevent"), 3);

    // Without a pending row the message makes a row of its own; a pending row that is
    // gone is reported, not filled.
    ASSERT_TRUE(recordMessage(db(), "M4", false, in, kNow).ok);
    EXPECT_EQ(row("M4", {"ctmno", "tradedate", "tradetime", "tel"}),
              QStringList({"ctmno=C1", "tradedate=2026-05-04", "tradetime=14:07", "tel=02-1111"}));
    // M9 was never recorded, so the claim of a pending row is false. The count below stays at M1
    // to M4, which shows that no row was made in its place.
    const db::SaveOutcome gone = recordMessage(db(), "M9", true, in, kNow);
    EXPECT_FALSE(gone.ok);
    EXPECT_TRUE(gone.refused);
    EXPECT_EQ(gone.message, QStringLiteral("S 此來電記錄已不在檔內,留言未存"));
    EXPECT_EQ(count("svevent"), 4);
}

TEST_F(MessageTest, TheDialogsRefuseIncompleteMessages) {
    struct Case {
        MessageInput in;
        bool manual;
        const char* message;
    };
    // The first case has both text and salesperson, so only the manual numbering can refuse it. In
    // the second, a text of blanks counts as none.
    const Case cases[] = {
        {{"text", "E01"}, true, "留言單號要設定為流水號"},
        {{"  ", "E01"}, false, "未輸入留言內容"},
        {{"text", ""}, false, "未輸入轉交業務"},
    };
    for (const auto& c : cases) {
        ui->shown.clear();
        EXPECT_FALSE(checkMessage(c.in, c.manual));
        ASSERT_EQ(ui->shown.size(), 1u);
        EXPECT_EQ(ui->shown[0].text, QString::fromUtf8(c.message));
    }
}

TEST_F(MessageTest, BoardWriteBacksSetTheirFieldsByNumberAndReportAMissingRow) {
    // The sizes are pinned, so a field added to or dropped from either list has to be changed here
    // too.
    EXPECT_EQ(todoWriteBackFields().size(), 19);
    EXPECT_EQ(messageWriteBackFields().size(), 80);
    EXPECT_FALSE(messageWriteBackFields().contains("tradeno"));
    EXPECT_FALSE(messageWriteBackFields().contains("quottext"));
    EXPECT_TRUE(messageWriteBackFields().contains("clsdate"));

    // W2 is there to show that a write-back changes only the row with the cursor's number, and
    // that an open item stays on the board.
    db().exec(
        "INSERT INTO cr.wkmsg (tradeno, wksub, tradetime, okmark) VALUES ('W1', 'old', '09:00:00', 0), "
        "('W2', 'other', '', 0)");
    db::DataSession s("board", &db());
    db::Cursor& todo = s.openView("wkmsg_tv");
    // The edits and the write-back work on the cursor's current row, so it has to stand on W1
    // first.
    ASSERT_TRUE(todo.locate([](const db::Cursor& c) { return c.text("tradeno") == "W1"; }));
    todo.setValue("wksub", "new subject");
    todo.setValue("okmark", 1);
    todo.setValue("tradetime", "23:59:59");  // shown only: not written back
    EXPECT_TRUE(writeBackTodo(db(), todo).ok);
    EXPECT_EQ(db().scalar("SELECT wksub || '/' || okmark || '/' || tradetime FROM cr.wkmsg WHERE tradeno = 'W1'").toString(),
              "new subject/1/09:00:00");
    EXPECT_EQ(db().scalar("SELECT wksub FROM cr.wkmsg WHERE tradeno = 'W2'").toString(), "other");
    EXPECT_EQ(s.openView("wkmsg_tv", "requeried").count(), 1);  // the closed item leaves the board

    recordMissedCall(db(), "M1", {Caller::Kind::Customer, "C1"}, "0911", kNow);
    db().exec("UPDATE cr.svevent SET quottext = 'kept' WHERE tradeno = 'M1'");
    db::Cursor& board = s.openView("svevent_tv");
    ASSERT_EQ(board.count(), 1);
    board.setValue("wksos", "done");
    board.setValue("quottext", "changed on the board");
    // The tick sets the mark and the date on the cursor; they reach the table with the write-back
    // that follows. The text changed in quottext does not, as that field is not in the list.
    tickMessageClosed(board, true, QDate(2026, 5, 5));
    EXPECT_TRUE(writeBackMessage(db(), board).ok);
    EXPECT_EQ(db().scalar("SELECT wksos || '/' || clsmark || '/' || clsdate || '/' || quottext FROM cr.svevent").toString(),
              "done/1/2026-05-05/kept");
    EXPECT_EQ(s.openView("svevent_tv", "requeried").count(), 0);

    // Reopening keeps the closing date; a closing date already there stays.
    tickMessageClosed(board, false, QDate(2026, 5, 9));
    // The date passed in counts only while the closing date is empty: 5 May survives both the
    // reopening and the second closing on 9 May.
    EXPECT_EQ(board.date("clsdate"), QDate(2026, 5, 5));
    tickMessageClosed(board, true, QDate(2026, 5, 9));
    EXPECT_EQ(board.date("clsdate"), QDate(2026, 5, 5));

    // The row was deleted since the board's query: nothing is written, and the caller
    // learns it.
    db().exec("DELETE FROM cr.svevent");
    // The cursor still holds the deleted row. The count of 0 below shows that the write-back does
    // not bring it back.
    const db::SaveOutcome r = writeBackMessage(db(), board);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("S 此留言已不在檔內,未能存檔"));
    EXPECT_EQ(count("svevent"), 0);
}
