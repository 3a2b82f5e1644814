// The windows around the repair order through their widgets: the vehicle register's
// repair history (exactly its own plate, newest first, the open balance, an order's
// lines on request, the number handed back), and the checklist and advice dialogs
// writing into the order's buffer, which the order's save stores and its undo drops.
#include "modules/repairs/listwindows.h"
#include "modules/repairs/repairorder.h"
#include "modules/partners/windows.h"
#include "modules/vehicles/windows.h"

#include "framework/controls/controls.h"
#include "framework/controls/cursorgrid.h"
#include "framework/controls/inputboxes.h"
#include "framework/controls/showgrid.h"
#include "framework/controls/pickers.h"
#include "framework/controls/windowregistry.h"
#include "framework/windows/browsewindow.h"
#include "framework/windows/querywindow.h"
#include "framework/document/entryform.h"
#include "framework/controls/stdforms.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/runtime.h"
#include "services/settings.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/gridclicks.h"
#include "tests/support/tablerows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QPushButton>

using namespace zv;
using namespace zv::test;

namespace {

QVariant dec(const char* s) { return QVariant::fromValue(Decimal::fromString(s)); }

class RepairWindows : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        createDeclaredDatabases();
        env().set("_xtoday", QDate(2024, 6, 3));
        setmark("1", 252, 1, "0");  // whole amounts
        setmark("1", 251, 1, "2");
        setmark("5", 389, 1, "1");  // the repair add-on
        vehicles::registerWindows();
        repairs::registerListWindows();
    }
    // The shown texts of a grid's rows, its columns joined by "|".
    static QStringList rows(fw::CursorGrid* g, const QVector<int>& columns) {
        QStringList out;
        fw::CursorModel* m = g->cursorModel();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c : columns) cells << m->shownAt(r, c - 1).trimmed();
            out << cells.join("|");
        }
        return out;
    }
    QString stored(const QString& sql) { return Runtime::instance().database()->scalar(sql, {}).toString(); }
};

TEST_F(RepairWindows, TheRegistersHistoryListsExactlyItsVehiclesOrdersAndShowsLinesOnRequest) {
    addRow("rv.ctmr", {{"carno", "AB-1234"}, {"ctmname", QStringLiteral("大安租車")}});
    addRow("rv.ctmr", {{"carno", "AB-12340"}, {"ctmname", QStringLiteral("別人")}});
    addRow("st.goods", {{"goodno", "G1"}, {"goodname", QStringLiteral("機油")}, {"unit", QStringLiteral("瓶")}});
    addRow("rv.outrv", {{"tradeno", "R1"},
                        {"carno", "AB-1234"},
                        {"tradedate", QDate(2024, 1, 1)},
                        {"tamount", dec("1000")},
                        {"moneypay", dec("300")},
                        {"discount", dec("50")}});
    addRow("rv.outrv", {{"tradeno", "R2"}, {"carno", "AB-12340"}, {"tradedate", QDate(2024, 2, 1)}});  // another vehicle
    addRow("rv.outrv", {{"tradeno", "R3"}, {"carno", "AB-1234"}, {"tradedate", QDate(2024, 3, 1)}, {"tamount", dec("500")}});
    addRow("rv.orvitem", {{"tradeno", "R3"},
                          {"pkno", 2},
                          {"line_no", dec("2")},
                          {"goodno", "X9"},
                          {"rem", QStringLiteral("工資")},
                          {"tradeqty", dec("1")},
                          {"saleprice", dec("200")}});
    addRow("rv.orvitem", {{"tradeno", "R3"},
                          {"pkno", 1},
                          {"line_no", dec("1")},
                          {"goodno", "G1"},
                          {"rem", QStringLiteral("全合成")},
                          {"tradeqty", dec("1.5")},
                          {"saleprice", dec("99.5")}});
    addRow("rv.orvitem", {{"tradeno", "R1"}, {"pkno", 1}, {"line_no", dec("1")}, {"goodno", "G1"}, {"tradeqty", dec("1")}});

    QStringList orders, lines, linesAfterMove;
    ui->onDialog("lookoutrvhis", [&](QDialog& d) {
        auto* g = d.findChild<fw::CursorGrid*>("Grid1");
        auto* l = d.findChild<fw::CursorGrid*>("Grid2");
        orders = rows(g, {1, 4, 6, 10});
        EXPECT_EQ(l->cursorModel()->rowCount(), 0);  // no lines until asked for
        g->activate(1, 1);
        d.findChild<QPushButton*>("Command1")->click();  // 查看維修明細
        lines = rows(l, {1, 3, 4, 5, 8});
        g->activate(2, 1);  // another order: the lines stay
        linesAfterMove = rows(l, {1, 3});
        test::doubleClickCell(g, 2, 2);  // the date hands the order back
        return d.result();
    });
    QWidget* w = fw::openWindow("ctmr", {7, 1, "AB-1234"});
    auto* form = qobject_cast<fw::EntryForm*>(w);
    ASSERT_TRUE(form);
    QAbstractButton* history = form->declaredButton("Historybtn");
    ASSERT_TRUE(history->isEnabled());
    env().set("cTradeno", QString(10, ' '));
    history->click();
    delete w;

    EXPECT_EQ(orders, (QStringList{QStringLiteral("R3|AB-1234|大安租車|500"), QStringLiteral("R1|AB-1234|大安租車|650")}));
    // Goods name and remark, the goods' unit, quantity times price rounded to whole amounts.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("1|G1|機油  全合成|瓶|149"), QStringLiteral("2|X9|工資||200")}));
    EXPECT_EQ(linesAfterMove, (QStringList{"1|G1", "2|X9"}));
    EXPECT_EQ(env().text("cTradeno"), "R1        ");
}

TEST_F(RepairWindows, TheHistoryOfAnEmptyListHandsBackABlankNumberAndItsExitHandsBackNoShow) {
    db::DataSession& s = Runtime::instance().currentSession();
    s.add(std::make_unique<db::Cursor>("nohistory", db::Catalog::global().table("outrv")->fields));
    for (const char* button : {"Command2", "Command3"}) {
        ui->onDialog("lookoutrvhis", [button](QDialog& d) {
            d.findChild<QPushButton*>("Command1")->click();
            EXPECT_EQ(d.findChild<fw::CursorGrid*>("Grid2")->cursorModel()->rowCount(), 0);
            d.findChild<QPushButton*>(button)->click();
            return d.result();
        });
        env().set("cTradeno", QString(10, ' '));
        fw::openWindow("lookoutrvhis", {"nohistory"});
        EXPECT_EQ(env().text("cTradeno"), QString(button) == "Command2" ? QString(10, ' ') : fw::kNoShow) << button;
    }
    s.close("nohistory");
}

// The browse over every order: the owner registered now beside each plate and
// sorted by, the order date sorted in date order whatever the format shows first,
// and a quick seek that lands on the first key at or after the text.
TEST_F(RepairWindows, TheBrowseSortsByDateInDateOrderAndSeeks) {
    setmark("1", 31, 1, "1");  // month/day/year
    addRow("rv.ctmr", {{"carno", "X-1"}, {"ctmname", QStringLiteral("陳先生")}});
    addRow("rv.ctmr", {{"carno", "X-3"}, {"ctmname", QStringLiteral("王先生")}});
    addRow("rv.outrv", {{"tradeno", "R1"}, {"carno", "X-3"}, {"tradedate", QDate(2024, 1, 5)}});
    addRow("rv.outrv", {{"tradeno", "R2"}, {"carno", "X-2"}, {"tradedate", QDate(2023, 12, 31)}});
    addRow("rv.outrv", {{"tradeno", "R3"}, {"carno", "X-1"}, {"tradedate", QDate(2024, 3, 1)}});
    QStringList sorts, byDate, byPlate, byOwner;
    QString ownerSought;
    ui->onDialog("lookoutrvbrs", [&](QDialog& d) {
        auto* sort = d.findChild<QComboBox*>("Combo1");
        for (int i = 0; i < sort->count(); ++i) sorts << sort->itemText(i);
        auto* g = d.findChild<fw::CursorGrid*>();
        sort->setCurrentText(QStringLiteral("進廠日期"));
        byDate = rows(g, {1});
        sort->setCurrentText(QStringLiteral("車主名稱"));
        byOwner = rows(g, {1, 5});
        auto* seek = d.findChild<QLineEdit*>("Text1");
        seek->setText(QStringLiteral("王"));
        QKeyEvent seekOwner(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(seek, &seekOwner);
        ownerSought = rows(g, {1}).value(g->currentRowNumber() - 1);
        sort->setCurrentText(QStringLiteral("車牌號碼"));
        byPlate = rows(g, {1, 4, 5});
        seek->setText("X-2");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(seek, &enter);
        d.findChild<QToolButton*>("Command1")->click();
        return d.result();
    });
    fw::StdForm caller("outrv", QStringLiteral("車輛維修管理系統"), false);
    EXPECT_EQ(fw::runBrowse("lookoutrvbrs", caller), "R2        ");
    EXPECT_EQ(sorts, (QStringList{QStringLiteral("進廠單號"), QStringLiteral("進廠日期"), QStringLiteral("車牌號碼"),
                                  QStringLiteral("車主名稱"), QStringLiteral("出廠日期")}));
    // By the owner registered now, an unregistered plate's blank first; sought by name.
    EXPECT_EQ(byOwner, (QStringList{"R2|", QStringLiteral("R1|王先生"), QStringLiteral("R3|陳先生")}));
    EXPECT_EQ(ownerSought, "R1");
    EXPECT_EQ(byDate, (QStringList{"R2", "R1", "R3"}));
    EXPECT_EQ(byPlate, (QStringList{QStringLiteral("R3|X-1|陳先生"), "R2|X-2|", QStringLiteral("R1|X-3|王先生")}));
}

// The owner query: one box at a time, the code as typed, a business number as the
// customer stored first with it, the other boxes searched and their hits always
// offered in the customer list, also none or one: its pick is the answer, its
// cancel ten blanks.
TEST_F(RepairWindows, TheOwnerQueryTakesOneCriterionAtATime) {
    partners::registerWindows();
    addRow("st.ctm", {{"ctmno", "C2"}, {"ctmname", QStringLiteral("信義貿易")}, {"idno", "12345678"}, {"tel1", "02-2700"}});
    addRow("st.ctm", {{"ctmno", "C1"}, {"ctmname", QStringLiteral("大安租車")}, {"idno", "12345678"}});
    addRow("st.ctm", {{"ctmno", "C3"}, {"ctmname", "Alpha"}, {"addresss2", QStringLiteral("台中市西屯路")}});
    QStringList offered;  // the list's rows, once it opened
    bool listed = false, pickFirst = false;
    ui->onEveryDialog("lookctm", [&](QDialog& d) {
        listed = true;
        db::Cursor& rows = *Runtime::instance().currentSession().selected();
        for (rows.goTop(); !rows.eof(); rows.skip()) offered << rows.text("ctmno");
        if (pickFirst && !offered.isEmpty()) {
            rows.goTop();
            d.findChild<fw::ShowGrid*>()->okButton()->click();
            return d.result();
        }
        d.reject();
        return 0;
    });
    const auto query = [&](const char* box, const QString& typed, bool pick = false, QStringList* disabled = nullptr) {
        offered.clear();
        listed = false;
        pickFirst = pick;
        ui->onDialog("outpcsfmt", [&, box, typed](QDialog& d) {
            auto* b = d.findChild<QWidget*>(box)->findChild<QLineEdit*>("Text1");
            b->setText(typed);
            if (disabled)
                for (QLineEdit* other : d.findChildren<QLineEdit*>("Text1"))
                    if (!other->isEnabled()) *disabled << other->parentWidget()->objectName();
            d.findChild<QToolButton*>("Command1")->click();
            return d.result();
        });
        env().set("cctmno", QString(10, ' '));
        fw::runQuery("outpcsfmt", nullptr);
        return env().text("cctmno");
    };
    QStringList disabled;
    EXPECT_EQ(query("Fgetkey1", "C2", false, &disabled), "C2        ");
    EXPECT_EQ(disabled, (QStringList{"Getkey1", "Getkey2", "Getkey3", "Getkey4"}));
    EXPECT_FALSE(listed);
    // Two share the number: the one stored first, no list.
    EXPECT_EQ(query("Getkey1", "12345678"), "C2        ");
    EXPECT_FALSE(listed);
    EXPECT_EQ(query("Getkey1", "99999999"), QString(10, ' '));
    EXPECT_FALSE(listed);
    struct Search {
        const char* box;
        QString typed;
        bool pick;
        QStringList offered;
        QString answer;
    };
    const Search searches[] = {
        {"Getkey2", "02-27", true, {"C2"}, "C2        "},       // one hit: still the list
        {"Getkey2", "02-27", false, {"C2"}, QString(10, ' ')},  // ... and its cancel
        {"Getkey3", "alpha", false, {}, QString(10, ' ')},      // letters in the case typed: none, an empty list
        {"Getkey3", QStringLiteral("租車"), true, {"C1"}, "C1        "},
        {"Getkey4", QStringLiteral("西屯路"), true, {"C3"}, "C3        "},  // any of the four addresses
    };
    for (const Search& s : searches) {
        EXPECT_EQ(query(s.box, s.typed, s.pick), s.answer) << s.box << " " << s.typed.toStdString();
        EXPECT_TRUE(listed) << s.box << " " << s.typed.toStdString();
        EXPECT_EQ(offered, s.offered) << s.box << " " << s.typed.toStdString();
    }
}

// ---------------------------------------------------------------- checklist and advice

TEST(ChecklistText, TicksAndReadingsInItemOrder) {
    const auto items = [](std::initializer_list<repairs::ChecklistItem> l) { return QVector<repairs::ChecklistItem>(l); };
    const struct {
        const char* memo;
        QVector<repairs::ChecklistItem> items;
        bool append;
        QString expected;
    } cases[] = {
        {"", items({{QStringLiteral("前   燈"), true}, {QStringLiteral("煞車燈"), true}, {"3000rpm", true, " 12 "}}), false,
         QStringLiteral(",前   燈,煞車燈,3000rpm12")},
        {"  old text ", items({{QStringLiteral("前輪胎"), true}}), true, QStringLiteral("old text,前輪胎")},
        {"old", items({{QStringLiteral("前輪胎"), false}}), false, ""},
        {"  old  ", items({{QStringLiteral("前輪胎"), false}}), true, "old"},
        // A reading without its tick is not written; a tick without its reading writes the caption.
        {"", items({{"CO值", false, "3"}, {"HC值", true, "   "}}), false, QStringLiteral(",HC值")},
    };
    for (const auto& c : cases) EXPECT_EQ(repairs::checklistText(c.memo, c.items, c.append), c.expected) << c.memo;
    EXPECT_EQ(repairs::checklistEntries().size(), 44);
}

class RepairMemos : public RepairWindows {
protected:
    void SetUp() override {
        RepairWindows::SetUp();
        addRow("rv.outrv", {{"tradeno", "R1"}, {"carno", "AB-1234"}, {"tradedate", QDate(2024, 6, 3)}, {"rvchk", "old"}});
        session = std::make_unique<db::DataSession>("outrv", Runtime::instance().database());
        header = &session->openView("outrv_v", {}, false);
        header->setParameter("R1");
        header->requery();
        lines = &session->openView("orvitem_v", {}, false);
        items = &session->openView("orvitems_v", {}, false);
        Runtime::instance().setCurrentSession(session.get());
    }
    void TearDown() override {
        Runtime::instance().setCurrentSession(nullptr);
        session.reset();
        RepairWindows::TearDown();
    }
    void save() {
        const db::SaveOutcome r = repairs::saveRepairOrder(*Runtime::instance().database(), *header, *lines, *items, {0, false});
        ASSERT_TRUE(r.ok) << r.errors.join("\n").toStdString();
    }
    // The checklist opened in `mode`, `act` run on it, then closed by 結束離開.
    void checklist(int mode, const std::function<void(QDialog&)>& act) {
        ui->onDialog("outrvchk", [act](QDialog& d) {
            act(d);
            d.findChild<QPushButton*>("Command4")->click();
            return d.result();
        });
        // Opened by the repair order window, in its session.
        Runtime::instance().setCurrentSession(session.get());
        fw::runPick("outrvchk", {mode}, nullptr);
    }
    std::unique_ptr<db::DataSession> session;
    db::Cursor* header = nullptr;
    db::Cursor* lines = nullptr;
    db::Cursor* items = nullptr;
};

TEST_F(RepairMemos, TheChecklistWritesTheOrdersBufferWhichTheSaveStoresAndTheUndoDrops) {
    checklist(fw::kEditing, [](QDialog& d) {
        for (const char* tick : {"Check1", "Check5", "Check36"}) d.findChild<fw::ChkBox*>(tick)->setChecked(true);
        d.findChild<fw::STextBox*>("Stextbox1")->setText("12");
        d.findChild<QPushButton*>("Command2")->click();  // 清除取回
        d.findChild<QPushButton*>("Command1")->click();  // 附加取回: the same items once more
    });
    const QString twice = QStringLiteral(",前   燈,煞車燈,3000rpm12,前   燈,煞車燈,3000rpm12");
    EXPECT_EQ(header->text("rvchk"), twice);
    EXPECT_EQ(stored("SELECT rvchk FROM rv.outrv"), "old");  // only the order's save stores it
    save();
    EXPECT_EQ(stored("SELECT rvchk FROM rv.outrv"), twice);

    // Reopened: every box clear, whatever the memo lists; the undo drops the new text.
    checklist(fw::kEditing, [](QDialog& d) {
        for (fw::ChkBox* b : d.findChildren<fw::ChkBox*>()) EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
        EXPECT_EQ(d.findChild<fw::STextBox*>("Stextbox6")->text(), QString(20, ' '));
        d.findChild<QPushButton*>("Command2")->click();
    });
    EXPECT_EQ(header->text("rvchk"), "");
    header->revertAll();
    EXPECT_EQ(header->text("rvchk"), twice);
    EXPECT_EQ(stored("SELECT rvchk FROM rv.outrv"), twice);
}

TEST_F(RepairMemos, AnIdleOrdersChecklistAndAdviceChangeNothing) {
    checklist(fw::kIdle, [](QDialog& d) {
        // Neither the mouse nor the keyboard reaches a box.
        auto* tick = d.findChild<fw::ChkBox*>("Check1");
        EXPECT_TRUE(tick->testAttribute(Qt::WA_TransparentForMouseEvents));
        EXPECT_EQ(tick->focusPolicy(), Qt::NoFocus);
        EXPECT_TRUE(d.findChild<fw::TextGet*>("Textget1")->isReadOnly());
        for (const char* b : {"Command1", "Command2", "Command3"}) d.findChild<QPushButton*>(b)->click();
    });
    EXPECT_EQ(header->text("rvchk"), "old");
    EXPECT_TRUE(ui->shown.empty());  // 項目調整 said nothing either

    // The advice typed while editing goes into the buffer; saved with the order.
    ui->onDialog("outrvsug", [](QDialog& d) {
        auto* memo = d.findChild<fw::TextGet*>("Textget1");
        EXPECT_EQ(memo->pphrasefilter, QStringLiteral("維修建議"));
        memo->insertPlainText(QStringLiteral("建議更換煞車皮"));
        d.findChild<QPushButton*>("closebtn")->click();
        return d.result();
    });
    Runtime::instance().setCurrentSession(session.get());
    fw::runPick("outrvsug", {fw::kEditing}, nullptr);
    EXPECT_EQ(header->text("rvsug"), QStringLiteral("建議更換煞車皮"));
    save();
    EXPECT_EQ(stored("SELECT rvsug FROM rv.outrv"), QStringLiteral("建議更換煞車皮"));
}

TEST_F(RepairMemos, TheItemsProgramIsEditedOnlyWhenItExists) {
    checklist(fw::kAdding, [](QDialog& d) { d.findChild<QPushButton*>("Command3")->click(); });
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_TRUE(ui->shown[0].text.startsWith(QStringLiteral("欄位名稱調整檔("))) << ui->shown[0].text.toStdString();
    EXPECT_TRUE(ui->shown[0].text.endsWith(QStringLiteral("Scr_outrvchk.js),不存在")));
}

}  // namespace
