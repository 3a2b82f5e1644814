/*
 * Checks that the rv and cr databases are built as written down in a table of expected names,
 * field counts, tags and views, and that the built views and tags behave as their callers need.
 * The expectations are held apart from the declarations, so a change to a schema fails here until
 * both agree. The build test compares three things: the declaration, the status texts shown during
 * the build and what SQLite reports about the result. The later tests put rows into freshly built
 * databases and read them back through cursors, which must be given their parameter before they
 * are requeried.
 */
#include "schema/cr/cr.h"
#include "schema/rv/rv.h"
#include "services/db/cursor.h"
#include "ui/interaction.h"
#include "tests/support/programfolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace zv::db;

namespace {

// One index the build must create; the columns are in key order, since the comparison is made on
// the whole list and not on a set.
struct ExpectedTag {
    QString name;
    bool unique;
    QStringList columns;
};

struct ExpectedTable {
    QString name;
    // Counts declared fields only. The record number and version columns that the build adds are
    // not included, so carkind has 3 here and 5 columns in the database.
    int fields;
    QVector<ExpectedTag> tags;
};

struct ExpectedDatabase {
    QString name;
    // Both functions are stored uncalled, so making the list neither loads a declaration nor
    // builds anything; the test calls them when it reaches the entry.
    std::function<const DatabaseDef&()> def;
    std::function<void(Database&)> build;
    QVector<ExpectedTable> tables;  // in the order of creation
    QStringList views;              // in the order of creation
};

// The list is made on the first call and shared afterwards. Tables and views must stand in the
// order they are declared, because the test pairs them with the declaration by index.
const QVector<ExpectedDatabase>& expected() {
    static const QVector<ExpectedDatabase> dbs = {
        {"rv",
         zv::schema::rvDatabase,
         zv::schema::_indexrv,
         {
             {"carmitem", 13, {{"caritempk", true, {"mtradeno", "pkno"}}}},
             {"carmodel",
              5,
              {{"carmodeln", false, {"mtradeno"}},
               {"carmodeld", false, {"datadate", "mtradeno"}},
               {"carmodelb", false, {"carbrand", "mtradeno"}},
               {"carmodele", false, {"ecarbrand", "mtradeno"}}}},
             {"carkind", 3, {{"carkindn", false, {"ckdno"}}, {"carkindm", false, {"ckdname"}}}},
             {"colortype", 2, {{"colortypen", false, {"colorno"}}, {"colortypem", false, {"colorname"}}}},
             {"caroil", 4, {{"caroiln", false, {"oilno"}}, {"caroilm", false, {"oilname"}}}},
             {"ctmr",
              102,
              {{"ctmrn", false, {"carno"}},
               {"ctmrctmname", false, {"ctmname", "carno"}},
               {"ctmrpidno", false, {"pidno", "carno"}},
               {"ctmrtel1", false, {"tel1", "carno"}},
               {"ctmrmobtel", false, {"mobtel", "carno"}},
               {"ctmrstartdate", false, {"startdate", "carno"}},
               {"ctmrckdname", false, {"ckdname", "carno"}},
               {"ctmrcarbrand", false, {"carbrand", "carno"}},
               {"ctmrcarsize", false, {"carsize", "carno"}},
               {"ctmrcarcap", false, {"carcap", "carno"}},
               {"ctmrcolorname", false, {"colorname", "carno"}},
               {"ctmryearno", false, {"yearno", "carno"}}}},
             {"rvseqno", 2, {}},
             {"carchargei", 11, {{"carchargein", false, {"chargeno"}}}},
             {"carcharge",
              63,
              {{"carchargen", false, {"chargeno"}},
               {"carcharged", false, {"datadate", "chargeno"}},
               {"carchargeb", false, {"carbrand", "chargeno"}},
               {"carcharges", false, {"carsize", "chargeno"}}}},
             {"outrv",
              53,
              {{"outrvd", false, {"tradedate", "tradeno"}},
               {"outrvn", true, {"tradeno"}},
               {"outrvc", false, {"carno", "tradeno"}},
               {"outrvf", false, {"foutdate", "tradeno"}}}},
             {"orvitem", 38, {{"orvitempk", true, {"tradeno", "pkno"}}, {"orvitemd", false, {"tradedate"}}}},
             {"orvitems", 14, {{"orvitemsk", false, {"tradeno", "pkno"}}, {"orvitemsn", false, {"tradeno"}}}},
             {"rseqno", 1, {}},
         },
         {"carmodel_v", "carmitem_v", "carmodel_sv", "ctmr", "ctmr_sv", "colortype_v", "caroil_v", "carchargei_v", "carcharge_sv",
          "carcharge_v", "carkind_v", "outrv_v", "outrv_sv", "outrv_cv", "orvitem_v", "orvitem_cv", "orvitems_v"}},
        {"cr",
         zv::schema::crDatabase,
         zv::schema::_indexcr,
         {
             {"wkmsg",
              22,
              {{"wkmsgn", true, {"tradeno"}},
               {"wkmsgd", false, {"tradedate"}},
               {"wkmsgds", false, {"tradedate", "tradeno"}},
               {"wkmsgs", false, {"salesno", "tradeno"}},
               {"wkmsgo", false, {"okdate", "tradeno"}},
               {"wkmsgt", false, {"tsalesno", "tradeno"}}}},
             {"crseqno", 2, {}},
             {"crwkseqno", 1, {}},
             {"svevent",
              103,
              {{"traden", false, {"tradeno"}},
               {"gsn", false, {"gsno"}},
               {"ctmn", false, {"ctmno"}},
               {"goodn", false, {"goodno"}},
               {"svdaten", false, {"tradedate", "tradeno"}},
               {"svnamen", false, {"ctmname", "tradeno"}},
               {"svteln", false, {"tel", "tradeno"}},
               {"svsalesn", false, {"salesno", "tradeno"}},
               {"svboardn", false, {"tradedate", "tradetime"}}}},
             {"sveseqno", 1, {}},
         },
         {"wkmsg_tv", "wkmsg_sv", "svevent_sv", "svevent_tv", "wkmsg", "svevent"}},
    };
    return dbs;
}

// Derives the full run of status texts for one build: a start line, one line per table, one per
// view and an end line. For rv that is 1 + 13 + 17 + 1 = 32 texts, and for cr 1 + 5 + 6 + 1 = 13.
// Names are put in capitals here because the build shows them that way.
QStringList statusesOf(const ExpectedDatabase& e) {
    QStringList s{"Creating database..."};
    for (const auto& t : e.tables) s << "Creating table " + t.name.toUpper() + "...";
    for (const auto& v : e.views) s << "Creating view " + v.toUpper() + "...";
    s << "Finished.";
    return s;
}

QVector<QStringList> rowsOf(Database& db, const QString& sql) {
    QVector<QStringList> out;
    Statement s = db.prepare(sql);
    while (s.step()) {
        QStringList row;
        for (int i = 0; i < s.columnCount(); ++i) row << s.columnText(i);
        out << row;
    }
    return out;
}

// Gives each test a program folder of its own and an interaction that records status texts in
// place of the installed one.
class RvCrBuild : public ::testing::Test {
protected:
    // The interaction that was installed is kept, because it is shared by the whole process and
    // later tests must find it again.
    void SetUp() override { old = zv::Interaction::install(scripted); }
    void TearDown() override { zv::Interaction::install(old); }
    std::shared_ptr<zv::ScriptedInteraction> scripted = std::make_shared<zv::ScriptedInteraction>();
    std::shared_ptr<zv::Interaction> old;
    zv::test::ProgramFolder folder;
};

}  // namespace

// Walks both databases through the same steps: declaration, build, columns, tags, views. ASSERT is
// used where a later line would index past a list or dereference a missing entry, and EXPECT
// elsewhere, so one run reports as many differences as possible.
TEST_F(RvCrBuild, CreatesEveryTableTagAndViewAsDeclaredTwiceInARow) {
    for (const auto& e : expected()) {
        SCOPED_TRACE(e.name.toStdString());
        const DatabaseDef& def = e.def();
        EXPECT_TRUE(Catalog::check(def).isEmpty()) << Catalog::check(def).join("\n").toStdString();
        // The loops below use one index for both lists, so unequal sizes must stop the test here.
        ASSERT_EQ(def.tables.size(), e.tables.size());
        ASSERT_EQ(def.views.size(), e.views.size());

        // The second run meets the tables, indexes and views left by the first, so it proves that
        // a build can replace an existing database and shows the same texts while doing so.
        for (int run = 0; run < 2; ++run) {
            // The texts accumulate in the interaction; without this the second comparison would
            // see both runs, and cr would also see those of rv.
            scripted->statuses.clear();
            e.build(folder.db());
            EXPECT_EQ(scripted->statuses, statusesOf(e));
        }

        for (int i = 0; i < e.tables.size(); ++i) {
            const ExpectedTable& want = e.tables[i];
            // Taken by position and not looked up by name, so the name check below also fixes the
            // order of declaration.
            const TableDef& t = def.tables[i];
            SCOPED_TRACE(want.name.toStdString());
            ASSERT_EQ(t.name, want.name);
            EXPECT_EQ(t.fields.size(), want.fields);

            // Columns as created: the record number, then every field in order, not
            // null, then the version.
            const auto cols = rowsOf(folder.db(), QString("PRAGMA %1.table_info(%2)").arg(e.name, t.name));
            // Two more than the declared fields, for the record number in front and the version at
            // the end. The one field of rseqno gives 3 columns.
            ASSERT_EQ(cols.size(), t.fields.size() + 2);
            EXPECT_EQ(cols[0][1], kRecnoColumn);
            EXPECT_EQ(cols.last()[1], kVersionColumn);
            for (int k = 0; k < t.fields.size(); ++k) {
                const FieldDef& f = t.fields[k];
                // Shifted by one to step over the record number. In a table_info row, cell 1 is
                // the name, 2 the type and 3 the not-null flag.
                const QStringList& c = cols[k + 1];
                EXPECT_EQ(c[1], f.name);
                EXPECT_EQ(c[3], "1") << f.name.toStdString();
                // Only these three types are kept as TEXT. Numeric fields are expected in INTEGER
                // columns even when they have decimals, as outrv.amount with N(14,3) does.
                const bool text = f.type == FieldType::Char || f.type == FieldType::Date || f.type == FieldType::Memo;
                EXPECT_EQ(c[2], text ? "TEXT" : "INTEGER") << f.name.toStdString();
            }

            // Tags: names, kinds and key columns.
            const auto idx = rowsOf(folder.db(), QString("PRAGMA %1.index_list(%2)").arg(e.name, t.name));
            // Together with the search by name below, the equal count rules out an extra index,
            // including one SQLite would make by itself for a UNIQUE constraint.
            ASSERT_EQ(idx.size(), want.tags.size());
            for (const auto& tag : want.tags) {
                // Index names carry the table name in front, so tag carkindn of carkind is looked
                // up as carkind_carkindn. In an index_list row, cell 1 is this name and 2 the
                // unique flag.
                const QString index = t.name + "_" + tag.name;
                auto it = std::find_if(idx.begin(), idx.end(), [&](const QStringList& r) { return r[1] == index; });
                ASSERT_NE(it, idx.end()) << index.toStdString();
                EXPECT_EQ((*it)[2], tag.unique ? "1" : "0") << index.toStdString();
                QStringList keyCols;
                // index_info returns the key columns by their rank in the index, with the column
                // name in cell 2, so a swapped pair such as carno before tradedate would be
                // noticed.
                for (const auto& r : rowsOf(folder.db(), QString("PRAGMA %1.index_info(%2)").arg(e.name, index))) keyCols << r[2];
                EXPECT_EQ(keyCols, tag.columns) << index.toStdString();
            }
            EXPECT_EQ(folder.db().scalar(QString("SELECT count(*) FROM %1").arg(t.qualifiedName())).toInt(), 0);
        }

        // Opened after the second build, so its cursors read the final tables.
        DataSession session("views", &folder.db());
        for (int i = 0; i < e.views.size(); ++i) {
            SCOPED_TRACE(e.views[i].toStdString());
            EXPECT_EQ(def.views[i].name, e.views[i]);
            Cursor& c = session.openView(e.views[i]);
            EXPECT_EQ(c.count(), 0);
            // A view must offer as many fields as the table it is declared on, which would fail if
            // its select list lost one.
            EXPECT_EQ(c.fields().size(), def.table(def.views[i].table)->fields.size());
        }
    }
}

// Types and widths the windows and the exchange depend on, where tables differ.
TEST_F(RvCrBuild, FieldTypesThatDifferBetweenTables) {
    // Holds plain text in the form typeText() gives, so type, width and decimals are compared in
    // one step.
    struct Case {
        const char* table;
        const char* field;
        const char* type;
    };
    const Case cases[] = {
        {"carmitem", "line_no", "N(5,0)"},
        {"carchargei", "line_no", "N(5,1)"},
        {"rvseqno", "chaseqno", "C(15)"},
        {"carcharge", "chargeno", "C(15)"},
        {"carcharge", "damount7", "I"},
        {"carcharge", "muldmk", "I"},
        {"ctmr", "svmonth", "N(5,2)"},
        {"ctmr", "usecredit", "N(10,0)"},
        {"ctmr", "rrem", "M"},
        {"outrv", "amount", "N(14,3)"},
        {"outrv", "psamount", "N(14,4)"},
        {"outrv", "tax", "N(10,0)"},
        {"outrv", "unpay", "N(13,3)"},
        {"orvitem", "tradeqty", "N(13,3)"},
        {"orvitems", "sopino", "C(100)"},
        {"wkmsg", "tradeno", "C(20)"},
        {"wkmsg", "wkhour", "N(10,2)"},
        {"svevent", "wkhour", "N(10,0)"},
        {"svevent", "tradetime", "C(20)"},
        {"svevent", "ck42", "I"},
        {"svevent", "note5", "C(150)"},
    };
    for (const auto& c : cases) {
        // rv is asked first and cr only when rv has no such table. This needs no database name in
        // the cases because the two share no table name.
        const TableDef* t = zv::schema::rvDatabase().table(c.table);
        if (!t) t = zv::schema::crDatabase().table(c.table);
        ASSERT_NE(t, nullptr) << c.table;
        EXPECT_EQ(t->field(c.field).typeText(), c.type) << c.table << "." << c.field;
    }
}

// Rows go in out of order and mixed with ones that must not appear, so a correct list can only
// come from the view's own filter and ordering.
TEST_F(RvCrBuild, ViewsSelectTheirRowsInTheirOrder) {
    zv::schema::_indexrv(folder.db());
    zv::schema::_indexcr(folder.db());
    Database& db = folder.db();
    for (const char* carno : {"C300", "a100", "B200", "A100"}) db.exec("INSERT INTO rv.ctmr (carno) VALUES (?)", {carno});
    for (auto [no, line] : {std::pair{"R2", 2}, {"R1", 1}, {"R1", 3}, {"R1", 2}})
        db.exec("INSERT INTO rv.orvitem (tradeno, pkno, line_no) VALUES (?, ?, ?)", {no, line, line});
    db.exec("INSERT INTO cr.wkmsg (tradeno, okmark) VALUES ('W1', 0), ('W2', 1), ('W3', 0)");
    // M4 is left out by its clsmark of 1. M2 comes first by its earlier date, though its time is
    // the latest; M1 precedes M3 because "09:05" is a prefix of "09:05:30" and so sorts before it
    // as text.
    db.exec(
        "INSERT INTO cr.svevent (tradeno, tradedate, tradetime, clsmark) VALUES "
        "('M1', '2026-03-02', '09:05', 0), ('M2', '2026-03-01', '10:00', 0), "
        "('M3', '2026-03-02', '09:05:30', 0), ('M4', '2026-03-02', '08:00', 1)");

    // Collects one field over the cursor's rows in their order. It moves the cursor and leaves it
    // at the end.
    auto keys = [](Cursor& c, const char* field) {
        QStringList out;
        for (c.goTop(); !c.eof(); c.skip()) out << c.text(field);
        return out;
    };
    DataSession s("views", &db);
    Cursor& seek = s.openView("ctmr_sv");
    EXPECT_EQ(keys(seek, "carno"), QStringList({"A100", "B200", "C300", "a100"}));  // machine order
    // The view lists from the key on and does not match a prefix: "A100" lies before "B" and drops
    // out, while "C300" stays, and so does "a100", as small letters have higher codes than
    // capitals.
    seek.setParameter("B");
    seek.requery();
    EXPECT_EQ(keys(seek, "carno"), QStringList({"B200", "C300", "a100"}));

    // Opened with false as the last argument, the cursor starts without rows; they arrive with the
    // requery once the order number is set.
    Cursor& lines = s.openView("orvitem_cv", {}, false);
    EXPECT_EQ(lines.count(), 0);
    lines.setParameter("R1");
    lines.requery();
    EXPECT_EQ(keys(lines, "pkno"), QStringList({"1", "2", "3"}));

    EXPECT_EQ(keys(s.openView("wkmsg_tv"), "tradeno"), QStringList({"W1", "W3"}));
    // Open messages by date, then by time as text.
    EXPECT_EQ(keys(s.openView("svevent_tv"), "tradeno"), QStringList({"M2", "M1", "M3"}));
}

// A unique tag must guard only rows that still exist, both for direct SQL and for a save that
// replaces rows under their old keys.
TEST_F(RvCrBuild, CandidateTagsRefuseASecondLiveKeyButNotOneWhoseRowIsGone) {
    zv::schema::_indexrv(folder.db());
    Database& db = folder.db();
    // Only the key is given. The other columns refuse null, so the insert relies on the defaults
    // the build gave them.
    db.exec("INSERT INTO rv.outrv (tradeno) VALUES ('A0001')");
    EXPECT_THROW(db.exec("INSERT INTO rv.outrv (tradeno) VALUES ('A0001')"), DbError);
    db.exec("DELETE FROM rv.outrv WHERE tradeno = 'A0001'");
    EXPECT_NO_THROW(db.exec("INSERT INTO rv.outrv (tradeno) VALUES ('A0001')"));

    // The line grid rebuilds its rows: the save deletes them and inserts them again
    // with the same keys, in one transaction.
    db.exec("INSERT INTO rv.orvitem (tradeno, pkno, line_no) VALUES ('A0001', 1, 1), ('A0001', 2, 2)");
    DataSession s("outrv", &db);
    s.openView("outrv_v");
    Cursor& lines = s.openView("orvitem_v");
    lines.setParameter("A0001");
    lines.requery();
    QVector<std::pair<qint64, int>> rows;
    // Remembers the keys in view order, here 1 and 2, before the rows are deleted.
    for (lines.goTop(); !lines.eof(); lines.skip()) rows << std::pair{lines.integer("pkno"), 0};
    // Goes back to the top before each deletion, so the loop does not depend on where the cursor
    // stands after a row is removed; it ends because each deletion lowers the count.
    while (lines.count() > 0) {
        lines.goTop();
        lines.deleteRow();
    }
    // Puts the keys back in reverse with fresh line numbers: i = 1 gives pkno 2 line_no 2 - 1 = 1,
    // and i = 0 gives pkno 1 line_no 2.
    for (int i = rows.size() - 1; i >= 0; --i) {
        lines.append();
        lines.setValue("tradeno", "A0001");
        lines.setValue("pkno", rows[i].first);
        lines.setValue("line_no", rows.size() - i);
    }
    // The deletions must reach the table before the insertions. Otherwise the old row with
    // ('A0001', 2) would still hold its key in orvitempk and the new one would be refused.
    SaveResult r = saveCursors(db, {{&lines, true}});
    ASSERT_TRUE(r.ok) << r.errors.join("\n").toStdString();
    // The inner select fixes the order before the keys are joined, so "2,1" shows that the new
    // line numbers were stored.
    EXPECT_EQ(db.scalar("SELECT group_concat(pkno) FROM (SELECT pkno FROM rv.orvitem ORDER BY line_no)").toString(), "2,1");

    // Two live lines of one order with one key are refused.
    lines.append();
    lines.setValue("tradeno", "A0001");
    lines.setValue("pkno", 2);
    // The save reports the clash through its result, where a direct insert throws DbError.
    EXPECT_FALSE(saveCursors(db, {{&lines, true}}).ok);
}
