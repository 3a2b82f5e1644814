// The query windows of the registers: what each writes into its caller's variable
// for a typed key, no hit, one hit, several hits and a quit, and how it matches.
#include "partnersfixture.h"

#include "framework/controls/cursorgrid.h"
#include "framework/controls/showgrid.h"
#include "framework/controls/pickparts.h"
#include "framework/windows/querywindow.h"

#include "services/env.h"
#include "services/runtime.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

using namespace zv;
using namespace zv::test;

namespace {

// Put into the variable before a query runs. Finding it afterwards proves that nothing was
// written, which blanks could not, since several queries write blanks as their answer.
const QString kUnchanged = "UNCHANGED!";

class Queries : public PartnersTest {
protected:
    void SetUp() override {
        PartnersTest::SetUp();
        // C001 and C004 share 大安 in the name but differ in address, so the name alone gives two
        // hits and name plus address gives one.
        customer("C001", QStringLiteral("大安租車"), {{"addressc", QStringLiteral("台北市大安區")}, {"salesno", "S1"}});
        customer("C002", QStringLiteral("北投貨運"), {{"tel1", "02-28881234"}});
        customer("C003", "Acme Ltd", {{"idno", "12345678"}});
        customer("C004", QStringLiteral("大安租賃"), {{"addressc", QStringLiteral("新北市板橋區")}});
        // The queries are run on behalf of an open register, which is passed to runQuery as the
        // caller.
        host = openRegister();
    }
    // Runs a query with its boxes filled (box path -> text); `then` acts in the result
    // list, when one opens. Returns what the variable holds afterwards.
    QString query(const QString& window, const QString& variable, const QVariantMap& boxes,
                  std::function<void(fw::ShowGrid&)> then = {}, bool quit = false) {
        // The variable must exist beforehand, because a query does not create one that its caller
        // left out.
        env().set(variable, kUnchanged);
        onDialog(window, [boxes, quit](QDialog& d) {
            for (auto it = boxes.begin(); it != boxes.end(); ++it) {
                // A key names either a composite control, whose inner Text1 is filled, or, if that
                // finds nothing, a plain line edit of that name.
                QLineEdit* box = at<QLineEdit>(d.findChild<QWidget*>(it.key()), "Text1");
                if (!box) box = d.findChild<QLineEdit*>(it.key());
                box->setText(it.value().toString());
            }
            // Command1 starts the search and Command2 leaves the window. The boxes are filled in
            // both cases, so a quit is tested with criteria typed.
            d.findChild<QToolButton*>(quit ? "Command2" : "Command1")->click();
        });
        // The list gets a handler only if the case expects one to open; cases with no hit or one
        // hit pass none.
        if (then)
            ui->onDialog(listOf(window), [then](QDialog& d) {
                // The click on the list's own button has already closed the dialog with a result,
                // which is handed back unchanged.
                then(*d.findChild<fw::ShowGrid*>());
                return d.result();
            });
        fw::runQuery(window, host);
        return env().text(variable);
    }
    static QString listOf(const QString& window) {
        // Pairs each query window with the list it opens on several hits. A new query needs an
        // entry here, or its list handler is registered under an empty name.
        const QHash<QString, QString> lists{
            {"ctmsfmt", "lookctm"},   {"supssfmt", "looksup"},  {"driversfmt", "lookdriver"},       {"salessfmt", "looksales"},
            {"ctmrsfmt", "lookctmr"}, {"goodsfmt", "lookgood"}, {"carchargesfmt", "lookcarcharge"}, {"cmsfmt", "lookcm"}};
        return lists.value(window);
    }
    static std::function<void(fw::ShowGrid&)> pickRowOf(int row) {
        // Rows count from 1 in the order listed: for 大安 the hits are C001 and C004, so row 2
        // answers C004.
        return [row](fw::ShowGrid& g) {
            g.grid()->activate(row, 1);
            g.okButton()->click();
        };
    }
    static std::function<void(fw::ShowGrid&)> quitList() {
        return [](fw::ShowGrid& g) { g.cancelButton()->click(); };
    }
    partners::CustomerForm* host = nullptr;
};

TEST_F(Queries, TheCustomerQueryMatchesEveryFilledCriterion) {
    struct Case {
        const char* what;
        QVariantMap boxes;
        QString want;
        std::function<void(fw::ShowGrid&)> list;
    };
    // Keys come back padded to ten positions. No boxes at all means that every customer matches,
    // which is how the last case gets a list to quit.
    const Case cases[] = {
        {"a typed key wins, padded, whatever else is typed", {{"Fgetkey1", "C002"}, {"Getkey3", "zzz"}}, "C002      "},
        {"one hit is taken without a list", {{"Getkey3", "Acme"}}, "C003      "},
        {"contains is case-sensitive", {{"Getkey3", "acme"}}, kUnchanged},
        {"the phone may occur in the middle of the number", {{"Getkey2", "2888"}}, "C002      "},
        {"two criteria must both hold", {{"Getkey3", QStringLiteral("大安")}, {"Getkey4", QStringLiteral("台北")}}, "C001      "},
        {"the tax number", {{"Getkey1", "3456"}}, "C003      "},
        {"the staff member equals the typed number", {{"Fgetkey2", "S1"}}, "C001      "},
        {"several hits open the list", {{"Getkey3", QStringLiteral("大安")}}, "C004      ", pickRowOf(2)},
        {"quitting the list leaves blanks", {}, QString(10, ' '), quitList()},
    };
    for (const Case& c : cases) EXPECT_EQ(query("ctmsfmt", "cctmno", c.boxes, c.list), c.want) << c.what;
    EXPECT_EQ(query("ctmsfmt", "cctmno", {{"Getkey3", "Acme"}}, {}, true), kUnchanged) << "the window's own quit";
    // A caller that did not create its variable receives nothing.
    env().remove("cctmno");
    // Without criteria the list opens and its current row is accepted, so there is an answer to
    // write; it must be dropped because the variable is gone.
    onDialog("ctmsfmt", [](QDialog& d) { d.findChild<QToolButton*>("Command1")->click(); });
    ui->onDialog("lookctm", [](QDialog& d) {
        d.findChild<fw::ShowGrid*>()->okButton()->click();
        return d.result();
    });
    fw::runQuery("ctmsfmt", host);
    EXPECT_FALSE(env().exists("cctmno"));
}

TEST_F(Queries, EachMemberHasItsOwnOutcomes) {
    exec("INSERT INTO st.sales (salesno, salesname, tel) VALUES ('S1', 'Amy', '02-27001234'), ('S2', 'Ann', '03-5551234')");
    exec("INSERT INTO st.driver (driverno, drname, tel) VALUES ('D1', 'Dan', '0911'), ('D2', 'Don', '0922')");
    exec("INSERT INTO st.sup (supno, supname) VALUES ('P1', 'Parts One'), ('P2', 'Parts Two')");
    exec("INSERT INTO rv.ctmr (carno, ctmname) VALUES ('AB-1', 'Owner')");
    exec("INSERT INTO st.goods (goodno, goodname) VALUES ('G1', 'Oil')");
    // P002 is dated after the working day the fixture sets, so a search for TOYOTA finds P001
    // alone and opens no list.
    exec(
        "INSERT INTO rv.carcharge (chargeno, carbrand, datadate) VALUES ('P001', 'TOYOTA', '2024-05-01'), ('P002', 'TOYOTA', "
        "'2024-06-01')");
    exec(
        "INSERT INTO rv.carmodel (mtradeno, carbrand, datadate) VALUES ('M1', 'TOYOTA', '2024-05-20'), ('M2', 'HONDA', "
        "'2024-01-01')");
    struct Case {
        const char* what;
        QString window, variable;
        QVariantMap boxes;
        QString want, message;
        std::function<void(fw::ShowGrid&)> list;
    };
    // The outcomes differ by window and must not be unified: drivers answer blanks where suppliers
    // answer NOSHOW. A price list number found by search has 15 positions, a typed one 10, and a
    // typed P002 is accepted despite its later date.
    const Case cases[] = {
        {"staff phone is a prefix: a middle part finds nothing", "salessfmt", "cSalesno", {{"Getkey1", "2700"}}, kUnchanged, ""},
        {"staff phone beginning", "salessfmt", "cSalesno", {{"Getkey1", "02-"}}, "S1        ", ""},
        {"driver: no hit writes blanks", "driversfmt", "cDriverno", {{"Getkey2", "Zed"}}, QString(10, ' '), ""},
        {"driver: quitting the list writes blanks",
         "driversfmt",
         "cDriverno",
         {{"Getkey2", "D"}},
         QString(10, ' '),
         "",
         quitList()},
        {"supplier: quitting the list writes NOSHOW", "supssfmt", "cSupno", {{"Getkey3", "Parts"}}, "NOSHOW", "", quitList()},
        {"vehicle: nothing typed closes and writes nothing", "ctmrsfmt", "cCarno", {}, kUnchanged, ""},
        {"vehicle: no owner found", "ctmrsfmt", "cCarno", {{"Getkey1", "Nobody"}}, QString(10, ' '), QStringLiteral("查無資料")},
        {"goods: no hit keeps the variable",
         "goodsfmt",
         "cGoodno",
         {{"Getkey1", "Tyre"}},
         kUnchanged,
         QStringLiteral("查無此資料")},
        {"price list: only up to the working day", "carchargesfmt", "lcChargeno", {{"Getkey1", "TOYOTA"}}, "P001           ", ""},
        {"price list: the typed key's ten positions", "carchargesfmt", "lcChargeno", {{"Fgetkey1", "P002"}}, "P002      ", ""},
        {"brand: the list opens on the brands of the working day", "cmsfmt", "cTradeno", {}, "M1        ", "", pickRowOf(1)},
    };
    for (const Case& c : cases) {
        // Messages pile up over all the cases. Only one added during this query counts; otherwise
        // the case is compared with an empty text.
        const size_t before = ui->shown.size();
        EXPECT_EQ(query(c.window, c.variable, c.boxes, c.list), c.want) << c.what;
        EXPECT_EQ(ui->shown.size() > before ? ui->shown.back().text : QString(), c.message) << c.what;
    }
    // Leaving the window itself also writes something here, unlike the customer query: NOSHOW
    // padded to ten, and fifteen blanks for the price list.
    EXPECT_EQ(query("cmsfmt", "cTradeno", {}, {}, true), "NOSHOW    ");
    EXPECT_EQ(query("carchargesfmt", "lcChargeno", {}, {}, true), QString(15, ' '));
}

TEST_F(Queries, AKeyTypedLocksTheOtherCriteria) {
    exec("INSERT INTO st.driver (driverno, drname) VALUES ('D1', 'Dan')");
    onDialog("supssfmt", [](QDialog& d) {
        auto* key = at<QLineEdit>(d.findChild<QWidget*>("Fgetkey1"), "Text1");
        auto* name = at<QLineEdit>(d.findChild<QWidget*>("Getkey3"), "Text1");
        // Typing a key disables the name box, and clearing the key must enable it again, or the
        // user could not go back to searching by name.
        key->setText("p1");
        EXPECT_EQ(key->text(), "p1");  // the supplier key keeps what is typed
        EXPECT_FALSE(name->isEnabled());
        key->clear();
        EXPECT_TRUE(name->isEnabled());
        d.reject();
    });
    fw::runQuery("supssfmt", host);
    onDialog("driversfmt", [](QDialog& d) {
        auto* key = at<QLineEdit>(d.findChild<QWidget*>("Fgetkey1"), "Text1");
        // Here the lock is tried from the other side: a criterion typed first disables the key
        // box.
        at<QLineEdit>(d.findChild<QWidget*>("Getkey1"), "Text1")->setText("09");
        EXPECT_FALSE(key->isEnabled());  // the driver query locks both ways
        d.reject();
    });
    fw::runQuery("driversfmt", host);
}

}  // namespace

// A query of many hits lists them a page at a time in key order: the first page at
// once, the next as the list is scrolled to its end. A text a hundredth of the rows
// or more hold is found by reading the customers in order; a rarer one through the
// search index's candidates, sorted. Both list what the matching rule selects.
TEST_F(Queries, ManyHitsAreListedAPageAtATimeInKeyOrder) {
    exec("BEGIN");
    // The numbers run downwards, from M05300 for i = 0 to M00001, so the list can only be in key
    // order if the query sorts it.
    for (int i = 0; i < 5300; ++i)
        exec("INSERT INTO st.ctm (ctmno, ctmname, addressc) VALUES (?, ?, ?)",
             {QString("M%1").arg(5300 - i, 5, 10, QChar('0')), QStringLiteral("客戶"),
              (i % 3 ? QStringLiteral("台中市西屯區") : QStringLiteral("台中市南屯區%1號")).arg(i)});
    exec("COMMIT");
    struct Case {
        QString typed;
        int hits;
    };
    // With SetUp's four customers there are 5304 rows, a hundredth being about 53: 5300 hits take
    // the reading in order, 36 the index. The 36 are the multiples of 3 beginning with 10: 102,
    // 105 and 108, and 33 from 1002 to 1098.
    for (const Case& c : {Case{QStringLiteral("台中市"), 5300}, Case{QStringLiteral("南屯區10"), 36}}) {
        // At most two pages are looked at; the rarer text may have fewer hits than that.
        const int shown = std::min(c.hits, 2 * fw::PagedRows::kPage);
        QStringList listed;
        const QString answer = query("ctmsfmt", "cctmno", {{"Getkey4", c.typed}}, [&](fw::ShowGrid& g) {
            fw::CursorGrid* grid = g.grid();
            // Right after opening, no more than one page may have been read.
            EXPECT_EQ(grid->cursorModel()->rowCount(), std::min(c.hits, int(fw::PagedRows::kPage))) << c.typed.toStdString();
            grid->activate(grid->cursorModel()->rowCount(), 1);  // the last row read: the next page comes
            QCoreApplication::processEvents();
            // The model counts rows from 0, while activate counts them from 1.
            for (int r = 0; r < grid->cursorModel()->rowCount(); ++r) listed << grid->cursorModel()->valueAt(r, 0).toString();
            // Picks the last row of the second page, or the last hit, to show that a row loaded
            // later can be chosen like the first ones.
            grid->activate(shown, 1);
            g.okButton()->click();
        });
        QStringList wanted;
        // The expected keys come from a plain scan of the table with instr, which doesn't depend
        // on the search index and so checks both ways of finding.
        db::Statement s = Runtime::instance().database()->prepare(
            "SELECT ctmno FROM st.ctm WHERE instr(addressc, ?) > 0 ORDER BY ctmno LIMIT ?");
        s.bind(1, c.typed).bind(2, shown);
        while (s.step()) wanted << s.columnText(0);
        EXPECT_EQ(listed, wanted) << c.typed.toStdString();
        EXPECT_EQ(answer.trimmed(), wanted.value(shown - 1));
        // Confirms the hit counts assumed above, so that a change to the sample addresses can't
        // silently move a case to the other way of searching.
        EXPECT_EQ(scalar("SELECT count(*) FROM st.ctm WHERE instr(addressc, ?) > 0", {c.typed}).toInt(), c.hits);
    }
}
