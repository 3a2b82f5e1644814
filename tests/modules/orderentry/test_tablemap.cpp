// The table map through its table buttons: a table opened under the ordering mark,
// moved, split and joined again, and bound, with the tables' rows after each step.
#include "modules/orderentry/menudata.h"
#include "modules/orderentry/tablemap.h"
#include "schema/ts/ts.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/interaction.h"
#include "services/runtime.h"
#include "services/settings.h"
#include "tests/modules/orderentry/tablefinger.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/tablerows.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QRect>
#include <QSpinBox>

// googletest finds this overload by argument lookup because QString lives in the global namespace,
// so a failed comparison prints the text instead of raw bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace zv::test {

using namespace orderentry;

// Every test starts from four unoccupied tables, T01 to T04 with keys 1 to 4 in area A, and a
// clock standing at 12:00. Expectations are read from the rows through row(), state() and field(),
// and from the buttons through map, so a test can tell a missing write from a missing repaint.
class TableMapTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        createDeclaredDatabases();
        schema::ensureOrderEntryTables(db());
        // Seat times and time bars are computed from this clock; the "12:00" and the bar widths
        // expected below depend on it.
        Clock::fix(QDateTime(QDate(2024, 6, 3), QTime(12, 0)));
        env().set("_xnowuser", "u1");
        // The ordering test deletes this row later to show that an order needs a staff number.
        addRow("psusermark", {{"logno", "u1"}, {"salesno", "S01"}});
        setmark("8", 369, 1, "1");  // staff from the login user
        for (int k = 1; k <= 4; ++k) table("A", k, QString("T%1").arg(k, 2, 10, QChar('0')));
    }
    void TearDown() override {
        // The map goes before the base class takes the runtime down. A test that never calls
        // open() leaves it null, and deleting null does nothing.
        delete map;
        Clock::release();
        RuntimeTest::TearDown();
    }
    static db::Database& db() { return *Runtime::instance().database(); }
    // Keys double as line numbers and set the position: key 2 stands at left 10 + 120 * 1 = 130,
    // and a width of 100 leaves a gap of 20 to the next table.
    static void table(const QString& area, int pkno, const QString& no, const QVariantMap& more = {}) {
        QVariantMap r{{"areano", area}, {"pkno", pkno},   {"line_no", pkno}, {"tableno", no}, {"tbleft", 10 + 120 * (pkno - 1)},
                      {"tbtop", 20},    {"tbwidth", 100}, {"tbheight", 80},  {"usetime", 120}};
        // insert() replaces an existing key, so a column given in more overrides its default
        // above.
        for (auto it = more.begin(); it != more.end(); ++it) r.insert(it.key(), it.value());
        addRow("tstable", r);
    }
    // The map is created here and not in SetUp, so a test can add tables and settings before the
    // first painting.
    void open() {
        map = new TableMap;
        map->open();
        QApplication::processEvents();
    }
    void click(int pkno) { touchTable(map, pkno); }
    // Reads the database afresh on each call and never asks the map. A missing row becomes an
    // empty one whose state is blank, so tests that care whether a row exists ask byKey()
    // directly.
    TableRow row(int pkno, const QString& area = "A") { return DiningTables(db()).byKey(area, pkno).value_or(TableRow()); }
    QString state(int pkno, const QString& area = "A") { return row(pkno, area).value("nowcond").toString(); }
    int field(int pkno, const char* f) { return int(row(pkno).value(f).value<Decimal>().toInt64()); }
    // The dialog runs inside the click that opens it, so its answer has to be prepared before that
    // click.
    void seatWith(int persons) { seatingWith(*ui, persons); }

    TableMap* map = nullptr;
};

TEST_F(TableMapTest, OrderTakingSeatsATableUnderTheOrderingMarkAndRefusesWhatItMust) {
    // Tables 5, 6 and 7 each carry a single obstacle: reserved, settled but not cleared, and
    // marked by another station. Each refusal below therefore has one possible cause.
    table("A", 5, "T05", {{"nowcond", kReserved}});
    table("A", 6, "T06", {{"nowcond", kSettled}});
    table("A", 7, "T07", {{"opmark", 1}, {"opuser", "OTHER"}});
    open();
    const QString me = env().text("_xsysrunid").trimmed();
    // The handler runs while click(1) is still on the stack, the one moment when the held mark can
    // be seen in the row.
    ui->onDialog("output4", [&](QDialog& d) {
        EXPECT_EQ(field(1, "opmark"), 1) << "the mark is held while the order is open";
        EXPECT_EQ(row(1).value("opuser").toString(), me);
        // Five is set and one press of "fewer" takes it to 4, the number the row and the button
        // must show afterwards.
        d.findChild<QSpinBox*>("inpeople")->setValue(5);
        d.findChild<QPushButton*>("fewer")->click();  // the finger's key
        d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return QDialog::Accepted;
    });
    // Returns only after the dialog has closed, so the checks below see the finished order and the
    // mark already given back.
    click(1);
    EXPECT_EQ(state(1), kDining);
    EXPECT_EQ(row(1).value("intime").toString(), "12:00");
    EXPECT_EQ(field(1, "inpeople"), 4);
    EXPECT_EQ(field(1, "opmark"), 0) << "given back when the order closes";
    EXPECT_EQ(DiningTables(db()).ordersOn("T01").size(), 1);
    EXPECT_EQ(map->button(1)->tbnowcond->text(), kDining);
    EXPECT_EQ(map->button(1)->tbinpno->text(), "4人");

    struct Refusal {
        int table;
        const char* message;
    } refusals[] = {{5, "本桌保留中,無法執行點餐作業!"}, {6, "請先清桌後,再行點餐!"}, {7, "目前此桌OTHER已在點餐中"}};
    // The loop uses the same open map, so each refusal must also leave the map ready for the next
    // click.
    for (const Refusal& r : refusals) {
        click(r.table);
        EXPECT_EQ(lastMessage(), r.message) << r.table;
    }
    EXPECT_EQ(ui->dialogsRun, QStringList({"output4"})) << "no refused table opens its order";
    // A refused click must not overwrite the holder's name in the mark.
    EXPECT_EQ(row(7).value("opuser").toString(), "OTHER");

    // Without a staff number the order does not open either.
    db().exec("DELETE FROM st.psusermark");
    click(2);
    EXPECT_EQ(lastMessage(), "請輸入正確的資訊");
    EXPECT_EQ(ui->dialogsRun.size(), 1);
}

// Works on DiningTables alone, with no map. Taking a mark has three outcomes: Taken when it was
// free, Own when the same station asks again, HeldElsewhere with the holder's name otherwise.
TEST_F(TableMapTest, TheOrderingMarkIsTakenByOneStationOnly) {
    DiningTables t(db());
    QString holder;
    EXPECT_EQ(t.takeMark("A", "T01", "one", &holder), DiningTables::Mark::Taken);
    EXPECT_EQ(t.takeMark("A", "T01", "two", &holder), DiningTables::Mark::HeldElsewhere);
    EXPECT_EQ(holder, "one");
    EXPECT_EQ(t.takeMark("A", "T01", "one", &holder), DiningTables::Mark::Own);
    t.releaseMark("A", "T01", "two");
    EXPECT_EQ(field(1, "opmark"), 1) << "only the holder gives it back";
    t.releaseMark("A", "T01", "one");
    EXPECT_EQ(field(1, "opmark"), 0);
}

// A move is two clicks in mode 3, first the occupied table, then the free one, with a question in
// between that a queued answer settles. Refusals are tried first, so the later success also shows
// that they left nothing behind.
TEST_F(TableMapTest, AMoveTakesEveryOrderAndTheStateToTheFreeTableOfThatAreaOnly) {
    // This row shares its number with the target T03 and its key with the source T01. A move that
    // looked up either without the area would change it.
    table("B", 1, "T03", {{"nowcond", kDining}, {"inpeople", 2}});  // same number, other area
    open();
    seatWith(3);
    click(1);
    // A second order on the same table, so that moving only the first one would be noticed.
    addRow("toutp", {{"tradeno", "SECOND"}, {"deskno", "T01"}});
    // Raw SQL writes amounts as whole numbers with four implied decimals: 500 * 10000 = 5000000.
    // addRow() takes the plain value instead.
    db().exec("UPDATE st.tstable SET tamount = 5000000 WHERE areano = 'A' AND pkno = 1");  // 500

    map->setMode(3);
    click(2);  // not dining, no order
    EXPECT_EQ(lastMessage(), "本桌無點餐資料,不須執行換桌作業!");
    // A refused move ends the mode, which is why setMode(3) is repeated before each attempt.
    EXPECT_EQ(map->pcmdtype, 0);
    // Seated elsewhere since the map was painted: the move is refused as it is written.
    db().exec("UPDATE st.tstable SET nowcond = '用餐中' WHERE areano = 'A' AND pkno = 4");
    map->setMode(3);
    click(1);
    // Queued before the second click, since the question is asked and answered within it.
    ui->answer(kYes);
    click(4);
    EXPECT_EQ(lastMessage(), "本桌不是空桌,無法執行換桌作業,請重新點選");
    // The refusal comes at the time of writing, so both the state and the two orders must still be
    // on the first table.
    EXPECT_EQ(state(1), kDining);
    EXPECT_EQ(DiningTables(db()).ordersOn("T01").size(), 2);

    map->setMode(3);
    click(1);
    // The first click only remembers the table and marks its button; nothing is written until the
    // second.
    EXPECT_EQ(map->poldpkno, 1);
    EXPECT_EQ(map->button(1)->border(), TableButton::Border::Chosen);
    ui->answer(kYes);
    click(3);
    EXPECT_EQ(lastMessage(), "換桌完成!");
    EXPECT_EQ(state(3), kDining);
    EXPECT_EQ(field(3, "inpeople"), 3);
    EXPECT_EQ(field(3, "tamount"), 500);
    EXPECT_EQ(state(1), "");
    // The source is emptied as well as the target filled: state and number of persons both go back
    // to blank and 0.
    EXPECT_EQ(field(1, "inpeople"), 0);
    EXPECT_EQ(DiningTables(db()).ordersOn("T03").size(), 2) << "every order on the table moves";
    EXPECT_EQ(state(1, "B"), kDining);
    EXPECT_EQ(int(row(1, "B").value("inpeople").value<Decimal>().toInt64()), 2) << "the other area is untouched";
    // Both buttons are checked without drawing the area again, so the move itself has to repaint
    // them.
    EXPECT_EQ(map->button(1)->tbnowcond->text(), "");
    EXPECT_EQ(map->button(3)->tbnowcond->text(), kDining);
    EXPECT_EQ(map->pcmdtype, 0);

    // To a table of another area: the first table is remembered with its area.
    table("B", 2, "B02");
    map->setMode(3);
    // Key 3 of area A now holds both orders. Area B has no key 3, so the remembered key alone
    // would not find it again.
    click(3);
    map->showArea("B");
    ui->answer(kYes);
    click(2);
    EXPECT_EQ(lastMessage(), "換桌完成!");
    EXPECT_EQ(state(2, "B"), kDining);
    EXPECT_EQ(state(3), "");
    EXPECT_EQ(DiningTables(db()).ordersOn("B02").size(), 2);
    EXPECT_EQ(state(1, "B"), kDining) << "T03 of area B was never the first table";
    map->showArea("A");

    // Another station ordering at the table: it is not moved.
    db().exec("UPDATE st.tstable SET nowcond = '用餐中', opmark = 1, opuser = 'OTHER' WHERE areano = 'A' AND pkno = 3");
    // The table gets an order of its own, so the refusal can only come from the other station's
    // mark and not from an empty table.
    addRow("toutp", {{"tradeno", "THIRD"}, {"deskno", "T03"}});
    map->showArea("A");
    map->setMode(3);
    click(3);
    EXPECT_EQ(lastMessage(), "桌位T03目前OTHER點餐中,無法執行此作業!");
    // The refused table is not kept as the first half of a move.
    EXPECT_EQ(map->poldpkno, 0);
}

// Splitting and undoing share mode 4: clicking an unsplit table asks for the number of parts,
// clicking a split main table asks whether to undo.
TEST_F(TableMapTest, SplitNumbersPartsAfterEveryKeyAndUndoWaitsForFreeParts) {
    // The area's counter stands at 20 although the highest key is 4. The parts must continue from
    // the counter, as 21 and 22, while their line numbers continue from the highest line, as 5 and
    // 6.
    addRow("tsarea", {{"areano", "A"}, {"imaxno", 20}});
    open();
    map->setMode(4);
    splittingInto(*ui, 2);
    click(2);
    EXPECT_EQ(lastMessage(), "T02拆桌作業完成!");
    // tablebind is 2 for a split table; the binding test below expects 1 for bound ones.
    EXPECT_EQ(field(2, "tablebind"), 2);
    EXPECT_EQ(field(2, "zvmark"), 1);
    // The main table names its own key, so the whole group can be found by one mpkno.
    EXPECT_EQ(field(2, "mpkno"), 2);
    for (int k : {21, 22}) {
        EXPECT_EQ(field(k, "sonmark"), 1) << k;
        EXPECT_EQ(field(k, "mpkno"), 2) << k;
        EXPECT_EQ(field(k, "line_no"), k - 16) << "after the area's last line 4";
        // ASSERT, because the next line dereferences the button.
        ASSERT_TRUE(map->button(k)) << k;
        EXPECT_EQ(map->button(k)->objectName(), QString("Tablebtn%1").arg(k));
    }
    EXPECT_EQ(row(21).value("tableno").toString(), "T02-1");
    // The group keeps to the main table's place (130,20 100x80): it covers no neighbour.
    QRect group;
    // group starts as a null rectangle, which intersects nothing, so the main table always passes.
    // It then grows into the bounding box of the tables seen so far, which is stricter than
    // comparing them in pairs.
    for (int k : {2, 21, 22}) {
        const QRect at(field(k, "actleft"), field(k, "acttop"), field(k, "actwidth"), field(k, "actheight"));
        EXPECT_TRUE(QRect(130, 20, 100, 80).contains(at)) << k;
        EXPECT_FALSE(group.intersects(at)) << k << " overlaps another table of the group";
        group |= at;
    }
    // The counter moved on by the two parts, from 20 to 22, so the next split would not reuse
    // their keys.
    EXPECT_EQ(db().scalar("SELECT imaxno FROM st.tsarea WHERE areano = 'A'").toInt(), 22);
    EXPECT_EQ(map->pcmdtype, 0);

    // A part is seated: the split cannot be undone; a part clicked asks for the main table.
    db().exec("UPDATE st.tstable SET nowcond = '待結帳' WHERE areano = 'A' AND pkno = 22");
    map->setMode(4);
    click(21);
    EXPECT_EQ(lastMessage(), "還原拆桌請點選主桌,請重新選擇");
    // Clicking a part keeps the mode, so the click on the main table below needs no new setMode().
    EXPECT_EQ(map->pcmdtype, 4);
    ui->answer(kYes);
    click(2);
    EXPECT_EQ(lastMessage(), "桌位T02-2待結帳無法取消拆桌!");
    // Checked through byKey(), because row() would hide a missing part behind an empty row.
    EXPECT_TRUE(DiningTables(db()).byKey("A", 22).has_value());

    db().exec("UPDATE st.tstable SET nowcond = '' WHERE areano = 'A' AND pkno = 22");
    map->setMode(4);
    ui->answer(kYes);
    click(2);
    EXPECT_EQ(lastMessage(), "桌位併桌已取消完成!");
    // Undoing deletes the parts' rows and their buttons, and clears the main table's marks.
    EXPECT_FALSE(DiningTables(db()).byKey("A", 21).has_value());
    EXPECT_FALSE(map->button(22));
    EXPECT_EQ(field(2, "tablebind"), 0);
    EXPECT_EQ(field(2, "zvmark"), 0);
}

// Area A has no tsarea row here. The split must find the next key from the tables themselves and
// leave a counter behind for later splits.
TEST_F(TableMapTest, SplitWithoutAnAreaRowNumbersAfterTheAreasKeysAndAnAbandonedSplitAddsNothing) {
    open();
    map->setMode(4);
    // Cancelling ends the mode without a write, so the table can be split straight afterwards.
    ui->onDialog("sptable", [](QDialog& d) {
        d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        return QDialog::Rejected;
    });
    click(1);
    EXPECT_EQ(lastMessage(), "放棄拆桌作業");
    EXPECT_EQ(field(1, "tablebind"), 0);
    map->setMode(4);
    splittingInto(*ui, 1);
    // Written before the click that splits, because the buttons are laid out within that click.
    setmark("7", 350, 1, "0");
    click(1);
    EXPECT_EQ(row(5).value("tableno").toString(), "T01-1") << "keys 1 to 4 are taken";
    // The compact layout: the number at the top, the seat time below it, nothing else.
    for (int k : {1, 5}) {
        TableButton* b = map->button(k);
        ASSERT_TRUE(b) << k;
        EXPECT_TRUE(b->compact()) << k;
        EXPECT_EQ(b->tbname->geometry().topLeft(), QPoint(5, 3)) << k;
        EXPECT_EQ(b->tbintime->y(), 14) << k;
        // isHidden() reports an explicit hide, whereas isVisible() would also depend on whether
        // the parent windows are shown.
        EXPECT_TRUE(b->tbinpno->isHidden()) << k;
        EXPECT_TRUE(b->tbnowcond->isHidden()) << k;
    }
    EXPECT_FALSE(map->button(2)->compact()) << "an unsplit table keeps its layout";
    // Drawing the area again builds the layout from the rows, not from what the split left on the
    // screen.
    map->showArea("A");
    EXPECT_TRUE(map->button(5)->compact()) << "drawn again, a split table keeps the compact layout";
    EXPECT_FALSE(map->button(2)->compact());
    // The row did not exist before; without it the scalar would read as 0 instead of 5.
    EXPECT_EQ(db().scalar("SELECT imaxno FROM st.tsarea WHERE areano = 'A'").toInt(), 5);
}

// Mode 5 collects tables by clicks and writes only in complete(). The first click names the main
// table, later ones add to the list, and complete() checks the ordering marks again before
// binding.
TEST_F(TableMapTest, BindingListsTablesOnceAndTheBoundTablesShowTheMainTablesState) {
    open();
    // Tables 1 and 3 are both dining. An occupied table may be the main one, but is refused as a
    // further one.
    seatWith(2);
    click(1);
    seatWith(5);
    click(3);
    map->setMode(5);
    click(1);
    EXPECT_EQ(map->paddtableno, "T01");
    click(2);
    // A repeated click and a click on the main table itself must both leave the list unchanged.
    click(2);
    click(1);
    click(3);  // dining: refused in this mode
    EXPECT_EQ(lastMessage(), "本桌用餐中無法執行併桌作業,請重新選擇");
    // Each key is stored with a comma in front, so one table gives ",2" and a group of two gives
    // ",1,2".
    EXPECT_EQ(map->pPklist, ",2");
    EXPECT_EQ(map->button(2)->border(), TableButton::Border::Further);
    // The mark appears after table 2 was accepted into the list, so only the check in complete()
    // can catch it.
    db().exec("UPDATE st.tstable SET opmark = 1, opuser = 'OTHER' WHERE areano = 'A' AND pkno = 2");
    map->complete();
    EXPECT_EQ(lastMessage(), "桌位T02目前OTHER點餐中,無法執行此作業!");
    EXPECT_EQ(field(1, "tablebind"), 0) << "nothing is bound while a table is open elsewhere";
    db().exec("UPDATE st.tstable SET opmark = 0, opuser = '' WHERE areano = 'A' AND pkno = 2");
    // The selection survives the refusal: the same list is bound now without another click.
    map->complete();
    EXPECT_EQ(field(1, "tablebind"), 1);
    EXPECT_EQ(field(2, "tablebind"), 1);
    // The bound table carries the main table's number, by which it follows its state.
    EXPECT_EQ(row(2).value("btableno").toString(), "T01");
    EXPECT_EQ(field(3, "tablebind"), 0);

    // Reopening the main table refreshes the bound one from it.
    seatWith(6);
    // Only table 1 is clicked, yet the button of table 2 must show the new 6 persons.
    click(1);
    EXPECT_EQ(map->button(2)->tbnowcond->text(), kDining);
    EXPECT_EQ(map->button(2)->tbinpno->text(), "6人");

    // Clearing a bound table takes its whole group.
    map->setMode(1);
    // One click puts both keys of the group in the list; clicking again is answered with a message
    // and adds no key.
    click(1);
    EXPECT_EQ(map->pPklist, ",1,2");
    click(1);
    EXPECT_EQ(lastMessage(), "本桌已選入,不必重覆選取");
    map->complete();
    EXPECT_EQ(state(1), "");
    EXPECT_EQ(field(2, "tablebind"), 0);
    // Table 3 was dining throughout but never belonged to the group, so clearing must pass it by.
    EXPECT_EQ(state(3), kDining);
}

// In layout mode one table is selected at a time: choosing table 3 takes the border from table 2
// and fills the fields from its row.
TEST_F(TableMapTest, LayoutModeSelectsOneTableAndShowsItsFields) {
    open();
    map->findChild<QPushButton*>("layoutmode")->click();
    click(2);
    click(3);
    EXPECT_EQ(map->pprepkno, 3);
    EXPECT_EQ(map->button(2)->border(), TableButton::Border::None);
    EXPECT_EQ(map->button(3)->border(), TableButton::Border::Layout);
    EXPECT_EQ(map->findChild<QLineEdit*>("getkey7")->text(), "T03");
    // The left edge of key 3 is 10 + 120 * 2 = 250, shown with the column's four decimals.
    EXPECT_EQ(map->findChild<QLineEdit*>("getkey10")->text(), "250.0000");
    EXPECT_TRUE(ui->dialogsRun.isEmpty()) << "a layout click opens no order";
}

TEST_F(TableMapTest, PaintingShowsTheSurchargedAmountTheTimeBarAndTheLights) {
    // A surcharge of 10 percent, so the dining table's 1000 appears as 1100.
    setmark("7", 258, 5, "10   ");
    setmark("7", 340, 1, "1");
    // The light's threshold in percent of the seat time; it has to be exceeded, not just reached.
    setmark("8", 358, 2, "50");
    table("A", 8, "T08", {{"nowcond", kDining}, {"intime", "11:00"}, {"inpeople", 4}, {"tamount", 1000}});
    table("A", 9, "T09", {{"nowcond", kSettled}, {"inpeople", 2}, {"tamount", 1000}, {"prncond", 1}});
    open();
    TableButton* dining = map->button(8);
    EXPECT_EQ(dining->tbinpno->text(), "4人$1100");
    // 60 of 120 minutes have passed, so the bar takes half of the button's 100.
    EXPECT_EQ(dining->timebar->width(), 50) << "an hour of two";
    EXPECT_TRUE(dining->notelight->isHidden()) << "half used is not past 50 %";
    Clock::fix(QDateTime(QDate(2024, 6, 3), QTime(12, 1)));
    // paint() is given the row and the time, so one button can be brought up to date without
    // drawing the map again. At 61 of 120 minutes the share is about 50.8 percent, past the
    // threshold.
    dining->paint(row(8), Clock::now());
    EXPECT_FALSE(dining->notelight->isHidden());
    EXPECT_TRUE(dining->notelight2->isHidden()) << "8/360 of 00 never lights";
    EXPECT_EQ(map->button(9)->tbinpno->text(), "2人$1000") << "a settled table has no surcharge";
    EXPECT_FALSE(map->button(9)->prnlight->isHidden());
}

}  // namespace zv::test

namespace zv::test {

// The smaller buttons over the per-area layout, in area B whose tables are numbered B1..B3.
class AreaTableMapTest : public TableMapTest {
protected:
    // The base comes first because it creates the tables that addRow() writes to. Area A remains
    // beside area B with the same keys 1 to 3.
    void SetUp() override {
        TableMapTest::SetUp();
        for (int k = 1; k <= 3; ++k) table("B", k, QString("B%1").arg(k));
        // One row holds the whole area: columns ending in 1 belong to table 1, and so on. B1 is
        // therefore seated from 11:00 with 4 persons and 1000, while B2 and B3 have no time and
        // count as free.
        addRow("tsareatable",
               {{"areano", "B"}, {"usetime", 120}, {"ttime1", "11:00"}, {"tmqty1", 4}, {"tamo1", 1000}, {"tabcolor2", 0x00FF00}});
        addRow("toutp", {{"tradeno", "O1"}, {"deskno", "B1"}});
    }
    // The second constructor argument selects the smaller buttons, which read their state from the
    // area row.
    void openArea() {
        map = new TableMap(nullptr, true);
        map->open();
        map->showArea("B");
        QApplication::processEvents();
    }
    // An area without a row yields an empty Row rather than an error.
    Row areaRow() { return readRows(db(), "tsareatable", {{"areano", "B"}}, {}).value(0); }
};

TEST_F(AreaTableMapTest, PaintingFromTheAreaRowWithoutSurchargeOrLights) {
    // Both settings would show on the larger buttons: 1000 would become 1100, and half the time
    // used would be past 10 percent. Here neither may have an effect.
    setmark("7", 258, 5, "10   ");
    setmark("8", 358, 2, "10");
    openArea();
    TableButton* dining = map->button(1);
    EXPECT_EQ(dining->tbnowcond->text(), kDining);
    EXPECT_EQ(dining->tbinpno->text(), "4人$1000");
    EXPECT_EQ(dining->tbintime->text(), "11:00");
    EXPECT_EQ(dining->timebar->width(), 50) << "an hour of the area's two";
    EXPECT_TRUE(dining->notelight->isHidden());
    EXPECT_EQ(map->button(2)->tbnowcond->text(), "");
    EXPECT_EQ(map->button(2)->tbinpno->text(), "0人") << "no amount, no $ part";
    setmark("0", 97, 1, "!");
    // The language setting is picked up when the area is drawn again.
    map->showArea("B");
    EXPECT_EQ(map->button(1)->tbnowcond->text(), "Dine In");
}

TEST_F(AreaTableMapTest, OrderTakingAndAMoveWriteTheAreaRow) {
    // Both obstacles are written to tstable, where the larger buttons would refuse the order.
    db().exec("UPDATE st.tstable SET nowcond = '保留中', opmark = 1, opuser = 'OTHER' WHERE tableno = 'B2'");
    openArea();
    seatWith(3);
    click(2);  // neither the reserved state nor another station's mark stops it
    // The seat time goes to the column of table 2 in the area row.
    EXPECT_EQ(areaRow().value("ttime2").toString(), "12:00");
    EXPECT_EQ(areaRow().value("tmqty2").value<Decimal>(), Decimal(3));
    EXPECT_EQ(DiningTables(db()).ordersOn("B2").size(), 1);
    EXPECT_EQ(map->button(2)->tbnowcond->text(), kDining);

    // B2 was seated just above, so it serves as the occupied target before the real move to B3.
    map->setMode(3);
    click(1);
    click(2);
    EXPECT_EQ(lastMessage(), "本桌不是空桌,無法執行換桌作業,請重新點選");
    map->setMode(3);
    click(1);
    ui->answer(kYes);
    click(3);
    EXPECT_EQ(lastMessage(), "換桌完成!");
    // Read once after the move, so all the checks below look at the same state of the row.
    const Row r = areaRow();
    EXPECT_EQ(r.value("ttime1").toString(), "");
    EXPECT_EQ(r.value("tamo1").value<Decimal>(), Decimal());
    // The seat time moves along unchanged; a new time of 12:00 here would restart the guests' two
    // hours.
    EXPECT_EQ(r.value("ttime3").toString(), "11:00");
    EXPECT_EQ(r.value("tmqty3").value<Decimal>(), Decimal(4));
    EXPECT_EQ(r.value("tamo3").value<Decimal>(), Decimal(1000));
    EXPECT_EQ(DiningTables(db()).ordersOn("B3"), QStringList({"O1"}));
    EXPECT_EQ(map->button(3)->tbnowcond->text(), kDining);
    EXPECT_EQ(map->button(1)->tbnowcond->text(), "");

    map->setMode(2);
    click(3);
    EXPECT_TRUE(map->pPklist.isEmpty()) << "clearing by list is not the smaller buttons' mode";

    setmark("0", 97, 1, "!");
    map->setMode(3);
    // B1 was emptied by the move, so it is now the table without an order.
    click(1);
    EXPECT_EQ(lastMessage(), "This table without order item,not required to perform change table!");
    map->setMode(3);
    // B3 holds the moved order and B2 is still seated, which leads to the second refusal.
    click(3);
    click(2);
    EXPECT_EQ(lastMessage(), "This table not empty table,can not perform,please choice another");
}

}  // namespace zv::test
