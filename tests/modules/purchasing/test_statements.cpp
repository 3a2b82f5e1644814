// Supplier statements of an account month: what is carried forward from earlier
// months, the open purchases and the returns not yet offset of the month (line by
// line for the detail, document by document for the summary), the summary's month
// totals with tax-included invoices split at 5 %, and foreign documents at their rate.
#include "modules/purchasing/statements.h"

#include "tests/support/documentformtest.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/tablerows.h"

using namespace zv;
using namespace zv::test;
using purchasing::StatementKind;

namespace {

QVariant dec(int v) { return QVariant::fromValue(Decimal(v)); }

class SupplierStatements : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        createDeclaredDatabases();
        addRow("st.sup", {{"supno", "S1"}, {"supname", QStringLiteral("台北汽材")}});
        addRow("st.sup", {{"supno", "S2"}, {"supname", QStringLiteral("高雄輪胎")}});
        addRow("st.goods", {{"goodno", "G1"}, {"goodname", QStringLiteral("機油")}});
        // Earlier: 200 still open on P1 and a return of 50 not yet offset.
        doc("inp", "P1", "1305", QDate(2024, 5, 10), 300, 300, 0, 1, 100);
        doc("inpback", "R0", "1305", QDate(2024, 5, 12), 50, 50, 0, 1, 0, 1);
        // The month: P2 tax included and open, P3 settled, P4 in a foreign currency,
        // R1 not offset and R2 offset.
        doc("inp", "P2", "1306", QDate(2024, 6, 2), 1050, 1050, 0, 2, 0);
        doc("inp", "P3", "1306", QDate(2024, 6, 1), 100, 95, 5, 1, 100);
        doc("inp", "P4", "1306", QDate(2024, 6, 5), 10, 10, 0, 1, 0, 0, 30);
        doc("inpback", "R1", "1306", QDate(2024, 6, 3), 105, 100, 5, 1, 0, 1);
        doc("inpback", "R2", "1306", QDate(2024, 6, 4), 70, 70, 0, 1, 0, 2);
        line("ipitem", "P2", "G1", 10, 105);
        line("ipitem", "P3", "G1", 1, 95);
        line("ipitem", "P4", "G1", 1, 10);
        line("ibitem", "R1", "G1", 1, 100);
        line("ibitem", "R2", "G1", 1, 70);
    }
    void doc(const QString& table, const QString& no, const QString& month, const QDate& date, int tamount, int amount, int tax,
             int taxmark, int paid, int paymark = 0, int rate = 1) {
        QVariantMap f{{"tradeno", no},
                      {"supno", "S1"},
                      {"monthsec", month},
                      {"tradedate", date},
                      {"tamount", dec(tamount)},
                      {"amount", dec(amount)},
                      {"tax", dec(tax)},
                      {"taxmark", taxmark},
                      {"moneypay", dec(paid)},
                      {"exrate", dec(rate)},
                      {"clsmark", paid >= tamount ? "Y" : "N"}};
        if (table == "inpback") f.insert("paymark", paymark);
        addRow("st." + table, f);
    }
    void line(const QString& table, const QString& no, const QString& goodno, int qty, int price) {
        const QDate date =
            Runtime::instance()
                .database()
                ->scalar("SELECT tradedate FROM st." + QString(table == "ipitem" ? "inp" : "inpback") + " WHERE tradeno = ?1",
                         {no})
                .toDate();
        addRow("st." + table, {{"tradeno", no},
                               {"supno", "S1"},
                               {"line_no", dec(1)},
                               {"goodno", goodno},
                               {"tradedate", date},
                               {"tradeqty", dec(qty)},
                               {"saleprice", dec(price)}});
    }
    // The rows as "number kind amount".
    static QStringList rows(db::Cursor& c) {
        QStringList out;
        for (c.goTop(); !c.eof(); c.skip())
            out << QString("%1 %2 %3")
                       .arg(c.text("tradeno").trimmed(), c.text("clsmark").trimmed(),
                            plainNumber(c.decimal(c.fieldIndex("tradeqty") >= 0 ? "tradeqty" : "tamount")));
        return out;
    }
};

TEST_F(SupplierStatements, DetailCarriesEarlierMonthsAndListsTheOpenLinesOfTheMonth) {
    purchasing::SupplierStatement s = purchasing::supplierStatement(StatementKind::Detail, "t", "S1", "1306", 0);
    EXPECT_EQ(plainNumber(s.predebt) + " " + plainNumber(s.predebtu), "150 -50");
    // P2 at 1050, P4 at 10 × 30; P3 is settled and adds nothing.
    EXPECT_EQ(plainNumber(s.predent) + " " + plainNumber(s.predent1), "1350 105");
    // The carried row first, then by date: P2, R1 (a return), P4; the goods' name with each line.
    // A document's tax follows its lines on a row of its own ("b" for a return's, "t"
    // for a purchase's), so that its rows add up to its total: R1's 100 and 5 are its
    // 105; P2's prices include the tax and P4 has none.
    EXPECT_EQ(rows(*s.rows), (QStringList{QStringLiteral("上期未付 u 0"), "P2 N 10", "R1 a 1", "R1 b 0", "P4 N 1"}));
    s.rows->goTop();
    s.rows->skip();
    EXPECT_EQ(s.rows->text("goodname"), QStringLiteral("機油"));
    s.rows->skip(2);
    EXPECT_EQ(s.rows->text("goodname") + " " + plainNumber(s.rows->decimal("tax")), QStringLiteral("營業稅 5"));
}

TEST_F(SupplierStatements, EachDetailLineNamesItsOwnGoods) {
    // Codes met again, in a purchase and in a return, and a code not on file between them.
    addRow("st.goods", {{"goodno", "G2"}, {"goodname", QStringLiteral("濾芯")}});
    line("ipitem", "P2", "G2", 1, 0);
    line("ipitem", "P4", "NOGOODS", 1, 0);
    line("ibitem", "R1", "G2", 1, 0);
    purchasing::SupplierStatement s = purchasing::supplierStatement(StatementKind::Detail, "t", "S1", "1306", 0);
    QStringList names;
    for (s.rows->goTop(); !s.rows->eof(); s.rows->skip())
        if (!s.rows->text("goodno").trimmed().isEmpty())
            names << s.rows->text("tradeno").trimmed() + " " + s.rows->text("goodno").trimmed() + " " +
                         s.rows->text("goodname").trimmed();
    EXPECT_EQ(names, (QStringList{QStringLiteral("P2 G1 機油"), QStringLiteral("P2 G2 濾芯"), QStringLiteral("R1 G1 機油"),
                                  QStringLiteral("R1 G2 濾芯"), QStringLiteral("P4 G1 機油"), "P4 NOGOODS "}));
}

TEST_F(SupplierStatements, SummaryCountsTheWholeMonthAndSplitsTaxIncludedInvoices) {
    purchasing::SupplierStatement s = purchasing::supplierStatement(StatementKind::Summary, "t", "S1", "1306", 0);
    // 1050 / 1.05 + 95 + 300 - 100; 50 + 5 - 5; only P3 was paid.
    EXPECT_EQ(plainNumber(s.amount) + " " + plainNumber(s.tax) + " " + plainNumber(s.totpay), "1295 50 100");
    EXPECT_EQ(rows(*s.rows), (QStringList{QStringLiteral("上期未付 u 150"), "P2 N 1050", "R1 a 105", "P4 N 10"}));
}

TEST_F(SupplierStatements, ASupplierWithNothingOpenGetsNoRowsAndOnlyEarlierDebtGetsTheCarriedRow) {
    // In July all of it is earlier: 200 + 1050 + 300 open, less the returns 50 and 105.
    for (const auto& [month, expected] :
         {std::pair{"1307", QStringList{QStringLiteral("上期未付 u 1395")}}, {"1304", QStringList{}}}) {
        purchasing::SupplierStatement s = purchasing::supplierStatement(StatementKind::Summary, "t", "S1", month, 0);
        EXPECT_EQ(rows(*s.rows), expected) << month;
    }
    // The summary prints only suppliers with purchases; the detail every supplier of the range.
    EXPECT_EQ(purchasing::statementSuppliers(StatementKind::Summary, "", "S9").size(), 1);
    EXPECT_EQ(purchasing::statementSuppliers(StatementKind::Detail, "", "S9").size(), 2);
}

}  // namespace
