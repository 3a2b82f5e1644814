// The counter's queries over a few documents: what each selects by period,
// customer and vehicle, and the rental history with its claims and tickets.
#include "counterfixture.h"
#include "tests/support/gridclicks.h"

#include "modules/counter/counterqueries.h"

#include "framework/controls/cursorgrid.h"

#include <QDialog>
#include <QPushButton>

using namespace zv;
using namespace zv::test;
using counter::CounterQueryKind;
using counter::QueryCriteria;

namespace {

class History : public CounterTest {
protected:
    void SetUp() override {
        CounterTest::SetUp();
        rental("O1", "C1", QStringLiteral("大安租車"), "V1", QDate(2024, 5, 10), 1000, 1000);
        rental("O2", "C12", QStringLiteral("大安二店"), "V2", QDate(2024, 5, 12), 800, 0);
        rental("O3", "C2", QStringLiteral("路人甲"), "V10", QDate(2024, 5, 21), 500, 0);
        row("rc.rcdebt", {{"tradeno", "D1"}, {"otradeno", "O1"}, {"tamount", QVariant::fromValue(Decimal(300))}, {"clsmark", 1}});
        row("rc.rcdebt", {{"tradeno", "D2"}, {"otradeno", "O1"}, {"tamount", QVariant::fromValue(Decimal(200))}, {"clsmark", 0}});
        row("rc.rpunish", {{"tradeno", "P1"}, {"otradeno", "O1"}, {"punamo", QVariant::fromValue(Decimal(1200))}, {"okmark", 1}});
        row("rc.retcar", {{"tradeno", "T1"},
                          {"otradeno", "O1"},
                          {"tradedate", QDate(2024, 5, 11)},
                          {"tamount", QVariant::fromValue(Decimal(100))}});
        row("rc.rcitem", {{"tradeno", "T1"}, {"itemno", "OVT"}, {"gamount", QVariant::fromValue(Decimal(60))}});
        row("rc.rcitem", {{"tradeno", "T1"}, {"itemno", "RENT"}, {"gamount", QVariant::fromValue(Decimal(40))}});
    }
    void rental(const char* no, const char* ctmno, const QString& name, const char* carno, const QDate& d, int total, int paid) {
        row("rc.routp", {{"tradeno", no},
                         {"ctmno", ctmno},
                         {"ctmname", name},
                         {"carno", carno},
                         {"carbrand", "TOYOTA"},
                         {"rentdate", d},
                         {"retdate", d.addDays(1)},
                         {"tamount", QVariant::fromValue(Decimal(total))},
                         {"moneypay", QVariant::fromValue(Decimal(paid))}});
    }
    QStringList run(CounterQueryKind kind, const QueryCriteria& c, const QString& field) {
        db::Cursor result("r", counter::counterQueryFields(kind));
        counter::runCounterQuery(*Runtime::instance().database(), kind, c, result);
        QStringList out;
        for (result.goTop(); !result.eof(); result.skip()) out << result.value(field).toString();
        return out;
    }
};

TEST_F(History, CriteriaCompareOverWhatWasTyped) {
    const QDate from(2024, 5, 1), to(2024, 5, 20);
    EXPECT_EQ(run(CounterQueryKind::Rentals, {from, to}, "tradeno"), QStringList({"O1", "O2"}));
    // A code also selects the longer codes that begin with it; with a code the name is not looked at.
    EXPECT_EQ(run(CounterQueryKind::Rentals, {from, to, "C1", QStringLiteral("路人")}, "tradeno"), QStringList({"O1", "O2"}));
    EXPECT_EQ(run(CounterQueryKind::Rentals, {from, to, {}, QStringLiteral("二店")}, "tradeno"), QStringList{"O2"});
    // With a vehicle number the brand is not looked at.
    EXPECT_EQ(run(CounterQueryKind::Rentals, {from, QDate(2024, 5, 31), {}, {}, "V1", "FORD"}, "tradeno"),
              QStringList({"O1", "O3"}));
    EXPECT_EQ(run(CounterQueryKind::Rentals, {to, from}, "tradeno"), QStringList{});
    // A return shows once per extra-charge line, with its rental's brand.
    EXPECT_EQ(run(CounterQueryKind::Returns, {from, to}, "itemname"),
              QStringList({QStringLiteral("超時"), QStringLiteral("租金")}));
    EXPECT_EQ(run(CounterQueryKind::Returns, {from, to, {}, {}, {}, "TOY"}, "carbrand"), QStringList({"TOYOTA", "TOYOTA"}));
}

TEST_F(History, EachRentalWithItsReturnClaimsAndTickets) {
    env().set("ldDate", QDate(2024, 5, 20));
    env().set("lcCtmno", "C1");
    auto* w = qobject_cast<counter::CounterQueryForm*>(counter::openCounterQuery(CounterQueryKind::History));
    settle();
    db::Cursor& rows = w->result();
    // Two claims, one ticket, one return: two rows for O1; O2 has none of them.
    EXPECT_EQ(rows.count(), 3);
    QStringList seen;
    for (rows.goTop(); !rows.eof(); rows.skip())
        seen << rows.text("tradeno") + " " + rows.text("ctradeno") + " " + rows.decimal("ctamount").toString(0) + " " +
                    rows.decimal("punamo").toString(0) + " " + rows.text("debtrem") + " " + rows.text("atvmemo") + " " +
                    rows.decimal("totamo").toString(0);
    // In the order of the customers' names.
    EXPECT_EQ(seen, QStringList({QStringLiteral("O2  0 0 完全結案 完全結案 800"),
                                 QStringLiteral("O1 D1 500 1200 未完全結案 完全結案 0"),
                                 QStringLiteral("O1 D2 500 1200 未完全結案 完全結案 0")}));
    // A double-click on the claims total lists the rental's claims.
    int listed = -1;
    ui->onDialog("lookrcdebt2", [&](QDialog& d) {
        listed = d.findChild<fw::CursorGrid*>("Grid1")->cursor()->count();
        return int(QDialog::Accepted);
    });
    rows.goTop();
    rows.skip();
    int column = 0;
    for (int i = 0; i < w->resultGrid()->columns(); ++i)
        if (w->resultGrid()->columnSpecs()[i].field == "ctamount") column = i + 1;
    test::doubleClickCell(w->resultGrid(), 2, column);
    EXPECT_EQ(listed, 2);
    // The delete-row button takes a row out of the list only; the next query brings it back.
    w->findChild<QPushButton*>("Delbtn")->click();
    EXPECT_EQ(rows.count(), 2);
    w->query();
    EXPECT_EQ(rows.count(), 3);
    w->release();
    settle();
}

}  // namespace
