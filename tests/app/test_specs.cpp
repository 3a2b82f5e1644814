// Every declared window of the program held against what it names: each field
// against the schema's tables and views, each picker and window against the window
// registry, each layout against the layouts the program carries. A misspelt name
// fails here instead of on a clerk's screen.
#include "app/defaultfiles.h"
#include "app/shell.h"
#include "framework/controls/pickers.h"
#include "framework/registry/windowdeclarations.h"
#include "schema/schema.h"

#include "tests/support/runtimefixture.h"

#include <QDir>

using namespace zv;

namespace {

// Collects what a declaration names that does not exist.
class Checker {
public:
    // One line for each mismatch, as "place: what is wrong", in the order of the walk. The tests
    // print the lines together and count them, so one mistake should give one line and not a trail
    // of followers.
    QStringList problems;

    // Goes through the families one after the other and never stops at a problem, so a single run
    // lists them all. An adjust window without layouts adds nothing.
    void check(const fw::WindowDeclarations& d) {
        for (const fw::EntrySpec& e : d.entries) entry(e);
        for (const fw::KeyPickerSpec& p : d.keyPickers) keyPicker(p);
        for (const fw::QuerySpec& q : d.queries) query(q);
        for (const fw::BrowseSpec& b : d.browses) browse(b);
        for (const fw::ListPrintSpec& p : d.listPrints) listPrint(p);
        for (const fw::AdjustSpec& a : d.adjusts)
            for (const fw::AdjustLayout& l : a.layouts) layout(a.name, l.layout);
    }

private:
    const db::Catalog& cat = db::Catalog::global();

    void fail(const QString& where, const QString& what) { problems << where + ": " + what; }

    // Reports an unknown view and hands back null. Callers skip whatever depends on the view then,
    // since the missing name has already been told.
    const db::ViewDef* view(const QString& where, const QString& name) {
        const db::ViewDef* v = cat.view(name);
        if (!v) fail(where, "no view " + name);
        return v;
    }
    // As with view(), null means already reported; field() takes that null and stays quiet.
    const db::TableDef* table(const QString& where, const QString& name) {
        const db::TableDef* t = cat.table(name);
        if (!t) fail(where, "no table " + name);
        return t;
    }
    // A field of a view: among its fields when it names them, else of its table.
    bool viewHas(const db::ViewDef& v, const QString& field) {
        // A view's own field list decides alone: a column that its table has but the list leaves
        // out counts as missing. Only a view without a list is asked through its table, and if
        // that table is unknown no field is found.
        if (!v.fields.isEmpty()) return v.fields.contains(field, Qt::CaseInsensitive);
        const db::TableDef* t = cat.table(v.table);
        return t && t->fieldIndex(field) >= 0;
    }
    // Three cases pass without a word: a null table, which table() has reported; an empty name,
    // which means none was declared; and a name in `derived`, which the window computes and the
    // table need not have.
    void field(const QString& where, const db::TableDef* t, const QString& f, const QStringList& derived = {}) {
        if (t && !f.isEmpty() && t->fieldIndex(f) < 0 && !derived.contains(f, Qt::CaseInsensitive))
            fail(where, "no field " + t->name + "." + f);
    }
    // An empty name means that no picker was declared, so optional settings can be passed in
    // without a test at the call.
    void picker(const QString& where, const QString& name) {
        if (!name.isEmpty() && !fw::hasPicker(name)) fail(where, "no pick window " + name);
    }
    void layout(const QString& where, const QString& name) {
        // Built on the first call and kept for the later ones. The paths are lowered here and the
        // name asked for is lowered below, so case makes no difference.
        static const QStringList carried = [] {
            QStringList l;
            for (const QString& f : app::defaultFiles()) l << f.toLower();
            return l;
        }();
        // Unlike in picker() and field(), an empty name is not let through: it is looked up as
        // "rpt/.rpt". A layout "rpctmx" is looked up as "rpt/rpctmx.rpt".
        if (!carried.contains("rpt/" + name.toLower() + ".rpt")) fail(where, "no layout rpt/" + name + ".rpt");
    }
    static QStringList names(const QVector<fw::DerivedField>& derived) {
        QStringList out;
        for (const fw::DerivedField& d : derived) out << d.def.name;
        return out;
    }

    // First gathers the views the window opens, then holds the header, boxes, grids and linked
    // windows against them. The order matters, because the later steps look names up in `open` and
    // not in the catalog.
    void entry(const fw::EntrySpec& e) {
        const QString where = "entry " + e.name;
        // The cursors the window opens, by alias.
        QHash<QString, const db::ViewDef*> open;
        QStringList views = QStringList{e.header} + e.details + e.views;
        // Most windows' boxes may have no list, so only a named view joins those to be opened.
        for (const fw::FieldSpec& f : e.fields)
            if (!f.list.view.isEmpty()) views << f.list.view;
        for (const fw::GridSpec& g : e.grids) views << g.source;
        // A view that does not exist is reported here and stays out of `open`; the list, grid and
        // header checks below then find null and skip it. The keys are lowered, so each lookup has
        // to lower its alias too.
        for (const QString& v : views)
            if (const db::ViewDef* d = view(where, v)) open.insert(v.toLower(), d);
        // Null when the header's view is unknown. The checks of key, change date, default picker,
        // query and browse all test for that.
        const db::ViewDef* header = open.value(e.header.toLower());
        auto headerField = [&](const QString& f) {
            if (header && !f.isEmpty() && !viewHas(*header, f)) fail(where, "no field " + e.header + "." + f);
        };
        headerField(e.key);
        headerField(e.changeDate);
        // An empty keyPicker stands for the default name, "seek" and the header's table: over a
        // table "ctm" that is "seekctm". kNoPicker declares that there is none, and a window
        // without a key needs none.
        if (header && !e.key.isEmpty() && e.keyPicker != fw::kNoPicker)
            picker(where, e.keyPicker.isEmpty() ? "seek" + header->table : e.keyPicker);
        for (const fw::FieldSpec& f : e.fields) {
            const QString at = where + " " + f.name;
            if (!f.source.isEmpty()) {
                // A source reads "alias.field": "ctm.shortnmae" splits into the cursor "ctm" and
                // the field "shortnmae". It is not enough that the view exists somewhere in the
                // catalog; this window must open it.
                const db::ViewDef* v = open.value(f.source.section('.', 0, 0).toLower());
                if (!v) fail(at, "source " + f.source + " is not a cursor of the window");
                else if (!viewHas(*v, f.source.section('.', 1))) fail(at, "no field " + f.source);
            }
            if (const db::ViewDef* v = open.value(f.list.view.toLower()))
                for (const QString& lf : f.list.fields)
                    if (!viewHas(*v, lf)) fail(at, "no field " + f.list.view + "." + lf);
            // A property that is not set comes back as an empty string, which picker() lets pass.
            picker(at, f.props.value("pshowform").toString());
            picker(at, f.button.picker);
        }
        // The columns are checked only when the grid's source was opened; an unknown source has
        // been reported above, and its columns would only repeat it.
        for (const fw::GridSpec& g : e.grids)
            if (const db::ViewDef* v = open.value(g.source.toLower()))
                for (const fw::ColumnSpec& c : g.columns) {
                    // A column made from its row names no field of the view.
                    if (!c.shown && !viewHas(*v, c.field)) fail(where + " " + g.name, "no field " + g.source + "." + c.field);
                    picker(where + " " + g.name, c.keyCell.value("pshowform").toString());
                }
        picker(where, e.query);
        picker(where, e.browse);
        // The list print is looked up among the window factories, not among the pickers as the
        // query and browse are.
        if (!e.listPrint.isEmpty() && !fw::hasWindowFactory(e.listPrint)) fail(where, "no window " + e.listPrint);
        // The query and browse windows answer a record of this register.
        const auto& d = fw::windowDeclarations();
        // A query that is not declared is passed over here, as picker() has already looked its
        // name up. The declarations are the program's own, even when check() was given a smaller
        // set.
        if (header && d.queries.contains(e.query.toLower()) && d.queries[e.query.toLower()].table != header->table)
            fail(where, e.query + " queries another table");
        // A browse of the document's lines answers the document they belong to.
        QStringList browsable;
        if (header) browsable << header->table;
        for (const QString& detail : e.details)
            if (const db::ViewDef* v = open.value(detail.toLower())) browsable << v->table;
        if (header && d.browses.contains(e.browse.toLower()) &&
            !browsable.contains(d.browses[e.browse.toLower()].table, Qt::CaseInsensitive))
            fail(where, e.browse + " browses another table");
    }

    // The columns are held against the table behind the view, not against the view's field list;
    // the picker's derived fields are allowed besides.
    void keyPicker(const fw::KeyPickerSpec& p) {
        const QString where = "key picker " + p.seek.name;
        const db::ViewDef* v = view(where, p.seek.view);
        if (!v) return;
        const db::TableDef* t = table(where, v->table);
        for (const fw::ColumnSpec& c : p.seek.columns) field(where, t, c.field, names(p.derived));
    }

    void query(const fw::QuerySpec& q) {
        const QString where = "query " + q.name;
        const db::TableDef* t = table(where, q.table);
        field(where, t, q.key);
        field(where, t, q.rangeField);
        for (const QString& o : q.order) field(where, t, o);
        picker(where, q.keyPicker);
        for (const fw::QueryCriterion& c : q.criteria) {
            field(where, t, c.field);
            picker(where, c.picker);
            // The key belongs to the table picked from, not to the table queried. An unknown pick
            // table gives one line, as field() is silent on null.
            if (!c.pickTable.isEmpty()) field(where, table(where, c.pickTable), c.pickKey);
        }
        picker(where, q.resultList);
        // The list shows the hits of this table, unless the query makes its own.
        if (const fw::ResultListSpec* l = fw::resultList(q.resultList); l && !q.rangeHits)
            for (const QString& f : fw::resultFields(*l)) field(where + " " + l->name, t, f);
    }

    // A sort must name a column the browse shows, derived ones included, so being a field of the
    // table is not enough.
    void browse(const fw::BrowseSpec& b) {
        const QString where = "browse " + b.name;
        const db::TableDef* t = table(where, b.table);
        QStringList shown;
        for (const fw::ColumnSpec& c : b.columns) {
            field(where, t, c.field, names(b.derived));
            shown << c.field;
        }
        for (const fw::SortChoice& s : b.sorts)
            if (!shown.contains(s.field, Qt::CaseInsensitive)) fail(where, "sorts by " + s.field + ", not a column");
    }

    void listPrint(const fw::ListPrintSpec& p) {
        const QString where = "list print " + p.name;
        const db::TableDef* t = table(where, p.table);
        field(where, t, p.key);
        field(where, t, p.textField);
        picker(where, p.picker);
        for (const fw::PrintChoice& c : p.choices) layout(where, c.layout);
    }
};

class Specs : public test::RuntimeTest {
protected:
    // Runs before each test, so both registrations must bear being repeated within one process.
    // The tests read the catalog and the declarations and need them filled first.
    void SetUp() override {
        RuntimeTest::SetUp();
        schema::registerDatabases();
        app::registerWindows();
    }
};

// A family with nothing in it would give no problems and pass unnoticed, so one known name of each
// is asked for before the walk.
TEST_F(Specs, EveryDeclaredWindowNamesWhatExists) {
    const fw::WindowDeclarations& d = fw::windowDeclarations();
    // The walk reaches every family.
    EXPECT_TRUE(d.entries.contains("ctm"));
    EXPECT_TRUE(d.keyPickers.contains("seekctm"));
    EXPECT_TRUE(d.queries.contains("ctmsfmt"));
    EXPECT_TRUE(d.browses.contains("lookctmbrs"));
    EXPECT_TRUE(d.listPrints.contains("pctm"));
    EXPECT_TRUE(d.adjusts.contains("scr_pctm"));
    Checker c;
    c.check(d);
    EXPECT_TRUE(c.problems.isEmpty()) << c.problems.join("\n").toStdString();
}

// Works on copies, so the program's declarations stay whole. Each of the seven mistakes goes
// through a different check.
TEST_F(Specs, AMisspeltNameIsFound) {
    fw::EntrySpec e = fw::windowDeclarations().entries.value("ctm");
    e.name = "ctmtypo";
    // The positions follow the order in which "ctm" declares its boxes; the one at 2 must be the
    // box whose list reads ctmkind_v, or the message expected below changes.
    e.fields[1].source = "ctm.shortnmae";
    e.fields[2].list.fields = {"ctmkind"};
    e.fields.push_back({.name = "Textx", .source = "sales.salesname"});
    e.fields[0].props["pshowform"] = "seekctmm";
    // Gives one line only: picker() reports the name, and the comparison of tables skips a query
    // that is not declared.
    e.query = "ctmsfmtt";
    e.listPrint = "pctmm";
    fw::ListPrintSpec p = fw::windowDeclarations().listPrints.value("pctm");
    p.choices[0].layout = "rpctmx";
    fw::WindowDeclarations d;
    d.entries.insert(e.name, e);
    d.listPrints.insert(p.name, p);
    Checker c;
    c.check(d);
    const QString all = c.problems.join("\n");
    for (const char* want : {"no field ctm.shortnmae", "no field ctmkind_v.ctmkind", "sales.salesname is not a cursor",
                             "no pick window seekctmm", "no pick window ctmsfmtt", "no window pctmm", "no layout rpt/rpctmx.rpt"})
        EXPECT_TRUE(all.contains(want)) << want << "\n" << all.toStdString();
    // The exact count also shows that the untouched rest of the window raises no false alarm and
    // that no mistake is told twice.
    EXPECT_EQ(c.problems.size(), 7) << all.toStdString();
}

TEST_F(Specs, TheProgramCarriesEveryLayoutAndProgramOfTheTree) {
    // A file added to rpt/ or prg/ but not to the resources would never reach a user.
    const QDir tree(QStringLiteral(ZV_SOURCE_DIR));
    QStringList inTree;
    for (const char* folder : {"rpt", "prg"})
        for (const QString& n : QDir(tree.absoluteFilePath(folder)).entryList(QDir::Files, QDir::Name))
            inTree << QString(folder) + "/" + n;
    // Both lists are sorted the same way, so the comparison depends on the names alone and fails
    // for a file too many on either side.
    inTree.sort();
    QStringList carried = app::defaultFiles();
    carried.sort();
    // Two empty lists would be equal, so a source folder that yields no files has to fail by
    // itself.
    EXPECT_FALSE(inTree.isEmpty());
    EXPECT_EQ(carried, inTree);
}

TEST_F(Specs, DefaultFilesAreWrittenWhereMissingAndAChangedFileIsKept) {
    const QString folder = dir.filePath("prog");
    QDir().mkpath(folder + "/rpt");
    QFile mine(folder + "/rpt/RPCTM.rpt");  // the user's own, under another case
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("mine");
    mine.close();

    const app::DefaultFilesResult first = app::installDefaultFiles(folder);
    EXPECT_TRUE(first.failed.isEmpty()) << first.failed.join("\n").toStdString();
    EXPECT_FALSE(first.written.contains("rpt/rpctm.rpt"));
    EXPECT_TRUE(first.written.contains("rpt/rpsup.rpt"));
    EXPECT_TRUE(first.written.contains("prg/stdrptexport.js"));
    // All but the one the user already had: the upper-case RPCTM.rpt must count as rpt/rpctm.rpt
    // even where the file system tells case apart.
    EXPECT_EQ(first.written.size(), app::defaultFiles().size() - 1);
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), "mine");
    mine.close();
    // Written files are the user's to change.
    QFile written(folder + "/rpt/rpsup.rpt");
    // QFile::copy out of Qt resources leaves a file read-only; a file written that way without
    // setting its permissions would fail here.
    EXPECT_TRUE(written.permissions() & QFile::WriteOwner);
    EXPECT_GT(written.size(), 0);

    // A file changed since is kept; a deleted one comes back.
    ASSERT_TRUE(written.open(QIODevice::WriteOnly | QIODevice::Truncate));
    written.write("changed");
    written.close();
    QFile::remove(folder + "/prg/stdrptexport.js");
    const app::DefaultFilesResult again = app::installDefaultFiles(folder);
    // Exactly the deleted file: neither the user's own layout nor the one changed above may be
    // listed as written.
    EXPECT_EQ(again.written, QStringList{"prg/stdrptexport.js"});
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "changed");
}

}  // namespace

// The adjust windows of the cash book, messaging and repairs, each as its window's
// own: the caption, the options in their order and, for a print's, its layout.
TEST_F(Specs, TheAdjustWindowsOfTheCashBookMessagingAndRepairsAreTheirWindowsOwn) {
    const QString screen = QStringLiteral("欄位名稱調整(Screen)");
    const QStringList entry{screen, screen};
    const QStringList print{QStringLiteral("報表格式調整(Report)"), screen, QStringLiteral("匯出程式調整(Export)")};
    struct Member {
        const char* name;
        QString caption;
        QStringList options;
        QString layout;  // a print's; empty for an entry window's
    };
    const QString kEntry = QStringLiteral("調整視窗"), kPrint = QStringLiteral("調整處理視窗");
    const Member members[] = {
        {"scr_cash", kEntry, entry, {}},
        {"scr_pcash", kPrint, print, "rpcash"},
        {"scr_pcashd", kPrint, print, "rpcashd"},
        {"scr_pcashdd", kPrint, print, "rpcashdd"},
        {"scr_pcashfmt", kPrint, print, "rpcashfmt"},
        {"scr_pcashio", kPrint, print, "rpcashio"},
        {"scr_pcashlist", kPrint, print, "rpcashlist"},
        {"scr_pchksign", kPrint, print, "rpchksign"},
        {"scr_pycashi", kPrint, print, "rpycashi"},
        {"scr_pycasho", kPrint, print, "rpycasho"},
        {"scr_wkmsg", kEntry, entry, {}},
        {"scr_wkregistry", kEntry, entry, {}},
        {"scr_pdwkmsg", kPrint, print, "rpdwkmsg"},
        {"scr_svevent", kEntry, entry, {}},
        {"scr_psvevent", kPrint, print, "rpsvevent"},
        {"scr_registry", kEntry, entry, {}},
        {"scr_pdaymsg", kPrint, print, "rpdaymsg"},
        {"scr_outrv", QStringLiteral("進廠維修單管理調整劃面"), {QStringLiteral("劃面欄位調整(Screen)"), screen}, {}},
    };
    const fw::WindowDeclarations& d = fw::windowDeclarations();
    for (const Member& m : members) {
        // Stops the test at a missing name, since the comparisons below would otherwise run on a
        // window that was never declared.
        ASSERT_TRUE(d.adjusts.contains(m.name)) << m.name;
        const fw::AdjustSpec& a = d.adjusts[m.name];
        EXPECT_EQ(a.caption, m.caption) << m.name;
        EXPECT_EQ(a.options, m.options) << m.name;
        EXPECT_EQ(a.print, !m.layout.isEmpty()) << m.name;
        // A print's window must have exactly one layout: with none or two the left side is empty
        // and differs from, say, "rpcash".
        EXPECT_EQ(a.layouts.size() == 1 ? a.layouts[0].layout : QString(), m.layout) << m.name;
    }
}
