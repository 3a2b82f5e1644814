// The main road walked by a clerk with the keyboard alone, through the real main
// window, its menu and the windows it opens: key presses only, the stored rows
// checked at the end.
#include "app/mainwindow.h"
#include "app/menu.h"
#include "app/shell.h"

#include "framework/controls/stdforms.h"
#include "framework/controls/cursorgrid.h"
#include "services/env.h"
#include "services/runtime.h"
#include "services/interaction.h"
#include "services/settings.h"
#include "tests/app/apptest.h"
#include "tests/support/tablerows.h"
#include "services/clock.h"
#include "services/decimal.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QInputMethodEvent>
#include <QAbstractButton>

using namespace zv;

namespace {

QVariant dec(int v) { return QVariant::fromValue(Decimal(v)); }

class KeyboardRoad : public test::MainWindowTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        setmark("1", 113, 1, "1");  // no "continue?" after a save
        // Whole amounts with 5 % tax added, the rent item RENT priced from the vehicle by
        // calendar days, numbers by serial: reservations R, rentals O, returns T, receipts I.
        for (const auto& [pos, v] : std::initializer_list<std::pair<int, const char*>>{{252, "0"},
                                                                                       {251, "2"},
                                                                                       {254, "2"},
                                                                                       {263, "0"},
                                                                                       {279, "RENT"},
                                                                                       {265, "0"},
                                                                                       {365, "0"},
                                                                                       {267, "0"},
                                                                                       {268, "R"},
                                                                                       {291, "0"},
                                                                                       {292, "O"},
                                                                                       {289, "0"},
                                                                                       {290, "T"},
                                                                                       {340, "0"},
                                                                                       {341, "I"}})
            setmark("1", pos, int(strlen(v)), v);
        Clock::fix(QDateTime(QDate(2024, 5, 20), QTime(9, 30)));
        env().set("_xtoday", QDate(2024, 5, 20));
        test::addRow("rc.costi", {{"itemno", "INS"},
                                  {"itemname", QStringLiteral("保險")},
                                  {"amount", dec(100)},
                                  {"unit", QStringLiteral("次")},
                                  {"bmark", 1}});
        test::addRow(
            "rc.costi",
            {{"itemno", "RENT"}, {"itemname", QStringLiteral("租金")}, {"unit", QStringLiteral("天")}, {"amount", dec(0)}});
        test::addRow(
            "rc.costi",
            {{"itemno", "OVT"}, {"itemname", QStringLiteral("超時費")}, {"amount", dec(200)}, {"unit", QStringLiteral("時")}});
        showMain();
    }
    void TearDown() override {
        Clock::release();
        MainWindowTest::TearDown();
    }
    static QWidget* focus() { return QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow(); }
    static void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QWidget* target = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : focus();
        QTest::keyClick(target, Qt::Key(k), m);
        // A button's access key clicks it a moment later, as the clerk sees it pressed.
        if (m & Qt::AltModifier) QTest::qWait(150);
        QApplication::processEvents();
    }
    // Alt lets go of the menu bar's first pad; arrows walk to the pad and the entry.
    void menu(const QString& pad, const QString& entry) {
        QWidget* w = focus();
        QTest::keyPress(w, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(w, Qt::Key_Alt, Qt::NoModifier);
        QApplication::processEvents();
        QMenuBar* bar = main->menuBar();
        for (int i = 0; i < 12 && (!bar->activeAction() || bar->activeAction()->text() != pad); ++i) key(Qt::Key_Right);
        ASSERT_TRUE(bar->activeAction()) << "no pad";
        ASSERT_EQ(bar->activeAction()->text(), pad);
        key(Qt::Key_Down);
        auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(m) << "no drop-down";
        for (int i = 0; i < 40 && (!m->activeAction() || m->activeAction()->text() != entry); ++i) key(Qt::Key_Down);
        ASSERT_TRUE(m->activeAction());
        ASSERT_EQ(m->activeAction()->text(), entry);
        key(Qt::Key_Return);
    }
    // Tab until the box (or the control holding it) of that name has the focus.
    void tabTo(const QString& name) {
        for (int i = 0; i < 120; ++i) {
            QWidget* f = QApplication::focusWidget();
            if (f && (f->objectName() == name || (f->parentWidget() && f->parentWidget()->objectName() == name))) return;
            key(Qt::Key_Tab);
        }
        FAIL() << "no box " << name.toStdString() << " on the way; said: " << said();
    }
    void typeIn(const QString& name, const QString& text) {
        tabTo(name);
        typeText(text);
    }
    // Letters and digits as keys; Chinese as the input method hands it over, a
    // character at a time.
    static void typeText(const QString& text) {
        for (const QChar c : text) {
            QWidget* f = QApplication::focusWidget();
            if (c.unicode() < 128) {
                QTest::keyClicks(f, QString(c));
            } else {
                QInputMethodEvent e;
                e.setCommitString(QString(c));
                QApplication::sendEvent(f, &e);
            }
        }
        QApplication::processEvents();
    }
    // A modal window as the clerk gets it: shown, active, its first box focused.
    static void shownDialog(QDialog& d) {
        d.show();
        QApplication::setActiveWindow(&d);
        QApplication::processEvents();
    }
    QString stored(const QString& sql) { return Runtime::instance().database()->scalar(sql, {}).toString(); }
    std::string said() const {
        QStringList out;
        for (const Message& m : ui->shown) out << m.text;
        return out.join("|").toStdString();
    }
};

}  // namespace

TEST_F(KeyboardRoad, TheMainRoadByKeysAlone) {
    menu(QStringLiteral("基本資料"), QStringLiteral("客戶資料建立系統"));
    key(Qt::Key_A, Qt::AltModifier);  // 新增
    typeIn("Fgetkey1", "C1");
    typeIn("Getkey1", QStringLiteral("大安租車"));
    typeIn("Text8", "02-2345678");
    key(Qt::Key_S, Qt::AltModifier);  // 存檔
    EXPECT_EQ(stored("SELECT ctmno || ' ' || ctmname || ' ' || tel1 FROM st.ctm"), QStringLiteral("C1 大安租車 02-2345678"))
        << said();
    key(Qt::Key_C, Qt::AltModifier);  // 離開

    menu(QStringLiteral("基本資料"), QStringLiteral("車輛資料建立系統"));
    key(Qt::Key_A, Qt::AltModifier);
    typeIn("Fgetkey1", "AB-1234");
    typeIn("Getkey13", "TOYOTA");
    typeIn("Getkey14", "ALTIS");
    typeIn("Text12", "1000");  // 日租車價
    key(Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(stored("SELECT carno || ' ' || carbrand || ' ' || carsize || ' ' || (dayprice / 10000) FROM rv.ctmr"),
              "AB-1234 TOYOTA ALTIS 1000")
        << said();
    key(Qt::Key_C, Qt::AltModifier);

    // Booked for today and tomorrow, back at 09:00.
    menu(QStringLiteral("預約管理"), QStringLiteral("預約租車管理系統"));
    key(Qt::Key_A, Qt::AltModifier);
    typeIn("Fgetkey2", "C1");
    typeIn("Fgetkey5", "AB-1234");
    typeIn("Text14", "2024/05/21");
    typeIn("Text15", "09:00");
    tabTo("Rentbtn");
    key(Qt::Key_Space);  // 租金計算
    key(Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(
        stored("SELECT rsalcno || ' ' || ctmno || ' ' || carno || ' ' || rentdate || ' ' || retdate || ' ' || rettime || ' ' || "
               "(tamount / 10000) FROM rc.rsalc"),
        "R00001 C1 AB-1234 2024-05-20 2024-05-21 09:00 2205")
        << said();
    key(Qt::Key_C, Qt::AltModifier);

    // Taken over into a rental through 代預約單, a deposit of 1000 through 收款單.
    menu(QStringLiteral("出租管理"), QStringLiteral("車輛出租管理系統"));
    key(Qt::Key_A, Qt::AltModifier);
    ui->onDialog("lookrsalc2", [this](QDialog& d) {
        shownDialog(d);
        typeIn("Fgetkey1", "R00001");
        tabTo("Command1");
        key(Qt::Key_Space);  // 代入
        tabTo("Command2");
        key(Qt::Key_Space);  // 取回
        return d.result();
    });
    tabTo("Takeoverbtn");
    key(Qt::Key_Space);
    EXPECT_TRUE(ui->unexpected.isEmpty()) << said();
    key(Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(
        stored("SELECT tradeno || ' ' || rsalcno || ' ' || ctmno || ' ' || carno || ' ' || (tamount / 10000) FROM rc.routp"),
        "O00001 R00001 C1 AB-1234 2205")
        << said();
    ui->onDialog("routppay", [this](QDialog& d) {
        shownDialog(d);
        typeIn("Text_cashpay", "1000");
        tabTo("Okbtn");
        key(Qt::Key_Space);
        return d.result();
    });
    tabTo("Paybtn");
    key(Qt::Key_Space);  // 收款單
    EXPECT_EQ(stored("SELECT cashino || ' ' || tradeno || ' ' || ctmno || ' ' || (cashpay / 10000) FROM rc.rcashin"),
              "I00001 O00001 C1 1000")
        << said();
    EXPECT_EQ(stored("SELECT moneypay / 10000 FROM rc.routp"), "1000");

    // Back at 11:30 the next day, two and a half hours late, through 還車: the late
    // hours charged on a line typed into the grid, the rest paid at the return.
    Clock::fix(QDateTime(QDate(2024, 5, 21), QTime(11, 30)));
    env().set("_xtoday", QDate(2024, 5, 21));
    tabTo("Retbtn");
    key(Qt::Key_Space);
    tabTo("Grid1");
    key(Qt::Key_Return);  // from 項次 to the code
    typeText("OVT");
    key(Qt::Key_Return);
    key(Qt::Key_Return);  // past 單位 to 數量
    typeText("2.5");
    key(Qt::Key_Return);
    key(Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(stored("SELECT tradeno || ' ' || otradeno || ' ' || (amount / 10000) || ' ' || (tax / 10000) || ' ' || (tamount / "
                     "10000) FROM rc.retcar"),
              "T00001 O00001 500 25 525")
        << said();
    EXPECT_EQ(stored("SELECT itemno || ' ' || (tradeqty / 10000.0) || ' ' || (gamount / 10000) FROM rc.rcitem"), "OVT 2.5 500")
        << said();
    key(Qt::Key_C, Qt::AltModifier);
    // The return was a window of its own over the program: as it goes, the window
    // manager gives the keyboard back to the main window.
    QApplication::setActiveWindow(main.get());
    main->workArea()->activeSubWindow()->widget()->setFocus();
    key(Qt::Key_C, Qt::AltModifier);  // the rental window under it

    // What is open of the rental and the return, collected through the write-off.
    menu(QStringLiteral("應收管理"), QStringLiteral("應收沖帳管理系統"));
    key(Qt::Key_A, Qt::AltModifier);
    typeIn("Fgetkey2", "C1");
    typeIn("Text10", "1730");  // cash
    tabTo("Fetchbtn");
    key(Qt::Key_Space);  // 代入未沖
    tabTo("Allocbtn");
    key(Qt::Key_Space);  // 自動沖帳
    key(Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(stored("SELECT group_concat(cashino || ' ' || ctmno || ' ' || (cashpay / 10000), ', ') FROM rc.rcashin"),
              "I00001 C1 1000, I00002 C1 1730")
        << said();
    EXPECT_EQ(stored("SELECT (SELECT moneypay / 10000 FROM rc.routp) || ' ' || (SELECT moneypay / 10000 FROM rc.retcar)"),
              "2205 525")
        << said();
    // The payments' notice is told, not asked.
    ui->unexpected.removeAll(QStringLiteral("存檔成功"));
    EXPECT_TRUE(ui->unexpected.isEmpty()) << said();
}
