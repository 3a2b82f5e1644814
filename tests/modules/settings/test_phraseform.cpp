/*
 * Drives the phrase entry window from New to Save and checks what reaches the tables. The fixture
 * creates the tables of each catalogued database and registers the maintenance windows, because
 * the test opens its window by name. The test then fills the header and line cursors directly and
 * reads the saved rows back with SQL.
 */
#include "framework/controls/cmdmenu.h"
#include "framework/document/entryform.h"
#include "framework/controls/windowregistry.h"
#include "modules/settings/maintenance.h"
#include "schema/schema.h"
#include "services/env.h"
#include "tests/support/runtimefixture.h"

#include <QLineEdit>

using namespace zv;

namespace {

class PhraseFormTest : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        schema::registerDatabases();
        for (const QString& name : db::Catalog::global().databases()) db().ensureTables(*db::Catalog::global().database(name));
        maintenance::registerWindows();
    }
    db::Database& db() { return *Runtime::instance().database(); }
};

TEST_F(PhraseFormTest, AGroupIsSavedWithItsKeyedLinesAndBlankOnesDropped) {
    auto* w = qobject_cast<fw::EntryForm*>(fw::openWindow("phrase", {10, 2}));
    ASSERT_NE(w, nullptr);
    w->bar()->click(fw::CmdMenu::New);
    EXPECT_EQ(w->headerCursor().date("datadate"), env().date("_xtoday"));
    auto* key = w->findChild<QLineEdit*>("Text1");
    ASSERT_NE(key, nullptr);
    w->headerCursor().setValue("phmstno", QStringLiteral("車況說明"));
    db::Cursor* lines = w->session().cursor("phrase_v");
    ASSERT_NE(lines, nullptr);
    // The middle text is nothing but blanks, so three appended lines should leave two rows.
    for (const char* text : {"scratch on the door", "   ", "full tank"}) {
        lines->append();
        lines->setValue("phrasename", QString::fromUtf8(text));
    }
    ui->answer(kYes);
    w->bar()->click(fw::CmdMenu::Save);
    EXPECT_EQ(db().scalar("SELECT count(*) FROM st.phrase WHERE phmstno = ?1", {QStringLiteral("車況說明")}).toInt(), 2);
    // The dropped line leaves no gap: the kept ones are numbered 1 and 2, and the header's imaxno
    // ends at 2, the highest number given.
    EXPECT_EQ(db().scalar("SELECT group_concat(pkno, ',') FROM (SELECT pkno FROM st.phrase ORDER BY pkno)").toString(), "1,2");
    EXPECT_EQ(db().scalar("SELECT imaxno FROM st.phmst").toInt(), 2);
    w->release();
}

}  // namespace
