// The damage claim form through its widgets: a claim taken over from its rental
// with goods lines, saved (lines without a price or never numbered dropped, the
// rest renumbered and stamped), edited with a line inserted, deleted; the counter's
// opening; the amount typed by hand; the date numbering.
#include "modules/receivables/rcdebt.h"
#include "modules/receivables/windows.h"

#include "framework/controls/cmdmenu.h"
#include "framework/controls/cursorgrid.h"
#include "framework/controls/xbrowse.h"
#include "tests/support/documentformtest.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

using namespace zv;
using namespace zv::test;
using receivables::ClaimForm;

namespace {

QVariant dec(const QString& v) { return QVariant::fromValue(Decimal::fromString(v)); }

class Claim : public DocumentFormTest<ClaimForm> {
protected:
    Claim() : DocumentFormTest<ClaimForm>("rcdebt_v") {}
    void SetUp() override {
        DocumentFormTest<ClaimForm>::SetUp();
        receivables::registerWindows();
        Clock::fix(QDateTime(QDate(2024, 6, 3), QTime(14, 5)));
        env().set("_xtoday", QDate(2024, 6, 3));
        setting(250, "0");
        setting(251, "2");
        setting(252, "0");
        setting(342, "0");  // serial claim numbers, head D
        setting(343, "D");
        row("st.ctm", {{"ctmno", "C1"}, {"ctmname", QStringLiteral("大安租車")}, {"tel1", "02-1234"}, {"sex", 2}});
        row("ga.dept", {{"deptno", "D1"}, {"deptname", QStringLiteral("台北")}});
        row("ga.dept", {{"deptno", "D9"}, {"deptname", QStringLiteral("櫃台")}});
        row("rv.ctmr", {{"carno", "AB-1234"}, {"carbrand", "TOYOTA"}, {"carsize", "ALTIS"}});
        row("st.goods", {{"goodno", "G1"},
                         {"goodname", QStringLiteral("保險桿")},
                         {"unit", QStringLiteral("支")},
                         {"listprice", dec("1500")}});
        row("rc.routp", {{"tradeno", "O1"},
                         {"ctmno", "C1"},
                         {"ctmname", QStringLiteral("大安租車")},
                         {"tel1", "02-1234"},
                         {"mobtel", "0912"},
                         {"email", "a@b"},
                         {"addressc", QStringLiteral("台北市")},
                         {"sex", 2},
                         {"deptno", "D1"},
                         {"carno", "AB-1234"}});
    }
    void TearDown() override {
        DocumentFormTest<ClaimForm>::TearDown();
        Clock::release();
    }
    void open(const QVariantList& args = {5, 1}) {
        openWith(&receivables::openClaimForm, args);
        form->show();
        QApplication::processEvents();
    }
    // A line typed into the grid as the clerk does: its 項次 cell entered first, then
    // the values by column.
    void addLine(const QVector<std::pair<int, QVariant>>& values) {
        db::Cursor& l = form->lines();
        fw::CursorGrid* grid = form->lineGrid()->grid1();
        if (l.eof() || !l.text("goodno").trimmed().isEmpty() || !l.text("itkno").trimmed().isEmpty()) l.append();
        grid->activate(grid->model()->rowCount(), 1);
        for (const auto& [column, v] : values) {
            l.setValue(grid->columnSpecs()[column - 1].field, v);
            emit grid->valueStored(l.recno(), column);
        }
        QApplication::processEvents();
    }
    QString text(const QString& sql) { return scalar(sql).toString(); }
    QString storedLines() {
        return text(
            "SELECT group_concat(x, ', ') FROM (SELECT (line_no / 10) || ' ' || pkno || ' ' || trim(goodno || itkno) || ' ' || "
            "(tradeqty / 10000) || 'x' || (saleprice / 10000.0) || '=' || (gamount / 10000) || ' ' || ctmno || ' ' || "
            "carno || ' ' || deptno || ' ' || datadate AS x FROM rc.rcditem ORDER BY pkno)");
    }
};

}  // namespace

TEST_F(Claim, TakenOverFromItsRentalSavedEditedAndDeleted) {
    open();
    click(fw::CmdMenu::New);
    db::Cursor& h = form->claim();
    EXPECT_EQ(h.text("tradeno"), "D00001");
    EXPECT_EQ(h.date("datadate"), QDate(2024, 6, 3));
    EXPECT_EQ(h.text("dtime"), "14:05");

    // The take-over without a rental says so; with one, the rental's customer,
    // department and vehicle come in.
    ui->answer(kOk);
    press("Rentbtn");
    EXPECT_EQ(messages().last(), QStringLiteral("租車單號未輸入，請重新確認"));
    typeInto("Fgetkey2", "O1");
    press("Rentbtn");
    EXPECT_EQ(h.text("ctmno") + h.text("ctmname") + h.text("mobtel") + h.text("deptno") + h.text("carno"),
              QStringLiteral("C1大安租車0912D1AB-1234"));
    EXPECT_EQ(h.integer("sex"), 2);
    EXPECT_EQ(form->lineEdit("Text8")->text().trimmed(), "TOYOTA");

    // Goods fill name, unit and list price; quantity × price is the amount.
    addLine({{3, "G1"}, {6, dec("2")}});
    EXPECT_EQ(form->lines().text("goodname"), QStringLiteral("保險桿"));
    EXPECT_EQ(form->lines().decimal("gamount"), Decimal(3000));
    addLine({{2, QStringLiteral("拖吊")}, {6, dec("1")}, {7, dec("800.4")}});
    addLine({{2, QStringLiteral("免費")}, {6, dec("1")}});  // no price: dropped
    EXPECT_EQ(h.decimal("tamount"), Decimal(3800));         // 3000 + 800 + 0, each rounded
    ui->answer(kNo);                                        // Y存檔完畢!是否繼續
    click(fw::CmdMenu::Save);
    ASSERT_EQ(form->condflag(), fw::kIdle) << messages().join("|").toStdString();
    EXPECT_EQ(messages().last(), QStringLiteral("存檔完畢!是否繼續"));
    EXPECT_EQ(text("SELECT tradeno || ' ' || otradeno || ' ' || (tamount / 10000) || ' ' || imaxno FROM rc.rcdebt"),
              "D00001 O1 3800 3");
    EXPECT_EQ(storedLines().toStdString(),
              "1 1 G1 2x1500.0=3000 C1 AB-1234 D1 2024-06-03, 2 2 拖吊 1x800.4=800 C1 AB-1234 D1 2024-06-03");
    EXPECT_EQ(text("SELECT rcdseqno FROM rc.rcseqno"), "D00001");

    // A line inserted after the first gets the next key; shown again, the lines
    // come by their keys, and the save renumbers them so.
    click(fw::CmdMenu::Edit);
    form->lines().goTop();
    form->lineGrid()->button(fw::XBrowse::Insert)->click();
    QApplication::processEvents();
    db::Cursor& l = form->lines();
    l.setValue("itkno", QStringLiteral("鈑金"));
    l.setValue("tradeqty", dec("1"));
    l.setValue("saleprice", dec("200"));
    emit form->lineGrid()->grid1()->valueStored(l.recno(), 7);
    ui->answer(kNo);
    click(fw::CmdMenu::Save);
    ASSERT_EQ(form->condflag(), fw::kIdle) << messages().join("|").toStdString();
    EXPECT_EQ(text("SELECT tamount / 10000 FROM rc.rcdebt"), "4000");
    ASSERT_TRUE(form->showRecord("D00001"));
    click(fw::CmdMenu::Edit);
    ui->answer(kNo);
    click(fw::CmdMenu::Save);
    EXPECT_EQ(text("SELECT group_concat((line_no / 10) || ':' || pkno, ' ') FROM (SELECT * FROM rc.rcditem ORDER BY pkno)"),
              "1:1 2:2 3:4");

    // Closing fills the closing date; deleting takes the lines with it.
    click(fw::CmdMenu::Edit);
    auto* closed = qobject_cast<QCheckBox*>(form->control("Check1"));
    closed->click();
    EXPECT_EQ(h.date("clsdate"), QDate(2024, 6, 3));
    closed->click();
    EXPECT_FALSE(h.date("clsdate").isValid());
    click(fw::CmdMenu::Undo);
    ui->answer(kYes);
    click(fw::CmdMenu::Delete);
    EXPECT_EQ(text("SELECT count(*) FROM rc.rcdebt"), "0");
    EXPECT_EQ(text("SELECT count(*) FROM rc.rcditem"), "0");
    EXPECT_TRUE(ui->unexpected.isEmpty()) << ui->unexpected.join("|").toStdString();
}

// From the counter with a customer at the desk: a claim of the counter's rental
// starts at once, with the rental's department; the next New takes the counter's.
// Without a customer the window opens on the first claim.
TEST_F(Claim, FromTheCounter) {
    env().set("lcCtmno", "C1");
    env().set("lcCtmname", QStringLiteral("大安租車"));
    env().set("lcDeptno", "D9");
    open({5, 1, "O1", 1, QStringLiteral("櫃台")});
    QApplication::processEvents();
    ASSERT_EQ(form->condflag(), fw::kAdding);
    EXPECT_TRUE(form->isModal());
    EXPECT_EQ(form->claim().text("otradeno"), "O1");
    EXPECT_EQ(form->claim().text("deptno"), "D1");
    click(fw::CmdMenu::Undo);
    click(fw::CmdMenu::New);
    EXPECT_EQ(form->claim().text("deptno"), "D9");
    click(fw::CmdMenu::Undo);

    env().set("lcCtmno", QString());
    open({5, 1, "O1", 1, QStringLiteral("櫃台")});
    QApplication::processEvents();
    EXPECT_EQ(form->condflag(), fw::kIdle);
    click(fw::CmdMenu::New);
    EXPECT_EQ(form->claim().text("deptno"), "D9");
}

// A total typed by hand (setting 1/264 "1") sets the price that gives it.
TEST_F(Claim, ATypedAmountSetsThePrice) {
    setting(264, "1");
    open();
    click(fw::CmdMenu::New);
    addLine({{2, QStringLiteral("修理")}, {6, dec("3")}, {8, dec("100")}});
    EXPECT_EQ(form->lines().decimal("saleprice"), Decimal::fromString("33.33"));
    EXPECT_EQ(form->lines().decimal("gamount"), Decimal(100));
    EXPECT_EQ(form->claim().decimal("tamount"), Decimal(100));
}

// In the daily mode the number follows the claim date as it is left; an empty
// date becomes today. With setting 1/31 "0" the year counts from 1911 in four digits.
TEST_F(Claim, DailyNumbersFollowTheDate) {
    setting(342, "2");
    setting(31, "0");
    open();
    click(fw::CmdMenu::New);
    EXPECT_EQ(form->claim().text("tradeno").trimmed(), "");
    typeInto("Text1", "");
    EXPECT_EQ(form->claim().text("tradeno").trimmed(), "0113060301");
    ASSERT_TRUE(form->storeValue("rcdebt_v.datadate", QDate(2024, 1, 5)));
    form->refresh();
    typeInto("Text1", form->lineEdit("Text1")->text());
    EXPECT_EQ(form->claim().text("tradeno").trimmed(), "0113010501");
}

// A quantity whose amount the line's 總價 cannot hold is refused in the cell, in
// words: the line keeps what it had, the cell stays open for the correction, and
// the claim saves the line as it was.
TEST_F(Claim, ALineWhoseAmountOverflowsRefusesTheTypedQuantity) {
    open();
    click(fw::CmdMenu::New);
    addLine({{2, QStringLiteral("修理")}, {6, dec("1")}, {7, dec("900000000")}});
    ASSERT_EQ(form->lines().decimal("gamount"), Decimal(900000000));
    fw::CursorGrid* g = form->lineGrid()->grid1();
    g->setFocus(Qt::MouseFocusReason);
    g->activate(1, 6);
    g->edit(g->currentIndex());
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    editor->setText("10");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    const QString said = messages().last();
    EXPECT_TRUE(said.contains(QStringLiteral("「總價」"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("超出範圍"))) << said.toStdString();
    EXPECT_FALSE(said.contains("N(")) << said.toStdString();
    EXPECT_EQ(form->lines().decimal("tradeqty"), Decimal(1));
    EXPECT_EQ(form->lines().decimal("gamount"), Decimal(900000000));
    EXPECT_EQ(QApplication::focusWidget(), editor);  // still open, with what was typed
    EXPECT_EQ(editor->text(), "10");
    editor->setText("2");  // put right: too large still
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(form->lines().decimal("tradeqty"), Decimal(1));
    editor->setText("1");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    click(fw::CmdMenu::Save);
    EXPECT_EQ(text("SELECT (tradeqty / 10000) || '=' || (gamount / 10000) FROM rc.rcditem"), "1=900000000");
}
