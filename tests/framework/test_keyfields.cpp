/*
 * Checks the two key boxes of a document window, whose rules are opposite: the document's own
 * number must not be on file yet, the customer must be. A code is checked when its box loses the
 * focus; a refusal shows one message, keeps the focus and leaves the field as it was. A pick marks
 * its key in w->pFuture2, which lets the next check pass without a look-up, so the tests follow
 * that mark from the pick to its clearing.
 */
#include "formsfixture.h"

#include "framework/controls/pickers.h"

#include "services/env.h"
#include "services/settings.h"

#include <QApplication>
#include <QLabel>

using namespace zv;
using fw::CmdMenu;

class KeyFields : public test::FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        documents();
        for (const char* c : {"C1", "C2", "C3"})
            exec("INSERT INTO st.ctm (ctmno, ctmname) VALUES (?, ?)", {c, QString("name %1").arg(c)});
    }
    // setText clears the modified mark, so it is set again to make the text count as typed. The
    // focus stays in the box: nothing is checked until the caller leaves it.
    void type(fw::KeyBox* box, const QString& text) {
        box->setFocus();
        box->setText(text);
        box->setModified(true);
    }
    size_t messages() const { return ui->shown.size(); }
};

TEST_F(KeyFields, LeavingABoxChecksItsCode) {
    struct Case {
        const char* what;
        CmdMenu::Button mode;
        // Also decides which field is read at the end, docno or ctmno.
        bool number;  // the document number, else the customer
        const char* typed;
        // ".t." lets a code pass that is not on file: C9 is refused with ".f." and stored with
        // ".t.".
        const char* exitcond;
        bool touch;
        const char* message;  // "" when accepted
        // The field in the window's row once the box was left; no case saves the document.
        const char* stored;
    };
    // D1 is refused because it exists, C9 because it does not. Blanks pass in both boxes and are
    // stored as an empty value.
    const Case cases[] = {
        {"own number on file", CmdMenu::New, true, "D1", ".f.", false, "此編號已存在檔內", ""},
        {"new own number", CmdMenu::New, true, "N9", ".f.", false, "", "N9"},
        {"blank own number", CmdMenu::New, true, "  ", ".f.", false, "", ""},
        {"customer on file", CmdMenu::Edit, false, "C2", ".f.", false, "", "C2"},
        {"customer not on file", CmdMenu::Edit, false, "C9", ".f.", false, "此資料不在檔內", ""},
        {"customer not on file while adding", CmdMenu::New, false, "C9", ".f.", false, "此資料不在檔內", ""},
        {"any code accepted", CmdMenu::Edit, false, "C9", ".t.", false, "", "C9"},
        {"blank customer", CmdMenu::Edit, false, "", ".f.", false, "", ""},
        {"touch mode empties a refused code", CmdMenu::Edit, false, "C9", ".f.", true, "此資料不在檔內", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written for each case, so that touch mode does not carry over to the next one.
        env().set("_xtouchmode", c.touch ? "!" : "");
        auto w = window();
        w->bar()->button(c.mode)->click();
        w->control("Fgetkey2")->setProperty("pexitcond", c.exitcond);
        fw::KeyBox* box = c.number ? w->number : w->customer;
        type(box, c.typed);
        const size_t before = messages();
        leave(box, w->amount);
        if (*c.message) {
            // Stops here when no message came, as back() on an empty list is undefined.
            ASSERT_EQ(messages(), before + 1);
            EXPECT_EQ(ui->shown.back().text, QString::fromUtf8(c.message));
            EXPECT_EQ(ui->shown.back().title, QStringLiteral("訊息視窗"));
            EXPECT_EQ(ui->shown.back().icon, Icon::Stop);
            EXPECT_TRUE(box->hasFocus());  // the refusal keeps the focus
            EXPECT_EQ(box->text(), c.touch ? QString() : QString(c.typed));
        } else {
            EXPECT_EQ(messages(), before);
            EXPECT_TRUE(w->amount->hasFocus());
        }
        EXPECT_EQ(w->hdr->text(c.number ? "docno" : "ctmno"), c.stored);
        // The refused code is still in the box with the focus; the undo has to get past it before
        // the window is released.
        w->bar()->button(CmdMenu::Undo)->click();
        w->release();
    }
}

TEST_F(KeyFields, TheOwnNumberIsTypedOnlyWhileAdding) {
    auto w = window();
    w->bar()->button(CmdMenu::Edit)->click();
    EXPECT_EQ(w->number->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(w->number->isReadOnly());
    EXPECT_EQ(w->customer->focusPolicy(), Qt::StrongFocus);
    // F5 goes to the number only where it takes the focus.
    w->customer->setFocus();
    key(w->customer, Qt::Key_F5);
    EXPECT_TRUE(w->customer->hasFocus());
    // An undo in progress accepts any code without a look-up.
    w->customer->setText("C9");
    // C9 is not on file, so a true answer from check shows that this mode is what lets it through.
    w->setCondflag(fw::kUndoing);
    const size_t before = messages();
    EXPECT_TRUE(w->customer->check());
    EXPECT_EQ(messages(), before);
    w->bar()->button(CmdMenu::Undo)->click();
    w->bar()->button(CmdMenu::New)->click();
    EXPECT_EQ(w->number->focusPolicy(), Qt::StrongFocus);
    EXPECT_FALSE(w->number->isReadOnly());
    w->customer->setFocus();
    // The same key as before now moves the focus, because adding gives the number box its focus
    // policy back.
    key(w->customer, Qt::Key_F5);
    EXPECT_TRUE(w->number->hasFocus());
    w->bar()->button(CmdMenu::Undo)->click();
}

TEST_F(KeyFields, APickedKeyIsNotLookedUpAgainButACancelGuardsNothing) {
    auto w = window();
    w->bar()->button(CmdMenu::Edit)->click();
    fw::KeyBox* box = w->customer;
    type(box, "");
    // The blank box lists all customers, C1 to C3, so row 2 is C2. Row 0 cancels the picker.
    pickRow("seekctm", 2);
    key(box, Qt::Key_F2);
    EXPECT_EQ(box->text(), "C2");
    EXPECT_EQ(w->pFuture2, "WINDOWS");
    // Looked up again, the key would now be refused.
    exec("DELETE FROM st.ctm WHERE ctmno = 'C2'");
    const size_t before = messages();
    leave(box, w->amount);
    EXPECT_EQ(messages(), before);
    EXPECT_EQ(w->hdr->text("ctmno"), "C2");
    // The mark is used up by leaving the box; if it stayed, the next typed code would pass
    // unchecked.
    EXPECT_TRUE(w->pFuture2.isEmpty());

    // A cancelled pick keeps the box as it was and lets nothing through.
    type(box, "C9");
    pickRow("seekctm", 0);
    key(box, Qt::Key_F2);
    EXPECT_EQ(box->text(), "C9");
    EXPECT_TRUE(w->pFuture2.isEmpty());
    leave(box, w->amount);
    EXPECT_EQ(ui->shown.back().text, QStringLiteral("此資料不在檔內"));

    // The picker lists the keys from the typed one on: none after C9, and OK on
    // the empty list picks an empty value.
    pickRow("seekctm", 1);
    key(box, Qt::Key_F2);
    EXPECT_EQ(box->text(), "");

    // A picked key typed over afterwards is checked.
    box->setText("C");
    pickRow("seekctm", 1);
    key(box, Qt::Key_F2);
    EXPECT_EQ(box->text(), "C1");
    // The mark of the pick covers the picked key alone: with C8 in place of C1 the look-up takes
    // place and refuses it.
    box->setText("C8");
    const size_t picked = messages();
    leave(box, w->amount);
    EXPECT_EQ(messages(), picked + 1);
    EXPECT_TRUE(box->hasFocus());

    // A double-click opens the picker on the rows from the typed key on.
    box->setText("C3");
    QString firstRow;
    ui->onDialog("seekctm", [&](QDialog& d) {
        auto* grid = d.findChild<fw::ShowGrid*>();
        // Read before OK is pressed, which picks this first row and closes the window.
        firstRow = grid->grid()->model()->index(0, 0).data().toString();
        grid->okButton()->click();
        return d.result();
    });
    doubleClick(box);
    EXPECT_EQ(firstRow, "C3");
    EXPECT_EQ(box->text(), "C3");
    EXPECT_TRUE(box->hasFocus());

    // A picker nobody registered is reported and picks nothing.
    w->control("Fgetkey2")->setProperty("pshowform", "seeknothing");
    box->setText("C1");
    // The pick just made may have left its mark; cleared here, an empty value below shows that the
    // failed pick set none.
    w->pFuture2.clear();
    key(box, Qt::Key_F2);
    EXPECT_EQ(ui->shown.back().text, QStringLiteral("挑選視窗seeknothing未建立"));
    EXPECT_EQ(box->text(), "C1");
    EXPECT_TRUE(w->pFuture2.isEmpty());
    w->bar()->button(CmdMenu::Undo)->click();
}

TEST_F(KeyFields, LettersTurnIntoCapitalsWhereTyped) {
    for (const char* on : {"1", "0"}) {
        SCOPED_TRACE(on);
        setmark("1", 80, 1, on);
        auto w = window();
        w->bar()->button(CmdMenu::Edit)->click();
        w->customer->setFocus();
        w->customer->setText("AC");
        // Between the A and the C, so the test also sees that the letter goes in at the cursor,
        // which then stands at 2, and not at the end.
        w->customer->setCursorPosition(1);
        // The text sent is the small letter; with setting 1/80 at "1" the box itself must make it
        // a capital.
        key(w->customer, Qt::Key_B, "b");
        EXPECT_EQ(w->customer->text(), QString(*on == '1' ? "ABC" : "AbC"));
        EXPECT_EQ(w->customer->cursorPosition(), 2);
        w->bar()->button(CmdMenu::Undo)->click();
        w->release();
    }
}

TEST_F(KeyFields, F3SavesWhatTheBoxHoldsAndUndoDropsIt) {
    auto w = window();
    w->bar()->button(CmdMenu::New)->click();
    type(w->number, "N7");  // typed, the box not left yet
    // Queued before the key is pressed, as the question comes up while F3 is still being handled.
    ui->answer(kYes);       // "continue?": another new document
    key(w->number, Qt::Key_F3);
    EXPECT_EQ(scalar("SELECT count(*) FROM rv.xdoc WHERE docno = 'N7'").toInt(), 1);
    EXPECT_EQ(lastMessage(), QStringLiteral("存檔完畢!是否繼續"));
    EXPECT_EQ(w->condflag(), fw::kAdding);
    // Yes to the question leads straight to a fresh row, so the window is adding again without a
    // click on New.
    EXPECT_EQ(w->hdr->state(), db::RowState::New);

    // The same number again is refused, and nothing is saved.
    type(w->number, "N7");
    // No answer is queued this time: the refusal comes before the save, so the question is not
    // reached.
    key(w->number, Qt::Key_F3);
    EXPECT_EQ(lastMessage(), QStringLiteral("此編號已存在檔內"));
    EXPECT_EQ(w->condflag(), fw::kAdding);

    // An undo throws away what the box holds.
    type(w->customer, "C1");
    w->bar()->button(CmdMenu::Undo)->click();
    EXPECT_FALSE(w->hdr->hasChanges());
    EXPECT_EQ(w->condflag(), fw::kIdle);
}
