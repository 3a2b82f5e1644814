// The supplier, driver and staff registers through their widgets: opening, the
// creation and hire dates, the address keys, copy, query and browse with no
// choice, the save rules, and the driver's record lock between two holders.
#include "partnersfixture.h"

#include "framework/controls/keyfields.h"
#include "modules/partners/recordlock.h"
#include "modules/partners/staff.h"
#include "modules/partners/sup.h"

#include "services/env.h"
#include "services/runtime.h"

#include <QApplication>
#include <QPushButton>
#include <QToolButton>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zv;
using namespace zv::test;
using partners::PersonForm;
using partners::SupplierForm;

namespace {

// Fixture for the supplier, driver and staff registers. Each test opens a form on the rows
// inserted here, presses its buttons through click() and compares the form's cursor, the call
// flags in the environment or the table itself. Forms left in window or other are deleted at the
// end.
class Masters : public PartnersTest {
protected:
    void SetUp() override {
        PartnersTest::SetUp();
        setting("1", 113, "1");  // no "continue?" question after a save
        // S001 has only a factory address, so there are blanks for the address keys to fill. S002
        // differs from it in each of these columns, so a copy shows which ones were taken over.
        exec(
            "INSERT INTO st.sup (supno, supname, addressr, addressc, addresss, areano, curtype) VALUES "
            "('S001', ?, '', '', ?, '100', 'NTD'), ('S002', 'Bolt Co', 'A1', 'A2', 'A3', '220', 'USD')",
            {QStringLiteral("大同零件"), QStringLiteral("桃園工廠")});
        exec("INSERT INTO st.driver (driverno, drname) VALUES ('D001', 'Amy'), ('D002', 'Ben'), ('D003', 'Cal')");
        exec("INSERT INTO st.sales (salesno, salesname) VALUES ('E001', 'Eve'), ('E002', 'Fay')");
    }
    void TearDown() override {
        // Deleting null does nothing, so a test uses only the pointers it needs. A form that has
        // closed or been deleted must not stay in either of them.
        delete other;
        delete window;
        PartnersTest::TearDown();
    }
    // Gives the form a fixed size, activates it and lets pending events run, so that focus and
    // keys work. T has to be the form's real class, because the cast result is used straight away.
    template <class T>
    T* show(QWidget* w) {
        auto* t = qobject_cast<T*>(w);
        t->resize(1000, 700);
        t->activateWindow();
        QApplication::processEvents();
        return t;
    }
    // Keeps the form in window, so a test that closes it has to clear the pointer.
    SupplierForm* supplier(const QVariantList& args = {7, 4}) {
        window = show<SupplierForm>(partners::openSupplierForm(args));
        return static_cast<SupplierForm*>(window);
    }
    // Unlike supplier(), this and staff() do not store the form. The test puts it into window or
    // other, or closes it itself.
    PersonForm* driver(const QVariantList& args = {7, 5}) { return show<PersonForm>(partners::openDriverForm(args)); }
    PersonForm* staff(const QVariantList& args = {8, 5}) { return show<PersonForm>(partners::openStaffForm(args)); }
    // Takes the key field's name from the form's own description, so it works for all three
    // registers.
    static QString shownKey(fw::EntryForm* f) { return f->headerCursor().text(f->spec().key); }
    static void click(fw::EntryForm* f, fw::CmdMenu::Button b) {
        f->bar()->click(b);
        QApplication::processEvents();
    }

    fw::EntryForm* window = nullptr;
    // A second form, for the test where two of them want the same record.
    fw::EntryForm* other = nullptr;
};

// ---------------------------------------------------------------- supplier

TEST_F(Masters, SupplierOpensOnItsCallersRecordAndCloseClearsTheCallFlags) {
    struct Case {
        QVariantList args;
        QString shown, message;
    };
    // The third argument is the supplier to open and the fourth ends up in pmsgtno. An unknown
    // number falls back to the first record, S001.
    const Case cases[] = {
        {{7, 4}, "S001", ""},
        {{3, 3, "S002"}, "S002", ""},
        {{7, 4, "S002", "M0009"}, "S002", "M0009"},
        {{7, 4, "S002", ""}, "S002", ""},
        {{7, 4, "NOBODY"}, "S001", ""},
    };
    for (const Case& c : cases) {
        // Set beforehand, so that the zero after Close shows it was really cleared.
        env().set("_xCallids2", 1);
        SupplierForm* f = supplier(c.args);
        EXPECT_EQ(shownKey(f), c.shown);
        EXPECT_EQ(f->pmsgtno, c.message);
        EXPECT_EQ(env().number("_xTelstatus").toInt64(), 1);
        click(f, fw::CmdMenu::Close);
        EXPECT_EQ(env().number("_xTelstatus").toInt64(), 0);
        EXPECT_EQ(env().number("_xCallids2").toInt64(), 0);
        window = nullptr;
        // Deletions posted with deleteLater are not carried out by processEvents, so they are sent
        // here before the next form opens. The pointer was cleared first, so TearDown does not
        // touch a form that is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(Masters, SupplierNewDatesTodayAndSaveRestampsWithTheSetting) {
    SupplierForm* f = supplier();
    click(f, fw::CmdMenu::New);
    // The tests run with 20 May 2024 as today.
    EXPECT_EQ(f->supplier().date("datadate"), QDate(2024, 5, 20));
    EXPECT_TRUE(f->addressButton(SupplierForm::Factory)->isEnabled());
    click(f, fw::CmdMenu::Save);  // no number
    EXPECT_EQ(lastMessage(), QStringLiteral("廠商代號無法為空白,故不可存檔"));
    // A refused save leaves the form in adding mode, so the clerk's entries are kept; the undo
    // below is needed to get out of it.
    EXPECT_EQ(f->condflag(), fw::kAdding);
    click(f, fw::CmdMenu::Undo);

    // An old date makes the restamping visible: 2020-01-01 must become today, although nothing
    // else in the record changes between Edit and Save.
    exec("UPDATE st.sup SET datadate = '2020-01-01' WHERE supno = 'S001'");
    setting("1", 257, "1");
    // The row was changed behind the form's back, so it is shown again before editing.
    f->showRecord("S001");
    click(f, fw::CmdMenu::Edit);
    click(f, fw::CmdMenu::Save);
    EXPECT_EQ(scalar("SELECT datadate FROM st.sup WHERE supno = 'S001'").toString(), "2024-05-20");
    // The address buttons work only while a record is being added or changed, and the save has
    // ended that.
    EXPECT_FALSE(f->addressButton(SupplierForm::Factory)->isEnabled());
}

TEST_F(Masters, SupplierAddressKeysCopyAmongTheThreeAddresses) {
    SupplierForm* f = supplier();
    // The address keys are tried on a record that is being changed.
    click(f, fw::CmdMenu::Edit);
    // F4 in the factory box fills the blank invoice and company addresses.
    f->addressBox(SupplierForm::Factory)->setFocus();
    key(f->addressBox(SupplierForm::Factory), Qt::Key_F4);
    EXPECT_EQ(f->supplier().text("addressr"), QStringLiteral("桃園工廠"));
    EXPECT_EQ(f->supplier().text("addressc"), QStringLiteral("桃園工廠"));
    // With a different factory address the next key has something to replace, as the other two
    // boxes are no longer blank.
    f->storeValue("sup.addresss", QStringLiteral("新竹廠"));
    f->refresh();
    // F4 above filled blank addresses, while F7 overwrites one that already has text.
    key(f->addressBox(SupplierForm::Invoice), Qt::Key_F7);  // the factory's over it
    EXPECT_EQ(f->supplier().text("addressr"), QStringLiteral("新竹廠"));
    key(f->addressBox(SupplierForm::Invoice), Qt::Key_F8);  // past the addresses: nothing
    key(f->addressBox(SupplierForm::Invoice), Qt::Key_F3);  // no save here
    EXPECT_EQ(f->supplier().text("addressr"), QStringLiteral("新竹廠"));
    // Still editing, so F3 did not save the record from inside the address box.
    EXPECT_EQ(f->condflag(), fw::kEditing);
}

TEST_F(Masters, SupplierCopyTakesTheCurrencyButKeepsNumberAndPostalCode) {
    SupplierForm* f = supplier();
    click(f, fw::CmdMenu::Edit);
    // The handler must be in place before the copy button opens the dialog. It names S002 as the
    // supplier to copy from.
    onDialog("supcopy", [](QDialog& d) {
        at<QLineEdit>(&d, "stdforms.Form1.Fgetkey1.Text1")->setText("S002");
        d.findChild<QToolButton*>("Command1")->click();
    });
    f->button("copybtn")->click();
    db::Cursor& c = f->supplier();
    // The record stays S001 with its postal code 100, while the name, the address and the currency
    // come from S002.
    EXPECT_EQ(c.text("supno"), "S001");
    EXPECT_EQ(c.text("supname"), "Bolt Co");
    EXPECT_EQ(c.text("addresss"), "A3");
    EXPECT_EQ(c.text("areano"), "100");
    EXPECT_EQ(c.text("curtype"), "USD");
    click(f, fw::CmdMenu::Save);
    // Read back from the table under S001, so the copied currency is shown to survive the save.
    EXPECT_EQ(scalar("SELECT curtype FROM st.sup WHERE supno = 'S001'").toString(), "USD");
}

TEST_F(Masters, QueryAndBrowseWithoutAChoiceStayOrMoveAsEachRegisterSays) {
    struct Case {
        const char* name;
        std::function<fw::EntryForm*()> open;
        QString start, query, browse;  // the windows' names
        bool browseStays;
    };
    // Each form starts on the second record of its register, so a jump to the first would be
    // noticed. The forms are made by functions so that only one is open at a time.
    const Case cases[] = {
        {"sup",
         [this] {
             return supplier({7, 4, "S002"});
         },
         "S002", "supssfmt", "looksupbrs", true},
        {"driver",
         [this] {
             return driver({7, 5, "D002"});
         },
         "D002", "driversfmt", "lookdriverbrs", true},
        {"sales",
         [this] {
             return staff({8, 5, "E002"});
         },
         "E002", "salessfmt", "looksalesbrs", false},
    };
    for (const Case& c : cases) {
        fw::EntryForm* f = c.open();
        window = f;
        ASSERT_EQ(shownKey(f), c.start) << c.name;
        // Cancels the query, after which the form must still show the record it had.
        onDialog(c.query, [](QDialog& d) { d.findChild<QToolButton*>("Command2")->click(); });
        click(f, fw::CmdMenu::Query);
        EXPECT_EQ(shownKey(f), c.start) << c.name;
        pickRow(c.browse, 0);
        f->navigator()->button(fw::FPointer::Browse)->click();
        // For staff this compares the key with itself; that the form has moved is checked just
        // below.
        EXPECT_EQ(shownKey(f), c.browseStays ? c.start : f->headerCursor().text(f->spec().key)) << c.name;
        if (!c.browseStays) {
            EXPECT_NE(shownKey(f), c.start) << c.name;
        }
        pickRow(c.browse, 1);
        f->navigator()->button(fw::FPointer::Browse)->click();
        EXPECT_NE(shownKey(f).trimmed(), "") << c.name;
        delete f;
        window = nullptr;
    }
}

// ---------------------------------------------------------------- staff

TEST_F(Masters, StaffNewStartsWithTodayAsHireDateAndASaveClearsTheCallFlag) {
    // Follows a new staff record through a refused save and a good one. The hire date is today's
    // from the start, and the address button works only during the entry.
    PersonForm* f = staff();
    window = f;
    EXPECT_EQ(env().number("_xTelstatus").toInt64(), 1);
    EXPECT_FALSE(f->declaredButton("Addrbtn1")->isEnabled());
    EXPECT_FALSE(f->bar()->button(fw::CmdMenu::Print)->isVisibleTo(f));
    click(f, fw::CmdMenu::New);
    EXPECT_EQ(f->person().date("startdate"), QDate(2024, 5, 20));
    EXPECT_TRUE(f->declaredButton("Addrbtn1")->isEnabled());
    click(f, fw::CmdMenu::Save);
    EXPECT_EQ(lastMessage(), QStringLiteral("員工代號無法為空白,故不可存檔"));
    // The refused save must leave the flag alone; it goes back to 0 only with the save that
    // succeeds, and here without closing the form.
    EXPECT_EQ(env().number("_xTelstatus").toInt64(), 1);
    typeInto(at<QLineEdit>(f->form1(), "Fgetkey1.Text1"), "E009");
    click(f, fw::CmdMenu::Save);
    EXPECT_EQ(scalar("SELECT startdate FROM st.sales WHERE salesno = 'E009'").toString(), "2024-05-20");
    EXPECT_EQ(env().number("_xTelstatus").toInt64(), 0);
    EXPECT_FALSE(f->declaredButton("Addrbtn1")->isEnabled());
}

// ---------------------------------------------------------------- driver

TEST_F(Masters, DriverFromTheCounterIsModalOnItsDriverOrTheFirst) {
    struct Case {
        QVariantList args;
        QString shown;
        bool modal;
    };
    // The fourth argument makes the form modal. An unknown or empty driver number shows the first
    // driver, D001.
    const Case cases[] = {
        {{7, 5}, "D001", false},
        {{7, 5, "D003", 1}, "D003", true},
        {{7, 5, "NOBODY", 1}, "D001", true},
        {{7, 5, "", 1}, "D001", true},
    };
    for (const Case& c : cases) {
        PersonForm* f = driver(c.args);
        EXPECT_EQ(shownKey(f), c.shown);
        EXPECT_EQ(f->windowModality() == Qt::ApplicationModal, c.modal);
        click(f, fw::CmdMenu::Close);  // the call flag goes back
        EXPECT_EQ(env().number("_xTelstatus").toInt64(), 0);
        // Carries out the deletion a closed form has posted for itself, so no modal form is left
        // over for the next case.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Two forms in one program stand for two clerks on driver D002. While the first is changing it the
// second can neither change nor delete it, and a save, an undo or closing the form must each free
// it again.
TEST_F(Masters, ADriverBeingChangedCannotBeChangedElsewhereUntilSavedUndoneOrClosed) {
    env().set("_xnowuser", "ANN");
    PersonForm* first = driver({7, 5, "D002"});
    PersonForm* second = driver({7, 5, "D002"});
    window = first;
    other = second;
    click(first, fw::CmdMenu::Edit);
    ASSERT_TRUE(first->holdsLock());
    click(second, fw::CmdMenu::Edit);
    EXPECT_EQ(second->condflag(), fw::kIdle);
    EXPECT_TRUE(lastMessage().contains("ANN")) << lastMessage().toStdString();
    // The question before deleting is answered with yes, so only the lock can keep the row.
    ui->answer(kYes);
    click(second, fw::CmdMenu::Delete);  // nor deleted
    EXPECT_EQ(scalar("SELECT count(*) FROM st.driver").toInt(), 3);
    // Another driver is free.
    EXPECT_TRUE(first->holdsLock()) << "after delete";
    second->showRecord("D003");
    click(second, fw::CmdMenu::Edit);
    EXPECT_EQ(second->condflag(), fw::kEditing);
    // Ending the change of D003 must release that lock alone; the first form's lock on D002 has to
    // survive it.
    click(second, fw::CmdMenu::Undo);
    EXPECT_TRUE(first->holdsLock()) << "after undo";
    second->showRecord("D002");

    struct Release {
        const char* how;
        std::function<void()> act;
    };
    // The functions capture by reference because closing replaces first with a new form, which the
    // later lines must see.
    const Release releases[] = {
        {"save", [&] { click(first, fw::CmdMenu::Save); }},
        {"undo", [&] { click(first, fw::CmdMenu::Undo); }},
        {"close",
         [&] {
             // Deleting the form in the middle of a change is what has to free the record. The new
             // form opens without a lock.
             delete first;
             first = driver({7, 5, "D002"});
             window = first;
         }},
    };
    for (const Release& r : releases) {
        // The first round finds the form still editing from above; the later ones have to take the
        // lock again.
        if (first->condflag() != fw::kEditing) click(first, fw::CmdMenu::Edit);
        ASSERT_TRUE(first->holdsLock()) << r.how;
        r.act();
        EXPECT_FALSE(first->holdsLock()) << r.how;
        click(second, fw::CmdMenu::Edit);
        EXPECT_EQ(second->condflag(), fw::kEditing) << r.how;
        // Gives the record back, so that the first form can lock it in the next round.
        click(second, fw::CmdMenu::Undo);
    }
}

// A lock must not outlive a program that dies. A child process takes the lock and is killed while
// holding it, and this process then has to get the same record.
TEST_F(Masters, ARecordLockGoesWithTheProgramThatHeldIt) {
    // The child reports through this pipe whether it got the lock.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // Another workstation's program: takes the record's lock as this program
        // does and holds it until it is killed.
        env().set("_xnowuser", "BOB");
        // The lock is kept until the process ends, and no code of the child gives it back.
        static std::unique_ptr<partners::RecordLock> lock = partners::RecordLock::take("driver", "D001", nullptr);
        (void)!::write(ready[1], lock ? "1" : "0", 1);
        ::pause();
        ::_exit(0);
    }
    char held = 0;
    // Waits for the child's report, so the attempt below cannot come before the child has its
    // lock.
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, '1');
    QString holder;
    EXPECT_FALSE(partners::RecordLock::take("driver", "D001", &holder));
    // The refused caller learns who has the record: the workstation's name, then the user, BOB.
    EXPECT_EQ(holder, PresenceLock::workstation() + " BOB");
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The child was killed and waited for, so it is certainly gone by now. It had no chance to
    // clean up, which leaves the end of the process as the only thing that can have freed the
    // record.
    EXPECT_TRUE(partners::RecordLock::take("driver", "D001", &holder));
    ::close(ready[0]);
    ::close(ready[1]);
}

}  // namespace

namespace {

// Opened from the counter with the fourth argument, the driver form must still take the rights set
// for the user and not grant wider ones.
TEST_F(Masters, TheCountersDriverKeepsTheUsersRights) {
    setting("1", 40, "1");               // login on
    env().setRight(7, 5, "1000000000");  // may look, not change
    PersonForm* f = driver({7, 5, "D002", 1});
    window = f;
    EXPECT_EQ(f->pUserright, "1000000000");
}

}  // namespace
