// What every register shares, for the supplier, driver, staff and goods registers:
// the pick list over its numbers from a start value, a number another workstation
// took meanwhile refused inside the save, and a record another workstation changed
// since it was read not overwritten; either way the window keeps what was typed.
#include "partnersfixture.h"

#include "framework/controls/cmdmenu.h"
#include "framework/document/entryform.h"
#include "framework/controls/pickers.h"
#include "framework/controls/showgrid.h"
#include "framework/controls/stdforms.h"
#include "framework/controls/windowregistry.h"

#include <QApplication>

using namespace zv;
using namespace zv::test;

namespace {

// Puts four registers through the same trials, each described by one row that names its window,
// table, key, text field and pick list. SetUp gives every table the keys K1, K3 and K5, and the
// tests loop over the rows, so a rule is checked in the same words for each register. Conflicts
// are staged by writing to the table with plain SQL while a form holds its own entry; the form's
// Save must then refuse, stay in its state and leave the other row alone. Each round ends with
// Undo and close, so that the next register starts with no window left over.
class RegisterRules : public PartnersTest {
protected:
    struct Register {
        const char* name;
        QVariantList args;
        QString table, key, text;  // the table, its key and a text field of it
        QString picker;            // the pick list other windows open on its numbers
    };
    // A further register is covered by adding a row here: SetUp fills its table and all three
    // tests take it in. Its window must be an EntryForm, as open() casts to that.
    static const std::vector<Register>& registers() {
        static const std::vector<Register> r = {{"sup", {7, 4}, "sup", "supno", "supname", "seeksup"},
                                                {"driver", {7, 5}, "driver", "driverno", "drname", "seekdriver"},
                                                {"sales", {8, 5}, "sales", "salesno", "salesname", "seeksales"},
                                                {"goods", {7, 6}, "goods", "goodno", "goodname", "seekgood"}};
        return r;
    }
    fw::EntryForm* open(const Register& r) {
        auto* f = qobject_cast<fw::EntryForm*>(fw::openWindow(r.name, r.args));
        f->show();
        f->activateWindow();
        QApplication::processEvents();
        return f;
    }
    // The events are run after the click, so that what it queued is done before a test reads the
    // form.
    static void click(fw::EntryForm* f, fw::CmdMenu::Button b) {
        f->bar()->click(b);
        QApplication::processEvents();
    }
    // release() leaves the deletion to a deferred event, which is sent here because no event loop
    // runs between the rounds.
    static void close(fw::EntryForm* f) {
        f->release();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void SetUp() override {
        PartnersTest::SetUp();
        setting("1", 113, "1");  // no "continue?" question after a save
        // The gaps matter: K2 is both a start value that is not on file and a free number for a
        // new entry.
        for (const Register& r : registers())
            exec(QString("INSERT INTO st.%1 (%2, %3) VALUES ('K1', 'first'), ('K3', 'third'), ('K5', 'fifth')")
                     .arg(r.table, r.key, r.text));
    }
};

TEST_F(RegisterRules, EachRegistersPickerListsFromTheStartValueAndAnswersThePick) {
    fw::StdForm host("host", "host", false);
    for (const Register& r : registers()) {
        SCOPED_TRACE(r.name);
        QStringList listed;
        onDialog(r.picker, [&listed](QDialog& d) {
            auto* g = d.findChild<fw::ShowGrid*>();
            const QAbstractItemModel* m = g->grid()->model();
            // The key's column differs from list to list, so all cells are searched. The texts are
            // first, third and fifth, so a cell that starts with K is a key.
            for (int row = 0; row < m->rowCount(); ++row)
                for (int col = 0; col < m->columnCount(); ++col)
                    if (m->index(row, col).data().toString().trimmed().startsWith('K'))
                        listed << m->index(row, col).data().toString().trimmed();
            // Row 2 of a list that starts at K3 is K5, the answer expected from the pick below.
            g->grid()->activate(2, 1);
            g->okButton()->click();
        });
        // K2 is not on file, so the list begins with the next key, K3, and leaves out K1.
        EXPECT_EQ(fw::runPick(r.picker, {"K2", 5, 20}, &host).toString().trimmed(), "K5");
        EXPECT_EQ(listed, (QStringList{"K3", "K5"}));
        // Row 0 leaves the list without a choice, which the caller sees as kNoShow and not as an
        // empty text.
        pickRow(r.picker, 0);
        EXPECT_EQ(fw::runPick(r.picker, {"K2", 5, 20}, &host).toString().trimmed(), fw::kNoShow);
    }
}

TEST_F(RegisterRules, ANumberTakenMeanwhileIsRefusedAndTheEntryKept) {
    for (const Register& r : registers()) {
        SCOPED_TRACE(r.name);
        fw::EntryForm* f = open(r);
        click(f, fw::CmdMenu::New);
        f->storeValue(r.table + "." + r.key, "K2");
        f->storeValue(r.table + "." + r.text, "mine");
        f->refresh();
        // Written only after the form holds K2 as its own new number, so the clash first exists at
        // the save.
        exec(QString("INSERT INTO st.%1 (%2, %3) VALUES ('K2', 'theirs')").arg(r.table, r.key, r.text));
        click(f, fw::CmdMenu::Save);
        EXPECT_TRUE(lastMessage().contains(QStringLiteral("此編號已存在檔內"))) << lastMessage().toStdString();
        EXPECT_EQ(f->condflag(), fw::kAdding);
        EXPECT_EQ(f->headerCursor().text(r.text).trimmed(), "mine");
        // A count of 1 shows that the refused save added no second K2 beside the other
        // workstation's row.
        EXPECT_EQ(scalar(QString("SELECT count(*) FROM st.%1 WHERE %2 = 'K2'").arg(r.table, r.key)).toInt(), 1);
        // Undo would throw away a typed entry and asks first; the yes is registered before the
        // click.
        ui->answer(kYes);
        click(f, fw::CmdMenu::Undo);
        close(f);
    }
}

TEST_F(RegisterRules, ARecordChangedElsewhereSinceItWasReadIsNotOverwritten) {
    for (const Register& r : registers()) {
        SCOPED_TRACE(r.name);
        fw::EntryForm* f = open(r);
        // The form reads K1 here, before the row is changed behind it, which makes its copy the
        // older one.
        f->showRecord("K1");
        click(f, fw::CmdMenu::Edit);
        ASSERT_EQ(f->condflag(), fw::kEditing);
        f->storeValue(r.table + "." + r.text, "mine");
        f->refresh();
        exec(QString("UPDATE st.%1 SET %2 = 'theirs' WHERE %3 = 'K1'").arg(r.table, r.text, r.key));
        click(f, fw::CmdMenu::Save);
        EXPECT_TRUE(lastMessage().contains(QStringLiteral("資料已被其他工作站修改或刪除"))) << lastMessage().toStdString();
        EXPECT_EQ(f->condflag(), fw::kEditing);
        // Read from the table: the other workstation's text must stand, while the form goes on
        // editing.
        EXPECT_EQ(scalar(QString("SELECT %1 FROM st.%2 WHERE %3 = 'K1'").arg(r.text, r.table, r.key)).toString().trimmed(),
                  "theirs");
        ui->answer(kYes);
        click(f, fw::CmdMenu::Undo);
        close(f);
    }
}

}  // namespace
