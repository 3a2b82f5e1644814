// The table map in server data mode against a real server (the private PostgreSQL
// cluster of tools/pgserver.sh): the tables' rows, their orders, areas and staff are the
// server's; each operation is one server transaction; a server that cannot answer or
// refuses a write leaves the server and the map as they were.
#include "modules/orderentry/tablemap.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/interaction.h"
#include "services/settings.h"
#include "tests/modules/orderentry/serverfixture.h"
#include "tests/modules/orderentry/tablefinger.h"
#include "tests/support/runtimefixture.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QSpinBox>
#include <QSqlQuery>

namespace zv::test {

using namespace orderentry;

class ServerTablesTest : public OrderEntryServerTest {
protected:
    void SetUp() override {
        OrderEntryServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* t : {"tstable", "tsareatable", "tsarea", "toutp", "psusermark"}) createTwin(t);
        Clock::fix(QDateTime(QDate(2024, 6, 3), QTime(12, 0)));
        env().set("_xnowuser", "u1");
        setmark("8", 369, 1, "1");  // staff from the login user
        exec("INSERT INTO ts_usermark (logno, salesno) VALUES ('u1', 'S01')");
        for (int k = 1; k <= 4; ++k)
            exec(QString("INSERT INTO st_tstable (areano, pkno, line_no, tableno, tbleft, tbtop, tbwidth, tbheight, "
                         "usetime) VALUES ('A', %1, %1, 'T0%1', %2, 20, 100, 80, 120)")
                     .arg(k)
                     .arg(10 + 120 * (k - 1)));
    }
    void TearDown() override {
        delete map;
        Clock::release();
        OrderEntryServerTest::TearDown();
    }
    // A table's row on the server, as "state|persons|tablebind|btableno".
    QString serverTable(int pkno) {
        return column(QString("SELECT coalesce(nowcond, '') || '|' || coalesce(inpeople, 0) || '|' || "
                              "coalesce(tablebind, 0) || '|' || coalesce(btableno, '') FROM st_tstable "
                              "WHERE areano = 'A' AND pkno = %1")
                          .arg(pkno))
            .value(0, "none");
    }
    QStringList desks() { return column("SELECT deskno FROM st_toutp ORDER BY deskno"); }
    void open(bool areaButtons = false, const QString& area = "A") {
        map = new TableMap(nullptr, areaButtons);
        map->open();
        map->psqlquery = true;
        map->showArea(area);
        QApplication::processEvents();
    }
    void click(int pkno) { touchTable(map, pkno); }
    void seatWith(int persons) { seatingWith(*ui, persons); }
    TableMap* map = nullptr;
};

TEST_F(ServerTablesTest, ATableIsOpenedMovedSplitJoinedAndBoundOnTheServer) {
    open();
    ASSERT_TRUE(map->button(4)) << "the buttons are the server's tables";
    const QString me = env().text("_xsysrunid").trimmed();
    ui->onDialog("output4", [&](QDialog& d) {
        EXPECT_EQ(column("SELECT opmark || '|' || opuser FROM st_tstable WHERE pkno = 1"), QStringList{"1|" + me})
            << "the server row holds the ordering mark while the order is open";
        d.findChild<QSpinBox*>("inpeople")->setValue(3);
        d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return QDialog::Accepted;
    });
    click(1);
    EXPECT_EQ(serverTable(1), QStringLiteral("用餐中|3|0|"));
    EXPECT_EQ(column("SELECT intime || '|' || opmark FROM st_tstable WHERE pkno = 1"), QStringList{"12:00|0"});
    EXPECT_EQ(desks(), QStringList{"T01"});
    EXPECT_EQ(map->button(1)->tbinpno->text(), "3人");

    map->setMode(3);
    click(1);
    ui->answer(kYes);
    click(3);
    EXPECT_EQ(lastMessage(), "換桌完成!");
    EXPECT_EQ(serverTable(3), QStringLiteral("用餐中|3|0|"));
    EXPECT_EQ(serverTable(1), "|0|0|");
    EXPECT_EQ(desks(), QStringList{"T03"});
    EXPECT_EQ(map->button(3)->tbnowcond->text(), kDining);

    map->setMode(4);
    splittingInto(*ui, 2);
    click(2);
    EXPECT_EQ(lastMessage(), "T02拆桌作業完成!");
    EXPECT_EQ(column("SELECT pkno || ':' || tableno || ':' || tablebind || ':' || mpkno FROM st_tstable "
                     "WHERE mpkno = 2 ORDER BY pkno"),
              (QStringList{"2:T02:2:2", "5:T02-1:2:2", "6:T02-2:2:2"}));
    EXPECT_EQ(column("SELECT imaxno FROM st_tsarea WHERE areano = 'A'"), QStringList{"6"});
    EXPECT_TRUE(map->button(6));

    map->setMode(4);
    ui->answer(kYes);
    click(2);
    EXPECT_EQ(lastMessage(), "桌位併桌已取消完成!");
    EXPECT_EQ(column("SELECT pkno FROM st_tstable ORDER BY pkno"), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(serverTable(2), "|0|0|");
    EXPECT_FALSE(map->button(5));

    map->setMode(5);
    click(3);
    click(4);
    map->complete();
    EXPECT_EQ(serverTable(3), QStringLiteral("用餐中|3|1|"));
    EXPECT_EQ(serverTable(4), "|0|1|T03");
}

TEST_F(ServerTablesTest, AServerThatCannotAnswerOrRefusesAWriteLeavesBothSidesAsTheyWere) {
    exec("UPDATE st_tstable SET nowcond = '用餐中', inpeople = 2 WHERE pkno = 1");
    exec("INSERT INTO st_toutp (tradeno, deskno) VALUES ('O1', 'T01')");
    open();
    map->setMode(3);
    click(1);
    ASSERT_EQ(map->poldpkno, 1);
    dropConnection();
    ui->answer(kYes);
    click(3);
    EXPECT_EQ(lastMessage(), QStringLiteral("無法建立通道,請重新進入系統"));
    EXPECT_EQ(map->poldpkno, 1) << "the pending move is kept";
    EXPECT_EQ(map->pcmdtype, 3);
    EXPECT_EQ(map->button(3)->tbnowcond->text(), "");
    reconnect();
    EXPECT_EQ(serverTable(1), QStringLiteral("用餐中|2|0|"));
    EXPECT_EQ(serverTable(3), "|0|0|");
    EXPECT_EQ(desks(), QStringList{"T01"});

    // Order taking stops before the dialog, and takes no mark it could not give back.
    map->setMode(0);
    dropConnection();
    click(2);
    EXPECT_EQ(lastMessage(), QStringLiteral("無法建立通道,請重新進入系統"));
    EXPECT_TRUE(ui->dialogsRun.isEmpty());
    reconnect();
    EXPECT_EQ(column("SELECT opmark FROM st_tstable WHERE pkno = 2"), QStringList{"0"});

    // A seat the server refuses is not stored, and the mark is given back all the same.
    exec("ALTER TABLE st_tstable ADD CONSTRAINT few_persons CHECK (inpeople < 50)");
    seatWith(60);
    click(2);
    EXPECT_EQ(lastMessage(), QStringLiteral("通道無法建立,請重新進入"));
    EXPECT_EQ(column("SELECT coalesce(nowcond, '') || '|' || opmark FROM st_tstable WHERE pkno = 2"), QStringList{"|0"});
    EXPECT_EQ(desks(), QStringList{"T01"});

    // A part the server refuses to add takes the main table's split mark back with it.
    exec("ALTER TABLE st_tstable ADD CONSTRAINT few_tables CHECK (pkno < 6)");
    map->setMode(4);
    splittingInto(*ui, 2);
    click(2);
    EXPECT_EQ(lastMessage(), QStringLiteral("通道無法建立,請重新進入")) << "sqlrun's message, no completion";
    EXPECT_EQ(column("SELECT pkno || ':' || coalesce(tablebind, 0) FROM st_tstable ORDER BY pkno"),
              (QStringList{"1:0", "2:0", "3:0", "4:0"}));
    EXPECT_TRUE(column("SELECT imaxno FROM st_tsarea").isEmpty());
    EXPECT_FALSE(map->button(5));
    EXPECT_EQ(map->button(2)->ptablebind, 0);

    // Another station writing a table of the area: a split does not count the area's
    // keys under it (here it gives up waiting) and adds nothing.
    exec("ALTER TABLE st_tstable DROP CONSTRAINT few_tables");
    QString error;
    const int other = openTestServer(&error, schemaName);
    ASSERT_GT(other, 0) << error.toStdString();
    QSqlDatabase station = *connectionOf(other);
    ASSERT_TRUE(station.transaction());
    ASSERT_TRUE(QSqlQuery(station).exec("UPDATE st_tstable SET inpeople = 1 WHERE pkno = 4"));
    exec("SET lock_timeout = '300ms'");
    map->setMode(4);
    splittingInto(*ui, 1);
    click(2);
    EXPECT_EQ(lastMessage(), QStringLiteral("通道無法建立,請重新進入"));
    station.rollback();
    closeConnection(other);
    exec("SET lock_timeout = 0");
    EXPECT_EQ(column("SELECT count(*) FROM st_tstable"), QStringList{"4"});
    EXPECT_EQ(serverTable(2), "|0|0|");
}

// The settle lock stands on the server's table row: each click in lock handling toggles
// it, a locked table takes no order, and local data mode has no lock.
TEST_F(ServerTablesTest, TheSettleLockOfTheServersTableRowStopsOrdering) {
    int orders = 0;
    ui->onEveryDialog("output4", [&](QDialog&) {
        ++orders;
        return int(QDialog::Rejected);
    });
    open();
    auto lock = [&] { return column("SELECT coalesce(paylock, 0) FROM st_tstable WHERE pkno = 1").value(0); };
    map->stextbox1 = QStringLiteral("鎖定處理");
    click(1);
    EXPECT_EQ(lastMessage(), QStringLiteral("T01用餐結帳鎖定,目前無法再加點餐!"));
    EXPECT_EQ(lock(), "1");
    EXPECT_EQ(orders, 0);
    EXPECT_TRUE(map->stextbox1.isEmpty());
    click(1);
    EXPECT_EQ(lastMessage(), QStringLiteral("T01目前此桌用餐結帳鎖定,無法加點餐!"));
    EXPECT_EQ(orders, 0);

    // A toggle the server does not take says so, and keeps the request and the lock.
    exec("ALTER TABLE st_tstable ADD CONSTRAINT stays_locked CHECK (pkno <> 1 OR paylock = 1)");
    map->stextbox1 = QStringLiteral("鎖定處理");
    click(1);
    EXPECT_EQ(lastMessage(), QStringLiteral("通道無法建立,請重新進入"));
    EXPECT_EQ(map->stextbox1, QStringLiteral("鎖定處理"));
    EXPECT_EQ(lock(), "1");
    EXPECT_EQ(orders, 0);
    exec("ALTER TABLE st_tstable DROP CONSTRAINT stays_locked");

    click(1);
    EXPECT_EQ(lastMessage(), QStringLiteral("T01用餐結帳鎖定已解鎖,目前可再加點餐!"));
    EXPECT_EQ(lock(), "0");
    EXPECT_EQ(orders, 1) << "an unlocked table opens its order";
}

// The smaller buttons keep their states in the server's per-area layout.
TEST_F(ServerTablesTest, TheAreaButtonsSeatAndMoveInTheServersAreaRow) {
    for (int k = 1; k <= 3; ++k)
        exec(QString("INSERT INTO st_tstable (areano, pkno, line_no, tableno) VALUES ('B', %1, %1, 'B%1')").arg(k));
    exec("INSERT INTO ts_tstable (areano, usetime, ttime1, tmqty1, tamo1) VALUES ('B', 120, '11:00', 4, 1000)");
    exec("INSERT INTO st_toutp (tradeno, deskno) VALUES ('O1', 'B1')");
    open(true, "B");
    EXPECT_EQ(map->button(1)->tbinpno->text(), "4人$1000");
    seatWith(3);
    click(2);
    EXPECT_EQ(column("SELECT ttime2 || '|' || tmqty2 FROM ts_tstable"), QStringList{"12:00|3"});
    EXPECT_EQ(desks().size(), 2);

    map->setMode(3);
    click(1);
    ui->answer(kYes);
    click(3);
    EXPECT_EQ(lastMessage(), "換桌完成!");
    EXPECT_EQ(column("SELECT coalesce(ttime1, '') || '|' || tmqty1 || '|' || ttime3 || '|' || tmqty3 || '|' || tamo3 "
                     "FROM ts_tstable"),
              QStringList{"|0|11:00|4|1000.0000"});
    EXPECT_EQ(column("SELECT deskno FROM st_toutp WHERE tradeno = 'O1'"), QStringList{"B3"});
}

}  // namespace zv::test
