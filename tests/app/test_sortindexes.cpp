// Every browse sort and every key picker of the program reads its rows through an
// index of its order: the statement each page runs, built as the window builds it,
// is held against SQLite's plan. A sort field without a tag of (field, key) fails
// here instead of sorting the whole register at every page a clerk reads.
#include "app/shell.h"
#include "framework/windows/browsewindow.h"
#include "framework/windows/keypickers.h"
#include "framework/controls/pickparts.h"
#include "framework/registry/windowdeclarations.h"
#include "schema/schema.h"
#include "services/db/database.h"
#include "services/runtime.h"

#include "tests/support/runtimefixture.h"

#include <QRegularExpression>

using namespace zv;

namespace {

db::Database& runtimeDatabase() { return *Runtime::instance().database(); }

QStringList queryPlanOf(const QString& sql, const QVariantList& params) {
    db::Statement s = runtimeDatabase().prepare("EXPLAIN QUERY PLAN " + sql);
    s.bindAll(params);
    QStringList lines;
    while (s.step()) lines << s.columnText(3);
    return lines;
}

// How a read goes wrong. A page (`Page`) must not read the table row by row nor
// sort what it read; a page from a value (`PageFrom`) nor read its index from the
// start either; the hits of a search (`Hits`) may be sorted, but neither the table
// nor an index of it may be read whole.
enum Read { Page, PageFrom, Hits };
QString faultOf(const fw::RowQuery& q, Read read) {
    QVariantList params;
    const QString sql = fw::rowsStatement(q, params, read != Hits);
    const QStringList plan = queryPlanOf(sql, params);
    const QRegularExpression scan("^SCAN (\\w+\\.)?" + q.table + "\\b", QRegularExpression::CaseInsensitiveOption);
    for (const QString& line : plan) {
        if (read != Hits && line.contains("TEMP B-TREE")) return "sorts: " + plan.join("; ");
        if (!scan.match(line).hasMatch()) continue;
        if (!line.contains("INDEX")) return "reads every row: " + plan.join("; ");
        if (read != Page) return "reads a whole index: " + plan.join("; ");
    }
    return {};
}

// The page after a row: as PagedRows reads it, after the sort values of that row.
fw::RowQuery nextPage(fw::RowQuery q) {
    q.limit = fw::PagedRows::kPage;
    for (int i = 0; i < q.order.size(); ++i) q.after << QStringLiteral("2024");
    q.after << 1;
    return q;
}

fw::RowQuery firstPage(fw::RowQuery q) {
    q.limit = fw::PagedRows::kPage;
    return q;
}

class SortIndexes : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        schema::registerDatabases();
        for (const QString& name : db::Catalog::global().databases())
            runtimeDatabase().ensureTables(*db::Catalog::global().database(name));
        app::registerWindows();
    }
};

}  // namespace

TEST_F(SortIndexes, EveryBrowseSortReadsItsPagesAndSeeksThroughAnIndex) {
    const fw::WindowDeclarations& d = fw::windowDeclarations();
    ASSERT_FALSE(d.browses.isEmpty());
    QStringList problems;
    int sorts = 0;
    for (const fw::BrowseSpec& b : d.browses) {
        for (int i = 0; i < b.sorts.size(); ++i, ++sorts) {
            const fw::RowQuery q = fw::browseQuery(b, i);
            // A name looked up in another table (the owner of a plate) has no index
            // of the browsed table to sort by: the sort reads the whole table.
            if (!q.orderExpression.isEmpty()) continue;
            fw::RowQuery seek = firstPage(q);
            seek.where << fw::Match{fw::Match::SortsFrom, q.order.first(), QStringLiteral("2024")};
            const QString where = b.name + " by " + b.sorts[i].field;
            for (const auto& [what, fault] :
                 {std::pair{"first page", faultOf(firstPage(q), Page)}, std::pair{"next page", faultOf(nextPage(q), PageFrom)},
                  std::pair{"quick seek", faultOf(seek, PageFrom)}})
                if (!fault.isEmpty()) problems << where + ", " + what + " " + fault;
        }
    }
    EXPECT_GT(sorts, 40);
    EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
}

TEST_F(SortIndexes, EveryKeyPickerReadsFromTheTypedKeyThroughAnIndex) {
    const fw::WindowDeclarations& d = fw::windowDeclarations();
    ASSERT_FALSE(d.keyPickers.isEmpty());
    QStringList problems;
    for (const fw::KeyPickerSpec& p : d.keyPickers) {
        for (const auto& [what, fault] : {std::pair{"all keys", faultOf(firstPage(fw::keyPickerQuery(p, {})), Page)},
                                          std::pair{"from a key", faultOf(firstPage(fw::keyPickerQuery(p, "A")), PageFrom)},
                                          std::pair{"next page", faultOf(nextPage(fw::keyPickerQuery(p, "A")), PageFrom)}})
            if (!fault.isEmpty()) problems << p.seek.name + ", " + what + " " + fault;
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
}

// A query window's search by one criterion: an equal code reads through the code's
// index, a text found anywhere in a field with a search index through that index.
TEST_F(SortIndexes, EveryQueryByACodeOrASearchableTextReadsOnlyItsHits) {
    const fw::WindowDeclarations& d = fw::windowDeclarations();
    ASSERT_FALSE(d.queries.isEmpty());
    QStringList problems;
    int checked = 0;
    for (const fw::QuerySpec& q : d.queries) {
        const db::TableDef* t = db::Catalog::global().table(q.table);
        ASSERT_TRUE(t) << q.table.toStdString();
        for (int i = 0; i < q.criteria.size(); ++i) {
            const fw::QueryCriterion& c = q.criteria[i];
            const bool searchable = t->searchable.contains(c.field, Qt::CaseInsensitive) &&
                                    (c.match == fw::Match::Contains || c.match == fw::Match::ContainsPadded);
            if (c.match != fw::Match::Equals && !searchable) continue;
            // A text sought in several fields at once has no one index to read.
            if (!c.orFields.isEmpty()) continue;
            QStringList typed(q.criteria.size());
            typed[i] = QStringLiteral("abcd");
            const QString fault = faultOf(fw::hitsQuery(q, typed), Hits);
            if (!fault.isEmpty()) problems << q.name + " by " + c.field + " " + fault;
            ++checked;
        }
    }
    EXPECT_GT(checked, 15);
    EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
}

// A database made before a tag took more fields, ordering or carried, gets the
// tag's index made again.
TEST_F(SortIndexes, ATagDeclaredWithMoreFieldsIsMadeAgainAtStart) {
    auto def = [](const QStringList& columns, const QStringList& carried = {}) {
        return db::DatabaseDef{"st",
                               {{"st",
                                 "tagprobe",
                                 {db::C("code", 5), db::C("name", 20), db::C("tel", 20)},
                                 {{"tagprobem", "name", columns, false, false, carried}}}},
                               {}};
    };
    auto indexed = [] {
        QStringList columns;
        db::Statement s =
            runtimeDatabase().prepare("SELECT name FROM pragma_index_info('tagprobe_tagprobem', 'st') ORDER BY seqno");
        while (s.step()) columns << s.columnText(0);
        return columns;
    };
    runtimeDatabase().ensureTables(def({"name"}));
    ASSERT_EQ(indexed(), QStringList{"name"});
    runtimeDatabase().ensureTables(def({"name", "code"}));
    EXPECT_EQ(indexed(), (QStringList{"name", "code"}));
    runtimeDatabase().ensureTables(def({"name", "code"}));  // nothing left to make
    EXPECT_EQ(indexed(), (QStringList{"name", "code"}));
    runtimeDatabase().ensureTables(def({"name", "code"}, {"tel"}));
    EXPECT_EQ(indexed(), (QStringList{"name", "code", "tel"}));
}
