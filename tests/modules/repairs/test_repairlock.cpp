// A repair order saved while another workstation saves the same order: the later
// save of what was read before the other's is refused, and once read again what
// the stored order posted is taken back, so no stock is lost.
#include "modules/repairs/repairorder.h"
#include "tests/modules/vehicles/fixture.h"

using namespace zv;
using namespace zv::repairs;

namespace {

class RepairOrderLock : public test::ModuleDataTest {
protected:
    struct Order {
        db::DataSession session;
        db::Cursor* header;
        db::Cursor* lines;
        db::Cursor* items;
        Order(const QString& name, db::Database& db) : session(name, &db) {
            header = &session.openView("outrv_v", {}, false);
            lines = &session.openView("orvitem_v", {}, false);
            items = &session.openView("orvitems_v", {}, false);
        }
        void load(const QString& tradeno) {
            for (db::Cursor* c : {header, lines, items}) {
                c->setParameter(tradeno);
                c->requery();
            }
        }
        void setQuantity(int qty) {
            lines->goTop();
            lines->setValue("tradeqty", QVariant::fromValue(Decimal(qty)));
        }
    };
    qint64 stock() { return db().scalar("SELECT quantity FROM st.goods").toLongLong(); }
};

TEST_F(RepairOrderLock, ASaveTakesBackWhatTheOrderPostedWhenItGotTheLock) {
    addRow("goods", {{"goodno", "G1"}, {"quantity", 10}});
    addRow("dgoods", {{"stno", "W1"}, {"goodno", "G1"}, {"quantity", 10}});
    addRow("ctm", {{"ctmno", "C1"}});
    const RepairOptions options{0, false};
    Order here("here", db());
    here.header->append();
    for (const auto& [f, v] : {std::pair<const char*, QVariant>{"tradeno", "R001"}, {"tradedate", "2026-04-01"}, {"ctmno", "C1"}})
        here.header->setValue(f, v);
    here.lines->append();
    here.lines->setValue("line_no", 1);
    here.lines->setValue("goodno", "G1");
    here.lines->setValue("stno", "W1");
    here.setQuantity(3);
    const qint64 before = stock();
    ASSERT_TRUE(saveRepairOrder(db(), *here.header, *here.lines, *here.items, options).ok);
    const qint64 unit = (before - stock()) / 3;  // one item in the stored units
    ASSERT_GT(unit, 0);

    // The other workstation holds the databases while it saves 5 in place of 3.
    std::unique_ptr<db::Database> otherDb = db::Database::open(folder.path());
    Order there("there", *otherDb);
    there.load("R001");
    there.setQuantity(5);
    auto holding = std::make_unique<db::Transaction>(*otherDb);  // readers go on, writers wait
    bool saved = false;
    db().setBusyTimeout(0);
    db().setBusyHandler([&](int) {
        if (!saved) {
            holding.reset();
            saved = saveRepairOrder(*otherDb, *there.header, *there.lines, *there.items, options).ok;
        }
        return true;
    });
    here.setQuantity(4);
    const db::SaveOutcome r = saveRepairOrder(db(), *here.header, *here.lines, *here.items, options);
    ASSERT_TRUE(saved);
    // The order was saved by the other since this one read it: this save is refused
    // and the stock is what the other's posted.
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(stock(), before - 5 * unit);
    // Read again, the same 4 are saved: the other's 5 are given back, not the 3 read first.
    here.load("R001");
    here.setQuantity(4);
    ASSERT_TRUE(saveRepairOrder(db(), *here.header, *here.lines, *here.items, options).ok);
    EXPECT_EQ(stock(), before - 4 * unit);
    EXPECT_EQ(db().scalar("SELECT quantity FROM st.dgoods").toLongLong(), before - 4 * unit);
    db().setBusyHandler({});
}

}  // namespace
