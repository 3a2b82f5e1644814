// The reference code lists: each list's row numbers, the rows its save drops, the
// inspection rule's clamp and the copy row, through the grid's command group.
#include "partnersfixture.h"

#include "framework/controls/cursorgrid.h"
#include "framework/controls/xbrowse.h"
#include "modules/partners/codelists.h"

#include "framework/controls/windowregistry.h"
#include "framework/controls/stdforms.h"
#include "services/runtime.h"

#include "services/db/cursor.h"

#include <QApplication>
#include <QPushButton>

using namespace zv;
using namespace zv::test;
using fw::CmdMenu2;
using partners::ReferenceList;

namespace {

// Drives the reference lists as a clerk would, through the command group, and checks the result in
// the tables with plain SQL. A test seeds its tables, opens a list by name, changes rows through
// the list's cursor and saves. One list is held at a time, so opening the next closes the one
// before. Expected rows are written as one line of text, which shows order, dropped rows and row
// numbers in a single comparison.
class CodeLists : public PartnersTest {
protected:
    // The list goes before the base fixture is taken down, so no window outlives what it was
    // opened on.
    void TearDown() override {
        close();
        PartnersTest::TearDown();
    }
    // A list in the session of the one before goes with it, as windows close.
    void close() {
        // This is the window's own release(), not that of the unique_ptr, which would give up
        // ownership without deleting. The null check lets close() run before the first open() and
        // twice in a row.
        if (list) list->release();
        list.reset();
    }
    // The name must be one of referenceLists(). The list comes back already in edit mode, and the
    // reference holds only until the next open() or close().
    ReferenceList& open(const QString& name) {
        close();
        for (const partners::ReferenceListSpec& s : partners::referenceLists())
            if (s.list.name == name) list = std::make_unique<ReferenceList>(s);
        list->open({8, 1});
        list->activateWindow();
        QApplication::processEvents();
        list->group()->click(CmdMenu2::Edit);
        list->browse()->grid1()->setFocus(Qt::MouseFocusReason);
        return *list;
    }
    // The table's rows in the order asked, "field:field" each.
    QString stored(const QString& sql) {
        // Fields are joined by colons and rows by blanks, so two rows read "ID:1 PASS:2" and an
        // empty last field leaves a bare "R:". Queries whose rows differ need an ORDER BY, since
        // SQL promises no order without one.
        QStringList out;
        db::Statement s = Runtime::instance().database()->prepare(sql);
        while (s.step()) {
            QStringList row;
            for (int i = 0; i < s.columnCount(); ++i) row << s.columnText(i);
            out << row.join(':');
        }
        return out.join(' ');
    }
    // The values go into the row just appended, in the alphabetical order of the field names, as a
    // QVariantMap iterates by key.
    static void append(db::Cursor& c, const QVariantMap& values) {
        c.append();
        for (auto it = values.begin(); it != values.end(); ++it) c.setValue(it.key(), it.value());
    }
    // The tests write to the cursor behind the grid's back, so the window is refreshed before Save
    // is clicked.
    void save() {
        list->refresh();
        list->group()->click(CmdMenu2::Save);
    }

    std::unique_ptr<ReferenceList> list;
};

TEST_F(CodeLists, RowNumbersAreGivenAfterOrBeforeTheBlankRowsGo) {
    exec("INSERT INTO rc.idtype (line_no, idname, pkno) VALUES (1, 'ID', 1), (2, 'PASS', 2), (3, 'DRV', 3)");
    exec("INSERT INTO rc.costi (itemno, itemname, pkno) VALUES ('A', 'rent', 1), ('B', 'fuel', 2)");
    // One row numbered 5 tells the highest number apart from the row count: the next row must get
    // 6, not 2.
    exec("INSERT INTO st.stock (stno, stname, pkno) VALUES ('W1', 'main', 5)");

    // ID types: the highest number is read before the blank rows go, which take none.
    ReferenceList& ids = open("idtype");
    db::Cursor& id = ids.rows();
    // deleteRow() works on the current row, so the cursor is first moved to number 3.
    id.locate([](const db::Cursor& r) { return r.integer("pkno") == 3; });
    id.deleteRow();                // the highest goes: the next new row takes its number
    append(id, {{"line_no", 4}});  // no name: dropped, no number used
    append(id, {{"line_no", 5}, {"idname", "ARC"}});
    save();
    EXPECT_EQ(lastMessage(), QStringLiteral("存檔完畢!"));
    // With 3 deleted the highest number is 2. The nameless row takes none, so ARC gets 3 again.
    EXPECT_EQ(stored("SELECT idname, pkno FROM rc.idtype ORDER BY pkno"), "ID:1 PASS:2 ARC:3");

    // Charge items: numbered before the drop, so the blank row uses one up.
    ReferenceList& items = open("costi");
    db::Cursor& item = items.rows();
    append(item, {{"itemname", "no code"}});
    append(item, {{"itemno", "C"}, {"itemname", "wash"}});
    save();
    // Counting on from 2, the row without a code takes 3 and is then dropped. C keeps 4 and the
    // gap stays.
    EXPECT_EQ(stored("SELECT itemno, pkno FROM rc.costi ORDER BY pkno"), "A:1 B:2 C:4");

    // Warehouses count on from the highest on file.
    ReferenceList& stock = open("stock");
    append(stock.rows(), {{"stno", "W2"}});
    save();
    EXPECT_EQ(stored("SELECT stno, pkno FROM st.stock ORDER BY pkno"), "W1:5 W2:6");
}

// The mark travels by the check state alone: the display role is empty, so no digit stands beside
// the box. Ticking B leaves A ticked, so several items can carry the mark at once.
TEST_F(CodeLists, TheDefaultMarkOfChargeItemsIsACheckBox) {
    exec("INSERT INTO rc.costi (itemno, itemname, pkno, bmark) VALUES ('A', 'rent', 1, 1), ('B', 'fuel', 2, 0)");
    ReferenceList& items = open("costi");
    auto* grid = items.findChild<fw::CursorGrid*>();
    ASSERT_NE(grid, nullptr);
    QAbstractItemModel* m = grid->model();
    const int column = 5;  // 預設
    // Stops the test if the columns move, before the checks below read a different field.
    ASSERT_EQ(m->headerData(column, Qt::Horizontal).toString(), QStringLiteral("預設"));
    EXPECT_EQ(m->data(m->index(0, column), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(m->data(m->index(1, column), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_FALSE(m->data(m->index(0, column), Qt::DisplayRole).isValid());
    EXPECT_TRUE(m->setData(m->index(1, column), Qt::Checked, Qt::CheckStateRole));
    save();
    EXPECT_EQ(stored("SELECT itemno, bmark FROM rc.costi ORDER BY pkno"), "A:1 B:1");
}

// The blank row is appended between two good ones, so the drop has to spare rows on both sides. A
// row counts as blank when its code or name field is missing, even if another field is filled. For
// rent types the numbers are compared too: day gets 1 and week 2, so the dropped row used none.
TEST_F(CodeLists, EachListDropsItsBlankRowsAndKeepsDuplicates) {
    struct Case {
        const char* list;
        QVariantMap kept, again, dropped;
        QString sql, want;
    };
    const Case cases[] = {
        {"dept",
         {{"deptno", "D1"}, {"deptname", "ops"}},
         {{"deptno", "D1"}, {"deptname", "ops 2"}},
         {{"deptname", "no code"}},
         "SELECT deptno, deptname FROM ga.dept ORDER BY deptname",
         "D1:ops D1:ops 2"},
        {"colortype",
         {{"colorno", "R"}, {"colorname", "red"}},
         {{"colorno", "R"}},
         {{"colorname", "no code"}},
         "SELECT colorno, colorname FROM rv.colortype ORDER BY colorname",
         "R: R:red"},
        {"caroil",
         {{"oilno", "O1"}, {"oilname", "5W30"}},
         {{"oilno", "O1"}, {"oilname", "5W40"}},
         {{"oilname", "none"}},
         "SELECT oilno, oilname FROM rv.caroil ORDER BY oilname",
         "O1:5W30 O1:5W40"},
        {"ctmkind", {{"ctmkname", "VIP"}}, {{"ctmkname", "VIP"}}, {{"line_no", 3}}, "SELECT ctmkname FROM st.ctmkind", "VIP VIP"},
        {"renttype",
         {{"rentname", "day"}},
         {{"rentname", "week"}},
         {{"line_no", 9}},
         "SELECT rentname, pkno FROM rc.renttype ORDER BY pkno",
         "day:1 week:2"},
    };
    for (const Case& c : cases) {
        ReferenceList& l = open(c.list);
        append(l.rows(), c.kept);
        append(l.rows(), c.dropped);
        append(l.rows(), c.again);
        save();
        EXPECT_EQ(stored(c.sql), c.want) << c.list;
        // A finished save also takes the list out of edit mode.
        EXPECT_EQ(l.condflag(), fw::kIdle) << c.list;
    }
}

TEST_F(CodeLists, AnInspectionRuleOutsideZeroToThreeIsSavedAsZero) {
    ReferenceList& kinds = open("carkind");
    EXPECT_TRUE(kinds.group()->button(CmdMenu2::Adjust)->isVisibleTo(&kinds));
    // The code is the rule plus one, which avoids a minus sign: -1 becomes K0 and 7 becomes K8.
    // Both are stored as 0, so 7 is not cut down to 3, while 2 and 3 stay as they are.
    for (const int rule : {7, -1, 2, 3, 0}) append(kinds.rows(), {{"ckdno", QString("K%1").arg(rule + 1)}, {"carchktype", rule}});
    save();
    EXPECT_EQ(stored("SELECT ckdno, carchktype FROM rv.carkind ORDER BY ckdno"), "K0:0 K1:0 K3:2 K4:3 K8:0");
}

TEST_F(CodeLists, ACopiedCurrencyKeepsItsValuesAndGetsTheNextRowNumber) {
    exec("INSERT INTO st.currency (curtype, exrate, curname, datadate, pkno) VALUES ('USD', 30500, 'dollar', '2024-01-02', 1)");
    ReferenceList& cur = open("curtype");
    EXPECT_FALSE(cur.group()->button(CmdMenu2::Adjust)->isVisibleTo(&cur));
    // Copy takes the current row, so the cursor is put on the only one first. The copy repeats the
    // currency code and is still saved, with number 2 after the highest, 1.
    cur.rows().goTop();
    cur.browse()->click(fw::XBrowse::Copy);
    save();
    EXPECT_EQ(stored("SELECT curtype, exrate, curname, datadate, pkno FROM st.currency ORDER BY pkno"),
              "USD:30500:dollar:2024-01-02:1 USD:30500:dollar:2024-01-02:2");
}

TEST_F(CodeLists, AnEmptyListSavedUnchangedStoresNothing) {
    open("stock");
    // Lets events still queued from focusing the empty grid run before the save, so that a row
    // they might add would show in the count.
    QApplication::processEvents();
    save();
    EXPECT_EQ(scalar("SELECT count(*) FROM st.stock").toInt(), 0);
}

// Opened from a window, the ID-type, rent-type, vehicle-kind, colour and engine-oil
// lists work in that window's data session beside its cursors and leave them as they
// were when they close; the other five keep a session of their own.
TEST_F(CodeLists, TheSharedListsWorkInTheSessionOfTheWindowTheyOpenFrom) {
    const QStringList shared = {"idtype", "renttype", "carkind", "colortype", "caroil"};
    fw::StdForm host("host", "host", true);
    // The host holds a cursor of the department view, which one of the lists also shows, so a
    // clash over that view would be noticed below.
    db::Cursor& own = host.session().openView("dept_v");
    for (const partners::ReferenceListSpec& s : partners::referenceLists()) {
        SCOPED_TRACE(s.list.name.toStdString());
        // Set anew in each round, because a new window looks to the current session for the one it
        // may share and the round before may have changed it.
        Runtime::instance().setCurrentSession(&host.session());
        host.session().select(own.alias());
        const QStringList before = host.session().aliases();
        auto* w = qobject_cast<ReferenceList*>(fw::openWindow(s.list.name, {8, 1}));
        ASSERT_TRUE(w);
        EXPECT_EQ(&w->session() == &host.session(), shared.contains(s.list.name));
        EXPECT_TRUE(w->session().cursor(w->alias()));
        w->release();
        QApplication::processEvents();
        // A plain processEvents() outside an event loop does not carry out deferred deletes, so
        // they are sent explicitly before the session is examined.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(host.session().aliases(), before);
        // Compares addresses: the host must still have the same cursor, not one reopened under the
        // same name.
        EXPECT_EQ(host.session().cursor("dept_v"), &own);
    }
}

}  // namespace
