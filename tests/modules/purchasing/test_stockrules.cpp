// The rules of the purchase and the purchase return over their cursors with no
// window: each case runs for both documents, as they share the rules and differ by
// their kind.
#include "purchasefixture.h"

#include "modules/purchasing/purchaseforms.h"

using namespace zv;
using namespace zv::test;
using namespace zv::purchasing;

namespace {

QVariant money(const char* v) { return QVariant::fromValue(Decimal::fromString(v)); }

class StockRules : public PurchasingTest<PurchaseForm> {
protected:
    void SetUp() override {
        PurchasingTest::SetUp();
        setting("1", 269, "0");  // both documents price a line from the average cost
        setting("1", 275, "0");
    }
    struct Open {
        std::unique_ptr<db::DataSession> session;
        db::Cursor* header;
        db::Cursor* lines;
        std::unique_ptr<fw::Document> doc;
    };
    // A new document of `spec` over bare cursors, its settings as the window reads them.
    Open open(const fw::DocumentSpec& spec) {
        Open o;
        o.session = std::make_unique<db::DataSession>(spec.entry.name, Runtime::instance().database());
        o.header = &o.session->openView(spec.entry.header, {}, false);
        o.lines = &o.session->openView(spec.entry.details[0], {}, false);
        o.header->append();
        o.doc = std::make_unique<fw::Document>(*Runtime::instance().database(), *o.header, QVector<db::Cursor*>{o.lines},
                                               spec.settings(), fw::kAdding);
        return o;
    }
    void addLine(Open& o, int lineNo, const char* goods, const char* qty, const char* price = "0") {
        o.lines->append();
        o.lines->setValue("line_no", dec(lineNo));
        o.lines->setValue("goodno", goods);
        o.lines->setValue("tradeqty", money(qty));
        o.lines->setValue("saleprice", money(price));
    }
    static QString shown(const Open& o, const char* field) {
        const QVariant v = o.header->value(field);
        return v.userType() == qMetaTypeId<Decimal>() ? plainNumber(v.value<Decimal>()) : v.toString().trimmed();
    }
    static QStringList lines(const Open& o) {
        QStringList out;
        db::Cursor& l = *o.lines;
        for (l.goTop(); !l.eof(); l.skip())
            out << QString("%1 %2 %3 %4")
                       .arg(plainNumber(l.decimal("line_no")), l.text("goodno").trimmed(), plainNumber(l.decimal("tradeqty")),
                            plainNumber(l.decimal("saleprice")));
        return out;
    }
    struct Kind {
        const char* name;
        const fw::DocumentSpec& (*spec)();
        bool purchase;
    };
    const Kind kinds[2] = {{"purchase", &purchaseDocument, true}, {"return", &purchaseReturnDocument, false}};
};

// A new document's defaults, then the supplier: a purchase takes the supplier's terms
// and currency, both documents its address and account month where they are blank.
TEST_F(StockRules, DefaultsAndTheSupplierFillWhatEachDocumentTakes) {
    struct Case {
        const char* address;  // typed before the supplier
        const char* currency;
        const char* expected;  // the purchase's payment terms | address | currency | month
    };
    for (const Kind& k : kinds) {
        const Case cases[] = {
            {"", "", k.purchase ? "月結 30 天內期票|台北市中山路1號||1306" : "台北市中山路1號||1306"},
            {"倉庫", "USD", k.purchase ? "月結 30 天內期票|倉庫|USD|1306" : "倉庫|USD|1306"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(k.name) + " " + c.address);
            Open o = open(k.spec());
            stockrules::defaults(*o.doc);
            EXPECT_EQ(shown(o, "tradedate") + " " + shown(o, "taxmark") + " " + shown(o, "exrate"), "2024-06-03 1 1");
            if (!k.purchase) {
                EXPECT_EQ(shown(o, "paymark"), "1");  // not offset
            }
            o.header->setValue("curtype", QString::fromUtf8(c.currency));
            o.header->setValue("addresss", QString::fromUtf8(c.address));
            o.header->setValue("supno", "S1");
            stockrules::supplierEntered(*o.doc);
            QStringList filled{shown(o, "addresss"), shown(o, "curtype"), shown(o, "monthsec")};
            if (k.purchase) filled.prepend(shown(o, "payment"));  // a return has no terms
            EXPECT_EQ(filled.join("|"), QString::fromUtf8(c.expected));
        }
    }
}

// A line's goods bring their packing units and a default price, the amount follows
// the lines, the tax kind chosen gives the tax, and a typed tax the total.
TEST_F(StockRules, LinesGoodsAndTotalsFollowTheDocument) {
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        Open o = open(k.spec());
        stockrules::defaults(*o.doc);
        addLine(o, 1, "G1", "2");
        stockrules::goodsEntered(*o.doc);
        EXPECT_EQ(o.lines->text("punit1").trimmed() + plainNumber(o.lines->decimal("pquan1")) + o.lines->text("unit").trimmed(),
                  QStringLiteral("箱12瓶"));
        addLine(o, 2, "G2", "3", "10.5");
        stockrules::goodsEntered(*o.doc);  // a price on the line stays
        EXPECT_EQ(lines(o), (QStringList{"1 G1 2 90", "2 G2 3 10.5"}));
        stockrules::followingTotals(*o.doc);  // 180 + 31.5 rounded, and the tax of kind 1
        EXPECT_EQ(shown(o, "amount") + " " + shown(o, "tax") + " " + shown(o, "tamount"), "212 11 223");
        o.header->setValue("taxmark", 2);
        stockrules::followingTotals(*o.doc);
        EXPECT_EQ(shown(o, "amount") + " " + shown(o, "tax") + " " + shown(o, "tamount"), "212 0 212");
        o.header->setValue("taxmark", 1);
        stockrules::documentTotals(*o.doc);
        EXPECT_EQ(shown(o, "amount") + " " + shown(o, "tax") + " " + shown(o, "tamount"), "212 11 223");
        o.header->setValue("tax", money("20"));
        stockrules::totalOfTax(*o.doc);
        EXPECT_EQ(shown(o, "tamount"), "232");
    }
}

// The save keeps the lines with goods and a quantity; a purchase numbers them by
// their line numbers, a return keeps its numbers; a return past the stock is asked
// about, and No keeps it unsaved.
TEST_F(StockRules, TheSaveDropsEmptyLinesAndRenumbersByKind) {
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        Open o = open(k.spec());
        stockrules::defaults(*o.doc);
        o.header->setValue("stno", "W1");
        addLine(o, 5, "G1", "2", "100");
        addLine(o, 3, "", "1", "100");
        addLine(o, 2, "G1", "0", "100");
        addLine(o, 4, "G1", "1", "50");
        ASSERT_TRUE(stockrules::prepareSave(*o.doc));
        EXPECT_EQ(lines(o), k.purchase ? QStringList({"2 G1 2 100", "1 G1 1 50"}) : QStringList({"5 G1 2 100", "4 G1 1 50"}));
        EXPECT_EQ(shown(o, "amount"), "250");
        if (k.purchase) continue;
        o.lines->goTop();
        o.lines->setValue("tradeqty", money("20"));
        ui->answer(kNo);  // more than the 10 in stock
        EXPECT_FALSE(stockrules::prepareSave(*o.doc));
        EXPECT_TRUE(messages().last().contains(QStringLiteral("超過庫存數量 10"))) << messages().last().toStdString();
    }
}

// Prices read as including 5 %: the prices without it, the difference the tax, the
// tax kind "added".
TEST_F(StockRules, TheTaxInclusiveConversionRunsOverTheLines) {
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        Open o = open(k.spec());
        stockrules::defaults(*o.doc);
        addLine(o, 1, "G1", "15", "105");
        addLine(o, 2, "G2", "5", "21");
        stockrules::convertTaxInclusive(*o.doc);
        EXPECT_EQ(lines(o), (QStringList{"1 G1 15 100", "2 G2 5 20"}));
        EXPECT_EQ(shown(o, "amount") + " " + shown(o, "tax") + " " + shown(o, "tamount") + " " + shown(o, "taxmark"),
                  "1600 80 1680 1");
    }
}

}  // namespace
