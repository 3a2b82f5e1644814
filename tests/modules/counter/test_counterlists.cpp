// The counter's lists after a document window: only the vehicles and rentals the
// window wrote are read again, and the lists come out as a fresh rebuild gives
// them, the grids keeping their rows; what another workstation saved shows at the
// refresh buttons.
#include "counterfixture.h"
#include "racedesk.h"

#include "modules/counter/counter.h"
#include "modules/counter/quickrent.h"
#include "modules/counter/quickreturn.h"
#include "modules/counter/quickrsalc.h"

#include "framework/controls/cursorgrid.h"
#include "framework/controls/windowregistry.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>

using namespace zv;
using namespace zv::test;
using counter::CounterForm;

namespace {

class CounterLists : public CounterTest {
protected:
    void SetUp() override {
        CounterTest::SetUp();
        // V3 shares V1's group; V4 is of V2's brand and model but another kind.
        row("rv.ctmr", {{"carno", "V3"},
                        {"carbrand", "TOYOTA"},
                        {"carsize", "ALTIS"},
                        {"ckdname", QStringLiteral("轎車")},
                        {"carcap", "1800"},
                        {"dayprice", QVariant::fromValue(Decimal(1000))}});
        row("rv.ctmr", {{"carno", "V4"},
                        {"carbrand", "FORD"},
                        {"carsize", "FOCUS"},
                        {"ckdname", QStringLiteral("休旅")},
                        {"carcap", "1600"},
                        {"dayprice", QVariant::fromValue(Decimal(800))}});
        for (const char* car : {"V5", "V6", "V7"})
            row("rv.ctmr", {{"carno", car}, {"carbrand", "NISSAN"}, {"carsize", "TIIDA"}, {"carcap", "1600"}});
        // Out already, two of them rented on the same day as today's rentals will be.
        rental("P1", "V5", QDate(2024, 5, 18), QDate(2024, 5, 25), "", QStringLiteral("甲"));
        rental("P2", "V6", QDate(2024, 5, 20), QDate(2024, 5, 23), "", QStringLiteral("乙"));
        rental("P3", "V7", QDate(2024, 5, 20), QDate(2024, 5, 20), "T0", QStringLiteral("丙"));  // returned
        form = qobject_cast<CounterForm*>(fw::openWindow("counter", {}));
        ASSERT_TRUE(form);
        form->resize(1280, 740);
        form->show();
        settle();
    }
    void TearDown() override {
        delete form;
        CounterTest::TearDown();
    }
    void rental(const QString& tradeno, const QString& carno, const QDate& from, const QDate& to, const QString& rtradeno,
                const QString& name) {
        row("rc.routp", {{"tradeno", tradeno},
                         {"tradedate", from},
                         {"rentdate", from},
                         {"retdate", to},
                         {"carno", carno},
                         {"ctmname", name},
                         {"rtradeno", rtradeno}});
    }
    db::Database& db() { return *Runtime::instance().database(); }
    // Every row as its grid shows it, and the free vehicles behind the groups.
    QStringList lists() {
        QStringList out;
        for (const char* g : {"Grid1", "Grid2", "Grid3"}) {
            fw::CursorGrid* grid = form->grid(g);
            out << QString("%1: %2 rows").arg(g).arg(grid->cursor()->count());
            for (int r = 0; r < grid->model()->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < grid->columns(); ++c) cells << grid->cursorModel()->shownAt(r, c);
                out << cells.join('|');
            }
        }
        db::Cursor& all = *form->session().cursor("unrent_tv");
        for (all.goTop(); !all.eof(); all.skip())
            out << all.text("carno") + "|" + all.text("carbrand") + "|" + all.text("ckdname") + "|" + all.text("unrent");
        all.goTop();
        return out;
    }
    template <class W>
    W* document() {
        settle();
        return qobject_cast<W*>(form->documentWindow());
    }
    void ok(QWidget* w, const char* button) {
        w->findChild<QPushButton*>(button)->click();
        settle();
    }
    void payCash(QWidget* w, const QString& v) {
        QLineEdit* b = w->findChild<QLineEdit*>("Cash");
        b->setText(v);
        emit b->textEdited(v);
    }
    // A quick rental of `carno` through the counter's button and the quick window,
    // paid in cash.
    void rentAtCounter(const QString& carno) {
        form->header().setValue("carno", carno);
        form->header().setValue("ctmname", "WALK-IN");
        form->press("Scmdbtn1");
        auto* rent = document<counter::QuickRentalForm>();
        ASSERT_TRUE(rent);
        rent->calculateRent();
        payCash(rent, "1000");
        ok(rent, "Okbtn");
        EXPECT_FALSE(form->documentWindow());
    }
    // A stand-in for a full document window opened from the counter: it writes
    // while it is open, as the window's saves would, and closes.
    void fullWindow(const QString& name, std::function<void()> writes) {
        fw::registerWindowFactory(name, [writes](const QVariantList&) -> QWidget* {
            auto* w = new QWidget;
            QMetaObject::invokeMethod(
                w,
                [w, writes] {
                    writes();
                    w->deleteLater();
                },
                Qt::QueuedConnection);
            return w;
        });
    }

    CounterForm* form = nullptr;
};

// Each of the counter's document actions in turn; after each, the lists the counter
// shows are those its two refresh buttons then build afresh, and neither grid was
// reset.
TEST_F(CounterLists, AfterEachDocumentTheListsAreWhatAFreshRebuildGives) {
    struct Action {
        const char* name;
        std::function<void()> run;
        std::function<void()> before = {};  // what the clerk does at the counter first
    };
    auto exec = [this](const QString& sql) { db().exec(sql); };
    const Action actions[] = {
        {"quick reservation of V3",
         [&] {
             form->header().setValue("carno", "V3");
             form->press("Scmdbtn3");
             auto* booking = document<counter::QuickReservationForm>();
             ASSERT_TRUE(booking);
             booking->storeValue("rsalc_v.retdate", QDate(2024, 5, 22));
             ok(booking, "Scmdbtn9");
             EXPECT_FALSE(form->documentWindow());
         }},
        {"quick rental of V1", [&] { rentAtCounter("V1"); }},
        {"quick return of P2",
         [&] {
             form->press("Scmdbtn2");
             auto* ret = document<counter::QuickReturnForm>();
             ASSERT_TRUE(ret);
             payCash(ret, ret->ret().decimal("tamount").toString(0));
             ok(ret, "Okbtn");
             EXPECT_FALSE(form->documentWindow());
         },
         [&] {
             db::Cursor& u = form->unreturned();
             ASSERT_TRUE(u.locate([](const db::Cursor& r) { return r.text("tradeno") == "P2"; }));
             u.setValue("retmark", 1);
             emit form->grid("Grid3")->valueStored(u.recno(), 1);
             settle();
         }},
        {"full rental window: P1 moved from V5 to V4, a new rental of V2",
         [&] {
             setting(344, "0");
             fullWindow("routp", [=, this] {
                 exec("UPDATE rc.routp SET carno = 'V4' WHERE tradeno = 'P1'");
                 rental("P4", "V2", QDate(2024, 5, 20), QDate(2024, 5, 21), "", QStringLiteral("丁"));
             });
             form->press("Scmdbtn1");
             settle();
         }},
        {"full return window: P1 returned, P3's return taken back",
         [&] {
             fullWindow("retcar", [=, this] {
                 exec("UPDATE rc.routp SET rtradeno = 'T8' WHERE tradeno = 'P1'");
                 exec("UPDATE rc.routp SET rtradeno = '' WHERE tradeno = 'P3'");
             });
             form->press("Scmdbtn2");
             settle();
         }},
        {"full reservation window: V3's reservation cancelled, P4 deleted",
         [&] {
             fullWindow("rsalc", [=, this] {
                 exec("UPDATE rc.rsalc SET cancelmk = 1 WHERE carno = 'V3'");
                 exec("DELETE FROM rc.routp WHERE tradeno = 'P4'");
             });
             form->press("Scmdbtn3");
             settle();
         }},
    };
    for (const Action& a : actions) {
        SCOPED_TRACE(a.name);
        // A group clicked: the rebuild empties its vehicles again.
        form->grid("Grid1")->activate(1, 2);
        emit form->grid("Grid1")->clicked(form->grid("Grid1")->currentIndex());
        settle();
        if (a.before) a.before();
        QSignalSpy groupsReset(form->grid("Grid1")->model(), &QAbstractItemModel::modelReset);
        QSignalSpy unreturnedReset(form->grid("Grid3")->model(), &QAbstractItemModel::modelReset);
        a.run();
        settle();
        EXPECT_EQ(groupsReset.count(), 0);
        EXPECT_EQ(unreturnedReset.count(), 0);
        const QStringList updated = lists();
        form->findChild<QPushButton*>("Freebtn")->click();
        form->findChild<QPushButton*>("Unretbtn")->click();
        EXPECT_EQ(updated, lists());
    }
    // What the actions came to, as a check that they did something.
    EXPECT_EQ(form->unreturned().count(), 2);  // V1's rental and P3 again
    EXPECT_EQ(form->groups().count(), 3);
}

// A rental at the desk leaves the unreturned list where the clerk had it: the same
// row current, scrolled as it was; the group list keeps its current group.
TEST_F(CounterLists, AnActionKeepsTheCurrentRowsAndTheScrollPosition) {
    for (int i = 0; i < 60; ++i)
        rental(QString("Q%1").arg(i, 2, 10, QChar('0')), "X", QDate(2024, 4, 1).addDays(i % 40), QDate(2024, 4, 2), "", "N");
    form->findChild<QPushButton*>("Unretbtn")->click();
    fw::CursorGrid* grid3 = form->grid("Grid3");
    grid3->resize(600, 200);
    settle();
    grid3->activate(50, 2);
    const QString current = form->unreturned().text("tradeno");
    grid3->scrollTo(grid3->currentIndex());
    const int scrolled = grid3->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    fw::CursorGrid* grid1 = form->grid("Grid1");
    grid1->activate(2, 2);
    const QString group = form->groups().text("carbrand") + form->groups().text("ckdname");

    rentAtCounter("V3");

    EXPECT_EQ(form->unreturned().text("tradeno"), current);
    EXPECT_EQ(grid3->cursorModel()->shownAt(grid3->currentRowNumber() - 1, 8), current);
    EXPECT_EQ(grid3->verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(form->unreturned().count(), 63);
    EXPECT_EQ(form->groups().text("carbrand") + form->groups().text("ckdname"), group);
    EXPECT_EQ(grid1->currentRowNumber(), 2);
}

// A second workstation rents V2 while the counter is open: the counter's own rental
// of V1 reads again only V1, and its refresh buttons then show the other desk's.
// Another desk's save shows in the lists after this desk's next document, as after a
// refresh; with no other save between, the lists are only updated (tested above).
TEST_F(CounterLists, AnotherWorkstationsRentalShowsAfterTheNextDocumentAndAtTheRefresh) {
    setting(370, "0", "5");  // as the other desk has it
    QProcess other;
    other.start(ZV_COUNTER_RACE_CHILD, {dir.path()});
    auto readLine = [&] {
        while (!other.canReadLine())
            if (!other.waitForReadyRead(30000)) return QString("(no answer) ") + other.readAllStandardError();
        return QString::fromUtf8(other.readLine()).trimmed();
    };
    ASSERT_EQ(readLine(), "ready");
    db().setBusyHandler([](int) { return true; });
    other.write("V2\n");
    ASSERT_EQ(readLine(), "ok");
    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(30000));

    rentAtCounter("V1");
    auto carnos = [](db::Cursor& c) {
        QStringList out;
        for (c.goTop(); !c.eof(); c.skip()) out << c.text("carno");
        c.goTop();
        return out;
    };
    db::Cursor& all = *form->session().cursor("unrent_tv");
    EXPECT_EQ(carnos(all), QStringList({"V4", "V3"}));
    EXPECT_EQ(carnos(form->unreturned()), QStringList({"V5", "V6", "V2", "V1"}));
    form->findChild<QPushButton*>("Freebtn")->click();
    form->findChild<QPushButton*>("Unretbtn")->click();
    EXPECT_EQ(carnos(all), QStringList({"V4", "V3"}));
    EXPECT_EQ(carnos(form->unreturned()), QStringList({"V5", "V6", "V2", "V1"}));
    EXPECT_EQ(scalar("SELECT count(*) FROM rc.routp WHERE rtradeno = ''").toInt(), 4);
    EXPECT_EQ(scalar("SELECT ctmname FROM rc.routp WHERE carno = 'V2'").toString(), "B");
}

}  // namespace
