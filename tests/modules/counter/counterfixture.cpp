/*
 * Prepares the desk that the counter tests work at: tables, windows, a fixed clock, settings,
 * items, one customer and two vehicles. SetUp creates the tables before it adds rows, and the
 * settings name items that are added after them. Helpers write rows through the catalog and read
 * amounts back as whole numbers. TearDown lets pending window work finish before the clock is
 * released.
 */
#include "counterfixture.h"

#include "modules/counter/windows.h"
#include "modules/reservations/windows.h"

namespace zv::test {

void CounterTest::SetUp() {
    RuntimeTest::SetUp();
    schema::registerDatabases();
    db::Database& db = *Runtime::instance().database();
    for (const QString& name : db::Catalog::global().databases()) db.ensureTables(*db::Catalog::global().database(name));
    reservations::registerWindows();
    counter::registerWindows();
    // The clock and _xtoday must name the same day; a test that moves on to another day changes
    // both.
    Clock::fix(QDateTime(QDate(2024, 5, 20), QTime(9, 30)));
    env().set("_xtoday", QDate(2024, 5, 20));
    setting(113, "1");
    setting(251, "0");
    setting(252, "0");
    setting(263, "1");  // tax included: no tax is added
    setting(265, "0");  // the vehicle's own prices
    setting(365, "0");  // by calendar days
    setting(279, "RENT");
    // With "0" reservations are numbered by the program, the first being R00001 with the letter
    // below; "1" leaves the number to be typed.
    setting(267, "0");
    setting(268, "R");
    setting(291, "0");
    setting(292, "O");
    setting(289, "0");
    setting(290, "T");
    setting(340, "0");
    setting(341, "I");
    setting(344, "1");  // the counter opens its quick windows
    setting(355, "OVT");
    setting(370, "1", "5");
    setting(369, "1", "5");
    setting(371, "0", "5");
    setting(372, "K", "5");
    setting(359, "CASHIN", "5");
    row("rc.costi", {{"itemno", "RENT"}, {"itemname", QStringLiteral("租金")}, {"unit", QStringLiteral("天")}});
    row("rc.costi", {{"itemno", "CASHIN"}, {"itemname", QStringLiteral("收款")}});  // the cash book's account
    // The overtime price per hour: a return three hours late is charged 300.
    row("rc.costi", {{"itemno", "OVT"}, {"itemname", QStringLiteral("超時")}, {"amount", QVariant::fromValue(Decimal(100))}});
    row("st.ctm", {{"ctmno", "C1"}, {"ctmname", QStringLiteral("大安租車")}, {"tel1", "02-1234"}, {"mobtel", "0912"}});
    row("rv.ctmr", {{"carno", "V1"},
                    {"carbrand", "TOYOTA"},
                    {"carsize", "ALTIS"},
                    {"ckdname", QStringLiteral("轎車")},
                    {"carcap", "1800"},
                    {"dayprice", QVariant::fromValue(Decimal(1000))}});
    row("rv.ctmr", {{"carno", "V2"},
                    {"carbrand", "FORD"},
                    {"carsize", "FOCUS"},
                    {"ckdname", QStringLiteral("轎車")},
                    {"carcap", "1600"},
                    {"dayprice", QVariant::fromValue(Decimal(800))}});
}

void CounterTest::TearDown() {
    settle();
    Clock::release();
    RuntimeTest::TearDown();
}

void CounterTest::row(const QString& qualified, const QVariantMap& fields) {
    db::Database& db = *Runtime::instance().database();
    // The part before the first dot names the database and the rest the table: "rc.costi" is costi
    // in rc.
    const db::TableDef* t = db::Catalog::global().database(qualified.section('.', 0, 0))->table(qualified.section('.', 1));
    db::Transaction tx(db);
    db::appendRow(db, *t, fields.keys(), fields.values());
    tx.commit();
}

// The column holds an integer count of units: at scale 4, 30000000 reads as "3000". A null reads
// as "0".
QString CounterTest::amount(const QString& sql, const QVariantList& params, int scale) {
    const QVariant v = scalar(sql, params);
    return Decimal::fromUnits(v.toLongLong(), scale).round(0).toString();
}

QStringList CounterTest::messages() const {
    QStringList out;
    for (const Message& m : ui->shown) out << m.text;
    return out;
}

}  // namespace zv::test
