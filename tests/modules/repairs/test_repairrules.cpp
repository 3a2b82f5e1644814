// The repair order's rules over its cursors with no window: the totals by what was
// entered, the plate's account month and a line's prices from the goods.
#include "tests/modules/purchasing/purchasefixture.h"

#include "modules/repairs/repairform.h"

using namespace zv;
using namespace zv::test;
using namespace zv::repairs;

namespace {

QVariant money(const char* v) { return QVariant::fromValue(Decimal::fromString(v)); }

class RepairRules : public PurchasingTest<RepairOrderForm> {
protected:
    void SetUp() override {
        PurchasingTest::SetUp();
        setting("1", 295, "0");  // a line's cost from the standard cost
        setting("1", 306, "1");  // its price from the customer's tier
        Runtime::instance().database()->exec(
            "UPDATE st.goods SET listprice = 1200000, listprice2 = 1000000, scost = 800000 WHERE goodno = 'G1'");
        addRow("st.ctm", {{"ctmno", "C1"}, {"debtday", 25}, {"outside", 2}});
        session = std::make_unique<db::DataSession>("outrv", Runtime::instance().database());
        header = &session->openView("outrv_v", {}, false);
        lines = &session->openView("orvitem_v", {}, false);
        items = &session->openView("orvitems_v", {}, false);
        header->append();
        header->setValue("tradedate", QDate(2024, 6, 3));
        doc = std::make_unique<fw::Document>(*Runtime::instance().database(), *header, QVector<db::Cursor*>{lines, items},
                                             RepairSettings{.options = {0, false}, .priceDecimals = 2}, fw::kAdding);
    }
    QString shown(const char* field) const { return plainNumber(header->decimal(field)); }

    std::unique_ptr<db::DataSession> session;
    db::Cursor *header = nullptr, *lines = nullptr, *items = nullptr;
    std::unique_ptr<fw::Document> doc;
};

// A part of the line entered recomputes its total (a rate fills a blank discount, a
// typed total stays); a line command or the tax mark recompute the order alone.
TEST_F(RepairRules, TheTotalsFollowWhatWasEntered) {
    struct Case {
        const char* cause;
        const char *discrate, *disprice, *wkprice, *gamount;
        int taxmark;
        const char* expected;  // gamount disprice | amount tax tamount
    };
    const Case cases[] = {
        {"orvitem_v.tradeqty", "0", "0", "500", "0", 0, "700 0 | 700 0 700"},
        {"orvitem_v.discrate", "10", "0", "0", "0", 0, "180 20 | 180 0 180"},
        {"orvitem_v.discrate", "10", "5", "0", "0", 0, "195 5 | 195 0 195"},  // a discount typed stays
        {"orvitem_v.gamount", "0", "0", "0", "150", 0, "150 0 | 200 0 200"},  // a typed total stays
        {"orvitem_v", "0", "0", "0", "1", 0, "1 0 | 200 0 200"},
        {"taxmark", "0", "0", "0", "0", 1, "0 0 | 200 10 210"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cause) + " " + c.expected);
        for (lines->goTop(); !lines->eof();) lines->deleteRow();
        lines->append();
        lines->setValue("line_no", dec(1));
        lines->setValue("goodno", "G1");
        lines->setValue("tradeqty", money("2"));
        lines->setValue("saleprice", money("100"));
        lines->setValue("discrate", money(c.discrate));
        lines->setValue("disprice", money(c.disprice));
        lines->setValue("wkprice", money(c.wkprice));
        lines->setValue("gamount", money(c.gamount));
        header->setValue("taxmark", c.taxmark);
        header->setValue("tax", money("0"));
        repairrules::orderTotals(*doc, c.cause);
        EXPECT_EQ(QString("%1 %2 | %3 %4 %5")
                      .arg(plainNumber(lines->decimal("gamount")), plainNumber(lines->decimal("disprice")), shown("amount"),
                           shown("tax"), shown("tamount")),
                  QString(c.expected));
    }
}

// The plate's owner (as copied in) gives a blank account month by its closing day;
// a plate cleared leaves no owner and the month as it stands. A line's goods take
// the owner's tier price and the standard cost where the line has none.
TEST_F(RepairRules, ThePlateAndTheGoodsFillTheOrderAndItsLines) {
    header->setValue("carno", "V-1");
    header->setValue("ctmno", "C1");
    repairrules::plateEntered(*doc);
    EXPECT_EQ(header->text("monthsec").trimmed(), "1306");
    header->setValue("carno", QString());
    repairrules::plateEntered(*doc);
    EXPECT_EQ(header->text("ctmno").trimmed() + "|" + header->text("monthsec").trimmed(), "|1306");

    header->setValue("ctmno", "C1");
    lines->append();
    lines->setValue("goodno", "G1");
    repairrules::goodsEntered(*doc);
    EXPECT_EQ(plainNumber(lines->decimal("saleprice")) + " " + plainNumber(lines->decimal("cost")), "100 80");
    lines->setValue("saleprice", money("95"));
    repairrules::goodsEntered(*doc);
    EXPECT_EQ(plainNumber(lines->decimal("saleprice")), "95");
}

}  // namespace
