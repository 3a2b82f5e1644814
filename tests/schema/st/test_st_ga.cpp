/*
 * Checks the st and ga databases against a short table of expected field counts and tags, and then
 * uses them. Both are already built when a test body starts, because the fixture's folder builds
 * them in its constructor. The first test compares the expectations with the declaration and the
 * declaration with what SQLite reports. The others look at the status texts, a rebuild over
 * existing rows, the opening and ordering of views, and the reuse of a unique key after its row is
 * deleted.
 */
#include "stfolder.h"

#include "services/db/cursor.h"

#include <gtest/gtest.h>

using namespace zv;
using namespace zv::db;

namespace {

// What the build must create: each table with its number of fields and its tags in
// order (a * marks a candidate tag).
struct TableExpect {
    // Chooses the declaration to compare with; see declaration(), which takes anything but "st" to
    // mean ga.
    const char* database;
    const char* table;
    // Declared fields without the record number and version columns.
    int fields;
    QStringList tags;
};

// The st rows must stay in the order of creation, since the test finds each declaration by
// counting them. ga has one table, so its row can stand anywhere.
const TableExpect kTables[] = {
    {"st", "ctm", 99, {"ctmm", "ctmt", "ctmid", "ctmad", "ctmn", "ctmf", "ctms"}},
    {"st", "sup", 53, {"supn", "supid", "supm", "supt", "supf", "supad"}},
    {"st", "driver", 11, {"drivern", "driverm", "drivert", "drivermt", "driversd", "driverld", "driverad"}},
    {"st", "goods", 109, {"goodn", "goodna", "goodbc", "goodsp", "goodsu", "goodsg"}},
    {"st", "ctmkind", 2, {"ctmkindn"}},
    {"st", "addr", 6, {}},
    {"st", "sales", 11, {"salesn", "salesm", "salest", "salesmt", "salessd", "salesld", "salesad"}},
    {"st", "currency", 5, {"curtype"}},
    {"st", "stock", 3, {"stno"}},
    {"st", "phmst", 3, {"phmstn*"}},
    {"st", "phrase", 4, {"phrasen"}},
    {"st", "inp", 43, {"inpd", "inpn", "inpdn", "inpnd", "inpsn", "inpsd", "inpmn", "inprn", "inpsm", "inpst*"}},
    {"st", "ipitem", 24, {"ipitemn", "ipitemng", "ipitemgs"}},
    {"st", "dgoods", 3, {"dgoodsg", "dgoodsn"}},
    {"st", "iseqno", 1, {}},
    {"st", "stseqno", 4, {}},
    {"st", "inpback", 28, {"inpbd", "inpbn", "inpbdn", "inpbnd", "inpbsn", "inpbsd", "inpbmn", "inpbrn", "inpbsm", "inpbo"}},
    {"st", "ibitem", 21, {"ibitemn", "ibitemng"}},
    {"st", "ibseqno", 1, {}},
    {"st", "cashout", 23, {"cashoutd", "cashoutn", "cashoutdn", "cashoutsn", "cashoutsd", "cashoutmn", "cashoutcn"}},
    {"st", "cashotra", 4, {"cashotran"}},
    {"st", "cashotrb", 3, {"cashotrbn"}},
    {"st", "preout", 24, {"preoutn", "preoutd", "preoutc"}},
    {"st", "preseqno", 1, {}},
    {"ga", "dept", 2, {"deptn"}},
};

const DatabaseDef& declaration(const QString& name) { return name == "st" ? schema::stDatabase() : schema::gaDatabase(); }

// Runs a query with its parameters bound by position and returns one column as text, the first
// unless told otherwise. No rows give an empty list, so a missing index shows up as a failed
// comparison.
QStringList column(Database& db, const QString& sql, const QVariantList& params, int col = 0) {
    Statement s = db.prepare(sql);
    s.bindAll(params);
    QStringList out;
    while (s.step()) out << s.columnText(col);
    return out;
}

// Each test gets a new folder, so rows inserted by one are not seen by another.
class StGaBuild : public ::testing::Test {
protected:
    test::StFolder st;
};

}  // namespace

// The literal counts catch a table or view added to or dropped from the declaration, and the loop
// then checks each table in depth.
TEST_F(StGaBuild, CreatesEveryTableWithItsFieldsAndTagsAsDeclared) {
    EXPECT_EQ(schema::stDatabase().tables.size(), 24);
    EXPECT_EQ(schema::stDatabase().views.size(), 32);
    EXPECT_EQ(schema::gaDatabase().tables.size(), 1);
    EXPECT_EQ(schema::gaDatabase().views.size(), 2);
    EXPECT_TRUE(Catalog::check(schema::stDatabase()).isEmpty()) << Catalog::check(schema::stDatabase()).join("\n").toStdString();

    // Position of the next st table in the declaration. It advances only on st rows; a ga row uses
    // position 0.
    int i = 0;
    for (const auto& e : kTables) {
        SCOPED_TRACE(e.table);
        const DatabaseDef& def = declaration(e.database);
        // Declared in the order of creation.
        const int pos = e.database == QString("st") ? i++ : 0;
        // Must stop the test before the declaration is indexed, in case kTables has more rows than
        // there are tables.
        ASSERT_LT(pos, def.tables.size());
        const TableDef& t = def.tables[pos];
        ASSERT_EQ(t.name, e.table);
        EXPECT_EQ(t.fields.size(), e.fields);

        // Read back: the record number, then every field in order, none admitting null.
        Statement s = st.db().prepare("SELECT name, type, \"notnull\" FROM pragma_table_info(?1, ?2) ORDER BY cid");
        s.bind(1, t.name).bind(2, t.database);
        QStringList names, types;
        while (s.step()) {
            names << s.columnText(0);
            types << s.columnText(1);
            // The name has just been added, so a size of 1 means the first column. That is the
            // record number, which reports 0; the fields and the version after it must report 1.
            EXPECT_EQ(s.columnInt(2), names.size() == 1 ? 0 : 1) << names.last().toStdString();
        }
        // Builds the expected columns from the declaration: record number, fields, version.
        // Comparing whole lists catches a wrong order as well as a missing or extra column.
        QStringList want{kRecnoColumn}, wantTypes{"INTEGER"};
        for (const auto& f : t.fields) {
            want << f.name;
            wantTypes << (f.type == FieldType::Char || f.type == FieldType::Memo || f.type == FieldType::Date ? "TEXT"
                                                                                                              : "INTEGER");
        }
        want << kVersionColumn;
        wantTypes << "INTEGER";
        EXPECT_EQ(names, want);
        EXPECT_EQ(types, wantTypes);

        QStringList tags;
        for (const auto& tag : t.tags) {
            // Writes a unique tag with the star used in kTables, so inpst becomes "inpst*" and a
            // changed kind fails the same comparison as a changed name.
            tags << tag.name + (tag.unique ? "*" : "");
            const QString index = t.name + "_" + tag.name;
            // The key columns are compared with the declaration's own list, as kTables holds only
            // tag names.
            EXPECT_EQ(column(st.db(), "SELECT name FROM pragma_index_info(?1, ?2) ORDER BY seqno", {index, t.database}),
                      tag.indexColumns());
            EXPECT_EQ(
                column(st.db(), "SELECT \"unique\" FROM pragma_index_list(?1, ?2) WHERE name = ?3", {t.name, t.database, index}),
                QStringList{tag.unique ? "1" : "0"});
        }
        EXPECT_EQ(tags, e.tags);
        // With each declared index found above, an equal total means the table has no others.
        EXPECT_EQ(column(st.db(), "SELECT count(*) FROM pragma_index_list(?1, ?2)", {t.name, t.database}),
                  QStringList{QString::number(t.tags.size())});
    }
    // The loop runs over kTables and would not notice a declared table without a row; reaching 24,
    // the declared count, shows that none was passed over.
    EXPECT_EQ(i, 24);
}

// The texts come from the two builds in the fixture's constructor, st before ga, so the list is
// complete before the test does anything.
TEST_F(StGaBuild, ShowsEachStepAndRebuildsEmpty) {
    QStringList want{"Creating database..."};
    for (const auto& t : schema::stDatabase().tables) want << "Creating table " + t.name.toUpper() + "...";
    for (const auto& v : schema::stDatabase().views) want << "Creating view " + v.name.toUpper() + "...";
    want << "Finished."
         << "Creating database..."
         << "Creating table DEPT..."
         << "Creating view DEPT_V..."
         << "Creating view DEPT_SV..."
         << "Finished.";
    EXPECT_EQ(st.ui().statuses, want);
    // Written out in full, because the list above is derived from the declaration and would follow
    // a changed first table.
    EXPECT_EQ(st.ui().statuses[1], "Creating table CTM...");

    st.db().exec("INSERT INTO st.ctm (ctmno) VALUES ('C1')");
    st.db().exec("INSERT INTO ga.dept (deptno) VALUES ('D1')");
    // Building again over tables that hold rows must leave them empty. A rebuild discards data and
    // does not keep it.
    schema::_indexst(st.db());
    schema::_indexga(st.db());
    EXPECT_EQ(st.db().scalar("SELECT count(*) FROM st.ctm").toInt(), 0);
    EXPECT_EQ(st.db().scalar("SELECT count(*) FROM ga.dept").toInt(), 0);
}

// Opens all declared views of both databases, then uses dept to show how a seek view treats its
// key.
TEST_F(StGaBuild, EveryViewOpensAndSeekViewsListFromTheKeyValueOn) {
    st.db().exec("INSERT INTO ga.dept (deptno, deptname) VALUES ('b1', 'small'), ('Z9', 'last'), ('A1', 'first')");
    for (const auto* def : {&schema::stDatabase(), &schema::gaDatabase()}) {
        DataSession s("views", &st.db());
        // Header views first: the line views take their parameter from them.
        for (bool lines : {false, true})
            for (const auto& v : def->views) {
                // The first pass, with lines false, skips views that name a header view; the
                // second skips those that name none. So each view is opened once, and headers are
                // already open in the same session when their lines need them.
                if (v.headerView.isEmpty() == lines) continue;
                EXPECT_NO_THROW(s.openView(v.name)) << v.name.toStdString();
            }
    }

    DataSession s("dept", &st.db());
    // Reads the codes in cursor order, starting from the top on each call, so it can be used again
    // after a requery.
    auto codes = [](Cursor& c) {
        QStringList out;
        for (c.goTop(); !c.eof(); c.skip()) out << c.text("deptno");
        return out;
    };
    // A small letter sorts after capitals, as the tag orders.
    EXPECT_EQ(codes(s.openView("dept_v")), (QStringList{"A1", "Z9", "b1"}));
    Cursor& seek = s.openView("dept_sv");
    struct Case {
        QString key;
        QStringList rows;
    };
    // The key is a lower bound, not a prefix. "Z" keeps "Z9" and also "b1", whose small letter
    // sorts after it; "c" lies beyond "b1", the last row, and gives an empty list without an
    // error.
    for (const Case& c : {Case{"", {"A1", "Z9", "b1"}}, Case{"Z", {"Z9", "b1"}}, Case{"c", {}}}) {
        seek.setParameter(c.key);
        seek.requery();
        EXPECT_EQ(codes(seek), c.rows) << c.key.toStdString();
    }
}

// Relies on phmstn, the unique tag of phmst. The second insert is refused while the first row
// exists, and the same title is accepted once that row is deleted.
TEST_F(StGaBuild, GroupTitlesAreUniqueAmongLiveGroups) {
    st.db().exec("INSERT INTO st.phmst (phmstno) VALUES (?1)", {QStringLiteral("共用片語")});
    EXPECT_THROW(st.db().exec("INSERT INTO st.phmst (phmstno) VALUES (?1)", {QStringLiteral("共用片語")}), DbError);
    st.db().exec("DELETE FROM st.phmst");
    EXPECT_NO_THROW(st.db().exec("INSERT INTO st.phmst (phmstno) VALUES (?1)", {QStringLiteral("共用片語")}));
}
