// The phrase library in use: phrases entered in the phrase window are picked into
// a register's box by a double-click, after what the box holds.
#include "modules/partners/sup.h"
#include "modules/partners/windows.h"
#include "modules/settings/maintenance.h"

#include "framework/controls/cmdmenu.h"
#include "framework/document/entryform.h"
#include "framework/controls/showgrid.h"
#include "framework/controls/windowregistry.h"
#include "services/db/cursor.h"
#include "services/env.h"
#include "services/settings.h"
#include "tests/support/databases.h"
#include "tests/support/runtimefixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>

using namespace zv;

namespace {

// The library is filled through the phrase window itself, not with SQL, so the test covers the
// whole way from entry to use in another form.
class PhraseUse : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        test::makeDatabases();
        maintenance::registerWindows();
        partners::registerWindows();
        setmark("1", 106, 1, "1");  // the phrase list of the box's group
        setmark("1", 113, 1, "1");  // no "continue?" question after a save
    }
    // A group of phrases entered through the phrase window.
    void enter(const QString& group, const QStringList& phrases) {
        auto* w = qobject_cast<fw::EntryForm*>(fw::openWindow("phrase", {10, 2}));
        // A fatal assertion in a helper returns from the helper alone; the calling test still goes
        // on.
        ASSERT_NE(w, nullptr);
        w->bar()->click(fw::CmdMenu::New);
        w->headerCursor().setValue("phmstno", group);
        db::Cursor* lines = w->session().cursor("phrase_v");
        for (const QString& p : phrases) {
            lines->append();
            lines->setValue("phrasename", p);
        }
        ui->answer(kYes);
        w->bar()->click(fw::CmdMenu::Save);
        w->release();
        // Carries out pending deferred deletions now, as no event loop turns between two calls of
        // enter, each of which opens the phrase window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void doubleClick(QWidget* w) {
        // Sent straight to the widget and handled before sendEvent returns, so the test can check
        // the result on the next line.
        QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(4, 4), w->mapToGlobal(QPointF(4, 4)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
};

TEST_F(PhraseUse, APhraseOfTheBoxsGroupIsPickedByADoubleClick) {
    enter(QStringLiteral("備註片語"), {QStringLiteral("月底結帳"), QStringLiteral("貨到付款")});
    // A phrase of another group, there to show that the remark box does not list it.
    enter(QStringLiteral("車況說明"), {QStringLiteral("左前刮傷")});
    Runtime::instance().database()->exec("INSERT INTO st.sup (supno, supname) VALUES ('S001', 'Bolt Co')");

    auto* f = qobject_cast<fw::EntryForm*>(partners::openSupplierForm({7, 4}));
    ASSERT_NE(f, nullptr);
    f->show();
    f->activateWindow();
    QApplication::processEvents();
    f->bar()->click(fw::CmdMenu::Edit);
    auto* remark = f->findChild<QPlainTextEdit*>("Textget1");
    ASSERT_NE(remark, nullptr);
    // Text already in the box, so the result tells appending (請貨到付款) from replacing (貨到付款).
    remark->setPlainText(QStringLiteral("請"));
    QStringList listed;
    // Set up before the double-click, which runs the list window to its end inside the event. The
    // handler can therefore fill the local listed by reference.
    ui->onDialog("lookphrase", [&listed](QDialog& d) {
        auto* g = d.findChild<fw::ShowGrid*>();
        const QAbstractItemModel* m = g->grid()->model();
        for (int r = 0; r < m->rowCount(); ++r) listed << m->index(r, 0).data().toString().trimmed();
        // indexOf counts from 0 and activate from 1: 貨到付款 is at index 1, so row 2 is picked.
        g->grid()->activate(listed.indexOf(QStringLiteral("貨到付款")) + 1, 1);
        g->click(fw::ShowGrid::Pick);
        return d.result();
    });
    // A QPlainTextEdit gets its mouse events through its viewport, so the event goes there and not
    // to the edit itself.
    doubleClick(remark->viewport());
    EXPECT_EQ(listed, (QStringList{QStringLiteral("月底結帳"), QStringLiteral("貨到付款")}));  // its group's, not the others
    EXPECT_EQ(remark->toPlainText(), QStringLiteral("請貨到付款"));
    f->bar()->click(fw::CmdMenu::Save);
    // Read back from the table to show that the picked text counts as an edit and is saved;
    // trimmed, so padding in the stored field does not matter.
    EXPECT_EQ(Runtime::instance().database()->scalar("SELECT rem FROM st.sup WHERE supno = 'S001'").toString().trimmed(),
              QStringLiteral("請貨到付款"));
    f->release();
}

}  // namespace
