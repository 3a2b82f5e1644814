/*
 * Checks the rules applied when vehicle master data is saved or filled in: keys and numbering of a
 * brand's lines, cleaning of attribute lists, and copying an owner's data onto a vehicle. The
 * tests type into cursors, run the rule, and then read the tables back with SQL to see what was
 * stored; the owner test looks at the cursor instead, because it saves nothing. In the brand tests
 * the header cursor carries the counter from which its lines get their keys.
 */
#include "fixture.h"
#include "modules/vehicles/carmodel.h"
#include "modules/vehicles/lines.h"
#include "modules/vehicles/vehicle.h"

using namespace zv;
using namespace zv::vehicles;

namespace {

using VehicleRules = test::ModuleDataTest;

// The car-model window's two cursors with a new brand started.
class CarModelTest : public test::ModuleDataTest {
protected:
    // Has to be called first in a test, as both cursor pointers are null until then.
    void newBrand(const char* mtradeno) {
        brand = &session.openView("carmodel_v", {}, false);
        lines = &session.openView("carmitem_v", {}, false);
        brand->append();
        brand->setValue("mtradeno", mtradeno);
    }
    // The base class is constructed before this member, so the folder's database already exists
    // here.
    db::DataSession session{"carmodel", &folder.db()};
    db::Cursor* brand = nullptr;
    db::Cursor* lines = nullptr;
};

// Gives the first column in the order of the query, so a caller that compares lists needs an ORDER
// BY.
QStringList column(db::Database& db, const QString& sql) {
    QStringList out;
    db::Statement s = db.prepare(sql);
    while (s.step()) out << s.columnText(0);
    return out;
}

}  // namespace

TEST_F(CarModelTest, SaveDropsEmptyLinesStampsAndRenumbersThem) {
    newBrand("B01");
    db::Cursor& brand = *this->brand;
    db::Cursor& lines = *this->lines;
    brand.setValue("carbrand", QStringLiteral("豐田"));
    brand.setValue("ecarbrand", "TOYOTA");
    struct Line {
        int lineNo;
        const char* size;
        const char* remark;
    };
    // In grid order: B before A; one never entered (item 0); one with a remark only.
    for (const Line& l : {Line{2, "VIOS", ""}, {1, "ALTIS", ""}, {0, "YARIS", ""}, {3, "", "remark only"}}) {
        lines.append();
        // The key goes to the line just appended and is counted in the brand's imaxno, so the four
        // lines take 1 to 4, including the two that the save will drop.
        issueLineKey(brand, "imaxno", lines);
        lines.setValue("line_no", l.lineNo);
        lines.setValue("carsize", l.size);
        lines.setValue("remark", l.remark);
    }
    EXPECT_EQ(brand.integer("imaxno"), 4);

    // VIOS was typed as 2 and ALTIS as 1, yet they are stored as 1 and 2: numbering follows the
    // grid order, not the typed numbers. YARIS goes because its line_no is 0, the last line
    // because it has no carsize. The kept lines hold on to keys 1 and 2, and imaxno stays 4
    // although two lines remain.
    const db::SaveResult r = saveCarModel(db(), brand, lines, {true, QDate(2026, 5, 1)});
    ASSERT_TRUE(r.ok) << r.errors.join("\n").toStdString();
    EXPECT_EQ(column(db(),
                     "SELECT carsize || '/' || line_no || '/' || pkno || '/' || carbrand || '/' || ecarbrand "
                     "FROM rv.carmitem ORDER BY line_no"),
              QStringList({QStringLiteral("VIOS/1/1/豐田/TOYOTA"), QStringLiteral("ALTIS/2/2/豐田/TOYOTA")}));
    EXPECT_EQ(db().scalar("SELECT datadate || '/' || imaxno FROM rv.carmodel").toString(), "2026-05-01/4");

    // Keys are never given twice: after removing a line the next new one takes 5.
    lines.goTop();
    // This removes VIOS, so at the next save ALTIS moves up to number 1 while keeping key 2.
    lines.deleteRow();
    lines.append();
    EXPECT_EQ(issueLineKey(brand, "imaxno", lines), 5);
    EXPECT_EQ(issueLineKey(brand, "imaxno", lines), 5);  // a line keeps its key

    // Renaming the brand renames its lines at the same save.
    brand.setValue("carbrand", "TOYOTA");
    // The 9 marks the line as entered, where 0 would have it dropped; the save turns it into 2.
    lines.setValue("line_no", 9);
    lines.setValue("carsize", "CAMRY");
    ASSERT_TRUE(saveCarModel(db(), brand, lines, {}).ok);
    EXPECT_EQ(column(db(),
                     "SELECT carsize || '/' || line_no || '/' || pkno || '/' || carbrand FROM rv.carmitem "
                     "ORDER BY line_no"),
              QStringList({"ALTIS/1/2/TOYOTA", "CAMRY/2/5/TOYOTA"}));
}

TEST_F(CarModelTest, TwoLinesOfOneBrandWithOneKeyFailTheWholeSaveAndKeepTheTyping) {
    newBrand("B02");
    db::Cursor& brand = *this->brand;
    db::Cursor& lines = *this->lines;
    for (int i = 1; i <= 2; ++i) {
        lines.append();
        lines.setValue("line_no", i);
        lines.setValue("carsize", QString("M%1").arg(i));
        // Both lines get key 1 by hand instead of through issueLineKey, to force a clash within
        // one brand. The brand row must then be missing as well, which shows that header and lines
        // are saved as one unit.
        lines.setValue("pkno", 1);
    }
    EXPECT_FALSE(saveCarModel(db(), brand, lines, {}).ok);
    EXPECT_EQ(db().scalar("SELECT count(*) FROM rv.carmodel").toInt(), 0);
    EXPECT_EQ(lines.count(), 2);
    EXPECT_EQ(brand.text("mtradeno"), "B02");
}

TEST_F(VehicleRules, ListSavesDropBlankCodesAndClampTheInspectionRule) {
    db::DataSession s("lists", &db());
    db::Cursor& kinds = s.openView("carkind_v");
    for (auto [code, rule] : {std::pair{"K1", 7}, {"K2", -1}, {"K3", 3}, {"", 2}}) {
        kinds.append();
        kinds.setValue("ckdno", code);
        kinds.setValue("carchktype", rule);
    }
    // Changes the cursor, so it has to run before saveCursors writes the rows. Rules 7 and -1 are
    // stored as 0, and 3 stays.
    prepareAttributeListSave(kinds);
    ASSERT_TRUE(db::saveCursors(db(), {{&kinds, true}}).ok);
    EXPECT_EQ(column(db(), "SELECT ckdno || '=' || carchktype FROM rv.carkind ORDER BY ckdno"),
              QStringList({"K1=0", "K2=0", "K3=3"}));

    db::Cursor& colours = s.openView("colortype_v");
    for (const char* code : {"C1", "", "C1"}) {
        colours.append();
        colours.setValue("colorno", code);
    }
    prepareAttributeListSave(colours);
    ASSERT_TRUE(db::saveCursors(db(), {{&colours, true}}).ok);
    // A repeated code is neither merged nor refused, so both C1 rows are kept; the total of 2
    // shows that the blank one went.
    EXPECT_EQ(db().scalar("SELECT count(*) FROM rv.colortype WHERE colorno = 'C1'").toInt(), 2);
    EXPECT_EQ(db().scalar("SELECT count(*) FROM rv.colortype").toInt(), 2);
}

TEST_F(VehicleRules, OwnerFillInTakesOnlyWhatTheVehicleLacks) {
    addRow("ctm", {{"ctmno", "C1"},
                   {"ctmname", QStringLiteral("王大明")},
                   {"shortname", QStringLiteral("大明")},
                   {"tel1", "02-1111"},
                   {"mobtel", "0911"},
                   {"pidno", "A123456789"},
                   {"birthdate", "1980-02-03"},
                   {"addressc", QStringLiteral("台北市一路")},
                   {"addressr", ""},
                   {"idno", "12345678"}});
    // C1 has a business number but no invoice address, C2 the reverse and C3 both, so the cases
    // cover the different ways addressc can be filled or left.
    addRow("ctm", {{"ctmno", "C2"}, {"ctmname", "NO TAX ID"}, {"addressc", "Road 2"}, {"addressr", "Road 3"}});
    addRow("ctm", {{"ctmno", "C3"},
                   {"ctmname", "WITH INVOICE ADDRESS"},
                   {"addressc", "Road 4"},
                   {"addressr", "Road 5"},
                   {"idno", "87654321"}});

    // The before values are typed into the vehicle, after lists the fields checked once fillOwner
    // has run, and found is its expected return value: false for an unknown code, but true for a
    // blank one.
    struct Case {
        const char* what;
        const char* ctmno;
        QVector<QPair<QString, QVariant>> before;
        QVector<QPair<QString, QString>> after;
        bool found;
    };
    const Case cases[] = {
        {"a blank vehicle takes every owner field; no invoice address gives the company address",
         "C1",
         {},
         {{"ctmname", QStringLiteral("王大明")},
          {"shortname", QStringLiteral("大明")},
          {"tel1", "02-1111"},
          {"mobtel", "0911"},
          {"pidno", "A123456789"},
          {"birthdate", "1980-02-03"},
          {"addresss", QStringLiteral("台北市一路")},
          {"idno", "12345678"},
          {"addressc", QStringLiteral("台北市一路")}},
         true},
        {"no business number leaves the company address",
         "C2",
         {{"addressc", "kept"}},
         {{"addressc", "kept"}, {"addresss", "Road 2"}, {"ctmname", "NO TAX ID"}},
         true},
        {"with a business number the invoice address counts, but only into a blank field",
         "C3",
         {},
         {{"addressc", "Road 5"}, {"idno", "87654321"}},
         true},
        {"fields holding a value stay",
         "C1",
         {{"ctmname", "Own"}, {"tel1", "9"}, {"birthdate", "2000-01-01"}, {"addressc", "A"}},
         {{"ctmname", "Own"}, {"tel1", "9"}, {"birthdate", "2000-01-01"}, {"addressc", "A"}, {"mobtel", "0911"}},
         true},
        {"an unknown code is refused", "C9", {}, {{"ctmname", ""}}, false},
        {"a blank code changes nothing", "", {}, {{"ctmname", ""}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db::DataSession s("ctmr", &db());
        db::Cursor& v = s.openView("ctmr_sv", {}, false);  // any cursor over ctmr will do
        v.append();
        for (const auto& [f, value] : c.before) v.setValue(f, value);
        v.setValue("ctmno", c.ctmno);
        EXPECT_EQ(fillOwner(db(), v), c.found);
        for (const auto& [f, value] : c.after) {
            const QVariant got = v.value(f);
            // Expected values are text, so a date is first written in ISO form, such as
            // 1980-02-03.
            EXPECT_EQ(got.metaType().id() == QMetaType::QDate ? got.toDate().toString(Qt::ISODate) : got.toString(), value)
                << f.toStdString();
        }
    }
}
