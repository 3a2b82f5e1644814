// The cash-book window through its widgets: an entry typed by hand and saved with
// its lines, the numbers of each numbering mode, the lines a save drops and the
// totals it stores, an entry a receipt posted deleted with its back link, the
// remark's phrase pick, and the query window with its result list.
#include "modules/cashbook/cashposting.h"
#include "modules/cashbook/cashreports.h"
#include "modules/cashbook/cashwindow.h"
#include "modules/cashbook/windows.h"

#include "framework/controls/cursorgrid.h"
#include "framework/controls/fpointer.h"
#include "framework/controls/showgrid.h"
#include "framework/controls/xbrowse.h"
#include "framework/controls/pickers.h"
#include "framework/controls/stdforms.h"
#include "services/db/database.h"
#include "services/env.h"
#include "services/formats.h"
#include "tests/support/documentformtest.h"
#include "tests/support/gridclicks.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QToolButton>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

using namespace zv;
using namespace zv::test;
using cashbook::CashForm;

namespace {

QVariant dec(int v) { return QVariant::fromValue(Decimal(v)); }

class CashWindow : public RuntimeTest, protected FormSteps<CashForm> {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        createDeclaredDatabases();
        cashbook::registerWindows();
        // The phrase picker belongs to the settings; where it is not there, an empty
        // window stands in and the test answers for it.
        if (!fw::hasPicker("seekphra"))
            fw::registerPicker("seekphra", [](const QVariantList&, QWidget* parent) {
                return std::make_unique<fw::PickWindow>("seekphra", "seekphra", false, parent);
            });
        Clock::fix(QDateTime(QDate(2024, 6, 3), QTime(9, 0)));
        env().set("_xtoday", QDate(2024, 6, 3));
        setting("1", 252, "0");
        setting("5", 370, "1");
        numbering("0", "C");
        addRow("rc.costi", {{"itemno", "A001"}, {"itemname", QStringLiteral("租金收入")}});
        addRow("rc.costi", {{"itemno", "B001"}, {"itemname", QStringLiteral("油資")}});
        addRow("st.ctm", {{"ctmno", "C1"}, {"ctmname", QStringLiteral("大安租車")}});
    }
    void TearDown() override {
        delete form;
        Clock::release();
        RuntimeTest::TearDown();
    }
    void setting(const QString& string, int pos, const QString& v) { setmark(string, pos, text::big5Width(v), v); }
    void numbering(const QString& mode, const QString& head) {
        setting("5", 371, mode);
        setting("5", 372, head);
    }
    QString text(const QString& sql) { return Runtime::instance().database()->scalar(sql, {}).toString(); }
    void open() {
        openWith(&cashbook::openCashForm, {9, 4});
        form->show();
        QApplication::processEvents();
    }
    fw::CursorGrid* grid() { return form->lineGrid()->grid1(); }
    // Types into a cell of the line grid (row and column from 1); a row past the
    // last is the blank line the grid gives the clerk.
    bool typeCell(int row, int column, const QString& value) {
        db::Cursor& l = form->lines();
        while (l.count() < row) {
            l.append();
            grid()->reload();
        }
        const bool taken = grid()->model()->setData(grid()->model()->index(row - 1, column - 1), value, Qt::EditRole);
        QApplication::processEvents();
        return taken;
    }
    QString cell(int row, int column) {
        return grid()->model()->data(grid()->model()->index(row - 1, column - 1), Qt::DisplayRole).toString().trimmed();
    }
    QString total(const char* field) { return form->entry().decimal(field).toString(0); }
    // The stored lines as "entry line account income expense date customer name".
    QString storedLines() {
        return text(
            "SELECT group_concat(tradeno || ' ' || (line_no / 10) || ' ' || itemno || ' ' || (tpricea / 100) || ' ' || "
            "(tpriceb / 100) || ' ' || datadate || ' ' || ctmno || ' ' || ctmname, ', ') FROM "
            "(SELECT * FROM rc.cashi ORDER BY tradeno, line_no)");
    }
};

}  // namespace

TEST_F(CashWindow, AnEntryTypedByHandIsSavedWithTheLinesThatHaveAnAccount) {
    open();
    click(fw::CmdMenu::New);
    db::Cursor& h = form->entry();
    EXPECT_EQ(h.text("tradeno"), "C00001");  // peeked; taken at the save
    EXPECT_EQ(h.date("datadate"), QDate(2024, 6, 3));
    EXPECT_FALSE(form->control("Fgetkey1")->isEnabled());

    ASSERT_TRUE(typeCell(1, 2, "A001"));
    EXPECT_EQ(cell(1, 1), "1");  // the line takes its row number, shown whole
    EXPECT_EQ(cell(1, 3), QStringLiteral("租金收入"));
    typeCell(1, 4, QStringLiteral("六月租金"));
    typeCell(1, 5, "500");
    typeCell(2, 2, "B001");
    typeCell(2, 6, "200");
    typeCell(2, 11, "C1");
    EXPECT_EQ(cell(2, 12), QStringLiteral("大安租車"));
    EXPECT_EQ(total("tpricea"), "500");
    EXPECT_EQ(total("tpriceb"), "200");
    // A line with an amount but without an account is dropped by the save, and the
    // stored totals are those of the lines kept.
    typeCell(3, 5, "999");
    EXPECT_EQ(total("tpricea"), "1499");

    ui->answer(kNo);  // continue?
    click(fw::CmdMenu::Save);
    ASSERT_EQ(form->condflag(), fw::kIdle) << shownTexts(*ui).join("\n").toStdString();
    EXPECT_EQ(text("SELECT tradeno || ' ' || datadate || ' ' || (tpricea / 100) || ' ' || (tpriceb / 100) FROM rc.cash"),
              "C00001 2024-06-03 500 200");
    EXPECT_EQ(storedLines().toStdString(),
              std::string("C00001 1 A001 500 0 2024-06-03  , C00001 2 B001 0 200 2024-06-03 C1 大安租車"));
    EXPECT_EQ(total("tpricea"), "500");
    EXPECT_EQ(cashbook::balanceBefore({2024, 6, 4}).toString(2), "300.00");

    // An edit with another date keeps the number; the lines take the new date.
    click(fw::CmdMenu::Edit);
    typeInto("Text1", "2024.06.05");
    EXPECT_EQ(h.text("tradeno"), "C00001");
    ui->answer(kNo);
    click(fw::CmdMenu::Save);
    EXPECT_EQ(text("SELECT group_concat(DISTINCT datadate) FROM rc.cashi"), "2024-06-05");
    // The opening balance of a ledger follows the lines to their new day.
    EXPECT_EQ(cashbook::balanceBefore({2024, 6, 5}).toString(2), "0.00");
    EXPECT_EQ(cashbook::balanceBefore({2024, 7, 1}).toString(2), "300.00");
    EXPECT_EQ(text("SELECT count(*) FROM rc.cash"), "1");
}

TEST_F(CashWindow, EachNumberingModeNumbersByTheEntrysDate) {
    struct Case {
        const char* mode;
        const char* calendar;  // setting 1/31
        QDate date;
        const char* peeked;
    };
    const Case cases[] = {
        {"2", "0", {2024, 12, 31}, "1131231001"},  // short year counted from 1911, month, day, three digits
        {"2", "2", {2024, 12, 31}, "0241231001"},  // the calendar year's last three digits
        {"3",
         "0",
         {2024, 12, 31},
         "C1312"
         "0001"},  // head, two year digits, month, four digits
        {"3",
         "2",
         {2024, 12, 31},
         "C2412"
         "0001"},
        {"5",
         "2",
         {2024, 3, 9},
         "C2403"
         "0001"},  // every mode from 3 on numbers by month
    };
    for (const Case& c : cases) {
        numbering(c.mode, "C");
        setting("1", 31, c.calendar);
        open();
        click(fw::CmdMenu::New);
        typeInto("Text1", dtoc(c.date));
        EXPECT_EQ(form->entry().text("tradeno"), QString(c.peeked)) << c.mode << "/" << c.calendar;
        click(fw::CmdMenu::Undo);
    }
    // The first of a period and the next of the same period once it is stored.
    numbering("2", "C");
    setting("1", 31, "0");
    open();
    for (const char* want : {"1130603001", "1130603002"}) {
        click(fw::CmdMenu::New);
        typeCell(1, 2, "A001");
        ui->answer(kNo);
        click(fw::CmdMenu::Save);
        EXPECT_EQ(form->entry().text("tradeno"), want);
    }
    // In manual mode the number is typed, and one on file is refused.
    numbering("1", "C");
    open();
    click(fw::CmdMenu::New);
    EXPECT_TRUE(form->control("Fgetkey1")->isEnabled());
    typeCell(1, 2, "A001");
    // Without a number the entry is not stored, and the clerk is told why.
    click(fw::CmdMenu::Save);
    EXPECT_EQ(form->condflag(), fw::kAdding);
    EXPECT_EQ(shownTexts(*ui).last(), QStringLiteral("收支單號無法為空白,故不可存檔"));
    // A number on file is refused.
    typeInto("Fgetkey1", "1130603001");
    click(fw::CmdMenu::Save);
    EXPECT_EQ(form->condflag(), fw::kAdding);
    EXPECT_EQ(text("SELECT count(*) FROM rc.cash"), "2");
    typeInto("Fgetkey1", "M1");
    ui->answer(kNo);
    click(fw::CmdMenu::Save);
    EXPECT_EQ(text("SELECT count(*) FROM rc.cash WHERE tradeno = 'M1'"), "1");
}

TEST_F(CashWindow, AnEmptyDateBoxTakesTheWorkingDayWhenEnteredAndADateModePeeksFromIt) {
    numbering("2", "C");
    setting("1", 31, "0");
    open();
    const auto enterDateBox = [&] {
        form->lineGrid()->grid1()->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        form->control("Text1")->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        form->lineGrid()->grid1()->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    };
    click(fw::CmdMenu::New);
    typeInto("Text1", "2024.06.10");
    EXPECT_EQ(form->entry().text("tradeno"), "1130610001");
    // Emptied, then entered again: the working day, and the number peeked from it.
    form->storeValue("cash_v.datadate", QDate());
    form->refresh();
    enterDateBox();
    EXPECT_EQ(form->entry().date("datadate"), QDate(2024, 6, 3));
    EXPECT_EQ(form->entry().text("tradeno"), "1130603001");
    typeCell(1, 2, "A001");
    ui->answer(kNo);
    click(fw::CmdMenu::Save);
    ASSERT_EQ(form->condflag(), fw::kIdle) << shownTexts(*ui).join("\n").toStdString();
    // Editing, the emptied date takes the working day as well; the number stays.
    env().set("_xtoday", QDate(2024, 6, 4));
    click(fw::CmdMenu::Edit);
    form->storeValue("cash_v.datadate", QDate());
    form->refresh();
    enterDateBox();
    EXPECT_EQ(form->entry().date("datadate"), QDate(2024, 6, 4));
    EXPECT_EQ(form->entry().text("tradeno"), "1130603001");
}

TEST_F(CashWindow, DeletingAPostedEntryClearsTheBackLinkOfItsReceipt) {
    addRow("rc.rcashin", {{"cashino", "I00001"}});
    {
        db::Database& d = *Runtime::instance().database();
        db::Transaction t(d);
        cashbook::postCashEntry(d,
                                {.source = cashbook::CashSource::Receipt,
                                 .document = "I00001",
                                 .date = QDate(2024, 6, 1),
                                 .amount = 300,
                                 .itemno = "A001",
                                 .ctmno = "C1"},
                                {}, [](db::Database&, const QDate&) { return QString("C00009"); });
        t.commit();
    }
    open();
    EXPECT_EQ(form->entry().text("cashino2"), "I00001");
    EXPECT_TRUE(form->lineEdit("Text3")->isReadOnly());
    ui->answer(kNo);  // 是否確定刪除? declined
    click(fw::CmdMenu::Delete);
    EXPECT_EQ(text("SELECT cashno FROM rc.rcashin"), "C00009");
    ui->answer(kYes);
    click(fw::CmdMenu::Delete);
    EXPECT_EQ(text("SELECT count(*) FROM rc.cash") + text("SELECT count(*) FROM rc.cashi"), "00");
    EXPECT_EQ(text("SELECT cashno FROM rc.rcashin"), "");
    EXPECT_EQ(cashbook::balanceBefore({2024, 7, 1}).toString(2), "0.00");

    // An entry of a supplier write-off (found by the write-off through the entry's
    // link alone) goes; a receipt of the same number linked to another entry keeps
    // its own link.
    addRow("rc.rcashin", {{"cashino", "W00001"}, {"cashno", "C00099"}});
    addRow("rc.cash", {{"tradeno", "C00010"}, {"datadate", QDate(2024, 6, 2)}, {"cashino2", "W00001"}});
    open();
    ui->answer(kYes);
    click(fw::CmdMenu::Delete);
    EXPECT_EQ(text("SELECT count(*) FROM rc.cash"), "0");
    EXPECT_EQ(text("SELECT cashno FROM rc.rcashin WHERE cashino = 'W00001'"), "C00099");
}

TEST_F(CashWindow, TheRemarksPhraseIsAppendedAndACancelChangesNothing) {
    open();
    click(fw::CmdMenu::New);
    typeCell(1, 2, "A001");
    typeCell(1, 4, QStringLiteral("租金 "));
    const auto answerWith = [&](const QString& picked) {
        ui->onDialog("seekphra", [picked](QDialog& d) {
            static_cast<fw::PickWindow&>(d).form()->pKeyvalue = picked;
            return 1;
        });
    };
    answerWith(QStringLiteral("現金"));
    test::doubleClickCell(form->lineGrid()->grid1(), 1, 4);  // 摘要說明
    EXPECT_EQ(form->lines().text("rem"), QStringLiteral("租金現金"));
    answerWith(fw::kNoShow);
    form->pickRemarkPhrase();
    EXPECT_EQ(form->lines().text("rem"), QStringLiteral("租金現金"));
    // A remark is cut to its field's fifty bytes.
    answerWith(QString(30, QChar(0x5b57)));
    form->pickRemarkPhrase();
    EXPECT_EQ(text::big5Width(form->lines().text("rem")), 50);
}

TEST_F(CashWindow, TheQueryTakesATypedNumberOrListsTheLinesOfTheEntriesDatedInTheRange) {
    for (const auto& [no, date] :
         {std::pair{"C00001", QDate(2024, 6, 1)}, {"C00002", QDate(2024, 6, 2)}, {"C00003", QDate(2024, 6, 3)}})
        addRow("rc.cash", {{"tradeno", no}, {"datadate", date}});
    for (int n = 1; n <= 3; ++n)
        addRow("rc.cashi", {{"tradeno", "C00002"}, {"line_no", dec(n)}, {"itemno", "A001"}, {"datadate", QDate(2024, 6, 2)}});
    open();
    EXPECT_EQ(form->entry().text("tradeno"), "C00001");

    // A typed number is taken at once, whatever the range.
    ui->onDialog("cashsfmt", [](QDialog& d) {
        d.findChild<QWidget*>("Fgetkey1")->findChild<QLineEdit*>("Text1")->setText("C00003");
        EXPECT_FALSE(d.findChild<QWidget*>("Pchoice_x1")->isEnabled());  // a typed number ignores the range
        d.findChild<QToolButton*>("Command1")->click();
        return d.result();
    });
    click(fw::CmdMenu::Query);
    EXPECT_EQ(form->entry().text("tradeno"), "C00003");

    // A blank number: every line of the entries from the range, and an entry without
    // lines on one row; the row chosen is shown.
    QStringList listed;
    ui->onDialog("cashsfmt", [](QDialog& d) {
        d.findChild<QWidget*>("Pchoice_x1")->findChild<QLineEdit*>("xbeginno")->setText("2024.06.01");
        d.findChild<QToolButton*>("Command1")->click();
        return d.result();
    });
    ui->onDialog("lookcash", [&](QDialog& d) {
        auto* g = d.findChild<fw::ShowGrid*>()->grid();
        for (int r = 0; r < g->model()->rowCount(); ++r)
            listed << (g->model()->index(r, 0).data().toString().trimmed() + " " + g->model()->index(r, 3).data().toString())
                          .trimmed();
        g->activate(4, 1);
        d.findChild<fw::ShowGrid*>()->okButton()->click();
        return d.result();
    });
    click(fw::CmdMenu::Query);
    EXPECT_EQ(listed, (QStringList{"C00001", QStringLiteral("C00002 租金收入"), QStringLiteral("C00002 租金收入"),
                                   QStringLiteral("C00002 租金收入"), "C00003"}));
    EXPECT_EQ(form->entry().text("tradeno"), "C00002");
    EXPECT_EQ(form->lines().count(), 3);
}

TEST_F(CashWindow, TheBrowseListsEveryLineAndShowsTheEntryOfTheLineChosen) {
    addRow("rc.cash", {{"tradeno", "C00001"}, {"datadate", QDate(2024, 6, 1)}});
    addRow("rc.cash", {{"tradeno", "C00002"}, {"datadate", QDate(2024, 5, 1)}});
    addRow("rc.cashi", {{"tradeno", "C00001"}, {"line_no", dec(1)}, {"itemno", "B001"}, {"datadate", QDate(2024, 6, 1)}});
    addRow("rc.cashi", {{"tradeno", "C00002"}, {"line_no", dec(1)}, {"itemno", "A001"}, {"datadate", QDate(2024, 5, 1)}});
    addRow("rc.cashi", {{"tradeno", "C00002"}, {"line_no", dec(2)}, {"itemno", "B001"}, {"datadate", QDate(2024, 5, 1)}});
    open();
    struct Case {
        const char* what;
        QString sort;
        const char* order;  // the rows' entry numbers and accounts as listed
        int pick;           // the row picked, 0: quit
        const char* shown;
    };
    const Case cases[] = {
        {"by number", QStringLiteral("收支單號"), "C00001/B001 C00002/A001 C00002/B001", 2, "C00002"},
        {"by account name, read as its code", QStringLiteral("科目名稱"), "C00002/A001 C00001/B001 C00002/B001", 2, "C00001"},
        {"quit: the entry shown stays", QStringLiteral("傳票日期"), "C00002/A001 C00002/B001 C00001/B001", 0, "C00001"},
    };
    for (const Case& c : cases) {
        QString listed;
        ui->onDialog("lookcashbrs", [&](QDialog& d) {
            d.findChild<QComboBox*>("Combo1")->setEditText(c.sort);
            auto* g = d.findChild<fw::ShowGrid*>();
            QStringList keys;
            for (int r = 0; r < g->grid()->cursorModel()->rowCount(); ++r)
                keys << g->grid()->cursorModel()->valueAt(r, 0).toString().trimmed() + "/" +
                            g->grid()->cursorModel()->valueAt(r, 2).toString().trimmed();
            listed = keys.join(' ');
            if (c.pick > 0) g->grid()->activate(c.pick, 1);
            (c.pick > 0 ? g->okButton() : g->cancelButton())->click();
            return d.result();
        });
        form->navigator()->button(fw::FPointer::Browse)->click();
        QApplication::processEvents();
        EXPECT_EQ(listed, c.order) << c.what;
        EXPECT_EQ(form->entry().text("tradeno"), c.shown) << c.what;
    }
    EXPECT_EQ(form->lines().count(), 1);
}

// The entry's rules over its cursors with no window: the totals follow the lines
// (the current line kept), and a customer code entered on a line brings its name,
// a blank or unknown code none.
TEST_F(CashWindow, TheEntrysRulesRunOverItsCursorsWithNoWindow) {
    db::DataSession s{"cash", Runtime::instance().database()};
    db::Cursor& entry = s.openView("cash_v", {}, false);
    db::Cursor& lines = s.openView("cashi_v", {}, false);
    entry.append();
    fw::Document d(*Runtime::instance().database(), entry, {&lines}, {}, fw::kAdding);
    struct Case {
        const char* name;
        QVector<std::pair<int, int>> lines;  // income, expense
        int incomes, expenses;
    };
    const Case cases[] = {
        {"no lines", {}, 0, 0},
        {"an income and an expense", {{500, 0}, {0, 120}}, 500, 120},
        {"lines of both at once", {{300, 20}, {200, 0}, {0, 80}}, 500, 100},
    };
    for (const Case& c : cases) {
        lines.clear();
        for (const auto& [in, out] : c.lines) {
            lines.append();
            lines.setValue("tpricea", dec(in));
            lines.setValue("tpriceb", dec(out));
        }
        const int current = lines.recno();
        cashbook::cashTotals(d);
        EXPECT_EQ(entry.decimal("tpricea"), Decimal(c.incomes)) << c.name;
        EXPECT_EQ(entry.decimal("tpriceb"), Decimal(c.expenses)) << c.name;
        EXPECT_EQ(lines.recno(), current) << c.name;
    }

    const std::pair<const char*, QString> names[] = {
        {"C1", QStringLiteral("大安租車")}, {"  ", QStringLiteral("舊名")}, {"C9", QString()}};
    for (const auto& [code, expected] : names) {
        lines.append();
        lines.setValue("ctmname", QStringLiteral("舊名"));
        lines.setValue("ctmno", code);
        cashbook::lineCustomerName(d);
        EXPECT_EQ(lines.text("ctmname").trimmed(), expected) << code;
    }
}
