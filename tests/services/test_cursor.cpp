#include "services/db/cursor.h"
#include "tests/support/programfolder.h"

#include <gtest/gtest.h>

#include <functional>

#include <QDate>
#include <QRegularExpression>

using namespace zv::db;
using zv::Decimal;

namespace {

// A header in one database, its lines and a code table with a unique tag in another.
void declareFixture() {
    DatabaseDef st{"st",
                   {{"st", "tdoc", {C("docno", 10), C("name", 20), N("amt", 14, 4), D("ddate")}, {}}},
                   {{"tdoc_v", ViewFamily::Edit, "tdoc", {}, ViewRows::All, {}, {}, {"docno"}, {"docno"}, true, {}},
                    {"tdoc_sv", ViewFamily::Seek, "tdoc", {}, ViewRows::KeyAtLeast, "docno", {}, {"docno"}, {}, false, {}},
                    {"tname_tv", ViewFamily::Work, "tdoc", {}, ViewRows::All, {}, {}, {"name"}, {}, false, {}}}};
    DatabaseDef rc{"rc",
                   {{"rc",
                     "tline",
                     {C("docno", 10), N("pkno", 5), C("item", 10), N("qty", 10, 2)},
                     {{"tlinen", "docno + STR(pkno,5,0)", {"docno", "pkno"}, false}}},
                    {"rc", "tcode", {C("code", 5), C("label", 10)}, {{"tcoden", "code", {"code"}, true}}}},
                   {{"tline_v",
                     ViewFamily::Edit,
                     "tline",
                     {},
                     ViewRows::KeyEquals,
                     "docno",
                     "tdoc_v",
                     {"docno", "pkno"},
                     {"docno", "pkno"},
                     true,
                     {}},
                    {"tcode_v", ViewFamily::Edit, "tcode", {}, ViewRows::All, {}, {}, {"code"}, {"code"}, true, {}}}};
    Catalog::global().add(st);
    Catalog::global().add(rc);
}

class CursorTest : public ::testing::Test {
protected:
    void SetUp() override {
        declareFixture();
        for (const char* n : {"st", "rc"}) folder.db().ensureTables(*Catalog::global().database(n));
        folder.db().exec("INSERT INTO rc.tcode (code, label) VALUES ('A1', 'taken')");
    }
    zv::test::ProgramFolder folder;
};

int rowsIn(Database& db, const QString& table) { return db.scalar("SELECT count(*) FROM " + table).toInt(); }

}  // namespace

TEST_F(CursorTest, AFailingCursorRollsBackEverySaveAndKeepsWhatWasTyped) {
    DataSession s("doc", &folder.db());
    Cursor& hdr = s.openView("tdoc_v");
    Cursor& lines = s.openView("tline_v");
    Cursor& codes = s.openView("tcode_v");
    hdr.append();
    hdr.setValue("docno", "R001");
    hdr.setValue("name", QStringLiteral("王小明"));
    hdr.setValue("amt", "1500.5");
    lines.append();
    lines.setValue("docno", "R001");
    lines.setValue("pkno", 1);
    codes.append();
    codes.setValue("code", "A1");  // the unique tag refuses it

    SaveResult r = saveCursors(folder.db(), {{&hdr, false}, {&lines, true}, {&codes, false}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code(), "110");
    EXPECT_EQ(rowsIn(folder.db(), "st.tdoc"), 0);
    EXPECT_EQ(rowsIn(folder.db(), "rc.tline"), 0);
    EXPECT_EQ(rowsIn(folder.db(), "rc.tcode"), 1);
    EXPECT_EQ(hdr.state(), RowState::New);
    EXPECT_EQ(hdr.text("name"), QStringLiteral("王小明"));
    EXPECT_EQ(lines.count(), 1);

    // Mend the typing and save again: everything lands once.
    codes.setValue("code", "B2");
    r = saveCursors(folder.db(), {{&hdr, false}, {&lines, true}, {&codes, false}});
    ASSERT_TRUE(r.ok) << r.errors.join("\n").toStdString();
    EXPECT_FALSE(hdr.hasChanges());
    EXPECT_EQ(rowsIn(folder.db(), "st.tdoc"), 1);
    EXPECT_EQ(rowsIn(folder.db(), "rc.tline"), 1);
    hdr.requery();
    EXPECT_EQ(hdr.decimal("amt").toString(4), "1500.5000");
}

TEST_F(CursorTest, FailedPostingsRollBackTheDocumentToo) {
    DataSession s("doc", &folder.db());
    Cursor& hdr = s.openView("tdoc_v");
    hdr.append();
    hdr.setValue("docno", "R002");
    SaveResult r = saveCursors(folder.db(), {{&hdr, false}}, [](Database& db) {
        db.exec("UPDATE rc.tcode SET label = ? WHERE code = ?", {"used", "A1"});
        db.exec("INSERT INTO rc.tcode (code) VALUES ('A1')");
    });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(rowsIn(folder.db(), "st.tdoc"), 0);
    EXPECT_EQ(folder.db().scalar("SELECT label FROM rc.tcode").toString(), "taken");
    EXPECT_EQ(hdr.state(), RowState::New);
}

TEST_F(CursorTest, UnforcedWriteFindsAConflictForcedWriteOverwrites) {
    folder.db().exec("INSERT INTO st.tdoc (docno, name, amt) VALUES ('D1', 'first', 0)");
    auto other = Database::open(folder.path());  // a second workstation
    DataSession mine("mine", &folder.db()), theirs("theirs", other.get());
    Cursor& a = mine.openView("tdoc_v");
    Cursor& b = theirs.openView("tdoc_v");

    b.setValue("name", "theirs");
    ASSERT_TRUE(saveCursors(*other, {{&b, false}}).ok);

    a.setValue("name", "mine");
    SaveResult r = saveCursors(folder.db(), {{&a, false}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(folder.db().scalar("SELECT name FROM st.tdoc").toString(), "theirs");
    EXPECT_EQ(a.text("name"), "mine");

    r = saveCursors(folder.db(), {{&a, true}});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(folder.db().scalar("SELECT name FROM st.tdoc").toString(), "mine");

    // A change of another field meanwhile is no conflict: only the key and the
    // changed fields find the row.
    b.requery();
    b.setValue("amt", 5);
    ASSERT_TRUE(saveCursors(*other, {{&b, false}}).ok);
    a.setValue("ddate", QDate(2026, 1, 2));
    EXPECT_TRUE(saveCursors(folder.db(), {{&a, false}}).ok);
    EXPECT_EQ(folder.db().scalar("SELECT amt FROM st.tdoc").toLongLong(), 50000);
}

TEST_F(CursorTest, DeletedRowsAreRemovedOnlyBySave) {
    for (const char* d : {"D1", "D2", "D3"}) folder.db().exec("INSERT INTO st.tdoc (docno) VALUES (?)", {d});
    DataSession s("doc", &folder.db());
    Cursor& c = s.openView("tdoc_v");
    ASSERT_EQ(c.count(), 3);
    c.skip();
    c.deleteRow();
    EXPECT_EQ(c.text("docno"), "D3");
    EXPECT_EQ(c.count(), 2);
    EXPECT_EQ(rowsIn(folder.db(), "st.tdoc"), 3);
    ASSERT_TRUE(saveCursors(folder.db(), {{&c, false}}).ok);
    EXPECT_EQ(rowsIn(folder.db(), "st.tdoc"), 2);
    EXPECT_EQ(c.text("docno"), "D3");
}

// A requery reads into the rows the cursor held, whatever state they were in: each
// row afterwards is what is stored, clean, and saves against what it read.
TEST_F(CursorTest, ARequeryReplacesRowsOfEveryStateWithWhatIsStored) {
    for (const char* d : {"A1", "A2", "B1", "B2", "B3"})
        folder.db().exec("INSERT INTO st.tdoc (docno, name, amt, ddate) VALUES (?, ?, 10000, '2024-02-29')",
                         {d, QString(d) + "n"});
    DataSession s("doc", &folder.db());
    Cursor& c = s.openView("tdoc_sv");
    ASSERT_EQ(c.count(), 5);
    Cursor& e = s.openView("tdoc_v");
    e.setValue("name", "typed");  // changed
    e.skip();
    e.deleteRow();  // deleted
    e.append();     // new
    e.setValue("docno", "N1");
    e.requery();
    ASSERT_EQ(e.count(), 5);
    EXPECT_FALSE(e.hasChanges());
    QStringList names;
    for (e.goTop(); !e.eof(); e.skip()) names << e.text("name");
    EXPECT_EQ(names, (QStringList{"A1n", "A2n", "B1n", "B2n", "B3n"}));
    e.goTop();
    EXPECT_EQ(e.date("ddate"), QDate(2024, 2, 29));
    EXPECT_EQ(e.decimal("amt"), Decimal(1));

    // Fewer rows, then more again.
    c.setParameter("B2");
    c.requery();
    EXPECT_EQ(c.count(), 2);
    EXPECT_EQ(c.text("docno"), "B2");
    c.setParameter("A");
    c.requery();
    EXPECT_EQ(c.count(), 5);

    // Two fields changed: one set back leaves the row changed, both set back clean.
    e.goTop();
    e.setValue("name", "x");
    e.setValue("amt", 3);
    e.setValue("name", "A1n");
    EXPECT_EQ(e.state(), RowState::Changed);
    e.setValue("amt", 1);
    EXPECT_EQ(e.state(), RowState::Clean);
    e.setValue("amt", 2);
    ASSERT_TRUE(saveCursors(folder.db(), {{&e, false}}).ok);
    EXPECT_EQ(folder.db().scalar("SELECT amt FROM st.tdoc WHERE docno = 'A1'").toLongLong(), 20000);
}

// A requery the databases refuse at its start (another workstation holds them
// whole) keeps the rows and the current row it had.
TEST_F(CursorTest, ARefusedRequeryKeepsTheRows) {
    for (const char* d : {"D1", "D2"}) folder.db().exec("INSERT INTO st.tdoc (docno) VALUES (?)", {d});
    DataSession s("doc", &folder.db());
    Cursor& c = s.openView("tdoc_v");
    c.skip();
    c.setValue("name", "typed");
    auto other = Database::open(folder.path());
    other->exec("BEGIN EXCLUSIVE");
    folder.db().setBusyTimeout(0);
    EXPECT_THROW(c.requery(), DbError);
    other->exec("ROLLBACK");
    EXPECT_EQ(c.count(), 2);
    EXPECT_EQ(c.text("docno"), "D2");
    EXPECT_EQ(c.text("name"), "typed");
    EXPECT_TRUE(c.hasChanges());
}

TEST_F(CursorTest, NavigationHasRealBeginningAndEndOfFile) {
    for (const char* d : {"D1", "D2"}) folder.db().exec("INSERT INTO st.tdoc (docno) VALUES (?)", {d});
    DataSession s("doc", &folder.db());
    Cursor& c = s.openView("tdoc_v");
    EXPECT_FALSE(c.bof());
    c.skip(-1);
    EXPECT_TRUE(c.bof());
    EXPECT_EQ(c.text("docno"), "D1");
    c.skip(2);
    EXPECT_TRUE(c.eof());
    EXPECT_EQ(c.recno(), 3);
    EXPECT_EQ(c.text("docno"), "");  // no current row: empty values
    EXPECT_THROW(c.setValue("docno", "X"), FieldError);
    c.skip(-1);
    EXPECT_EQ(c.text("docno"), "D2");

    Cursor& empty = s.add(std::make_unique<Cursor>("scratch", QVector<FieldDef>{C("k", 3)}));
    EXPECT_TRUE(empty.bof());
    EXPECT_TRUE(empty.eof());
    empty.append();
    EXPECT_THROW(empty.setValue("k", "ABCD"), FieldError);
    EXPECT_EQ(empty.text("k"), "");  // the refused value left the old one
    EXPECT_EQ(s.selectedAlias(), "scratch");
}

TEST_F(CursorTest, RevertBringsBackWhatWasRead) {
    folder.db().exec("INSERT INTO st.tdoc (docno, name) VALUES ('D1', 'a')");
    DataSession s("doc", &folder.db());
    Cursor& c = s.openView("tdoc_v");
    c.setValue("name", "b");
    c.append();
    c.setValue("docno", "D9");
    c.revertAll();
    EXPECT_EQ(c.count(), 1);
    EXPECT_EQ(c.text("name"), "a");
    EXPECT_FALSE(c.hasChanges());
    c.setValue("name", "a  ");  // the same text once the trailing blanks go
    EXPECT_EQ(c.state(), RowState::Clean);
}

TEST_F(CursorTest, SeekAndLineViewsTakeTheirParameterAtEachRequery) {
    for (const QString& d : {QStringLiteral("陳"), QStringLiteral("王"), QStringLiteral("A1"), QStringLiteral("B1")})
        folder.db().exec("INSERT INTO st.tdoc (docno) VALUES (?)", {d});
    folder.db().exec("INSERT INTO rc.tline (docno, pkno) VALUES ('A1', 2), ('A1', 1), ('B1', 1)");
    DataSession s("pick", &folder.db());
    Cursor& seek = s.openView("tdoc_sv");  // blank value: every row, in Big5 key order
    QStringList keys;
    for (seek.goTop(); !seek.eof(); seek.skip()) keys << seek.text("docno");
    EXPECT_EQ(keys, (QStringList{"A1", "B1", QStringLiteral("王"), QStringLiteral("陳")}));
    seek.setParameter("B");
    seek.requery();
    EXPECT_EQ(seek.count(), 3);
    EXPECT_EQ(seek.text("docno"), "B1");

    Cursor& lines = s.openView("tline_v");
    EXPECT_EQ(lines.count(), 0);
    lines.setParameter("A1");
    lines.requery();
    ASSERT_EQ(lines.count(), 2);
    EXPECT_EQ(lines.decimal("pkno"), Decimal(1));
    EXPECT_FALSE(seek.sendsUpdates());
}

// How an unforced write checks the row it read against another workstation's change.
TEST_F(CursorTest, WriteChecksTheOldValuesItsModeNames) {
    struct Case {
        const char* name;
        bool forced, wholeRecord;
        const char* theirs;  // the other workstation's change since the read
        bool ok;
    };
    const Case cases[] = {
        {"view, same field", false, false, "name = 'theirs'", false},   {"view, another field", false, false, "amt = 5", true},
        {"whole record, another field", false, true, "amt = 5", false}, {"whole record, untouched", false, true, nullptr, true},
        {"forced, same field", true, false, "name = 'theirs'", true},   {"forced, row deleted", true, false, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.db().exec("DELETE FROM st.tdoc");
        folder.db().exec("INSERT INTO st.tdoc (docno, name) VALUES ('D1', 'first')");
        DataSession s("doc", &folder.db());
        Cursor& a = s.openView("tdoc_v");
        auto other = Database::open(folder.path());
        if (c.theirs) other->exec(QString("UPDATE st.tdoc SET %1").arg(c.theirs));
        else if (!c.ok) other->exec("DELETE FROM st.tdoc");
        a.setValue("name", "mine");
        const SaveResult r = saveCursors(folder.db(), {{&a, c.forced, c.wholeRecord}});
        EXPECT_EQ(r.ok, c.ok) << r.errors.join("; ").toStdString();
        EXPECT_EQ(a.hasChanges(), !c.ok);  // a failed write keeps the typing
    }
}

// Two stored rows alike in key and values: an edit of one changes that one only.
TEST_F(CursorTest, AnEditChangesTheOneRowItRead) {
    folder.db().exec("INSERT INTO st.tdoc (docno, name) VALUES ('D1', 'twin'), ('D1', 'twin')");
    DataSession s("doc", &folder.db());
    Cursor& c = s.openView("tdoc_v");
    ASSERT_EQ(c.count(), 2);
    c.setValue("name", "one");
    ASSERT_TRUE(saveCursors(folder.db(), {{&c, false}}).ok);
    EXPECT_EQ(folder.db().scalar("SELECT group_concat(name, ',') FROM (SELECT name FROM st.tdoc ORDER BY _recno)").toString(),
              "one,twin");
    c.skip();
    c.deleteRow();
    ASSERT_TRUE(saveCursors(folder.db(), {{&c, false}}).ok);
    EXPECT_EQ(rowsIn(folder.db(), "st.tdoc"), 1);
}

// A cursor holding many documents saves the rows changed anywhere among them, round
// after round: edits before and after earlier ones, a row set back to what was read,
// deletions, new rows appended and new rows taken back before the save.
TEST_F(CursorTest, RowsChangedAnywhereInALargeCursorAreSavedRoundAfterRound) {
    for (int i = 1; i <= 20; ++i)
        folder.db().exec("INSERT INTO st.tdoc (docno, name) VALUES (?, 'n')", {QString("D%1").arg(i, 2, 10, QChar('0'))});
    DataSession s("doc", &folder.db());
    Cursor& c = s.openView("tdoc_v");
    ASSERT_EQ(c.count(), 20);
    auto at = [&](const char* docno) {
        ASSERT_TRUE(c.locate([&](const Cursor& k) { return k.text("docno") == docno; })) << docno;
    };
    auto add = [&](const char* docno) {
        c.append();
        c.setValue("docno", docno);
        c.setValue("name", "new");
    };
    auto stored = [&] {
        return folder.db()
            .scalar(
                "SELECT group_concat(docno || '=' || name, ',') FROM (SELECT docno, name FROM st.tdoc "
                "WHERE name <> 'n' OR docno IN ('D01', 'D20') ORDER BY docno)")
            .toString();
    };
    auto save = [&] {
        ASSERT_TRUE(saveCursors(folder.db(), {{&c, false}}).ok);
        EXPECT_FALSE(c.hasChanges());
        EXPECT_TRUE(c.changes().isEmpty());
    };
    const struct Round {
        std::function<void()> edits;
        const char* stored;
        int rows;
    } rounds[] = {
        {[&] {
             at("D15");
             c.setValue("name", "x");
             at("D03");
             c.setValue("name", "x");
         },
         "D01=n,D03=x,D15=x,D20=n", 20},
        {[&] {
             at("D10");
             c.setValue("name", "y");
             c.setValue("name", "n");  // back as read
             at("D01");
             c.deleteRow();
             add("D21");
         },
         "D03=x,D15=x,D20=n,D21=new", 20},
        {[&] {
             add("D22");
             c.revertRow();
             at("D02");
             c.setValue("name", "z");
         },
         "D02=z,D03=x,D15=x,D20=n,D21=new", 20},
        {[&] {
             add("D23");
             add("D24");
             at("D23");
             c.deleteRow();  // a new row dropped before the one after it
             at("D20");
             c.setValue("name", "w");
         },
         "D02=z,D03=x,D15=x,D20=w,D21=new,D24=new", 21},
    };
    for (const Round& r : rounds) {
        r.edits();
        save();
        EXPECT_EQ(stored(), r.stored);
        EXPECT_EQ(rowsIn(folder.db(), "st.tdoc"), r.rows);
    }
}

// A row's changed fields are found among the fields set since it was read: on a
// table wider than the bits that name them one by one, a change of any field is
// saved; saved rows changed again save again (what was read follows each save), and
// a field set back to what was read is no change.
TEST(CursorSaves, EveryChangedFieldOfAWideTableIsSavedSaveAfterSave) {
    zv::test::ProgramFolder folder;
    QVector<FieldDef> fields;
    for (int i = 0; i < 70; ++i) fields << C(QString("f%1").arg(i), 8);
    fields << N("amt", 10, 2);
    const TableDef t{"st", "twide", fields, {}};
    folder.db().ensureTables({"st", {t}, {}});
    folder.db().exec("INSERT INTO st.twide (f0) VALUES ('r1'), ('r2')");
    const ViewDef v{"twide_v", ViewFamily::Edit, "twide", {}, ViewRows::All, {}, {}, {}, {}, true, {}};
    Cursor c("twide_v", folder.db(), v, t);
    c.requery();
    const struct {
        QVector<int> set;  // the fields given a new value (by index) in this round
    } rounds[] = {{{2, 65}}, {{2, 69, 70}}, {{66}}, {{1, 2, 3, 64, 65, 66, 67, 68, 69, 70}}};
    int round = 0;
    for (const auto& r : rounds) {
        ++round;
        for (int row = 1; row <= 2; ++row) {
            c.go(row);
            for (int f : r.set)
                c.setValue(f, f == 70 ? QVariant::fromValue(Decimal(round * 10 + row))
                                      : QVariant(QString("v%1.%2").arg(round).arg(row)));
            EXPECT_EQ(c.changedFields(), r.set) << "round " << round;
        }
        const SaveResult saved = saveCursors(folder.db(), {{&c, false}});
        ASSERT_TRUE(saved.ok) << saved.errors.join("; ").toStdString();
        Cursor fresh("twide_v", folder.db(), v, t);
        fresh.requery();
        for (int row = 1; row <= 2; ++row) {
            fresh.go(row);
            c.go(row);
            for (int f = 0; f < fields.size(); ++f)
                EXPECT_TRUE(fields[f].equal(fresh.value(f), c.value(f))) << "round " << round << " field " << f;
        }
    }
    c.go(1);
    const QVariant before = c.value(66);
    c.setValue(66, "other");
    c.setValue(66, before);
    EXPECT_EQ(c.state(), RowState::Clean);
    EXPECT_FALSE(c.hasChanges());
}

TEST_F(CursorTest, NumberFieldsTakeEveryValueThatFitsAndBindTheirStoredForm) {
    const FieldDef amt = N("amt", 14, 4);  // up to 999999999.9999
    struct Fit {
        QVariant in;
        const char* stored;  // nullptr: refused
    };
    const Fit fits[] = {
        {920000000.5, "920000000.5000"},
        {999999999.9999, "999999999.9999"},
        {QString("999999999.99994"), "999999999.9999"},
        {QVariant::fromValue(Decimal::fromString("-99999999.9999")), "-99999999.9999"},
        {1e9, nullptr},
        {QString("12345678901234567890123"), nullptr},
    };
    for (const Fit& f : fits) {
        SCOPED_TRACE(f.in.toString().toStdString());
        if (!f.stored) {
            EXPECT_THROW(amt.normalize(f.in), FieldError);
            continue;
        }
        EXPECT_EQ(amt.normalize(f.in).value<Decimal>().toString(4), f.stored);
    }
    // A decimal bound with its field compares with the stored scaled integer.
    Database& db = folder.db();
    db.exec("INSERT INTO st.tdoc (docno, amt) VALUES ('D1', ?), ('D2', ?)",
            {amt.toStorage(amt.normalize(QString("12.5"))), amt.toStorage(amt.normalize(QString("920000000.5")))});
    struct Bound {
        QVariant value;
        const char* docno;
    };
    const Bound bound[] = {
        {QVariant::fromValue(Decimal::fromString("12.5")), "D1"},
        {QVariant::fromValue(Decimal::fromString("12.50000")), "D1"},
        {QVariant::fromValue(Decimal(920000000) + Decimal::fromString("0.5")), "D2"},
        {920000000.5, "D2"},
        {QString("12.5"), "D1"},
    };
    for (const Bound& b : bound) {
        SCOPED_TRACE(b.value.toString().toStdString());
        Statement s = db.prepare("SELECT docno FROM st.tdoc WHERE amt = ?");
        s.bind(1, b.value, amt);
        ASSERT_TRUE(s.step());
        EXPECT_EQ(s.columnText(0), b.docno);
    }
}

// A field added to a declared table reaches a data folder made before it: the
// stored rows keep their values and read the new field as empty.
TEST(EnsureTables, AddsTheFieldsAStoredTableLacks) {
    zv::test::ProgramFolder folder;
    Database& db = folder.db();
    TableDef before{"st", "tparty", {C("no", 5), C("name", 40)}, {}};
    db.ensureTables(DatabaseDef{"st", {before}, {}});
    db.exec("INSERT INTO st.tparty (no, name) VALUES ('1', 'Taipei Motors')");
    TableDef after = before;
    after.fields.push_back(C("tel", 20));
    db.ensureTables(DatabaseDef{"st", {after}, {}});
    db.ensureTables(DatabaseDef{"st", {after}, {}});  // a second start adds nothing twice
    db.exec("INSERT INTO st.tparty (no, name, tel) VALUES ('2', 'Kaohsiung', '07-1234567')");
    EXPECT_EQ(db.scalar("SELECT name FROM st.tparty WHERE no = '1'").toString(), "Taipei Motors");
    EXPECT_EQ(db.scalar("SELECT coalesce(tel, '') FROM st.tparty WHERE no = '1'").toString(), "");
    EXPECT_EQ(db.scalar("SELECT tel FROM st.tparty WHERE no = '2'").toString(), "07-1234567");

    // A unique tag that the stored rows break is left unmade; the rest still goes in.
    db.exec("INSERT INTO st.tparty (no, name) VALUES ('2', 'again')");
    TableDef unique = after;
    unique.fields.push_back(C("fax", 20));
    unique.tags = {TagDef{"partyno", "no", {"no"}, true}};
    EXPECT_EQ(db.ensureTables(DatabaseDef{"st", {unique}, {}}), QStringList{"st.tparty_partyno"});
    EXPECT_EQ(db.scalar("SELECT count(*) FROM pragma_table_info('tparty', 'st') WHERE name = 'fax'").toInt(), 1);
    EXPECT_FALSE(db.inTransaction());
}

// The trigram index of a table's searchable fields: kept by triggers through
// inserts, updates and deletes, built at start for a table made without it, and
// narrowing a contains-query to candidates that the exact match then decides on.
TEST(SearchIndex, TriggersKeepItAndTheExactMatchDecidesOnItsCandidates) {
    zv::test::ProgramFolder folder;
    Database& db = folder.db();
    TableDef plain{"st", "tparty", {C("no", 5), C("name", 40), C("tel", 20)}, {}};
    db.ensureTables(DatabaseDef{"st", {plain}, {}});
    db.exec("INSERT INTO st.tparty (no, name) VALUES ('1', 'Taipei Motors'), ('2', 'taipei motors'), ('3', 'Kaohsiung')");
    TableDef t = plain;
    t.searchable = {"name"};
    db.ensureTables(DatabaseDef{"st", {t}, {}});  // the index is made over the rows already there
    db.exec("INSERT INTO st.tparty (no, name) VALUES ('4', '台北市大安租車')");
    db.exec("UPDATE st.tparty SET name = 'Kaohsiung Motors' WHERE no = '3'");
    db.exec("DELETE FROM st.tparty WHERE no = '1'");

    auto hits = [&](const QString& field, const QString& text) {
        QVariant candidates;
        const QString narrowed = searchCondition(t, field, text, &candidates);
        QString sql = "SELECT no FROM st.tparty WHERE instr(" + field + ", ?1) > 0";
        QVariantList params{text};
        if (!narrowed.isEmpty()) {
            sql += " AND " + QString(narrowed).replace("?", "?2");
            params << candidates;
        }
        Statement s = db.prepare(sql + " ORDER BY no");
        s.bindAll(params);
        QStringList out;
        while (s.step()) out << s.columnText(0);
        return std::pair{out.join(','), !narrowed.isEmpty()};
    };
    EXPECT_EQ(hits("name", "Motors"), std::pair(QString("3"), true));  // updated; deleted row gone; case kept
    EXPECT_EQ(hits("name", "motors"), std::pair(QString("2"), true));
    EXPECT_EQ(hits("name", QStringLiteral("大安租")), std::pair(QString("4"), true));  // CJK, one character each
    EXPECT_EQ(hits("name", QStringLiteral("大安")), std::pair(QString("4"), false));   // too short: every row is read
    EXPECT_EQ(hits("name", "\"x"), std::pair(QString(), false));
    EXPECT_EQ(hits("name", "a\"b c"), std::pair(QString(), true));  // quotes stay inside the phrase
    EXPECT_EQ(hits("tel", "02-"), std::pair(QString(), false));     // not searchable
}

// The monthly sums of a table: made at start over the rows stored before them, kept
// by triggers through inserts, updates that move a row to another month or change
// an amount, deletes and a rolled-back transaction, made again when a trigger is
// gone, and giving before every date the total of the rows dated before it.
TEST(MonthSums, TheTotalBeforeADateIsTheSumOfEveryRowBeforeIt) {
    zv::test::ProgramFolder folder;
    Database& db = folder.db();
    TableDef t{"rc",
               "tbook",
               {C("no", 5), D("ddate"), N("inc", 14, 2), N("exp", 14, 2), C("rem", 10)},
               {{"tbookd", "ddate", {"ddate"}}}};
    db.ensureTables(DatabaseDef{"rc", {t}, {}});
    db.exec(
        "INSERT INTO rc.tbook (no, ddate, inc, exp) VALUES ('1', '2024-01-31', 1050, 0), ('2', '2024-02-01', 0, 333), "
        "('3', '', 700, 0), ('4', '2024-02-29', 125, 1)");
    t.monthSums = {"ddate", {"inc", "exp"}};
    db.ensureTables(DatabaseDef{"rc", {t}, {}});

    auto before = [&](const QString& date) {
        Statement s = db.prepare(sumsBeforeSql(t));
        s.bind(1, date);
        return s.step() ? s.columnText(0) + "/" + s.columnText(1) : QString();
    };
    auto everyRow = [&](const QString& date) {
        return db.scalar("SELECT COALESCE(SUM(inc), 0) || '/' || COALESCE(SUM(exp), 0) FROM rc.tbook WHERE ddate < ?1", {date})
            .toString();
    };
    auto agree = [&](const char* after) {
        for (const char* d : {"", "2023-12-31", "2024-01-01", "2024-01-31", "2024-02-01", "2024-02-02", "2024-02-29",
                              "2024-03-01", "2024-03-06", "2025-01-01"})
            EXPECT_EQ(before(d), everyRow(d)) << after << ", before " << d;
    };
    agree("made over stored rows");
    EXPECT_EQ(before("2024-02-15"), "1750/333");  // the blank date sorts first

    db.exec("UPDATE rc.tbook SET ddate = '2024-03-05' WHERE no = '2'");
    db.exec("UPDATE rc.tbook SET inc = 99999 WHERE no = '1'");
    db.exec("UPDATE rc.tbook SET rem = 'x'");
    db.exec("DELETE FROM rc.tbook WHERE no = '4'");
    db.exec("INSERT INTO rc.tbook (no, ddate, inc, exp) VALUES ('5', '2024-01-01', 1, 2)");
    agree("writes");
    EXPECT_EQ(before("2024-03-06"), "100700/335");
    {
        Transaction tx(db);
        db.exec("DELETE FROM rc.tbook");
        db.exec("INSERT INTO rc.tbook (no, ddate, inc) VALUES ('6', '2020-01-01', 5)");
    }
    agree("a rolled-back transaction");
    EXPECT_EQ(before("2025-01-01"), "100700/335");

    db.exec("DROP TRIGGER rc.tbook_months_ai");
    db.exec("INSERT INTO rc.tbook (no, ddate, inc) VALUES ('7', '2024-01-15', 10)");
    db.ensureTables(DatabaseDef{"rc", {t}, {}});
    agree("made again without a trigger");
    db.exec("INSERT INTO rc.tbook (no, ddate, inc) VALUES ('8', '2024-01-16', 20)");
    agree("a write after they were made again");

    db.exec("DELETE FROM rc.tbook");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM rc.tbook_months").toInt(), 0);
    agree("emptied");

    // Neither the months nor the rows are read whole: the rows of the date's own
    // month are found through the date's index.
    Statement plan = db.prepare("EXPLAIN QUERY PLAN " + sumsBeforeSql(t));
    QStringList steps;
    while (plan.step()) steps << plan.columnText(3);
    EXPECT_FALSE(steps.join('\n').contains(QRegularExpression("SCAN (rc\\.)?tbook"))) << steps.join('\n').toStdString();
}

// A number field holds a decimal whatever its scale; read as an integer it gives its
// whole part, stored or just set.
TEST_F(CursorTest, ANumberFieldReadAsAnIntegerGivesItsWholePart) {
    folder.db().exec("INSERT INTO rc.tline (docno, pkno, qty) VALUES ('D1', 3, 2.75)");
    DataSession s("doc", &folder.db());
    Cursor& c = s.openView("tline_v");
    c.setParameter("D1");
    c.requery();
    ASSERT_EQ(c.count(), 1);
    EXPECT_EQ(c.integer("pkno"), 3);
    EXPECT_EQ(c.integer("qty"), 2);
    c.setValue("pkno", 7);
    c.setValue("qty", QString("-4.5"));
    EXPECT_EQ(c.integer("pkno"), 7);
    EXPECT_EQ(c.integer("qty"), -4);
}
