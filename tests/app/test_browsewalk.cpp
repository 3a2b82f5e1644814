// Every browse window of the program, and every document window that keeps its
// record when a browse chooses nothing, over rows of their own: a quick seek past the
// last key leaves no row current and hands back blanks, and a browse left without
// a choice leaves the window on the record it showed.
#include "app/shell.h"

#include "framework/controls/cursorgrid.h"
#include "framework/controls/fpointer.h"
#include "framework/controls/showgrid.h"
#include "framework/registry/windowdeclarations.h"
#include "framework/controls/windowregistry.h"
#include "framework/windows/browsewindow.h"
#include "framework/document/entryform.h"
#include "schema/schema.h"
#include "services/db/database.h"
#include "services/env.h"
#include "services/runtime.h"
#include "services/settings.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/tablerows.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>

using namespace zv;

namespace {

// Starts the program's databases and windows for each test and offers two helpers: one fills a
// declared table with numbered keys, the other presses Return in a widget. The tests take their
// cases from the window declarations, so a newly declared window is covered without a change here.
class BrowseWalk : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        app::prepareDatabases();
        test::createDeclaredDatabases();
        app::registerWindows();
        setmark("5", 389, 1, "1");  // the repair add-on
    }
    // `n` rows of a declared table keyed "0001" on in its field `key`, the rest empty.
    static bool fill(const QString& table, const QString& key, int n) {
        const db::TableDef* t = db::Catalog::global().table(table);
        // False means the table cannot take these keys: it is not declared, lacks the field, or
        // the field is not text of at least 4 places. The browse test skips such a window, the
        // entry test fails on it.
        if (!t || t->fieldIndex(key) < 0 || t->field(key).type != db::FieldType::Char || t->field(key).width < 4) return false;
        db::Database& db = *Runtime::instance().database();
        db::Transaction tx(db);
        // Padding with zeros makes text order equal number order: 2 becomes "0002" and sorts
        // before "0010".
        for (int i = 1; i <= n; ++i) db::appendRow(db, *t, {key}, {QString::number(i).rightJustified(4, '0')});
        tx.commit();
        return true;
    }
    static void enter(QWidget* w) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QApplication::sendEvent(w, &press);
        QApplication::processEvents();
    }
};

TEST_F(BrowseWalk, ASeekPastTheLastKeyLeavesNoRowAndHandsBackBlanksInEveryBrowse) {
    int walked = 0;
    for (const fw::BrowseSpec& b : fw::windowDeclarations().browses) {
        SCOPED_TRACE(b.name.toStdString());
        if (b.columns.isEmpty() || b.variable.isEmpty() || !fill(b.table, b.columns.first().field, 250)) continue;
        // Stays -1 if the dialog never comes up, so the check for 0 below fails instead of passing
        // unnoticed.
        int current = -1;
        // The steps are registered before runBrowse, which brings up the dialog they act on.
        ui->onDialog(b.name, [&](QDialog& d) {
            d.show();
            QApplication::processEvents();
            auto* seek = d.findChild<QLineEdit*>("Text1");
            seek->setText("~");  // sorts after every key
            enter(seek);
            // Several rounds, so that events posted while others are handled are also delivered
            // before the row is read.
            for (int i = 0; i < 5; ++i) QApplication::processEvents();
            fw::ShowGrid* g = d.findChild<fw::ShowGrid*>();
            current = g->grid()->currentRowNumber();
            // OK is pressed with no row current, the case in which a stale key could be handed
            // back.
            g->okButton()->click();
            return d.result();
        });
        fw::StdForm caller("browsewalk", QStringLiteral("瀏覽"), false);
        EXPECT_TRUE(fw::runBrowse(b.name, caller).trimmed().isEmpty());
        EXPECT_EQ(current, 0);
        ++walked;
    }
    // Windows without columns, variable or a fillable table are skipped; the lower limit keeps the
    // test from passing with hardly any walked.
    EXPECT_GE(walked, 10);
}

TEST_F(BrowseWalk, ABrowseThatChoosesNothingLeavesTheWindowOnItsRecord) {
    QStringList walked;
    for (const fw::EntrySpec& e : fw::windowDeclarations().entries) {
        if (!e.stayWhenNoneChosen || e.browse.isEmpty()) continue;
        SCOPED_TRACE(e.name.toStdString());
        const db::ViewDef* v = db::Catalog::global().view(e.header);
        ASSERT_TRUE(v);
        // The rows go into the table behind the header view, since the declaration names the view
        // and not the table.
        ASSERT_TRUE(fill(v->table, e.key, 3));
        auto* form = qobject_cast<fw::EntryForm*>(fw::openWindow(e.name, {}));
        ASSERT_TRUE(form);
        form->navigator()->next();
        QApplication::processEvents();
        const QString shown = form->headerCursor().text(e.key);
        // The window must show a real key first; comparing two blanks afterwards would prove
        // nothing.
        ASSERT_FALSE(shown.trimmed().isEmpty());
        ui->onDialog(e.browse, [](QDialog& d) {
            d.findChild<fw::ShowGrid*>()->cancelButton()->click();
            return d.result();
        });
        form->navigator()->browse();
        QApplication::processEvents();
        EXPECT_EQ(form->headerCursor().text(e.key), shown);
        walked << e.name;
        form->release();
        // processEvents() does not carry out deferred deletions, so they are forced here, before
        // the next window of the walk opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Names one window that must be among those walked, and prints the whole list when it is not.
    EXPECT_TRUE(walked.contains("outrv")) << walked.join(" ").toStdString();
    EXPECT_GE(walked.size(), 8);
}

}  // namespace
