// The phrase pick windows: the picker over every phrase from a code on, answering
// the phrase at its full width, and the list of a box's phrases, answering it
// trimmed; both where their caller places them.
#include "framework/controls/cursorgrid.h"
#include "framework/controls/phrases.h"
#include "framework/controls/pickers.h"
#include "framework/controls/showgrid.h"
#include "framework/controls/stdforms.h"
#include "schema/schema.h"
#include "schema/st/st.h"
#include "services/db/rows.h"
#include "services/db/database.h"
#include "services/text.h"
#include "tests/support/runtimefixture.h"

#include <QApplication>
#include <QToolButton>

using namespace zv;
using namespace zv::test;

namespace {

// Three phrases in three groups, so both ways of narrowing show: from code B on leaves B2 and C3,
// and the two groups asked for leave A1 and B2. The host form plays the caller, and its session
// carries the list that lookphrase shows.
class PhrasePickers : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        schema::registerDatabases();
        db::Database& db = *Runtime::instance().database();
        db.ensureTables(*db::Catalog::global().database("st"));
        db::Transaction t(db);
        const char* rows[][3] = {{"A1", "靠窗座位", "備註片語"}, {"B2", "兒童座椅", "共用片語"}, {"C3", "加裝行李架", "其他"}};
        for (const auto& r : rows)
            db::appendRow(db, schema::stTable("phrase"), {"phraseno", "phrasename", "phmstno"},
                          {QString::fromUtf8(r[0]), QString::fromUtf8(r[1]), QString::fromUtf8(r[2])});
        t.commit();
        host = std::make_unique<fw::StdForm>("host", "host", true);
    }
    void TearDown() override {
        // The form goes before the runtime it was built on is torn down.
        host.reset();
        RuntimeTest::TearDown();
    }
    // Runs a window with the arguments; notes what it lists, where it stands and its
    // headings, and picks row `row` (0: cancels).
    QString run(const QString& name, const QVariantList& args, int row) {
        // Registered before runPick, since the handler runs while that call is still in progress.
        // It fills listed, headings and at, which the tests read once run has returned.
        ui->onDialog(name, [this, row](QDialog& d) {
            auto* g = d.findChild<fw::ShowGrid*>();
            auto* m = g->grid()->cursorModel();
            listed.clear();
            // Column 1 is the phrase code and column 0 the phrase text, as the headings show.
            for (int r = 0; r < m->rowCount(); ++r) listed << m->index(r, 1).data().toString().trimmed();
            headings = m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString() + "|" +
                       m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString();
            at = d.pos();
            // Rows count from 1 here, which leaves 0 free to mean cancel.
            if (row) g->grid()->activate(row, 1);
            (row ? g->okButton() : g->cancelButton())->click();
            return d.result();
        });
        return fw::runPick(name, args, host.get()).toString();
    }
    std::unique_ptr<fw::StdForm> host;
    QStringList listed;
    QString headings;
    QPoint at;
};

TEST_F(PhrasePickers, ThePickerListsEveryGroupFromTheCodeOnAndAnswersTheWholeField) {
    const QString answer = run("seekphra", {"B", 5, 20}, 1);
    EXPECT_EQ(listed, (QStringList{"B2", "C3"}));
    EXPECT_EQ(headings, QStringLiteral("片  語  內  容|代號"));
    // The answer keeps its padding: four characters of two Big5 bytes each take 8 columns, and
    // blanks fill the other 52.
    EXPECT_EQ(text::big5Width(answer), 60);
    EXPECT_EQ(answer.trimmed(), QStringLiteral("兒童座椅"));
    const QFontMetrics fm(QApplication::font());
    // The last two arguments are a row and a column in character cells: 5 and 20 become y = 5 font
    // heights and x = 20 average character widths.
    EXPECT_EQ(at, QPoint(20 * fm.averageCharWidth(), 5 * fm.height()));
    // An empty code starts at the first phrase, so all three are listed, and cancelling answers
    // kNoShow instead of a phrase.
    EXPECT_EQ(run("seekphra", {"", 5, 20}, 0), fw::kNoShow);
    EXPECT_EQ(listed.size(), 3);
}

TEST_F(PhrasePickers, TheListShowsTheCallersPhrasesAndAnswersThePhraseTrimmed) {
    // Must come before the window runs: it puts the phrases of both groups into the host's
    // session, and run passes that same host as the caller. C3 belongs to neither group and stays
    // out.
    fw::phraseList(host->session(), "plist", QStringLiteral("備註片語"), QStringLiteral("共用片語"));
    const QString answer = run("lookphrase", {QStringLiteral("typed"), 3, 10}, 2);
    EXPECT_EQ(listed, (QStringList{"B2", "A1"}));  // in phrase order
    EXPECT_EQ(headings, QStringLiteral("片      語       內        容|片語代號"));
    // Row 2 in that order is A1, and its text comes back without the padding that seekphra keeps.
    EXPECT_EQ(answer, QStringLiteral("靠窗座位"));
    const QFontMetrics fm(QApplication::font());
    EXPECT_EQ(at, QPoint(10 * fm.averageCharWidth(), 3 * fm.height()));
}

}  // namespace
