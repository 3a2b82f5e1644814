// The report windows of the framework: the criteria form a declaration makes, the
// run over the report button bar (variables, the empty message, the layout chosen,
// the result printed to PDF and dropped), modal opening, and the result helpers.
#include "framework/report/reportwindow.h"
#include "framework/report/reportquery.h"

#include "framework/controls/controls.h"
#include "framework/windows/criteria.h"
#include "framework/report/prtseter.h"
#include "framework/controls/inputboxes.h"
#include "framework/controls/keyfields.h"
#include "framework/controls/stdforms.h"
#include "framework/controls/windowregistry.h"

#include "services/clock.h"
#include "services/db/database.h"
#include "services/env.h"
#include "services/formats.h"
#include "services/progress.h"
#include "services/settings.h"
#include "tests/support/replaced.h"
#include "tests/support/reporttext.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/tablerows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

using namespace zv;
using namespace zv::fw;

namespace {

// The day the window tests run on. R1 and R2 are dated on or before it and R3 the day after, so a
// range that ends today leaves R3 out.
const QDate kToday(2024, 5, 20);

// A layout that prints each row's number, customer and total, and the criteria.
const char* kLayout = R"(zvreport 1
page paper=A4 orientation=portrait margins=12,12,12,12
font family="Noto Sans CJK TC" size=10
band pageheader height=8
  field x=0 y=0 w=186 h=6 expr="'LAYOUT %1 ' + lcSalesno + ' ' + cAmodec"
band detail height=6
  field x=0 y=0 w=40 h=5 expr=rsalcno
  field x=40 y=0 w=40 h=5 expr=ctmno
  field x=80 y=0 w=40 h=5 expr=tamount format="#,##0.00" align=right
)";

// The window tests open a window from a registered ReportWindowSpec, fill its boxes and call
// print(). The run hands the criteria to the spec's build, which notes in builds, seen and
// lastAlias what it was given, and the printed text shows what came of it.
class ReportWindows : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        test::createDeclaredDatabases();
        Clock::fix(QDateTime(kToday, QTime(10, 0)));
        env().set("_xtoday", kToday);
        QDir(dir.path()).mkpath("rpt");
        // The two layouts differ in their number alone, so LAYOUT 1 or LAYOUT 2 in a printout
        // tells which of them was used.
        for (const char* n : {"1", "2"}) {
            QFile f(dir.filePath(QString("rpt/rptest%1.rpt").arg(n)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QString::fromUtf8(kLayout).arg(n).toUtf8());
        }
        exec("INSERT INTO st.ctm (ctmno, ctmname) VALUES ('C001', 'A'), ('C002', 'B'), ('C009', 'Z')");
        exec("INSERT INTO st.sales (salesno, salesname) VALUES ('S1', 'X'), ('S2', 'Y')");
        reservation("R1", "C001", "2024-05-01", "S1", 100);
        reservation("R2", "C002", "2024-05-20", "S2", 250);
        reservation("R3", "C009", "2024-05-21", "S1", 400);  // tomorrow
        registerReportWindow(spec());
    }
    void TearDown() override {
        // The fixed clock is not part of the fixture object and would stay for later tests if it
        // were not released.
        Clock::release();
        RuntimeTest::TearDown();
    }
    void exec(const QString& sql, const QVariantList& p = {}) { Runtime::instance().database()->exec(sql, p); }
    // tamount is stored as a whole number with four implied decimals: an amount of 100 goes in as
    // 1000000 and reads back as 100.
    void reservation(const QString& no, const QString& ctm, const QString& date, const QString& sales, int amount) {
        exec("INSERT INTO rc.rsalc (rsalcno, ctmno, datadate, salesno, tamount) VALUES (?, ?, ?, ?, ?)",
             {no, ctm, date, sales, amount * 10000});
    }

    // Every criterion names the variable its box fills, and the build reads the values back under
    // those names. lnRptype picks from layouts counting from 1: 1 prints rptest1, 2 prints
    // rptest2. The build uses this fixture's members, so it must not run after the fixture is
    // gone.
    ReportWindowSpec spec() {
        ReportWindowSpec s{
            .name = "ptestrep",
            .caption = QStringLiteral("測試報表"),
            .criteria = {{.kind = ReportCriterion::DateRange,
                          .caption = QStringLiteral("預約期間 從"),
                          .variable = "ldBdatadate",
                          .endVariable = "ldEdatadate"},
                         {.kind = ReportCriterion::CodeRange,
                          .caption = QStringLiteral("客戶代號 從"),
                          .variable = "lcBctmno",
                          .endVariable = "lcEctmno",
                          .picker = "seekctm",
                          .table = "ctm",
                          .key = "ctmno"},
                         {.kind = ReportCriterion::Code,
                          .caption = QStringLiteral("業務代號"),
                          .variable = "lcSalesno",
                          .picker = "seeksales",
                          .table = "sales",
                          .key = "salesno",
                          .note = QStringLiteral("(空白表全部)")},
                         {.kind = ReportCriterion::Check,
                          .caption = QStringLiteral("排除已取消"),
                          .variable = "lnCancelmk",
                          .initial = true},
                         {.kind = ReportCriterion::Options,
                          .caption = QStringLiteral("報表格式"),
                          .variable = "lnRptype",
                          .options = {QStringLiteral("總表"), QStringLiteral("明細表")}}},
            .layouts = {{QStringLiteral("總表"), "rptest1"}, {QStringLiteral("明細表"), "rptest2"}},
            .layoutChoice = "lnRptype",
            .layoutVariable = "rPname",
        };
        s.build = [this](ReportRun& r) -> std::unique_ptr<db::Cursor> {
            ++builds;
            seen = {r.date("ldBdatadate"), r.date("ldEdatadate"),  r.text("lcBctmno"), r.text("lcEctmno"),
                    r.text("lcSalesno"),   r.number("lnCancelmk"), r.layout,           env().text("cQtydec")};
            RowQuery q{.table = "rsalc", .order = {"datadate"}};
            // An empty value leaves its side of the range open: with no begin date and today as
            // the end, R1 and R2 pass.
            addRange(q.where, "datadate", r.value("ldBdatadate"), r.value("ldEdatadate"));
            addRange(q.where, "ctmno", r.value("lcBctmno"), r.value("lcEctmno"));
            auto rows = selectRows(r.alias, q);
            // The staff criterion is applied to rows already read, not in the query; an empty
            // lcSalesno keeps them all.
            keepRows(*rows, [&](const db::Cursor& c) {
                return r.text("lcSalesno").isEmpty() || c.text("salesno") == r.text("lcSalesno");
            });
            lastAlias = r.alias;
            return rows;
        };
        return s;
    }

    StdForm* open(const QVariantList& args = {}) {
        window = qobject_cast<StdForm*>(openWindow("ptestrep", args));
        return window;
    }
    QLineEdit* box(const QString& variable) { return qobject_cast<QLineEdit*>(reportWindowControl(window, variable)); }
    // A new file name for each print keeps a run that prints nothing from finding an earlier run's
    // PDF.
    QString print() { return test::printedText(window, dir.filePath(QString("out%1.pdf").arg(++printed))); }

    StdForm* window = nullptr;
    int builds = 0, printed = 0;
    QVariantList seen;
    QString lastAlias;
};

TEST_F(ReportWindows, TheFormOpensWithItsPresetsAndNotes) {
    open();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("測試報表"));
    EXPECT_EQ(window->condflag(), kEditing);
    EXPECT_TRUE(box("ldBdatadate")->text().trimmed().isEmpty());
    EXPECT_EQ(qobject_cast<BoundLineEdit*>(box("ldEdatadate"))->value(), QVariant(kToday));
    EXPECT_TRUE(box("lcBctmno")->text().trimmed().isEmpty());
    EXPECT_EQ(box("lcEctmno")->text().trimmed(), "C009");  // the highest code on file
    EXPECT_TRUE(box("lcSalesno")->text().isEmpty());
    EXPECT_TRUE(qobject_cast<QCheckBox*>(reportWindowControl(window, "lnCancelmk"))->isChecked());
    EXPECT_EQ(qobject_cast<OpKey*>(reportWindowControl(window, "lnRptype"))->value(), 1);
    EXPECT_EQ(window->findChild<QLabel*>("Note_lcSalesno")->text(), QStringLiteral("(空白表全部)"));
    // Right-click on the end box copies the begin date into it.
    box("ldBdatadate")->setText(dtoc(QDate(2024, 5, 1)));
    QContextMenuEvent e(QContextMenuEvent::Mouse, {1, 1}, box("ldEdatadate")->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(box("ldEdatadate"), &e);
    EXPECT_EQ(box("ldEdatadate")->text(), box("ldBdatadate")->text());
    // The adjust window of the report is declared over its layouts.
    EXPECT_TRUE(hasWindowFactory("scr_ptestrep"));
    window->release();
}

TEST_F(ReportWindows, ARunSetsTheVariablesPrintsTheChosenLayoutAndDropsItsRows) {
    open();
    const QString all = print();
    ASSERT_EQ(builds, 1);
    // In order: no begin date, today, no begin code, the highest code C009, no staff, the ticked
    // box as 1, the layout for option 1, and cQtydec, which equals mark 250.
    EXPECT_EQ(seen, (QVariantList{QDate(), kToday, "", "C009", "", 1, "rptest1", getmark(250, 1)}));
    EXPECT_TRUE(all.contains("LAYOUT 1")) << all.toStdString();
    EXPECT_TRUE(all.contains("R1") && all.contains("R2") && !all.contains("R3")) << all.toStdString();  // R3 is tomorrow
    EXPECT_EQ(env().text("rPname"), "rptest1");
    EXPECT_EQ(env().number("nTotpage"), Decimal(1));
    EXPECT_FALSE(window->session().cursor(lastAlias));  // the result is gone after the run

    // A second run on the same window, now for S1 up to 31 May: R1 of 1 May and R3 of 21 May
    // belong to S1, R2 to S2.
    qobject_cast<OpKey*>(reportWindowControl(window, "lnRptype"))->setValue(2);
    box("lcSalesno")->setText("S1");
    box("ldEdatadate")->setText(dtoc(QDate(2024, 5, 31)));
    const QString s1 = print();
    EXPECT_TRUE(s1.contains("LAYOUT 2 S1")) << s1.toStdString();
    EXPECT_TRUE(s1.contains("R1") && s1.contains("R3") && !s1.contains("R2")) << s1.toStdString();
    EXPECT_TRUE(s1.contains("400.00")) << s1.toStdString();
    // The criteria keep their values after a run.
    EXPECT_EQ(box("lcSalesno")->text(), "S1");
    window->release();
}

TEST_F(ReportWindows, NothingFoundOrRefusedInputPrintsNothing) {
    struct Case {
        const char* what;
        QString variable, typed;
        QString message;  // contained in the last message
        int builds;
    };
    // The count of builds tells the two kinds apart. A begin of 1 June after the end of 20 May is
    // accepted, read and found empty, so the build runs once; an unknown staff code or a wrong
    // date is refused before the build.
    const Case cases[] = {
        {"end before begin", "ldBdatadate", dtoc(QDate(2024, 6, 1)), QStringLiteral("查無資料"), 1},
        {"staff not on file", "lcSalesno", "S7", QStringLiteral("此資料不在檔內"), 0},
        {"not a date", "ldEdatadate", "2024/13/45", QStringLiteral("不是有效的日期"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        builds = 0;
        ui->shown.clear();
        open();
        box(c.variable)->setText(c.typed);
        EXPECT_TRUE(print().isEmpty());
        EXPECT_EQ(builds, c.builds);
        ASSERT_FALSE(ui->shown.empty());
        EXPECT_TRUE(ui->shown.back().text.contains(c.message)) << ui->shown.back().text.toStdString();
        EXPECT_EQ(box(c.variable)->text(), c.typed);  // what was typed stays
        window->release();
    }
}

TEST_F(ReportWindows, AThirdArgumentOneOpensItModal) {
    open({2, 4, 1});
    EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
    window->release();
    open({2, 4});
    EXPECT_EQ(window->windowModality(), Qt::NonModal);
    window->release();
}

TEST_F(ReportWindows, WithLoginTheBarFollowsTheRightsOfItsMenuCell) {
    setmark("1", 40, 1, "1");
    // The string is read by position, counted from 0: the 1 at position 1 keeps print, the 1 at
    // position 6 keeps adjust, and the zeros between hide preview, convert and export.
    env().setRight(1, 4, "1100001000");  // print and adjust only
    open({1, 4});
    for (const auto& [button, shown] :
         {std::pair{"prtbtn", true}, {"prvbtn", false}, {"trsbtn", false}, {"exportbtn", false}, {"prgsetbtn", true}})
        EXPECT_EQ(!window->findChild<QToolButton*>(button)->isHidden(), shown) << button;
    window->release();
}

// Without wildcards, % and _ are plain characters: 0%o is found in 50%off, but 5%f is not in 500
// off. With them, % takes any run of characters and _ exactly one, so 5%f finds "500 of". A dot
// has no special meaning in either mode, typed blanks at the ends are dropped, an empty typed text
// counts as found, and case matters.
TEST(ReportHelpers, ContainmentIsLiteralUnlessWildcardsAreDeclared) {
    struct Case {
        const char *text, *typed;
        bool wildcards, found;
    } const cases[] = {
        {"大安租車", "安", false, true}, {"大安租車", " 租車 ", false, true}, {"大安租車", "", false, true},
        {"50%off", "0%o", false, true},  {"500 off", "5%f", false, false},    {"A_B", "A_B", false, true},
        {"AXB", "A_B", false, false},    {"AXB", "A_B", true, true},          {"500 off", "5%f", true, true},
        {"abc", "B", false, false},      {"a.c", "a.c", true, true},          {"abc", "a.c", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(containsTyped(QString::fromUtf8(c.text), QString::fromUtf8(c.typed), c.wildcards), c.found)
            << c.text << " / " << c.typed << " / " << c.wildcards;
}

TEST(ReportHelpers, TotalsGroupByKeyInBig5OrderWithTheFirstRowsValues) {
    db::Cursor rows("t", {db::C("salesno", 10), db::D("datadate"), db::N("amount", 13, 4), db::N("cnt", 4)});
    // amount is in hundredths: 1000 units with 2 decimals are 10.00.
    auto add = [&](const char* s, QDate d, int amount) {
        rows.appendRead(
            {QString::fromUtf8(s), d, QVariant::fromValue(Decimal::fromUnits(amount, 2)), QVariant::fromValue(Decimal(1))});
    };
    add("S2", {2024, 5, 3}, 1000);
    add("", {2024, 5, 4}, 50);
    add("S1", {2024, 5, 1}, 250);
    add("S2", {2024, 5, 2}, 125);
    add("S1", {2024, 5, 9}, 5);
    auto t = totalRows(rows, "tot", {"salesno"}, {"amount", "cnt"});
    QStringList got;
    for (t->goTop(); !t->eof(); t->skip())
        got << QString("%1|%2|%3|%4")
                   .arg(t->text("salesno"), t->date("datadate").toString("MMdd"), t->decimal("amount").toString(2),
                        t->decimal("cnt").toString(0));
    // S2 adds 10.00 and 1.25 to 11.25 and counts 2 rows. Its date is 3 May, from the first S2 row
    // as added, although the other one is earlier. The empty key sorts first.
    EXPECT_EQ(got, (QStringList{"|0504|0.50|1", "S1|0501|2.55|2", "S2|0503|11.25|2"}));

    sortRows(rows, {"datadate"});
    // Read without goTop: sortRows leaves the cursor on the first row of the new order.
    EXPECT_EQ(rows.text("salesno"), "S1");
    EXPECT_EQ(rows.date("datadate"), QDate(2024, 5, 1));
}

}  // namespace

// A build that reads a while: the windows keep their events meanwhile, under the
// progress window, and its 取消 ends the run before anything prints or is said.
TEST_F(ReportWindows, TheRowsAreReadUnderTheProgressWindowWhoseCancelPrintsNothing) {
    ReportWindowSpec s = spec();
    s.name = "ptestslow";
    // The spec's own build is copied out first, because s.build is replaced by a lambda that calls
    // it.
    const ReportBuild rows = s.build;
    int ticks = 0;
    bool underWork = false;
    s.build = [&](ReportRun& r) {
        underWork = currentWork() != nullptr;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(1);
        QElapsedTimer t;
        t.start();
        // The loop ends after 150 ms, or sooner when stepLongWork returns false. The 1 ms timer
        // fires just when events are processed, so the ticks show that stepLongWork lets them
        // through.
        while (t.elapsed() < 150 && stepLongWork()) {}
        return rows(r);
    };
    registerReportWindow(s);
    window = qobject_cast<StdForm*>(openWindow("ptestslow", {}));
    EXPECT_FALSE(print().isEmpty());
    EXPECT_TRUE(underWork);
    EXPECT_GT(ticks, 3);  // the timer's events ran while the rows were read

    // No delay makes the progress window show at once, and the hook clicks its cancel button as
    // soon as it does, so the cancel does not hang on timing.
    const test::Replaced<int> delay(progressShowDelayMs(), 0);
    const test::Replaced<std::function<void(QWidget&)>> cancel(progressShownHook(), [](QWidget& w) {
        if (auto* b = w.findChild<QAbstractButton*>("cancelbtn")) b->click();
    });
    ui->shown.clear();
    EXPECT_TRUE(print().isEmpty());
    EXPECT_TRUE(ui->shown.empty());
    EXPECT_FALSE(window->session().cursor(lastAlias));
    window->release();
}

// A streamed report read holds one batch: every row passes in order however often
// it is gone through, its running figure starting over each time, with the leading
// rows first; held whole, the same rows can be moved about in.
TEST_F(ReportWindows, AStreamedReadPassesEveryRowInOrderEachTimeAndHeldWholeTheSame) {
    // Dated 4 to 9 April, each with its own number as the amount, these six come before R1 and R2
    // in date order.
    for (int i = 4; i <= 9; ++i)
        reservation(QString("R%1").arg(i), "C001", QString("2024-04-%1").arg(i, 2, 10, QChar('0')), "S1", i);
    const db::TableDef& rsalc = declaredTable("rsalc");
    const QVector<db::FieldDef> read = fieldsOf(rsalc, {"rsalcno", "tamount"});
    // read lists what the statement returns; fields adds running, which the statement does not
    // give and the row hook works out.
    QVector<db::FieldDef> fields = read;
    fields << db::N("running", 14, 2);
    // Shared by the two hooks, so the sum lives as long as either of them is held by the stream.
    auto total = std::make_shared<Decimal>();
    RowStream how;
    how.leading = {{QStringLiteral("FIRST"), QVariant::fromValue(Decimal()), QVariant::fromValue(Decimal())}};
    // Without the reset a second walk would go on from 389 instead of 0.
    how.restart = [total] { *total = Decimal(); };
    how.each = [total](ResultRow& r) {
        *total += r[1].value<Decimal>();
        r[2] = QVariant::fromValue(*total);
    };
    // The last argument is the batch size: at 3, the eight rows from the table take several
    // batches, so the order and the running sum are tested across their borders.
    auto c = streamQueried("_s", fields, "SELECT rsalcno, tamount FROM rc.rsalc WHERE datadate <= ?1 ORDER BY datadate, rsalcno",
                           {QStringLiteral("2024-05-20")}, read, how, 3);
    EXPECT_EQ(c->count(), 9);  // R3 is later; the leading row counts
    const auto walk = [](db::Cursor& rows) {
        QStringList out;
        for (rows.goTop(); !rows.eof(); rows.skip())
            out << rows.text("rsalcno").trimmed() + "=" + QString::number(rows.decimal("running").toInt64());
        return out.join(" ");
    };
    // The sum runs 0, 4, 4+5=9, 9+6=15 up to 39 after R9; then R1 adds 100 and R2 250.
    const QString expected = "FIRST=0 R4=4 R5=9 R6=15 R7=22 R8=30 R9=39 R1=139 R2=389";
    EXPECT_EQ(walk(*c), expected);
    EXPECT_EQ(walk(*c), expected);
    const std::unique_ptr<db::Cursor> held = heldRows(*c);
    EXPECT_EQ(walk(*held), expected);
    // Record numbers count from 1 and include the leading row: FIRST is 1, R4 to R9 are 2 to 7, so
    // 8 is R1.
    ASSERT_TRUE(held->go(8));
    EXPECT_EQ(held->text("rsalcno").trimmed(), "R1");
}

// Under a layout's reads a streamed read fetches the fields the layout prints and
// those its row hook reads, in the same rows and order; the database does not work
// out the columns left out (one that cannot be worked out stops a whole read).
TEST_F(ReportWindows, AStreamedReadUnderALayoutsReadsFetchesOnlyWhatItPrints) {
    const db::TableDef& rsalc = declaredTable("rsalc");
    const QVector<db::FieldDef> fields = fieldsOf(rsalc, {"rsalcno", "ctmno", "salesno", "tamount"});
    // The fifth column takes the absolute value of the smallest 64-bit integer, which has no
    // positive counterpart, so the database fails as soon as it works it out. A read that succeeds
    // has therefore left it out.
    const QString sql =
        "SELECT rsalcno, ctmno, salesno, tamount, abs(-9223372036854775807 - 1) FROM rc.rsalc ORDER BY datadate DESC, rsalcno";
    QVector<db::FieldDef> columns = fields;
    columns << db::N("never", 20, 0);
    const auto rows = [&](const std::optional<QStringList>& names, const QStringList& reads) {
        // Held for the whole function, so the names apply while the rows are opened and walked.
        const FieldsReadScope scope([names] { return names; });
        QStringList seen;
        RowStream how;
        how.reads = reads;
        // Position 2 is salesno in columns, and it stays there when columns are left out; a field
        // not fetched is then empty.
        how.each = [&seen](ResultRow& r) { seen << r[2].toString().trimmed(); };
        auto c = streamQueried("_n", fields, sql, {}, columns, how, 2);
        QStringList out;
        for (c->goTop(); !c->eof(); c->skip())
            out << QString("%1/%2/%3")
                       .arg(c->text("rsalcno").trimmed(), c->text("ctmno").trimmed(),
                            QString::number(c->decimal("tamount").toInt64()));
        return out.join(" ") + " | " + seen.join(",");
    };
    // Names match without regard to case, and lcSalesno, which is no field here, is passed over.
    // ctmno is not asked for and stays empty, hence R3//400, while salesno is fetched for the hook
    // alone.
    EXPECT_EQ(rows(QStringList{"RSALCNO", "tamount", "lcSalesno"}, {"salesno"}), "R3//400 R2//250 R1//100 | S1,S2,S1");
    // Without salesno in reads the hook sees three empty values, and an amount not fetched reads
    // as 0.
    EXPECT_EQ(rows(QStringList{"ctmno"}, {}), "/C009/0 /C002/0 /C001/0 | ,,");
    // Every field wanted, or no layout to go by: the statement is read as written.
    EXPECT_ANY_THROW(rows(QStringList{"rsalcno", "ctmno", "salesno", "tamount", "never"}, {}));
    EXPECT_ANY_THROW(rows(std::nullopt, {}));
}

// A print's build reads the fields of the layout it prints; an export's every field.
TEST_F(ReportWindows, APrintReadsWhatItsLayoutPrintsAndAnExportEveryField) {
    ReportWindowSpec s = spec();
    s.name = "ptestreads";
    const ReportBuild rows = s.build;
    std::optional<QStringList> reads;
    s.build = [&](ReportRun& r) {
        reads = fieldsReadNow();
        return rows(r);
    };
    registerReportWindow(s);
    window = qobject_cast<StdForm*>(openWindow("ptestreads", {}));
    EXPECT_FALSE(print().isEmpty());
    ASSERT_TRUE(reads.has_value());
    // The names come in the order the layout uses them, page header first, and include the
    // variables in the header's expression.
    EXPECT_EQ(*reads, (QStringList{"lcSalesno", "cAmodec", "rsalcno", "ctmno", "tamount"}));
    window->findChild<Prtseter*>()->click(Prtseter::Export);
    // reads held a value after the print, so an empty one now also proves that the export ran the
    // build.
    EXPECT_FALSE(reads.has_value());
    window->release();
}
