// Every document and register window as the clerk opens it from the menu: after 新增
// the cursor is in the window's first box, so Enter there goes on through the form
// and saves nothing; after a button beside a box has done its work (a pick, a
// calendar, a keypad), the cursor is back in that box; after a delete, on the bar;
// an edit over what another workstation saved or deleted meanwhile is refused.
#include "app/menu.h"
#include "app/shell.h"

#include "framework/controls/cmdmenu.h"
#include "framework/document/entryform.h"
#include "framework/document/documentspec.h"
#include "framework/controls/fpointer.h"
#include "framework/controls/pickers.h"
#include "framework/controls/windowregistry.h"
#include "services/db/database.h"
#include "services/db/rows.h"
#include "services/runtime.h"
#include "services/settings.h"
#include "tests/app/apptest.h"
#include "tests/support/otherdesk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace zv;

namespace {

// Where the clerk's keys go: a box of the window's fields, never a button.
bool inABox(fw::EntryForm& f) {
    QWidget* w = QApplication::focusWidget();
    return w && f.form1()->isAncestorOf(w) && !qobject_cast<QAbstractButton*>(w) && w->isEnabled();
}

QString focusName() {
    QWidget* w = QApplication::focusWidget();
    if (!w) return QStringLiteral("(none)");
    return QString("%1 %2 in %3")
        .arg(w->metaObject()->className(), w->objectName(), w->parentWidget() ? w->parentWidget()->objectName() : QString());
}

class FirstBox : public test::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        setmark("1", 113, 1, "1");  // no "continue?" after a save
        // The add-ons on, as 精靈參數設定 switches them.
        for (int pos : {370, 386, 389, 95}) setmark("5", pos, 1, "1");
    }
    fw::EntryForm* open(const QString& name) { return test::openEntryWindow(name); }
    static void close(fw::EntryForm* f) {
        f->release();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

const char* const kWindows[] = {"rsalc",  "routp",     "retcar", "rcashin", "input", "inpback", "cashout",
                                "rcdebt", "rpunish",   "cash",   "preout",  "outrv", "wkmsg",   "ctmr",
                                "ctm",    "carcharge", "sup",    "driver",  "goods"};

TEST_F(FirstBox, AfterNewTheCursorIsInTheFirstBoxAndEnterSavesNothing) {
    int opened = 0;
    for (const char* name : kWindows) {
        SCOPED_TRACE(name);
        fw::EntryForm* f = open(name);
        if (!f) continue;
        ++opened;
        QAbstractButton* add = f->bar()->button(fw::CmdMenu::New);
        ASSERT_TRUE(add && add->isEnabled());
        // By a click, then as the bar's access key and a save's "continue" press it.
        for (int way = 0; way < 2; ++way) {
            if (way == 0) QTest::mouseClick(add, Qt::LeftButton);
            else f->bar()->click(fw::CmdMenu::New);
            QApplication::processEvents();
            ASSERT_EQ(f->condflag(), fw::kAdding);
            EXPECT_TRUE(inABox(*f)) << way << ": " << focusName().toStdString();
            if (QWidget* w = QApplication::focusWidget()) QTest::keyClick(w, Qt::Key_Return);
            QApplication::processEvents();
            EXPECT_EQ(f->condflag(), fw::kAdding) << way;  // nothing saved
            f->bar()->click(fw::CmdMenu::Undo);
            QApplication::processEvents();
        }
        close(f);
    }
    EXPECT_GE(opened, 15);
}

TEST_F(FirstBox, AButtonBesideABoxGivesTheCursorBackToTheBox) {
    int buttons = 0;
    for (const char* name : kWindows) {
        SCOPED_TRACE(name);
        fw::EntryForm* f = open(name);
        if (!f) continue;
        f->bar()->click(fw::CmdMenu::New);
        QApplication::processEvents();
        for (const fw::FieldSpec& field : f->spec().fields) {
            QAbstractButton* b = f->declaredButton(field.button.name);
            QWidget* box = f->control(field.name);
            if (!b || !box || !b->isVisible() || !b->isEnabled()) continue;
            if (auto* line = box->findChild<QLineEdit*>(); line && !qobject_cast<QLineEdit*>(box)) box = line;
            if (auto* combo = qobject_cast<QComboBox*>(box); combo && combo->lineEdit()) box = combo->lineEdit();
            if (!box->isEnabled() || box->focusPolicy() == Qt::NoFocus) continue;
            SCOPED_TRACE(field.button.name.toStdString());
            ++buttons;
            // The scroll area or another box had the focus before, as after a click elsewhere.
            f->bar()->button(fw::CmdMenu::Save)->setFocus(Qt::OtherFocusReason);
            QTest::mouseClick(b, Qt::LeftButton);
            QApplication::processEvents();
            if (f->condflag() != fw::kAdding) break;  // a button that ends the document
            EXPECT_EQ(QApplication::focusWidget(), box) << focusName().toStdString();
        }
        f->bar()->click(fw::CmdMenu::Undo);
        close(f);
    }
    EXPECT_GE(buttons, 10);
}

// The pickers a document declares on its own buttons (a customer, a supplier, a
// plate, a reservation query): closed with no choice, the cursor goes back to the
// box the choice would have filled, as after a choice.
TEST_F(FirstBox, APickerClosedWithNoChoiceGivesTheCursorBackToTheBoxItFills) {
    int pickers = 0;
    for (const char* name : kWindows) {
        SCOPED_TRACE(name);
        fw::EntryForm* opened = open(name);
        auto* f = qobject_cast<fw::DocumentForm*>(opened);
        if (!f) {
            if (opened) close(opened);
            continue;
        }
        f->bar()->click(fw::CmdMenu::New);
        QApplication::processEvents();
        for (const fw::PickerSpec& p : f->documentSpec().pickers) {
            if (p.window.isEmpty() || p.kind == fw::PickKind::Time) continue;
            const auto answer =
                std::find_if(p.answers.begin(), p.answers.end(), [](const fw::PickedAnswer& a) { return !a.field.isEmpty(); });
            const QString field = !p.focus.isEmpty() ? p.focus : answer != p.answers.end() ? answer->field : QString();
            QAbstractButton* b = f->declaredButton(p.button);
            if (field.isEmpty() || !b || !b->isVisible() || !b->isEnabled()) continue;
            QString boxName = field == f->spec().key ? QStringLiteral("Fgetkey1") : QString();
            for (const fw::FieldSpec& fs : f->spec().fields)
                if (boxName.isEmpty() && fs.source == f->spec().header + "." + field && fs.kind != fw::FieldKind::Lookup &&
                    fs.kind != fw::FieldKind::Label)
                    boxName = fs.name;
            QWidget* box = f->control(boxName);
            if (!box) continue;
            if (auto* line = box->findChild<QLineEdit*>(); line && !qobject_cast<QLineEdit*>(box)) box = line;
            if (!box->isEnabled() || box->focusPolicy() == Qt::NoFocus) continue;
            SCOPED_TRACE(p.button.toStdString());
            ++pickers;
            // The picker's window, closed by the clerk with nothing chosen.
            fw::registerPicker(p.window,
                               [](const QVariantList&, QWidget*) -> std::unique_ptr<fw::PickWindow> { return nullptr; });
            f->bar()->button(fw::CmdMenu::Save)->setFocus(Qt::OtherFocusReason);
            QTest::mouseClick(b, Qt::LeftButton);
            QApplication::processEvents();
            ASSERT_EQ(f->condflag(), fw::kAdding);
            EXPECT_EQ(QApplication::focusWidget(), box) << focusName().toStdString();
        }
        f->bar()->click(fw::CmdMenu::Undo);
        close(f);
    }
    EXPECT_GE(pickers, 5);
}

// A bare document of the window's own table, shown as the navigator's last.
bool storeAndShow(fw::EntryForm& f, const QString& key) {
    db::Cursor* h = f.session().cursor(f.bar()->ptablename);
    if (!h || !h->table()) return false;
    db::Database& db = *Runtime::instance().database();
    db::Transaction tx(db);
    db::appendRow(db, *h->table(), {f.bar()->pmainfield}, {key});
    tx.commit();
    if (fw::FPointer* p = f.pointer()) {
        p->end();
    } else {
        h->requery();
        h->goBottom();
        f.refresh();
    }
    QApplication::processEvents();
    return !h->eof();
}

// A delete shuts the whole bar while it asks and writes: by a click, by its key and
// from the bar's call, the cursor is back on the bar after it, never on a button of
// the form.
TEST_F(FirstBox, AfterADeleteTheCursorIsBackOnTheBar) {
    int deleted = 0;
    for (const char* name : kWindows) {
        SCOPED_TRACE(name);
        fw::EntryForm* f = open(name);
        if (!f) continue;
        QAbstractButton* del = f->bar()->button(fw::CmdMenu::Delete);
        for (int way = 0; way < 3; ++way) {
            SCOPED_TRACE(way);
            ASSERT_TRUE(storeAndShow(*f, QString("Z0000%1").arg(way)) && del->isEnabled());
            ui->answer(6);  // 是否確定刪除? Yes
            if (way == 0) {
                QTest::mouseClick(del, Qt::LeftButton);
            } else if (way == 1) {
                del->setFocus(Qt::TabFocusReason);
                QTest::keyClick(del, Qt::Key_Space);
            } else {
                f->bar()->button(fw::CmdMenu::Edit)->setFocus(Qt::TabFocusReason);
                f->bar()->click(fw::CmdMenu::Delete);
            }
            QApplication::processEvents();
            QApplication::processEvents();
            EXPECT_EQ(f->condflag(), fw::kIdle);
            QWidget* w = QApplication::focusWidget();
            EXPECT_TRUE(w && f->bar()->isAncestorOf(w) && w->isEnabled()) << focusName().toStdString();
            ++deleted;
        }
        close(f);
    }
    EXPECT_EQ(deleted, 3 * int(std::size(kWindows)));
}

// Two workstations on one document: A has it open for 修改 while B saves a change to
// it, or deletes it. A's save is refused, says why, keeps A in the document and
// leaves the stored row as B left it (or gone), in every document window.
TEST_F(FirstBox, AnEditOverWhatAnotherDeskSavedOrDeletedIsRefused) {
    const char* const documents[] = {"rsalc",   "routp",  "retcar",  "rcashin", "input", "inpback",
                                     "cashout", "rcdebt", "rpunish", "cash",    "outrv"};
    int refused = 0;
    for (const char* name : documents) {
        SCOPED_TRACE(name);
        fw::EntryForm* f = open(name);
        ASSERT_TRUE(f);
        for (const bool deleted : {false, true}) {
            SCOPED_TRACE(deleted ? "deleted" : "saved");
            const QString key = deleted ? QStringLiteral("Z00002") : QStringLiteral("Z00001");
            ASSERT_TRUE(storeAndShow(*f, key));
            const db::TableDef& table = *f->session().cursor(f->bar()->ptablename)->table();
            const QString mainField = f->bar()->pmainfield;
            const size_t atEdit = ui->shown.size();
            QTest::mouseClick(f->bar()->button(fw::CmdMenu::Edit), Qt::LeftButton);
            QApplication::processEvents();
            ASSERT_EQ(f->condflag(), fw::kEditing);
            ASSERT_TRUE(f->bar()->button(fw::CmdMenu::Save)->isEnabled()) << (ui->shown.size() > atEdit);
            // B's change: a text field of the document other than its number.
            QString changed = table.fieldIndex("remark") >= 0 ? QStringLiteral("remark") : QString();
            for (const db::FieldDef& fd : table.fields)
                if (changed.isEmpty() && fd.type == db::FieldType::Char && fd.name != mainField && fd.width >= 2)
                    changed = fd.name;
            ASSERT_FALSE(changed.isEmpty());
            const auto other = deleted ? std::function<void(db::Cursor&)>()
                                       : std::function<void(db::Cursor&)>([&](db::Cursor& c) { c.setValue(changed, "B"); });
            ASSERT_TRUE(test::otherDeskSaves(dir.path(), f->bar()->ptablename, key, other).ok);
            const QString stored =
                QString("SELECT count(*) || ' ' || ifnull(group_concat(%1 || _ver), '') FROM %2 WHERE %3 = '%4'")
                    .arg(changed, table.qualifiedName(), mainField, key);
            const QVariant before = Runtime::instance().database()->scalar(stored, {});
            // A's own change, typed meanwhile.
            f->session().cursor(f->bar()->ptablename)->setValue(changed, "A");
            const size_t shown = ui->shown.size();
            QTest::mouseClick(f->bar()->button(fw::CmdMenu::Save), Qt::LeftButton);
            // A save may write off the window thread: its word comes when the write is done.
            for (int i = 0; i < 500 && ui->shown.size() == shown; ++i) QTest::qWait(10);
            ASSERT_GT(ui->shown.size(), shown) << f->condflag();
            EXPECT_TRUE(ui->shown.back().text.endsWith(test::kChangedElsewhere)) << ui->shown.back().text.toStdString();
            EXPECT_EQ(f->condflag(), fw::kEditing);
            EXPECT_EQ(Runtime::instance().database()->scalar(stored, {}), before);
            EXPECT_EQ(before.toString().left(1), deleted ? "0" : "1");
            ++refused;
            f->bar()->click(fw::CmdMenu::Undo);
            QApplication::processEvents();
        }
        close(f);
    }
    EXPECT_EQ(refused, 2 * int(std::size(documents)));
}

}  // namespace
