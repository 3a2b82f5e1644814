// The clerk's walk through the counter's quick windows: Enter from box to box keeps
// every value typed on the way, an empty date or time box takes today or the clock
// as it is entered, and Enter goes on through what is paid to OK and presses it; a
// code not on file is refused where it was typed and nothing is saved; the
// program's exit, which asks each window that holds typing, drops it on "No" and
// saves through the window's own save on "Yes".
#include "counterfixture.h"

#include "modules/counter/counter.h"
#include "modules/counter/quickrent.h"
#include "modules/counter/quickreturn.h"
#include "modules/counter/quickrsalc.h"
#include "tests/support/busyholder.h"
#include "tests/support/documentformtest.h"

#include "framework/controls/controls.h"
#include "framework/controls/pickers.h"

#include <QAbstractScrollArea>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace zv;
using namespace zv::test;

namespace {

class QuickWalk : public CounterTest, protected FormSteps<fw::QuickForm> {
protected:
    void SetUp() override {
        CounterTest::SetUp();
        counter::handover::declare();
        env().set("lcCtmname", QStringLiteral("路人甲"));
        env().set("lcCarno", "V1");
        row("rc.routp", {{"tradeno", "O00009"},
                         {"ctmno", "C1"},
                         {"carno", "V2"},
                         {"rentdate", QDate(2024, 5, 18)},
                         {"retdate", QDate(2024, 5, 19)},
                         {"rettime", "09:30"}});
    }
    void TearDown() override {
        delete form;
        CounterTest::TearDown();
    }
    // The window opened as the counter opens it (a quick rental leaves its own number in lcTradeno).
    void openAgain(QWidget* (*open)(const QVariantList&)) {
        env().set("lcTradeno", "O00009");
        openWith(open, {2, 1, ""});
        form->activateWindow();
        settle();
    }
};

TEST_F(QuickWalk, EnterWalksEveryBoxARefusedCodeStaysAndTheExitDropsOrSaves) {
    struct Case {
        const char* name;
        QWidget* (*open)(const QVariantList&);
        const char* table;             // where the document is saved
        QString date, time;            // the fields cleared before the walk
        QStringList walk;              // the boxes Enter goes through, then the OK button
        QMap<QString, QString> typed;  // what is typed on the way
        QMap<QString, QString> kept;   // fields afterwards
        QString customer;              // the customer's code box
    };
    const Case cases[] = {
        {"quick rental",
         &counter::openQuickRental,
         "rc.routp",
         "retdate",
         "rettime",
         {"Fgetkey2", "Combo1", "Fgetkey3", "Fgetkey4", "Text3", "Text4",  "Text5",    "Text6",  "Opkey1",
          "Combo2",   "Text7",  "Fgetkey5", "Text8",    "Text9", "Text10", "Text11",   "Check1", "Text12",
          "Text13",   "Text14", "Text15",   "Text16",   "Cash",  "Card",   "Discount", "Prepay", "Okbtn"},
         {{"Text3", QStringLiteral("王大明")}, {"Text4", "0911"}, {"Text7", "A123"}, {"Text11", "1200"}, {"Cash", "500"}},
         {{"ctmname", QStringLiteral("王大明")},
          {"tel1", "0911"},
          {"idcno", "A123"},
          {"carbrand", "TOYOTA"},
          {"retdate", "2024-05-20"},
          {"rettime", "09:30"}},
         "Fgetkey4"},
        {"quick reservation",
         &counter::openQuickReservation,
         "rc.rsalc",
         "retdate",
         "rettime",
         {"Fgetkey2", "Text2", "Text3", "Text4", "Text5", "Opkey1", "Combo1", "Fgetkey5", "Text6", "Text7", "Text8", "Check1",
          "Text9", "Text10", "Text11", "Text12", "Fgetkey3", "Text13", "Scmdbtn9"},
         {{"Text2", QStringLiteral("王大明")}, {"Text3", "0911"}, {"Text13", QStringLiteral("快")}},
         {{"ctmname", QStringLiteral("王大明")},
          {"tel1", "0911"},
          {"remark", QStringLiteral("快")},
          {"carbrand", "TOYOTA"},
          {"retdate", "2024-05-20"},
          {"rettime", "09:30"}},
         "Fgetkey2"},
        {"quick return",
         &counter::openQuickReturn,
         "rc.retcar",
         "retdate",
         "rettime",
         {"Fgetkey3", "Text2", "Text3", "Text4", "Fgetkey4", "Text5", "Text6", "Text7", "Text8", "Fgetkey5", "Charge", "Cash",
          "Card", "Discount", "Prepay", "Okbtn"},
         {{"Text2", QStringLiteral("王大明")}, {"Text7", "5000"}, {"Cash", "300"}},
         // The agreed return is now: no overtime (the rental's own return was a day ago).
         {{"ctmname", QStringLiteral("王大明")},
          {"otradeno", "O00009"},
          {"retdate", "2024-05-20"},
          {"rettime", "09:30"},
          {"overhour", "0"}},
         "Fgetkey3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = count(c.table);
        const auto saved = [&] { return count(c.table) - before; };
        openAgain(c.open);
        ASSERT_TRUE(form);
        ASSERT_EQ(form->condflag(), fw::kAdding);
        const QString header = form->spec().header;
        form->storeValue(header + "." + c.date, QDate());
        form->storeValue(header + "." + c.time, QString());
        form->refresh();
        ui->shown.clear();
        QWidget* first = form->control(c.walk.first());
        first->findChild<QLineEdit*>()->setFocus(Qt::OtherFocusReason);
        settle();
        EXPECT_EQ(enterThrough(c.typed).join(' ').toStdString(), c.walk.join(' ').toStdString());
        EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
        for (auto it = c.kept.begin(); it != c.kept.end(); ++it) {
            const QVariant v = form->headerCursor().value(it.key());
            const bool number = v.metaType() == QMetaType::fromType<Decimal>();
            EXPECT_EQ(number ? plainNumber(v.value<Decimal>()) : v.toString(), it.value()) << it.key().toStdString();
        }
        if (c.typed.contains("Cash")) {
            EXPECT_EQ(form->findChild<QLineEdit*>("Cash")->text(), c.typed.value("Cash"));
        }

        // A customer not on file: told, the box keeps the focus and the code; OK saves nothing.
        QLineEdit* customer = form->control(c.customer)->findChild<QLineEdit*>();
        customer->setFocus(Qt::OtherFocusReason);
        enterThrough({{c.customer, "NOSUCH"}});
        EXPECT_EQ(messages().value(0), QStringLiteral("此資料不在檔內"));
        EXPECT_EQ(QApplication::focusWidget(), customer);
        EXPECT_EQ(customer->text(), "NOSUCH");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");  // Enter on OK presses it
        QApplication::sendEvent(form->findChild<QPushButton*>(c.walk.last()), &enter);
        settle();
        EXPECT_EQ(messages().size(), 2);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->condflag(), fw::kAdding);
        EXPECT_EQ(saved(), 0);

        // The exit asks; "No" drops the typing and stores nothing.
        EXPECT_TRUE(form->hasUnsavedInput());
        form->discardInput();
        EXPECT_FALSE(form->hasUnsavedInput());
        EXPECT_EQ(saved(), 0);
        form->release();
        settle();

        // "Yes" saves through the window's own save, which closes it.
        openAgain(c.open);
        ASSERT_TRUE(form);
        ASSERT_TRUE(form->hasUnsavedInput());
        EXPECT_TRUE(form->saveInput()) << messages().join("|").toStdString();
        settle();
        EXPECT_FALSE(form);
        EXPECT_EQ(saved(), 1);
    }
    // The quick rental's payment at the desk became its receipt.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM rc.rcashin WHERE tradeno = 'O00001'").toInt(), 1);
}

TEST_F(QuickWalk, AQuickReturnBeforeItsRentalsRentDateIsRefusedAndStaysOnScreen) {
    // The rental ticked on the counter goes out tomorrow; the return is dated today.
    Runtime::instance().database()->exec("UPDATE rc.routp SET rentdate = '2024-05-21' WHERE tradeno = 'O00009'");
    openAgain(&counter::openQuickReturn);
    ASSERT_TRUE(form);
    ASSERT_EQ(form->headerCursor().text("otradeno"), "O00009");
    ui->shown.clear();
    form->findChild<QPushButton*>("Okbtn")->click();
    settle();
    ASSERT_TRUE(form);
    EXPECT_EQ(messages().value(0), QStringLiteral("還車日期(%1)不可早於租車日期(%2),請確認")
                                       .arg(fw::shownText(QDate(2024, 5, 20)), fw::shownText(QDate(2024, 5, 21))));
    EXPECT_EQ(form->condflag(), fw::kAdding);
    EXPECT_EQ(count("rc.retcar"), 0);
    EXPECT_EQ(scalar("SELECT rtradeno FROM rc.routp WHERE tradeno = 'O00009'").toString(), "");

    // On the rent's own day it is stored.
    Runtime::instance().database()->exec("UPDATE rc.routp SET rentdate = '2024-05-20' WHERE tradeno = 'O00009'");
    form->findChild<QPushButton*>("Okbtn")->click();
    settle();
    EXPECT_EQ(count("rc.retcar"), 1);
}

}  // namespace

namespace {

TEST_F(QuickWalk, ARentTypeNotListedIsRefusedAndTheCloseBoxLeavesAsTheExitDoes) {
    row("rc.renttype", {{"rentname", QStringLiteral("日租")}, {"pkno", 1}});
    struct Case {
        const char* name;
        QWidget* (*open)(const QVariantList&);
        const char* table;
    };
    const Case cases[] = {{"quick rental", &counter::openQuickRental, "rc.routp"},
                          {"quick reservation", &counter::openQuickReservation, "rc.rsalc"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = count(c.table);
        openAgain(c.open);
        ASSERT_TRUE(form);
        auto* list = qobject_cast<fw::Combo*>(form->control("Combo1"));
        ASSERT_TRUE(list);
        const QString field = form->spec().header + ".rentname";
        // Typed text that is no rent type: refused where it was typed, the field untouched.
        for (const QString& typed : {QStringLiteral("月租"), QStringLiteral("日")}) {
            ui->shown.clear();
            list->setFocus(Qt::OtherFocusReason);
            list->setEditText(typed);
            emit list->lineEdit()->editingFinished();
            settle();
            EXPECT_EQ(messages().value(0), QStringLiteral("此資料不在檔內")) << typed.toStdString();
            EXPECT_EQ(form->headerCursor().text("rentname"), "");
            EXPECT_EQ(list->currentText(), typed);
        }
        // The save refuses it too while the list still holds it.
        ui->shown.clear();
        EXPECT_FALSE(fw::commitFocusedInput(form));
        // A listed one, and a blank, are taken.
        list->setEditText(QStringLiteral("日租"));
        EXPECT_TRUE(list->commitTyped());
        EXPECT_EQ(form->headerCursor().text("rentname"), QStringLiteral("日租"));
        list->setEditText(QString());
        EXPECT_TRUE(list->commitTyped());
        EXPECT_EQ(form->headerCursor().text("rentname"), "");

        // The close box asks as the program's exit does: Cancel stays, No drops the typing and closes.
        ui->shown.clear();
        ui->answer(kCancel);
        form->close();
        settle();
        ASSERT_TRUE(form);
        EXPECT_TRUE(messages().value(0).contains(QStringLiteral("尚有資料輸入中未存檔"))) << messages().join('|').toStdString();
        EXPECT_TRUE(form->hasUnsavedInput());
        ui->answer(kNo);
        form->close();
        settle();
        EXPECT_FALSE(form);
        EXPECT_EQ(count(c.table), before);
    }
}

TEST_F(QuickWalk, AQuickWindowOpensAsLargeAsItsFieldsAskWithinTheScreen) {
    env().set("lcTradeno", "O00009");
    QPointer<fw::QuickForm> w = qobject_cast<fw::QuickForm*>(counter::openQuickRental({2, 1, ""}));
    ASSERT_TRUE(w);
    settle();
    const QRect room = w->screen()->availableGeometry();
    const QSize wanted = w->sizeHint();
    EXPECT_GE(w->width(), std::min(wanted.width(), room.width() - 8));
    EXPECT_GE(w->height(), std::min(wanted.height(), room.height() - 32));
    EXPECT_LE(w->frameGeometry().bottom(), room.bottom() + 1);
    EXPECT_LE(w->frameGeometry().right(), room.right() + 1);
    w->discardInput();
    w->release();
    settle();
}

// Opened from the counter on a laptop's screen, each quick window shows all its
// boxes with the payment and OK below them: nothing to scroll to.
TEST_F(QuickWalk, AQuickWindowShowsItsWholePaneAndItsOkWithoutScrolling) {
    const struct {
        const char* name;
        QWidget* (*open)(const QVariantList&);
        const char* ok;
    } cases[] = {{"quick rental", &counter::openQuickRental, "Okbtn"},
                 {"quick reservation", &counter::openQuickReservation, "Scmdbtn9"},
                 {"quick return", &counter::openQuickReturn, "Okbtn"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        env().set("lcTradeno", "O00009");
        QPointer<fw::QuickForm> w = qobject_cast<fw::QuickForm*>(c.open({2, 1, ""}));
        ASSERT_TRUE(w);
        w->show();
        settle();
        ASSERT_GE(w->screen()->availableGeometry().height(), 600);
        auto* pane = w->form1()->findChild<QAbstractScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(pane);
        EXPECT_EQ(pane->verticalScrollBar()->maximum(), 0) << w->height() << " " << w->sizeHint().height();
        QWidget* ok = w->findChild<QPushButton*>(c.ok);
        const QRect okAt(ok->mapTo(pane->viewport(), QPoint()), ok->size());
        EXPECT_TRUE(pane->viewport()->rect().contains(okAt));
        w->discardInput();
        w->release();
        settle();
    }
}

// OK saves through the command bar's save: a save that fails while another desk
// holds the databases' write lock says the one failure text with its cause, keeps the window
// open with what was typed and stores nothing; OK again, the databases free, stores
// the document and closes the window.
TEST_F(QuickWalk, AFailedQuickSaveSaysWhyAndKeepsTheDocumentUntilOkStoresIt) {
    const struct {
        const char* name;
        QWidget* (*open)(const QVariantList&);
        const char* table;
        const char* ok;
    } cases[] = {{"quick rental", &counter::openQuickRental, "rc.routp", "Okbtn"},
                 {"quick reservation", &counter::openQuickReservation, "rc.rsalc", "Scmdbtn9"},
                 {"quick return", &counter::openQuickReturn, "rc.retcar", "Okbtn"}};
    cancelRetriesFromNow(ui);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = count(c.table);
        openAgain(c.open);
        ASSERT_TRUE(form);
        const QString customer = form->headerCursor().text("ctmname");
        ui->shown.clear();
        {
            // Their write lock only: the checks before the save read on.
            DatabasesHeldBusy busy(dir.path(), 1000);
            ASSERT_TRUE(busy.ok()) << busy.error().toStdString();
            form->findChild<QPushButton*>(c.ok)->click();
            settle();
        }
        ASSERT_TRUE(form);
        EXPECT_EQ(form->condflag(), fw::kAdding);
        EXPECT_EQ(form->headerCursor().text("ctmname"), customer);
        EXPECT_EQ(count(c.table), before);
        const QStringList failed = messages().filter(QStringLiteral("存檔不成功,請重存!\n"));
        EXPECT_EQ(failed.size(), 1) << messages().join('|').toStdString();

        ui->shown.clear();
        ASSERT_TRUE(form) << messages().join('|').toStdString();
        form->findChild<QPushButton*>(c.ok)->click();
        settle();
        EXPECT_FALSE(form) << messages().join('|').toStdString();
        EXPECT_EQ(count(c.table), before + 1);
        EXPECT_TRUE(messages().last().startsWith(QStringLiteral("存檔完成"))) << messages().join('|').toStdString();
    }
}

// Another desk took 500 of the rental while the quick return was open: the clerk
// says no to the question about the changed total, and the desk shows the total as
// stored, with no message after the no; OK then stores it without asking again.
TEST_F(QuickWalk, AQuickReturnDeclinedOverAChangedTotalShowsTheTotalAsStored) {
    Runtime::instance().database()->exec("UPDATE rc.routp SET tamount = 10000000 WHERE tradeno = 'O00009'");
    openAgain(&counter::openQuickReturn);
    auto* desk = qobject_cast<counter::QuickReturnForm*>(form.data());
    ASSERT_TRUE(desk);
    const auto due = [&] { return Decimal::fromString(desk->reference("Due")->text()); };
    const Decimal before = due();
    QLineEdit* cash = desk->payment()->box("Cash");
    cash->setText(before.toString());
    emit cash->textEdited(cash->text());
    Runtime::instance().database()->exec("UPDATE rc.routp SET moneypay = 5000000 WHERE tradeno = 'O00009'");
    ui->shown.clear();
    ui->answer(kNo);
    desk->findChild<QPushButton*>("Okbtn")->click();
    settle();
    ASSERT_TRUE(form);
    EXPECT_EQ(messages().size(), 1) << messages().join('|').toStdString();
    EXPECT_TRUE(messages().value(0).startsWith(QStringLiteral("應收總帳已變更為")));
    EXPECT_EQ(due(), before - Decimal(500));
    EXPECT_EQ(desk->reference("Ropen")->text(), "500");
    EXPECT_EQ(count("rc.retcar"), 0);

    desk->findChild<QPushButton*>("Okbtn")->click();
    settle();
    EXPECT_EQ(messages().size(), 2) << messages().join('|').toStdString();  // 存檔完成
    EXPECT_EQ(count("rc.retcar"), 1);
}

}  // namespace

// The counter opens each quick window with the focus in a box it may have filled
// (the quick rental's agreed return date): the clerk's keys replace what it holds.
TEST_F(QuickWalk, TheBoxAQuickWindowOpensOnTakesTheTypingWhole) {
    const std::pair<const char*, QWidget* (*)(const QVariantList&)> windows[] = {
        {"quick rental", &counter::openQuickRental},
        {"quick reservation", &counter::openQuickReservation},
        {"quick return", &counter::openQuickReturn},
    };
    for (const auto& [name, open] : windows) {
        SCOPED_TRACE(name);
        openAgain(open);
        ASSERT_TRUE(form);
        auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!box) continue;  // a list or a button: no text to replace
        EXPECT_TRUE(box->text().trimmed().isEmpty() || box->selectedText() == box->text())
            << controlName(box).toStdString() << " " << box->text().toStdString();
    }
    openAgain(&counter::openQuickRental);
    auto* date = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(date);
    ASSERT_EQ(date->text(), "2024.05.20");
    QTest::keyClicks(date, "2024.05.25");
    QTest::keyClick(date, Qt::Key_Return);
    settle();
    EXPECT_EQ(form->headerCursor().date("retdate"), QDate(2024, 5, 25));
}

namespace quickpick {

// The box a picker's choice fills, as the clerk types into it.
QWidget* boxFilledBy(fw::DocumentForm& f, const fw::PickerSpec& p) {
    const auto answer =
        std::find_if(p.answers.begin(), p.answers.end(), [](const fw::PickedAnswer& a) { return !a.field.isEmpty(); });
    const QString field = !p.focus.isEmpty() ? p.focus : answer != p.answers.end() ? answer->field : QString();
    for (const fw::FieldSpec& fs : f.spec().fields)
        if (!field.isEmpty() && fs.source == f.spec().header + "." + field && fs.kind != fw::FieldKind::Lookup &&
            fs.kind != fw::FieldKind::Label) {
            QWidget* box = f.control(fs.name);
            if (auto* line = box ? box->findChild<QLineEdit*>() : nullptr; line && !qobject_cast<QLineEdit*>(box)) box = line;
            return box && box->isEnabled() && box->focusPolicy() != Qt::NoFocus ? box : nullptr;
        }
    return nullptr;
}

}  // namespace quickpick

// Each quick window's pickers, closed by the clerk with nothing chosen, give the
// cursor back to the box the choice would have filled; nothing is stored.
TEST_F(QuickWalk, APickerClosedWithNoChoiceGivesTheCursorBackToItsBox) {
    int pickers = 0;
    for (auto* open : {&counter::openQuickRental, &counter::openQuickReservation, &counter::openQuickReturn}) {
        openAgain(open);
        ASSERT_EQ(form->condflag(), fw::kAdding);
        SCOPED_TRACE(form->objectName().toStdString());
        for (const fw::PickerSpec& p : form->documentSpec().pickers) {
            QAbstractButton* b = form->declaredButton(p.button);
            QWidget* box = p.window.isEmpty() ? nullptr : quickpick::boxFilledBy(*form, p);
            if (!box || !b || !b->isVisible() || !b->isEnabled()) continue;
            SCOPED_TRACE(p.button.toStdString());
            ++pickers;
            fw::registerPicker(p.window,
                               [](const QVariantList&, QWidget*) -> std::unique_ptr<fw::PickWindow> { return nullptr; });
            QTest::mouseClick(b, Qt::LeftButton);
            settle();
            ASSERT_EQ(form->condflag(), fw::kAdding);
            EXPECT_EQ(QApplication::focusWidget(), box)
                << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "(none)");
        }
        // The buttons beside the boxes (a code's list, a calendar, a clock).
        for (const fw::FieldSpec& field : form->spec().fields) {
            QAbstractButton* b = form->declaredButton(field.button.name);
            QWidget* box = form->control(field.name);
            if (!b || !box || !b->isVisible() || !b->isEnabled()) continue;
            if (auto* line = box->findChild<QLineEdit*>(); line && !qobject_cast<QLineEdit*>(box)) box = line;
            if (!box->isEnabled() || box->focusPolicy() == Qt::NoFocus) continue;
            SCOPED_TRACE(field.button.name.toStdString());
            ++pickers;
            QTest::mouseClick(b, Qt::LeftButton);
            settle();
            ASSERT_EQ(form->condflag(), fw::kAdding);
            EXPECT_EQ(QApplication::focusWidget(), box)
                << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "(none)");
        }
    }
    EXPECT_GE(pickers, 8);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM rc.rsalc").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM rc.routp").toInt(), 1);
}
