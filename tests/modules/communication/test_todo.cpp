// The to-do entry window's numbering through its widgets, and the to-do board's
// colours, filters and quick edit.
#include "modules/communication/board.h"
#include "modules/communication/todo.h"
#include "modules/communication/windows.h"
#include "tests/support/documentformtest.h"

#include "framework/controls/windowregistry.h"
#include "framework/controls/cursorgrid.h"
#include "services/runtime.h"

#include <QComboBox>
#include <QScreen>
#include <QTest>
#include <QLineEdit>
#include <QSpinBox>

using namespace zv;
using namespace zv::test;
using communication::TodoForm;

namespace {

// Drives the entry window through the shared document fixture, while the board tests open their
// windows by name and work inside a dialog handler. The time is fixed because numbers, default
// dates and the board's day filter are all checked against 15 March 2026.
class Todo : public DocumentFormTest<TodoForm> {
protected:
    Todo() : DocumentFormTest("wkmsg") {}
    void SetUp() override {
        DocumentFormTest::SetUp();
        communication::registerWindows();
        setting(113, "1");  // no "continue?" after a save
        Clock::fix(QDateTime(QDate(2026, 3, 15), QTime(9, 30, 5)));
        env().set("_xtoday", QDate(2026, 3, 15));
    }
    void TearDown() override {
        Clock::release();
        DocumentFormTest::TearDown();
    }
    // Reads from the database itself, so a check sees what was written and not what a window still
    // holds.
    QString stored(const QString& sql) { return scalar(sql).toString(); }
};

}  // namespace

TEST_F(Todo, NewShowsTheNextNumberAndTheSaveTakesIt) {
    struct Case {
        const char* what;
        QString mode, head, counter;
        QStringList onFile;
        QString shown;
    };
    // The serial mode counts on from the stored counter, T00041 to T00042, and takes the next one
    // if that is on file. The daily number is 2026 - 1911 = 115 as 0115, then 03, 15 and the count
    // 01. The monthly one is the head W, the last two digits of 115, the month 03 and the count
    // 0001.
    const Case cases[] = {
        {"serial", "0", "T", "T00041", {}, "T00042"},
        {"serial stepping past a number on file", "0", "T", "T00041", {"T00042"}, "T00043"},
        {"daily, years from 1911", "2", " ", "", {}, "0115031501"},
        {"monthly", "3", "W", "", {}, "W15030001"},
    };
    for (const Case& c : cases) {
        // The cases share one database, so the items and both counter tables are emptied first; a
        // number left by the case before would shift the next one.
        Runtime::instance().database()->exec("DELETE FROM cr.wkmsg");
        Runtime::instance().database()->exec("DELETE FROM cr.crwkseqno");
        Runtime::instance().database()->exec("DELETE FROM cr.crseqno");
        // An empty counter means no counter row at all, so the daily and monthly cases start with
        // nothing stored.
        if (!c.counter.isEmpty()) row("cr.crseqno", {{"wkmsgno", c.counter}});
        for (const QString& n : c.onFile) row("cr.wkmsg", {{"tradeno", n}, {"okmark", 0}});
        // The numbering mode and head letter have to be in place before New, which already shows
        // the number.
        setmark("5", 97, 1, c.mode);
        setmark("5", 98, 1, c.head);
        setmark("1", 31, 1, "0");
        openWith(&communication::openTodoForm, {9, 19});
        click(fw::CmdMenu::New);
        EXPECT_EQ(form->item().text("tradeno"), c.shown) << c.what;
        EXPECT_EQ(form->item().date("tradedate"), QDate(2026, 3, 15)) << c.what;
        form->storeValue("wkmsg.wksub", "call back");
        click(fw::CmdMenu::Save);
        // The row is looked up by its subject, because its number is what is being checked. The
        // item put on file beforehand has no subject and can't be mistaken for it.
        EXPECT_EQ(stored("SELECT tradeno FROM cr.wkmsg WHERE wksub = 'call back'"), c.shown) << c.what;
    }
}

TEST_F(Todo, TheBoardPaintsFiltersAndWritesTheQuickEditBack) {
    auto item = [this](const char* no, int urgency, const QDate& d, const char* handler, const QString& subject) {
        row("cr.wkmsg",
            {{"tradeno", no}, {"impmark", urgency}, {"tradedate", d}, {"salesno", handler}, {"wksub", subject}, {"okmark", 0}});
    };
    const QDate today(2026, 3, 15);
    // The board lists these in number order, so the colours expected below follow urgency 0, 4, 9
    // and 3: white, orange, red, white. The 3 and the 4 stand on either side of the step from
    // white to orange.
    item("W1", 0, today, "S1", QStringLiteral("租車回電"));
    item("W2", 4, today.addDays(-1), "S2", "tyres");
    item("W3", 9, today.addDays(-2), "S10", QStringLiteral("車損"));
    item("W4", 3, today, "S1", "wash");
    row("cr.wkmsg", {{"tradeno", "W5"}, {"okmark", 1}});  // closed: never listed
    row("st.sales", {{"salesno", "S1"}, {"salesname", "Amy"}});

    bool ran = false;
    // The handler must be registered before the window is opened at the end of the test, since it
    // is during that call that it runs. The cast relies on this name opening a BoardWindow.
    ui->onDialog("wkregistry", [&](QDialog& d) {
        auto& b = static_cast<communication::BoardWindow&>(d);
        ran = true;
        EXPECT_EQ(b.list().count(), 4);
        const QColor white(255, 255, 255);
        const QVector<QColor> colours = {white, QColor(255, 148, 40), QColor(255, 0, 0), white};
        for (int r = 0; r < 4; ++r) EXPECT_EQ(b.grid()->rowColourAt(r), colours[r]) << r;

        struct Filter {
            const char* what;
            QString staff, subject;
            int days;
            int rows;
        };
        // S1 finds W1 and W4 but not W3, whose handler S10 merely begins the same. The subject is
        // found inside W1's text and at the start of W3's. One day back finds W2 but not W3, which
        // is two days old, and zero days sets no limit on the date.
        const Filter filters[] = {
            {"a handler: exactly that code", "S1", "", 0, 2},
            {"a subject anywhere in it", "", QStringLiteral("車"), 0, 2},
            {"one day: only yesterday's", "", "", 1, 1},
            {"nothing: all", "", "", 0, 4},
        };
        for (const Filter& f : filters) {
            // All three criteria are set for each case, blanks included, so nothing carries over
            // from the case before. The last case clears them, which puts all four rows back for
            // the quick edit below.
            d.findChild<QComboBox*>("Criterion1")->setEditText(f.staff);
            d.findChild<QLineEdit*>("Criterion2")->setText(f.subject);
            d.findChild<QSpinBox*>("Criterion4")->setValue(f.days);
            b.query();
            EXPECT_EQ(b.list().count(), f.rows) << f.what;
        }
        // The quick edit closes W2: it leaves the board, and cancel leaves W1 as stored.
        ui->onDialog("newwkmsg", [&](QDialog& q) {
            q.findChild<QCheckBox*>("Check1")->click();
            q.findChild<QAbstractButton*>("Command1")->click();
            return int(QDialog::Accepted);
        });
        b.list().goTop();
        // One step from the top is W2, the second row in number order.
        b.list().skip(1);
        b.openRow();
        EXPECT_EQ(b.list().count(), 3);
        EXPECT_EQ(stored("SELECT okmark FROM cr.wkmsg WHERE tradeno = 'W2'"), "1");
        // This handler takes the place of the closing one, so the next quick edit is typed into
        // and then canceled. W1 has to stay on the board, leaving the count at 3.
        ui->onDialog("newwkmsg", [&](QDialog& q) {
            q.findChild<QLineEdit*>("Text1")->setText("x");
            q.findChild<QAbstractButton*>("Command2")->click();
            return int(QDialog::Rejected);
        });
        b.list().goTop();
        b.openRow();
        EXPECT_EQ(b.list().count(), 3);
        return int(QDialog::Accepted);
    });
    fw::openWindow("wkregistry", {});
    // If the board had not opened, none of the checks in the handler would have run and the test
    // would pass empty; the flag rules that out.
    EXPECT_TRUE(ran);
    // Exactly one completion message: closing W2 gives it, and canceling the edit of W1 must not
    // give a second.
    EXPECT_EQ(shownTexts(*ui).filter(QStringLiteral("處理完成")).size(), 1);
}

// The message board over more open messages than a page: it reads the oldest page
// first, the next as the clerk moves past the last row read, and a criterion picks
// its rows from every open message, not from the page on screen.
TEST_F(Todo, TheMessageBoardReadsAPageAtATimeOldestFirst) {
    // M1 is the newest; the last fifty are passed to S9, every tenth is a missed call.
    Runtime::instance().database()->exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 450) "
        "INSERT INTO cr.svevent (tradeno, tradedate, tradetime, salesno, askmemo, impmark, clsmark) "
        "SELECT printf('M%03d', i), date('2026-03-15', printf('-%d days', i / 2)), printf('%02d:00', 20 - i % 2), "
        "CASE WHEN i > 400 THEN 'S9' ELSE '' END, CASE WHEN i % 10 = 0 THEN '未接來電 0912' ELSE 'call' END, "
        "CASE WHEN i % 20 = 0 THEN 9 ELSE 0 END, 0 FROM n");
    // With its date in 2020 this message would head an oldest-first list, so it would show up at
    // once in the first rows checked below.
    row("cr.svevent", {{"tradeno", "M999"}, {"tradedate", QDate(2020, 1, 1)}, {"clsmark", 1}});  // closed: never listed
    bool ran = false;
    ui->onDialog("registry", [&](QDialog& d) {
        auto& b = static_cast<communication::BoardWindow&>(d);
        ran = true;
        db::Cursor& list = b.list();
        EXPECT_EQ(list.count(), int(fw::PagedRows::kPage));
        QStringList first;
        for (list.goTop(); !list.eof() && first.size() < 4; list.skip()) first << list.text("tradeno");
        // M450 is alone on the oldest day; on the next, M449 at 19:00 before M448 at 20:00.
        EXPECT_EQ(first, QStringList({"M450", "M449", "M448", "M447"}));
        const QColor white(255, 255, 255), missed(186, 254, 239), red(255, 0, 0);
        // Row r holds message 450 - r. 450 divides by 10 but not by 20, so it is a missed call
        // with urgency 0; 449 is neither; 440 divides by both, and there the red of the urgency
        // wins over the missed call's colour.
        EXPECT_EQ(b.grid()->rowColourAt(0), missed);  // M450: a missed call without urgency
        EXPECT_EQ(b.grid()->rowColourAt(1), white);   // M449
        EXPECT_EQ(b.grid()->rowColourAt(10), red);    // M440: urgency 9 over the missed call

        b.grid()->setFocus();
        // Going to the last row read brings in just one more page, so the count doubles.
        QTest::keyClick(b.grid(), Qt::Key_End, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(list.count(), 2 * int(fw::PagedRows::kPage));

        d.findChild<QComboBox*>("Criterion4")->setEditText("S9");
        b.query();
        // S9 was given to numbers above 400, so M401 to M450 make 50. The query replaces the rows
        // read so far and doesn't add to them.
        EXPECT_EQ(list.count(), 50);
        for (list.goTop(); !list.eof(); list.skip()) EXPECT_EQ(list.text("salesno"), "S9");
        return int(QDialog::Accepted);
    });
    fw::openWindow("registry", {});
    EXPECT_TRUE(ran);
}

// The quick edit opened from the board fits the screen, its 存檔 and 取消 in sight;
// its boxes scroll where the screen is lower than they are.
TEST_F(Todo, TheQuickEditFitsTheScreenWithItsButtonsInSight) {
    row("cr.wkmsg", {{"tradeno", "W1"}, {"wksub", "call"}, {"okmark", 0}});
    bool seen = false;
    ui->onDialog("wkregistry", [&](QDialog& d) {
        auto& b = static_cast<communication::BoardWindow&>(d);
        ui->onDialog("newwkmsg", [&](QDialog& q) {
            // Positions and frame size are settled only once the dialog is shown and its events
            // are handled, so this has to come before any measuring.
            q.show();
            QApplication::processEvents();
            const QRect screen = q.screen()->availableGeometry();
            // The frame height includes the title bar, and the available area leaves out what the
            // desktop keeps for itself, such as a task bar.
            EXPECT_LE(q.frameGeometry().height(), screen.height());
            for (const char* name : {"Command1", "Command2"}) {
                auto* button = q.findChild<QAbstractButton*>(name);
                EXPECT_TRUE(button) << name;
                // A failed EXPECT doesn't end the test, so a missing button must be skipped here
                // before its pointer is used.
                if (!button) continue;
                // The button's own coordinates are relative to its parent, so they are turned into
                // screen coordinates to compare with the screen's area.
                const QRect at(button->mapToGlobal(QPoint(0, 0)), button->size());
                // Qt also calls a widget visible when it lies beyond the screen's edge, so its
                // whole rectangle is tested as well.
                EXPECT_TRUE(button->isVisible() && screen.contains(at)) << name;
            }
            seen = true;
            return int(QDialog::Rejected);
        });
        b.list().goTop();
        b.openRow();
        return int(QDialog::Accepted);
    });
    fw::openWindow("wkregistry", {});
    EXPECT_TRUE(seen);
}
