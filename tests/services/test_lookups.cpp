/*
 * Checks the functions that fetch a field or expression from an open cursor by key, and the
 * opening step of a picker window, against a small customer table. The fixture stores four
 * records, two of them under the key A002, and opens them as the cursor ctm in the current
 * session, which the lookups then address by that alias. The tests compare the value and its type,
 * and also what a lookup leaves behind: the cursor's position and the session's selected alias.
 * First-match results and record numbers depend on the order in which the fixture inserts.
 */
#include "services/clock.h"
#include "services/lookups.h"
#include "services/scripthost.h"
#include "services/settings.h"
#include "tests/support/runtimefixture.h"

#include <QWidget>

using namespace zv;

namespace {

// The definition is static, so the reference stays valid after the call; SetUp passes it to the
// catalog and to the database for every test. The view ctm_sv takes rows whose ctmno is at least
// the key sought, which is what the picker test relies on.
const db::DatabaseDef& customers() {
    using namespace db;
    static const DatabaseDef def{
        "st",
        {{"st",
          "ctm",
          {C("ctmno", 10), C("ctmname", 20), C("kind", 2), N("tamount", 12, 2), N("moneypay", 12, 2), N("discount", 12, 2),
           D("lastdate"), L("stopmark"), I("visits")},
          {{"ctmn", "ctmno", {"ctmno"}, false}}}},
        {{"ctm_sv", ViewFamily::Seek, "ctm", {}, ViewRows::KeyAtLeast, "ctmno", {}, {"ctmno"}, {"ctmno"}, false, {}}}};
    return def;
}

class Lookups : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // The definition must be in the catalog before the cursor is built further down, because
        // the cursor fetches its table from there by name and dereferences the result.
        db::Catalog::global().add(customers());
        db::Database& db = *Runtime::instance().database();
        db.ensureTables(customers());
        struct Row {
            const char* no;
            const char* name;
            const char* kind;
            const char* amount;
            const char* paid;
            const char* discount;
        };
        // The order is part of the data: the first A002 becomes record 2. The two A002 rows differ
        // in name, kind and amount, so a result shows which of them was read.
        const Row rows[] = {{"A001", "王小明", "01", "100.00", "20.00", "10.00"},
                            {"A002", "李大同", "02", "50.00", "0", "0"},
                            {"A002", "李大同二", "01", "60.00", "0", "0"},
                            {"B001", "陳美", "01", "0", "0", "0"}};
        // Amounts are bound as integers scaled to the two decimals of the fields, so 100.00 goes
        // in as 10000.
        for (const Row& r : rows)
            db.exec(
                "INSERT INTO st.ctm (ctmno, ctmname, kind, tamount, moneypay, discount, lastdate, stopmark, visits) "
                "VALUES (?, ?, ?, ?, ?, ?, '2024-03-02', 1, 3)",
                {r.no, r.name, r.kind, qint64(Decimal::fromString(r.amount).unitsAt(2)),
                 qint64(Decimal::fromString(r.paid).unitsAt(2)), qint64(Decimal::fromString(r.discount).unitsAt(2))});
        db::DataSession& s = Runtime::instance().currentSession();
        s.add(std::make_unique<db::Cursor>("ctm", db, db::ViewDef{"ctm", db::ViewFamily::Work, "ctm"},
                                           *db::Catalog::global().table("ctm")))
            .requery();
        // No alias is selected when a test starts, so the lookups have to find the cursor by the
        // alias they are given.
        s.select("");
    }
    db::Cursor& ctm() { return Runtime::instance().currentSession().at("ctm"); }
};

TEST_F(Lookups, FoundValuesAndTypedEmptyValues) {
    // Expressions are worked out on the record found: for A001, 100.00 - 20.00 - 10.00 gives
    // 70.00. For Z999, which is not on file, the answer keeps the expression's type: a zero
    // decimal, a null date, false or integer 0.
    const struct {
        const char* value;
        const char* expr;
        QVariant expected;
    } cases[] = {
        {"A001", "ctmname", "王小明"},
        {"A001   ", "ctmname", "王小明"},  // trailing blanks are ignored
        {"A00", "ctmname", ""},            // the beginning of a key is not the key
        {" A001", "ctmname", ""},
        {"A001", "tamount-moneypay-discount", QVariant::fromValue(Decimal::fromString("70.00"))},
        {"A001", "moneypay+discount", QVariant::fromValue(Decimal::fromString("30.00"))},
        {"A001", "kind+ctmname", "01王小明"},
        {"A002", "ctmname", "李大同"},  // the first of two records
        {"Z999", "ctmname", ""},
        {"Z999", "tamount-moneypay-discount", QVariant::fromValue(Decimal(0))},
        {"Z999", "lastdate", QDate()},
        {"Z999", "stopmark", false},
        {"Z999", "visits", qint64(0)},
        {"A001", "lastdate", QDate(2024, 3, 2)},
        {"A001", "stopmark", true},
    };
    for (const auto& c : cases) {
        const QVariant v = getfldname(c.value, "ctm", "ctmno", c.expr);
        // The type is compared on its own because QVariant's equality converts between numeric
        // types, so an int 0 would pass for a qint64 0.
        EXPECT_EQ(v.metaType(), c.expected.metaType()) << c.value << " " << c.expr;
        EXPECT_EQ(v, c.expected) << c.value << " " << c.expr;
    }
}

TEST_F(Lookups, TheLookedUpCursorMovesAndTheSelectionStays) {
    Runtime::instance().currentSession().select("");
    getfldname("A002", "ctm", "ctmno", "ctmname");
    EXPECT_EQ(ctm().recno(), 2);
    // A miss moves the cursor too: it ends at end of file instead of staying on record 2.
    getfldname("nothing", "ctm", "ctmno", "ctmname");
    EXPECT_TRUE(ctm().eof());
    EXPECT_EQ(Runtime::instance().currentSession().selectedAlias(), "");
    // An alias that is not open raises an error, unlike a key that is not on file, which gives an
    // empty value.
    EXPECT_THROW(getfldname("A001", "notopen", "ctmno", "ctmname"), db::SchemaError);
}

// getname1 as the library and as a user program call it: nothing found is empty
// text whatever the field's type; the cursor moves, the selection stays.
TEST_F(Lookups, Getname1AnswersEmptyTextForAKeyNotOnFile) {
    const struct {
        const char* value;
        const char* field;
        QVariant expected;
    } cases[] = {
        {"A001", "ctmname", "王小明"},
        {"A001   ", "ctmname", "王小明"},
        {"A00", "ctmname", ""},
        {"A002", "ctmname", "李大同"},
        {"A001", "lastdate", QDate(2024, 3, 2)},
        {"A001", "tamount", QVariant::fromValue(Decimal::fromString("100.00"))},
        {"Z999", "lastdate", ""},
        {"Z999", "tamount", ""},
        {"Z999", "stopmark", ""},
    };
    for (const auto& c : cases) {
        const QVariant v = getname1(c.value, "ctm", "ctmno", c.field);
        EXPECT_EQ(v.metaType(), c.expected.metaType()) << c.value << " " << c.field;
        EXPECT_EQ(v, c.expected) << c.value << " " << c.field;
    }
    getname1("A002", "ctm", "ctmno", "ctmname");
    EXPECT_EQ(ctm().recno(), 2);
    getname1("Z999", "ctm", "ctmno", "ctmname");
    EXPECT_TRUE(ctm().eof());
    EXPECT_EQ(Runtime::instance().currentSession().selectedAlias(), "");

    ScriptHost host;
    // The date lookup misses and gives empty text, so nothing stands between the two bars. The
    // amount reaches the script as an object with decimal arithmetic: 100.00 plus 1 prints as 101.
    const ScriptResult r = host.run(
        "getname1('A001', 'ctm', 'ctmno', 'ctmname') + '|' + getname1('Z', 'ctm', 'ctmno', 'lastdate')"
        " + '|' + getname1('A001', 'ctm', 'ctmno', 'tamount').plus('1')",
        "Scr_test.js");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.value.toString(), QStringLiteral("王小明||101"));
    // A table that is not open is the program's error, not the window's.
    const ScriptResult bad = host.run("getname1('A001', 'notopen', 'ctmno', 'ctmname')", "Scr_test.js");
    EXPECT_FALSE(bad.ok);
    EXPECT_TRUE(bad.error.contains("notopen")) << bad.error.toStdString();
}

TEST_F(Lookups, SeveralKeysMustAllBeEqual) {
    // Kind 01 belongs to the second A002 record, so the search must pass over the first one, which
    // the key alone would find.
    EXPECT_EQ(get2fldname("A002", "01", "ctm", "ctmno", "kind", "ctmname"), "李大同二");
    EXPECT_EQ(get2fldname("A002", "03", "ctm", "ctmno", "kind", "ctmname"), "");
    EXPECT_EQ(get3fldname("A002", "01", "李大同二", "ctm", "ctmno", "kind", "ctmname", "tamount"),
              QVariant::fromValue(Decimal::fromString("60.00")));
    // Kind 02 is in the first A002 record and this name in the second. No single record matches
    // all three keys, so the amount is zero.
    EXPECT_EQ(get3fldname("A002", "02", "李大同二", "ctm", "ctmno", "kind", "ctmname", "tamount"),
              QVariant::fromValue(Decimal::fromString("0.00")));
}

TEST_F(Lookups, ValuesOfSeveralRecordsInOneText) {
    setmark("1", 31, 1, "2");  // dates as yyyy/mm/dd
    // Here the key matches as a beginning: A00 finds A001 and both A002 records. The last argument
    // limits the number of records; with 1 the value comes bare, with more each value is followed
    // by a comma, the last one too.
    EXPECT_EQ(getbfldname("A00", "ctm", "ctmno", "ctmno", "C", 1), "A001");
    EXPECT_EQ(getbfldname("A00", "ctm", "ctmno", "ctmno", "C", 3), "A001,A002,A002,");
    EXPECT_EQ(getbfldname("A002", "ctm", "ctmno", "kind+ctmname", "C", 5), "02李大同,01李大同二,");
    EXPECT_EQ(getbfldname("A00", "ctm", "ctmno", "lastdate", "D", 2), "2024/03/02,2024/03/02,");
    // With type N the values are not joined or added up: of 100.00, 50.00 and 60.00 the last one
    // read is returned.
    EXPECT_EQ(getbfldname("A00", "ctm", "ctmno", "tamount", "N", 3), QVariant::fromValue(Decimal::fromString("60.00")));
    EXPECT_EQ(getbfldname("A001  ", "ctm", "ctmno", "ctmname", "C", 1), "王小明");
    // A blank key finds nothing, although as an empty beginning it would match every record.
    EXPECT_EQ(getbfldname("   ", "ctm", "ctmno", "ctmname", "C", 1), "");
    EXPECT_EQ(getbfldname("C", "ctm", "ctmno", "ctmname", "C", 3), "");
    EXPECT_EQ(getbfldname("A%", "ctm", "ctmno", "ctmname", "C", 3), "");  // no wildcards
}

TEST_F(Lookups, PickerOpeningStep) {
    db::DataSession& s = Runtime::instance().currentSession();
    s.openView("ctm_sv");
    QWidget window;
    QWidget* form = new QWidget(&window);
    form->setObjectName("Form1");
    // The numbers are a row and a column in character cells: row 2 gives y as two line heights,
    // column 3 gives x as three average character widths. The view is opened beforehand, since its
    // rows are checked for the key B afterwards.
    Showinit(&window, "B", 2, 3);
    EXPECT_EQ(window.property("pKeyvalue").toString(), "B");
    const QFontMetrics fm(form->font());
    EXPECT_EQ(form->pos(), QPoint(3 * fm.averageCharWidth(), 2 * fm.height()));
    // Of the keys on file only B001 is not less than B, so one row is left.
    EXPECT_EQ(s.at("ctm_sv").count(), 1);
    EXPECT_EQ(s.at("ctm_sv").text("ctmno"), "B001");
}

}  // namespace
