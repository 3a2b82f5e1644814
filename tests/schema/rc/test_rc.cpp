#include "schema/rc/rc.h"
#include "services/db/cursor.h"
#include "ui/interaction.h"
#include "tests/support/programfolder.h"

#include <gtest/gtest.h>

#include <QDate>

#include <algorithm>
#include <functional>
#include <memory>

using namespace zv::db;

namespace {

// unique defaults to false, so a tag in the list below names it just where it is true, as for
// rcashinn.
struct ExpectedTag {
    QString name;
    QString expression;
    bool unique = false;
};

// Fields are checked by count alone here; the types of selected ones have a test of their own
// further down.
struct ExpectedTable {
    QString name;
    int fields;
    QVector<ExpectedTag> tags;
};

// The tables of rc in the order of creation, with their field counts and tags.
const QVector<ExpectedTable> kTables = {
    {"rsalc",
     55,
     {{"rsalcn", "rsalcno"},
      {"rsalccar", "carno + DTOS(retdate)"},
      {"rsalcdrv", "driverno + DTOS(retdate)"},
      {"rsalcd", "datadate + rsalcno"},
      {"rsalcc", "ctmno + rsalcno"},
      {"rsalcm", "ctmname + rsalcno"},
      {"rsalct", "tel1 + rsalcno"},
      {"rsalcmt", "mobtel + rsalcno"},
      {"rsalcr", "rentname + rsalcno"},
      {"rsalcv", "carno + rsalcno"},
      {"rsalcdp", "deptno + rsalcno"}}},
    {"rsitem", 17, {{"rsitemn", "rsalcno + STR(pkno, 5, 0)"}}},
    {"rsitemp", 22, {{"rsitempn", "rsalcno + STR(pkno, 5, 0)"}}},
    {"rcseqno", 7, {}},
    {"rscseq", 1, {}},
    {"roseq", 1, {}},
    {"retseq", 1, {}},
    {"rpuseq", 1, {}},
    {"rpunish",
     29,
     {{"rpunishn", "tradeno"},
      {"rpunishd", "datadate + tradeno"},
      {"rpunishc", "ctmno + tradeno"},
      {"rpunisho", "otradeno + tradeno"},
      {"rpunishv", "carno + tradeno"},
      {"rpunishp", "pundate + tradeno"}}},
    {"renttype", 3, {{"renttypen", "pkno"}}},
    {"idtype", 4, {{"idtypen", "pkno"}}},
    {"costi", 11, {{"itemn", "itemno"}}},
    {"rcashin",
     41,
     {{"rcashinn", "cashino", true},
      {"rcashind", "datadate + cashino"},
      {"rcashint", "tradeno + cashino"},
      {"rcashinr", "rtradeno + cashino"},
      {"rcashinc", "ctmno + cashino"},
      {"rcashinm", "ctmname + cashino"},
      {"rcashins", "psalesno + cashino"}}},
    {"rcashtra", 5, {{"rcashtran", "cashino + tradeno + rtradeno"}}},
    {"rcitem", 14, {}},
    {"retcar",
     33,
     {{"retcarn", "tradeno"},
      {"retcarc", "ctmno + tradeno"},
      {"retcaro", "otradeno + tradeno"},
      {"retcard", "tradedate + tradeno"},
      {"retcarcar", "carno + tradeno"},
      {"retcars", "psalesno + tradeno"}}},
    {"retseqno", 1, {}},
    {"ricseq", 1, {}},
    {"roitem", 18, {{"roitemn", "tradeno + STR(pkno, 5, 0)"}}},
    {"roseqno", 1, {}},
    {"routp",
     83,
     {{"routpn", "tradeno"},
      {"routpc", "ctmno + tradeno"},
      {"routpcar", "carno + DTOS(retdate)"},
      {"routpdrv", "driverno + DTOS(retdate)"},
      {"routpopen", "rtradeno + carno + DTOS(retdate)"},
      {"routpd", "tradedate + tradeno"},
      {"routpr", "rentname + tradeno"},
      {"routpm", "ctmname + tradeno"},
      {"routpv", "carno + tradeno"},
      {"routps", "salesno + tradeno"},
      {"routprs", "rsalcno + tradeno"}}},
    {"rcdebt",
     25,
     {{"rcdebtn", "tradeno"},
      {"rcdebtd", "datadate + tradeno"},
      {"rcdebto", "otradeno + tradeno"},
      {"rcdebtc", "ctmno + tradeno"},
      {"rcdebtm", "ctmname + tradeno"},
      {"rcdebtv", "carno + tradeno"},
      {"rcdebtr", "debtrem + tradeno"}}},
    {"rcditem", 19, {{"rcditem", "tradeno + STR(pkno, 1, 4)"}}},
    {"useritem", 18, {}},
    {"usermark", 16, {}},
    {"rcdseq", 1, {}},
    {"vehisch", 40, {}},
    {"drvsch", 40, {}},
    {"cash", 7, {{"cashn", "tradeno"}, {"cashino2n", "cashino2"}, {"cashd", "datadate"}}},
    {"cashi",
     16,
     {{"cashin", "tradeno"},
      {"cashid", "datadate + tradeno"},
      {"cashiitem", "itemno + tradeno"},
      {"cashictm", "ctmno + tradeno"},
      {"cashiname", "ctmname + tradeno"}}},
    {"cashseqno", 1, {}},
    {"unret", 9, {}},
    {"unrent", 10, {}},
};

struct ExpectedView {
    QString name;
    ViewFamily family;
    QString table;
    ViewRows rows;
    QString header;  // line views: the header view whose current row gives the key
};

// Short names that keep each row of kViews on one line. S is the family of seek views, while Seek
// is the row rule that goes with it.
constexpr auto E = ViewFamily::Edit;
constexpr auto S = ViewFamily::Seek;
constexpr auto P = ViewFamily::Posting;
constexpr auto W = ViewFamily::Work;
constexpr auto All = ViewRows::All;
constexpr auto Line = ViewRows::KeyEquals;
constexpr auto Seek = ViewRows::KeyAtLeast;
constexpr auto None = ViewRows::None;

// The views of rc in the order of creation.
const QVector<ExpectedView> kViews = {
    {"rsalc_v", E, "rsalc", Line, {}},
    {"rsitem_v", E, "rsitem", Line, "rsalc_v"},
    {"rsitemp_v", E, "rsitemp", Line, "rsalc_v"},
    {"rsalc_sv", S, "rsalc", Seek, {}},
    {"routp_v", E, "routp", Line, {}},
    {"routp_sv", S, "routp", Seek, {}},
    {"renttype_v", E, "renttype", All, {}},
    {"idtype_v", E, "idtype", All, {}},
    {"costi_v", E, "costi", All, {}},
    {"rpunish_sv", S, "rpunish", Seek, {}},
    {"rcashin_v", E, "rcashin", All, {}},
    {"rcashtra_v", E, "rcashtra", Line, "rcashin_v"},
    {"rcashin_sv", S, "rcashin", Seek, {}},
    {"retcar_sv", S, "retcar", Seek, {}},
    {"retcar_v", E, "retcar", Line, {}},
    {"rcitem_v", E, "rcitem", Line, "retcar_v"},
    {"roitem_v", E, "roitem", Line, "routp_v"},
    {"rcdebt_v", E, "rcdebt", Line, {}},
    {"rcditem_v", E, "rcditem", Line, "rcdebt_v"},
    {"rcdebt_sv", S, "rcdebt", Seek, {}},
    {"costi_sv", S, "costi", Seek, {}},
    {"rsalc_tv", W, "rsalc", All, {}},
    {"usermark_v", E, "usermark", All, {}},
    {"usermark_sv", S, "usermark", Seek, {}},
    {"useritem_v", E, "useritem", Line, "usermark_v"},
    {"rcashin_uv", P, "rcashin", None, {}},
    {"rcashtra_uv", P, "rcashtra", None, {}},
    {"vehisch_tv", W, "vehisch", All, {}},
    {"drvsch_tv", W, "drvsch", All, {}},
    {"cash_v", E, "cash", Line, {}},
    {"cash_sv", S, "cash", Seek, {}},
    {"cashi_v", E, "cashi", Line, "cash_v"},
    {"unrent_tv", W, "unrent", All, {}},
    {"unret_tv", W, "unret", All, {}},
    {"idtype_tv", W, "idtype", All, {}},
    {"unrent2_tv", W, "unrent", All, {}},
    {"unrent3_tv", W, "unrent", All, {}},
    {"rpunish_v", E, "rpunish", Line, {}},
};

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

// A cursor over a whole table, for tables that no view covers.
std::unique_ptr<Cursor> tableCursor(Database& db, const TableDef& t) {
    // The view is made up on the spot with sendUpdates set, so that rows appended through it are
    // written by saveCursors.
    ViewDef v{.name = t.name, .family = ViewFamily::Edit, .table = t.name, .sendUpdates = true};
    return std::make_unique<Cursor>(t.name, db, v, t);
}

// Each value differs from the empty value of its type, so that a saved change can be told from an
// untouched field. They are also small enough for narrow fields: one character for text, and 1
// fits even N(1,0).
QVariant sampleValue(const FieldDef& f) {
    switch (f.type) {
    case FieldType::Char: return QString("Z");
    case FieldType::Memo: return QString("memo");
    case FieldType::Numeric:
    case FieldType::Integer: return 1;
    case FieldType::Date: return QDate(2024, 3, 5);
    case FieldType::Logical: return true;
    }
    return {};
}

// Swaps in a scripted interaction that records status lines and messages instead of showing them.
// The one it replaces is kept and put back after the test, because the installed interaction is
// shared by the whole program.
class RcTest : public ::testing::Test {
protected:
    void SetUp() override { old = zv::Interaction::install(scripted); }
    void TearDown() override { zv::Interaction::install(old); }
    const DatabaseDef& def() const { return zv::schema::rcDatabase(); }
    std::shared_ptr<zv::ScriptedInteraction> scripted = std::make_shared<zv::ScriptedInteraction>();
    std::shared_ptr<zv::Interaction> old;
    zv::test::ProgramFolder folder;
};

}  // namespace

TEST_F(RcTest, DeclarationHoldsTheTablesTagsAndViewsInTheirOrder) {
    // check() returns a list of problems; on failure they are printed one per line.
    EXPECT_TRUE(Catalog::check(def()).isEmpty()) << Catalog::check(def()).join("\n").toStdString();
    // These stop the test on a mismatch, because the loops below use positions from the expected
    // lists to index the declared tables and views.
    ASSERT_EQ(def().tables.size(), 33);
    ASSERT_EQ(def().views.size(), 38);
    int fields = 0, tags = 0, unique = 0, maxText = 0;
    for (int i = 0; i < kTables.size(); ++i) {
        const TableDef& t = def().tables[i];
        const ExpectedTable& want = kTables[i];
        SCOPED_TRACE(want.name.toStdString());
        EXPECT_EQ(t.name, want.name);
        EXPECT_EQ(t.database, "rc");
        EXPECT_EQ(t.fields.size(), want.fields);
        // Stops here on a different count, as the loop reads both tag lists by the same index.
        ASSERT_EQ(t.tags.size(), want.tags.size());
        for (int k = 0; k < t.tags.size(); ++k) {
            EXPECT_EQ(t.tags[k].name, want.tags[k].name);
            EXPECT_EQ(t.tags[k].expression, want.tags[k].expression);
            EXPECT_EQ(t.tags[k].unique, want.tags[k].unique);
        }
        fields += t.fields.size();
        tags += t.tags.size();
        // A bool adds 0 or 1, so this counts the unique tags; the one expected is rcashinn on the
        // receipt number.
        for (const auto& tag : t.tags) unique += tag.unique;
        for (const auto& f : t.fields)
            if (f.type == FieldType::Char) maxText = std::max(maxText, f.width);
    }
    // By now each table has been compared on its own. The totals guard the hand-written list as
    // well, so adding a field means changing both its table's count and this sum.
    EXPECT_EQ(fields, 551);
    EXPECT_EQ(tags, 64);  // with the offence date of the tickets
    EXPECT_EQ(unique, 1);
    EXPECT_EQ(maxText, 150);  // below the width at which a view would turn text into memo

    int sending = 0;
    for (int i = 0; i < kViews.size(); ++i) {
        const ViewDef& v = def().views[i];
        const ExpectedView& want = kViews[i];
        SCOPED_TRACE(want.name.toStdString());
        EXPECT_EQ(v.name, want.name);
        EXPECT_EQ(v.family, want.family);
        EXPECT_EQ(v.table, want.table);
        EXPECT_EQ(v.rows, want.rows);
        EXPECT_EQ(v.headerView, want.header);
        // Edit and posting views write back by their key fields; the others never.
        const bool sends = want.family == E || want.family == P;
        EXPECT_EQ(v.sendUpdates, sends);
        // A view that writes back needs key fields to find the row again, and one that does not
        // write must declare none.
        EXPECT_EQ(v.keyFields.isEmpty(), !sends);
        if (want.family == S) {
            // Sorted by its parameter field alone, so that the rows from a given key onwards come
            // out in key order.
            EXPECT_EQ(v.order, QStringList{v.paramField});
        }
        sending += v.sendUpdates;
    }
    // 19 edit views and 2 posting views.
    EXPECT_EQ(sending, 21);
}

TEST_F(RcTest, CreatesEveryTableAsDeclaredAndAgainOverAnExistingDatabase) {
    Database& db = folder.db();
    QStringList statuses{"Creating database..."};
    for (const auto& t : kTables) statuses << "Creating table " + t.name.toUpper() + "...";
    for (const auto& v : kViews) statuses << "Creating view " + v.name.toUpper() + "...";
    statuses << "Finished.";
    // One opening line, 33 tables, 38 views and one closing line make 73.
    ASSERT_EQ(statuses.size(), 73);

    zv::schema::_indexrc(db);
    // Leaves a row behind so that the second build can be seen to replace the tables: the count of
    // 0 below would fail if rsalc had merely been kept.
    db.exec("INSERT INTO rc.rsalc (rsalcno) VALUES ('R1')");
    // Drops the lines of the first build, so that the comparison sees those of the second alone.
    scripted->statuses.clear();
    zv::schema::_indexrc(db);  // replaces the database without a question
    EXPECT_EQ(scripted->statuses, statuses);
    EXPECT_TRUE(scripted->shown.empty());

    for (const TableDef& t : def().tables) {
        SCOPED_TRACE(t.name.toStdString());
        EXPECT_EQ(db.scalar(QString("SELECT count(*) FROM %1").arg(t.qualifiedName())).toInt(), 0);

        // The record number, then every field in order, none nullable, each with the
        // empty value of its type as default, then the version.
        const auto cols = rowsOf(db, QString("PRAGMA rc.table_info(%1)").arg(t.name));
        // The two extra columns are the record number in front and the version at the end. In each
        // row of table_info, item 1 is the name, 2 the type, 3 the not-null flag and 4 the default
        // as SQL text.
        ASSERT_EQ(cols.size(), t.fields.size() + 2);
        EXPECT_EQ(cols[0][1], kRecnoColumn);
        EXPECT_EQ(cols.last()[1], kVersionColumn);
        for (int k = 0; k < t.fields.size(); ++k) {
            const FieldDef& f = t.fields[k];
            // Shifted by one because column 0 is the record number.
            const QStringList& c = cols[k + 1];
            EXPECT_EQ(c[1], f.name);
            EXPECT_EQ(c[3], "1") << f.name.toStdString();
            const bool text = f.type == FieldType::Char || f.type == FieldType::Date || f.type == FieldType::Memo;
            // Dates are kept as text, and so are memos. Numbers are INTEGER even when they have
            // decimals, as with rsalc.taxrate, an N(10,2), so no amount is stored as a
            // floating-point value.
            EXPECT_EQ(c[2], text ? "TEXT" : "INTEGER") << f.name.toStdString();
            EXPECT_EQ(c[4], text ? "''" : "0") << f.name.toStdString();
        }

        // Tags: one index each, on the declared columns, in machine order for text.
        const auto idx = rowsOf(db, QString("PRAGMA rc.index_list(%1)").arg(t.name));
        // An equal count also rules out any index that no tag declares, such as one SQLite would
        // add by itself for a UNIQUE column.
        ASSERT_EQ(idx.size(), t.tags.size());
        for (const auto& tag : t.tags) {
            const QString index = t.name + "_" + tag.name;
            // Looked up by name, since index_list need not follow the order in which the indexes
            // were declared.
            auto it = std::find_if(idx.begin(), idx.end(), [&](const QStringList& r) { return r[1] == index; });
            ASSERT_NE(it, idx.end()) << index.toStdString();
            EXPECT_EQ((*it)[2], tag.unique ? "1" : "0") << index.toStdString();
            QStringList keyCols;
            for (const auto& r : rowsOf(db, QString("PRAGMA rc.index_xinfo(%1)").arg(index))) {
                // In index_xinfo, item 5 tells key columns from carried ones, item 2 is the column
                // name and item 4 its collation.
                if (r[5] != "1") continue;  // the record number the index carries along
                keyCols << r[2];
                // Only Char columns count as text here: a date is stored as TEXT too, but its
                // index compares it as BINARY.
                const bool text = t.field(r[2]).type == FieldType::Char;
                EXPECT_EQ(r[4], text ? "BIG5" : "BINARY") << index.toStdString() << " " << r[2].toStdString();
            }
            // The order counts as well as the names: for rsalccar, carno has to come before
            // retdate, or the index could not serve a search by vehicle and then by date.
            EXPECT_EQ(keyCols, tag.indexColumns()) << index.toStdString();
        }

        // A new row holds blanks, zeros, empty dates and false; every text field keeps
        // a value of its full width and refuses one byte more.
        auto c = tableCursor(db, t);
        c->append();
        for (const FieldDef& f : t.fields)
            if (f.type == FieldType::Char) {
                // The letter x takes one byte, so the length here equals the width in bytes. For
                // C(15), 16 letters are refused and 15 accepted. The longer value is tried first,
                // so the field ends up holding the accepted one.
                EXPECT_THROW(c->setValue(f.name, QString(f.width + 1, 'x')), FieldError) << f.name.toStdString();
                c->setValue(f.name, QString(f.width, 'x'));
            }
        ASSERT_TRUE(saveCursors(db, {{c.get(), true}}).ok);
        // Names no column at all, so it succeeds only if each one has a default. The row gives the
        // blank state to compare with the filled row saved just before.
        db.exec(QString("INSERT INTO %1 DEFAULT VALUES").arg(t.qualifiedName()));
        c->requery();
        ASSERT_EQ(c->count(), 2);
        for (const FieldDef& f : t.fields) {
            // The first row is the filled one and the skip below leads to the blank one. Each
            // field starts again from the top, because the previous pass left the cursor on the
            // second row.
            c->goTop();
            if (f.type == FieldType::Char) {
                EXPECT_EQ(c->text(f.name), QString(f.width, 'x')) << f.name.toStdString();
            }
            c->skip();
            EXPECT_TRUE(f.equal(c->value(f.name), f.emptyValue())) << f.name.toStdString();
        }
    }
}

// Field types that stand out among their neighbours, and the fields widened so that no number or
// amount is cut (a return or receipt number of 15 characters, a cheque of 14 digits).
TEST_F(RcTest, FieldTypesThatDifferFromTheirNeighbours) {
    // The type is compared in its written form, which covers letter, width and decimals in one
    // string: N(13,4) is a number of width 13 with 4 decimals.
    struct Case {
        const char* table;
        const char* field;
        const char* type;
    };
    const Case cases[] = {
        {"rsalc", "rsalcno", "C(15)"},    {"rsalc", "remark", "C(100)"},
        {"rsalc", "taxrate", "N(10,2)"},  {"rsalc", "sex", "I"},
        {"rsitem", "line_no", "N(5,1)"},  {"rsitem", "tradeqty", "N(13,4)"},
        {"rsitemp", "splace", "C(150)"},  {"routp", "remark", "C(60)"},
        {"routp", "rdayqty", "N(5,1)"},   {"routp", "outmile", "N(10,0)"},
        {"routp", "rtradeno", "C(15)"},   {"routp", "idcphoto", "C(40)"},
        {"routp", "idcphoto5", "C(40)"},  {"retcar", "overhour", "N(10,2)"},
        {"retcar", "curtype", "C(10)"},   {"retcar", "itemlist", "M"},
        {"rcitem", "curtype", "C(10)"},   {"rcashin", "outplace", "L"},
        {"rcashin", "cashday", "N(3,0)"}, {"rcashin", "cashno", "C(15)"},
        {"cash", "tradeno", "C(10)"},     {"cash", "tpricea", "N(14,2)"},
        {"cash", "cashino", "C(10)"},     {"cash", "cashino2", "C(15)"},
        {"cashi", "amount", "N(14,4)"},   {"cashi", "paybank", "C(40)"},
        {"cashi", "cashino2", "C(15)"},   {"rcditem", "unit", "C(10)"},
        {"rpunish", "pphoto1", "C(50)"},  {"renttype", "line_no", "N(5,0)"},
        {"idtype", "line_no", "N(5,1)"},  {"usermark", "costmark", "N(1,0)"},
        {"useritem", "ok9", "L"},         {"useritem", "usright", "C(10)"},
        {"unret", "tel1", "C(20)"},       {"unret", "ctmname", "C(60)"},
        {"vehisch", "sec31", "C(4)"},     {"drvsch", "sersalc7", "C(60)"},
        {"rcseqno", "casseqno", "C(15)"},
    };
    for (const auto& c : cases) {
        const TableDef* t = def().table(c.table);
        // The next line uses the pointer, so an unknown table name has to end the test here.
        ASSERT_NE(t, nullptr) << c.table;
        EXPECT_EQ(t->field(c.field).typeText(), c.type) << c.table << "." << c.field;
    }
    // The password hash of an account and of its lines take the same width.
    EXPECT_EQ(def().table("usermark")->field("logid").width, def().table("useritem")->field("logid").width);
    EXPECT_GE(def().table("usermark")->field("logid").width, 106);  // crypt(3) SHA-512 text form
}

// Each view with and without its parameter: line views give the lines of one key and
// none for a blank key, seek views every row from the key on (all for a blank one),
// posting views nothing; edit and posting views write changes back, the others never.
TEST_F(RcTest, EveryViewSelectsItsRowsWithAndWithoutItsParameter) {
    Database& db = folder.db();
    zv::schema::_indexrc(db);
    DataSession session("views", &db);
    for (const ViewDef& v : def().views) {
        SCOPED_TRACE(v.name.toStdString());
        const TableDef& t = *def().table(v.table);
        const QStringList fields = v.fields.isEmpty() ? t.fieldNames() : v.fields;
        // The field that identifies a row in this test: the view's parameter field if it has one,
        // else the first field it sorts by, else its first field.
        const QString marker = !v.paramField.isEmpty() ? v.paramField : !v.order.isEmpty() ? v.order[0] : fields[0];
        const FieldDef& mf = t.field(marker);
        auto value = [&](const char* key) {
            // Numeric markers get A as 1, B as 2 and so on, so that letters and numbers sort alike
            // and the same expected lists serve both kinds.
            if (mf.type == FieldType::Char) return QVariant(QString(key));
            return QVariant(int(key[0] - 'A' + 1));
        };
        // The form in which the table holds the marker. Expected and actual keys are both brought
        // to it before they are compared.
        auto stored = [&](const char* key) { return mf.toStorage(mf.normalize(value(key))).toString(); };
        // Four rows, two of them under one key unless the key is unique.
        QStringList inserted = {"B", "A", "C"};
        // The table rcashin has a unique tag, so its views get three rows; a second B would be
        // refused on insert.
        const bool unique = std::any_of(t.tags.begin(), t.tags.end(), [&](const TagDef& g) { return g.unique; });
        if (!unique) inserted << "B";
        // Several views share a table, such as rsalc_v, rsalc_sv and rsalc_tv. Rows left by an
        // earlier one would upset both the expected keys and the final count.
        db.exec(QString("DELETE FROM %1").arg(t.qualifiedName()));
        for (const QString& key : inserted)
            db.exec(QString("INSERT INTO %1 (%2) VALUES (?)").arg(t.qualifiedName(), marker),
                    {stored(key.toLatin1().constData())});
        QStringList sorted = inserted;
        // B, A, C, B becomes A, B, B, C. The keys are inserted out of order so that a view that
        // fails to sort is noticed.
        std::sort(sorted.begin(), sorted.end());
        // Takes the list by value, so filtering it leaves the caller's list as it was.
        auto only = [](QStringList keys, const std::function<bool(const QString&)>& keep) {
            keys.removeIf([&](const QString& k) { return !keep(k); });
            return keys;
        };
        // Walks the cursor to its end, so code that edits a row afterwards has to position it
        // again.
        auto markers = [&](Cursor& c) {
            QStringList out;
            for (c.goTop(); !c.eof(); c.skip()) out << mf.toStorage(c.value(marker)).toString();
            return out;
        };
        auto keys = [&](const QStringList& ks) {
            QStringList out;
            for (const QString& k : ks) out << stored(k.toLatin1().constData());
            return out;
        };

        Cursor& c = session.openView(v.name);
        EXPECT_EQ(c.fields().size(), fields.size());
        switch (v.rows) {
        // A view without an order is expected to give the rows as they were inserted, B first.
        case ViewRows::All: EXPECT_EQ(markers(c), keys(v.order.isEmpty() ? inserted : sorted)); break;
        case ViewRows::KeyAtLeast:
            // No parameter has been set yet, so the key is blank and all rows come. With B as
            // parameter, A drops out and B, B, C remain.
            EXPECT_EQ(markers(c), keys(sorted));
            c.setParameter(value("B"));
            c.requery();
            EXPECT_EQ(markers(c), keys(only(sorted, [](const QString& k) { return k >= "B"; })));
            break;
        case ViewRows::KeyEquals:
            EXPECT_EQ(c.count(), 0);
            c.setParameter(value("B"));
            c.requery();
            EXPECT_EQ(markers(c), keys(only(sorted, [](const QString& k) { return k == "B"; })));
            break;
        // A posting view starts empty and stays so even with a parameter. One row is appended so
        // that there is something to save; its marker D is not among the inserted keys and so
        // cannot clash with a unique one.
        case ViewRows::None:
            EXPECT_EQ(c.count(), 0);
            c.setParameter(value("B"));
            c.requery();
            EXPECT_EQ(c.count(), 0);
            c.append();
            c.setValue(marker, value("D"));
            break;
        }

        // Change one field that is neither the marker nor a key, and save.
        QString changed;
        // Key fields are passed over because they serve to find the row when it is written back,
        // and the marker because it already holds a value.
        for (const QString& f : fields)
            if (f != marker && !v.keyFields.contains(f)) {
                changed = f;
                break;
            }
        ASSERT_FALSE(changed.isEmpty());
        // Reading the markers left the cursor past its last row, so it has to return to a row
        // before a field can be set.
        c.goTop();
        c.setValue(changed, sampleValue(t.field(changed)));
        // The save is expected to report success even for a view that does not write back; the
        // count below is what tells the two kinds apart.
        ASSERT_TRUE(saveCursors(db, {{&c, true}}).ok);
        const FieldDef& cf = t.field(changed);
        // Other rows hold the empty default in this field, so the sample value can be found at
        // most once: in the edited row, if the view wrote it.
        const int written = db.scalar(QString("SELECT count(*) FROM %1 WHERE %2 = ?").arg(t.qualifiedName(), changed),
                                      {cf.toStorage(cf.normalize(sampleValue(cf)))})
                                .toInt();
        EXPECT_EQ(written, v.sendUpdates ? 1 : 0) << changed.toStdString();
        // The session serves all the views in turn, so each one is closed before the next is
        // opened.
        session.close(v.name);
    }
}

// The receipt number is the one key rc enforces: a save that stores a number held by
// another receipt fails as a whole, and a number freed by a delete may be stored again.
TEST_F(RcTest, AReceiptNumberIsStoredOnce) {
    Database& db = folder.db();
    zv::schema::_indexrc(db);
    db.exec("INSERT INTO rc.rcashin (cashino) VALUES ('I00001')");
    db.exec("INSERT INTO rc.routp (tradeno) VALUES ('O00001')");

    DataSession s("receipt", &db);
    Cursor& receipt = s.openView("rcashin_uv");
    Cursor& line = s.openView("rcashtra_uv");
    Cursor& rental = s.openView("routp_v");
    // routp_v gives the rows of one key and is empty until the parameter is set, so the rental has
    // to be fetched before it can be edited.
    rental.setParameter("O00001");
    rental.requery();
    receipt.append();
    // The number is already taken by the row inserted above, but nothing is refused yet; the clash
    // comes up at the save.
    receipt.setValue("cashino", "I00001");
    line.append();
    line.setValue("cashino", "I00001");
    line.setValue("tradeno", "O00001");
    rental.setValue("moneypay", 100);
    // The rental is listed ahead of the receipt that fails. Its moneypay must still be 0
    // afterwards, which shows that the change was undone along with the rest.
    SaveResult r = saveCursors(db, {{&rental, true}, {&receipt, true}, {&line, true}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM rc.rcashin").toInt(), 1);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM rc.rcashtra").toInt(), 0);
    EXPECT_EQ(db.scalar("SELECT moneypay FROM rc.routp").toInt(), 0);
    EXPECT_TRUE(receipt.hasChanges());  // nothing typed is lost

    // Replaced as a download does it: delete and append the same number in one go.
    Transaction t(db);
    // The delete comes first within the transaction, which frees the number for the insert. The
    // other way round, the insert would meet the row still holding it.
    db.exec("DELETE FROM rc.rcashin WHERE cashino = 'I00001'");
    db.exec("INSERT INTO rc.rcashin (cashino) VALUES ('I00001')");
    t.commit();
    db.exec("DELETE FROM rc.rcashin");
    // The same cursors are saved again without any retyping. Their changes survived the failed
    // save, and with I00001 now free the receipt, its line and the rental all go in.
    EXPECT_TRUE(saveCursors(db, {{&rental, true}, {&receipt, true}, {&line, true}}).ok);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM rc.rcashin WHERE cashino = 'I00001'").toInt(), 1);
}
