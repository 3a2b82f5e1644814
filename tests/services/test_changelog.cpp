/*
 * Checks the change log, scratch table and chart data routines by running them against a live
 * runtime and reading back what they stored. Log tests call insertlog and then query main.syszvlog
 * with SQL, while the createdbf and Gengraph tests look at the cursors left in the current data
 * session. The inputs travel through shared state, namely marks set with setmark and env()
 * variables, so each test sets these before the call it checks.
 */
#include "services/changelog.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/settings.h"
#include "tests/support/runtimefixture.h"

#include <QSysInfo>

using namespace zv;

namespace {

class ChangeLog : public test::RuntimeTest {
protected:
    void SetUp() override {
        // The base set-up comes first because db() dereferences the database of
        // Runtime::instance().
        RuntimeTest::SetUp();
        Crtzvlog(db());
        setmark("1", 104, 1, "1");
        // The clock says 5 March and _xtoday 2 March, so a test can tell which of the two dates a
        // field was filled from.
        Clock::fix(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
        env().set("_xtoday", QDate(2024, 3, 2));
        env().set("_xsysrunid", "_RUN456789");
        env().set("_xnowuser", "mary");
    }
    void TearDown() override {
        // The clock is static state, so a time left fixed would reach the tests that run later.
        Clock::release();
        RuntimeTest::TearDown();
    }
    db::Database& db() { return *Runtime::instance().database(); }
    int rows() { return db().scalar("SELECT count(*) FROM main.syszvlog").toInt(); }
    QString last(const QString& field) {
        // The field name is spliced into the SQL because a column name can't be bound as a
        // parameter; pass literals only. The highest _recno is taken as the newest entry.
        return db().scalar(QString("SELECT %1 FROM main.syszvlog ORDER BY _recno DESC LIMIT 1").arg(field)).toString();
    }
};

TEST_F(ChangeLog, AnEntryHoldsTheWorkstationTheUserAndTheRun) {
    insertlog("出租單", "R00001", "Form1", "START", "", "", "DBF", "備註");
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(last("datadate"), "2024-03-05");  // the computer's date, not the working date
    EXPECT_EQ(last("starttime"), "14:07:09");
    EXPECT_EQ(last("sysname"), "出租單");
    EXPECT_EQ(last("tradeno"), "R00001");
    EXPECT_EQ(last("cmdname"), "Form1");
    EXPECT_EQ(last("okmark"), "START");
    EXPECT_EQ(last("dbuser"), "mary");
    EXPECT_EQ(last("hostid"), QSysInfo::machineHostName().left(20));
    EXPECT_EQ(last("rem"), "備註");
    EXPECT_EQ(last("transnote"), "20240302/_RUN456789");
    insertlog("x", "", "ZV_RV", "", "", "zz");  // six arguments: local, no remark
    EXPECT_EQ(last("rem"), "");
    EXPECT_EQ(rows(), 2);
}

TEST_F(ChangeLog, ValuesAreCutToTheirFieldWidths) {
    insertlog("一二三四五六七八九十壹", "T2345678901234567890XYZ", "CMD45678901234567", "OK345678901234567", "A#0", "");
    EXPECT_EQ(last("sysname"), "一二三四五六七八九十");  // 20 bytes of Big5
    EXPECT_EQ(last("tradeno"), "T2345678901234567890");
    EXPECT_EQ(last("cmdname"), "CMD456789012345");
    EXPECT_EQ(last("okmark"), "OK3456789012345");
    // 8 digits of date, the slash, 3 characters of A#0 and 8 of the run make 20, so the final 89
    // of _RUN456789 is dropped.
    EXPECT_EQ(last("transnote"), "20240302/A#0_RUN4567");  // the run identifier's end is lost
}

TEST_F(ChangeLog, ButtonNamesAreStoredAsWords) {
    // Blanks around the name and its letter case don't matter for a known button; closebtn and
    // exitbtn have no word and are stored as given in either language.
    const struct {
        const char* command;
        bool english;
        const char* stored;
    } cases[] = {
        {"savebtn", false, "存檔"},      {"  SaveBtn ", false, "存檔"},   {"SAVEBTN", true, "Save"},
        {"newbtn", false, "新增"},       {"seabtn", true, "Inquiry"},     {"editbtn", false, "修改"},
        {"delbtn", true, "Delete"},      {"abortbtn", false, "放棄"},     {"prnbtn", true, "Print"},
        {"showbtn", true, "Adjustment"}, {"closebtn", false, "closebtn"}, {"exitbtn", true, "exitbtn"},
    };
    for (const auto& c : cases) {
        // Set in each round, so that no case inherits the language of the one before.
        setmark("0", 97, 1, c.english ? "!" : "0");
        insertlog("w", "", c.command, "", "", "");
        EXPECT_EQ(last("cmdname"), c.stored) << c.command;
    }
}

TEST_F(ChangeLog, WritesUnlessSwitchedOffAndOnlyWhenTheTableExists) {
    setmark("1", 104, 1, "0");
    insertlog("off", "", "Form1", "", "", "");
    EXPECT_EQ(rows(), 0);
    // A blank mark counts as on; of the values tried here, just "0" stops the log.
    setmark("1", 104, 1, " ");
    insertlog("blank", "", "Form1", "", "", "");
    EXPECT_EQ(rows(), 1);
    // Without the table the call must pass quietly: no exception and no message to the user.
    db().exec("DROP TABLE main.syszvlog");
    insertlog("no table", "", "Form1", "", "", "");
    EXPECT_TRUE(ui->shown.empty());
}

TEST_F(ChangeLog, ScratchTablesFromFieldClauses) {
    db::DataSession& s = Runtime::instance().currentSession();
    // nFldn tells how many of the numbered cFld clauses to read.
    env().set("nFldn", 4);
    env().set("cFld1", "tradeno C(10)");
    env().set("cFld2", "tamount N(14, 2)");
    env().set("cFld3", "datadate d");
    env().set("cFld4", "rem M");
    // Nothing is selected beforehand, so the check after the call shows that createdbf doesn't
    // leave its new cursor selected.
    s.select("");
    ASSERT_TRUE(createdbf(dir.filePath("tmp/_ABCDEFGHI")));
    EXPECT_EQ(s.selectedAlias(), "");
    db::Cursor& c = s.at("_abcdefghi");
    ASSERT_EQ(c.fields().size(), 4);
    EXPECT_EQ(c.field("tamount").typeText(), "N(14,2)");
    EXPECT_EQ(c.field("tradeno").typeText(), "C(10)");
    EXPECT_EQ(c.field("datadate").typeText(), "D");

    // One bad clause refuses the whole table: the message quotes it, and no cursor remains
    // although the other three clauses are good.
    env().set("cFld3", "datadate X");
    EXPECT_FALSE(createdbf("other"));
    EXPECT_TRUE(lastMessage().contains("datadate X"));
    EXPECT_EQ(s.cursor("other"), nullptr);
}

TEST_F(ChangeLog, ChartDataForTheChosenChartType) {
    db::DataSession& s = Runtime::instance().currentSession();
    auto data = std::make_unique<db::Cursor>(
        "sales", QVector<db::FieldDef>{db::C("month", 10), db::N("amount", 12, 2), db::N("qty", 10, 2)});
    const struct {
        const char* month;
        const char* amount;
        const char* qty;
    } rows[] = {{"一月", "12.49", "3.5"}, {"二月", "100.50", "0"}};
    for (const auto& r : rows) {
        data->append();
        data->setValue("month", r.month);
        data->setValue("amount", QVariant::fromValue(Decimal::fromString(r.amount)));
        data->setValue("qty", QVariant::fromValue(Decimal::fromString(r.qty)));
    }
    // The session takes ownership here, so data is null from now on and the rows are reached by
    // alias.
    s.add(std::move(data));
    auto templ = std::make_unique<db::Cursor>("graphxy", QVector<db::FieldDef>{db::I("kind"), db::M("olegraph")});
    for (int k = 1; k <= 3; ++k) {
        templ->append();
        templ->setValue("kind", k);
    }
    s.add(std::move(templ));
    s.select("sales");

    // The last argument picks the template row: 2 leaves the one row of kind 2, while 0 in the
    // later call keeps all three.
    ASSERT_TRUE(Gengraph("sales", 2, "月份", "month", "amount, qty", "chart1", "", 2));
    EXPECT_EQ(s.selectedAlias(), "sales");
    db::Cursor& out = s.at("chart1");
    ASSERT_EQ(out.count(), 1);
    EXPECT_EQ(out.integer("kind"), 2);
    // Values are rounded to whole numbers, halves upwards: 12.49 gives 12, 3.5 gives 4 and 100.50
    // gives 101. Tabs part the columns and each line, the last included, ends in CR LF.
    EXPECT_EQ(out.text("olegraph"), " \t月份\r\n一月\t12\t4\r\n二月\t101\t0\r\n");

    ASSERT_TRUE(Gengraph("sales", 1, "月份", "month", "qty", "", "all", 0));
    EXPECT_EQ(s.at("all").count(), 3);
    EXPECT_EQ(s.at("all").text("olegraph"), " \t月份\r\n一月\t4\r\n二月\t0\r\n");
    EXPECT_EQ(ui->waits.back().first, "圖表整理完成");
}

}  // namespace
