// How an entry form meets the clerk's keyboard: Enter order, boxes that take only
// what their fields hold, dates typed in the usual forms, refused values kept in
// their box, the focus after New and Edit, and the navigator's buttons.
#include "formsfixture.h"

#include "services/db/cursor.h"
#include "services/settings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QLineEdit>

using namespace zv;
using fw::CmdMenu;
using fw::FieldKind;

namespace {

fw::EntrySpec keysSpec() {
    return {.name = "xkeys",
            .caption = QStringLiteral("測試單據"),
            .header = "xdoc_v",
            .key = "docno",
            .keyCaption = QStringLiteral("單據號碼"),
            .fields = {{.name = "Text1", .caption = QStringLiteral("客戶代號"), .source = "xdoc_v.ctmno"},
                       {.name = "Text2", .caption = QStringLiteral("金        額"), .source = "xdoc_v.amt", .column = 1},
                       {.name = "Text3", .caption = QStringLiteral("異動日期"), .source = "xdoc_v.datadate", .row = 1},
                       {.name = "Getkey1",
                        .caption = QStringLiteral("車況說明"),
                        .source = "xdoc_v.carstate",
                        .kind = FieldKind::Input,
                        .row = 1,
                        .column = 1}}};
}

class KeysWindow : public fw::EntryForm {
public:
    KeysWindow() : EntryForm(keysSpec()) {}
    fw::BoundLineEdit* box(const QString& path) const { return dynamic_cast<fw::BoundLineEdit*>(objectAt("Form1." + path)); }
};

class EntryKeys : public test::FormsTest {
protected:
    std::unique_ptr<KeysWindow> open() {
        auto w = std::make_unique<KeysWindow>();
        w->headerCursor().requery();
        w->open({1, 1});
        w->refresh();
        w->activateWindow();
        QApplication::processEvents();
        return w;
    }
    static void press(QWidget* w, int key, Qt::KeyboardModifiers m = Qt::NoModifier, const QString& text = {}) {
        QKeyEvent e(QEvent::KeyPress, key, m, text);
        QApplication::sendEvent(w, &e);
        QApplication::processEvents();
    }
    // A click at the end of a box: the focus first, then the caret where it landed.
    static void clickAtEnd(QWidget* box) {
        box->setFocus(Qt::MouseFocusReason);
        const QPointF at(box->width() - 4, box->height() / 2);
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(t, at, box->mapToGlobal(at), Qt::LeftButton,
                          t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(box, &e);
        }
        QApplication::processEvents();
    }
    // Types each character as a key press, as the keyboard or an input method gives it.
    static void typeKeys(QWidget* w, const QString& text) {
        for (const QChar c : text) press(w, Qt::Key_unknown, Qt::NoModifier, QString(c));
    }
    static QString focusName() {
        QWidget* f = QApplication::focusWidget();
        if (!f) return "none";
        // The box of a labelled or key box by the name of its control.
        const bool inner = qobject_cast<fw::GetKey*>(f->parentWidget()) || qobject_cast<fw::FGetKey*>(f->parentWidget());
        return inner ? f->parentWidget()->objectName() : f->objectName();
    }
};

TEST_F(EntryKeys, EnterWalksTheBoxesInOrderToSaveAndTheArrowsGoBothWays) {
    documents(0);
    auto w = open();
    w->bar()->button(CmdMenu::Edit)->click();
    // After Edit the first box that takes typing, never the closed number box.
    EXPECT_EQ(focusName(), "Text1");
    QStringList walked{focusName()};
    for (int i = 0; i < 4; ++i) {
        press(QApplication::focusWidget(), Qt::Key_Return);
        walked << focusName();
    }
    EXPECT_EQ(walked.join(' '), "Text1 Text2 Text3 Getkey1 savebtn");
    press(w->box("Getkey1.Text1"), Qt::Key_Up);
    EXPECT_EQ(focusName(), "Text3");
    press(w->box("Text3"), Qt::Key_Down);
    EXPECT_EQ(focusName(), "Getkey1");

    // What Enter stored is saved by Enter on the save button.
    w->box("Text1")->setFocus();
    typeKeys(w->box("Text1"), "C7");
    press(w->box("Text1"), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(w->headerCursor().text("ctmno"), "C7");
    ui->answer(kNo);  // "continue?"
    press(w->bar()->button(CmdMenu::Save), Qt::Key_Return);
    EXPECT_EQ(scalar("SELECT ctmno FROM rv.xdoc WHERE docno = 'D1'").toString(), "C7");
    EXPECT_EQ(w->condflag(), fw::kIdle);

    // After New the number box, the first of the form.
    w->bar()->button(CmdMenu::New)->click();
    EXPECT_EQ(focusName(), "Fgetkey1");
    w->release();
}

// A click into a box that shows its empty value selects it, as Enter and Tab do, so
// the digits typed replace the zero instead of going in front of it.
TEST_F(EntryKeys, AClickIntoABoxShowingAZeroSelectsItAndTypingReplacesIt) {
    documents(0);
    auto w = open();
    w->bar()->button(CmdMenu::Edit)->click();
    fw::BoundLineEdit* amount = w->box("Text2");
    ASSERT_TRUE(amount->isEmpty()) << amount->text().toStdString();  // a zero
    clickAtEnd(amount);
    ASSERT_EQ(QApplication::focusWidget(), amount);
    typeKeys(amount, "2000");
    EXPECT_EQ(amount->text().trimmed(), "2000");
    press(amount, Qt::Key_Return);
    EXPECT_EQ(w->headerCursor().decimal("amt"), Decimal(2000));

    // A value the window put in while the clerk was elsewhere is selected on a click
    // too; one the clerk has been in is not.
    fw::BoundLineEdit* customer = w->box("Text1");
    w->storeValue("xdoc_v.ctmno", "C9");
    w->refresh();
    clickAtEnd(customer);
    typeKeys(customer, "C7");
    EXPECT_EQ(customer->text(), "C7");
    clickAtEnd(amount);
    clickAtEnd(customer);
    typeKeys(customer, "1");
    EXPECT_EQ(customer->text(), "C71");
    w->bar()->button(CmdMenu::Undo)->click();
    w->release();
}

// A form taller than its window scrolls to the box that takes the focus.
TEST_F(EntryKeys, TheFormScrollsToTheBoxThatTakesTheFocus) {
    documents(0);
    fw::EntrySpec spec = keysSpec();
    for (int i = 0; i < 30; ++i)
        spec.fields.push_back(
            {.name = QString("Extra%1").arg(i), .caption = QStringLiteral("備註"), .source = "xdoc_v.carstate", .row = 2 + i});
    fw::EntryForm w(spec);
    w.headerCursor().requery();
    w.open({1, 1});
    w.resize(600, 300);
    w.show();
    QApplication::processEvents();
    w.bar()->button(CmdMenu::Edit)->click();
    auto* last = dynamic_cast<QWidget*>(w.objectAt("Form1.Extra29"));
    ASSERT_TRUE(last);
    auto* scroll = qobject_cast<QScrollArea*>(last->parentWidget()->parentWidget()->parentWidget());
    ASSERT_TRUE(scroll);
    last->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const QRect inView(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(inView)) << inView.y() << " of " << scroll->viewport()->height();
    w.bar()->button(CmdMenu::Undo)->click();
    w.release();
}

TEST_F(EntryKeys, EnterInALineGridStoresTheCellAndMovesOnToANewRow) {
    documents(2);
    auto w = window();
    w->bar()->button(CmdMenu::Edit)->click();
    w->amount->setFocus();
    fw::CursorGrid* g = w->lines->grid1();
    g->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    g->activate(1, 3);
    g->edit(g->currentIndex());
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    editor->setText("5");
    press(editor, Qt::Key_Return);
    EXPECT_EQ(fw::shownText(g->cursorModel()->valueAt(0, 2)), "5.00");
    EXPECT_EQ(g->currentRowNumber(), 1);
    EXPECT_EQ(g->currentColumnNumber(), 4);
    // A cell takes no more than its field: qty is N(10,2).
    g->activate(2, 3);
    g->edit(g->currentIndex());
    editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    typeKeys(editor, "123456789.123");
    EXPECT_EQ(editor->text(), "1234567.12");
    press(editor, Qt::Key_Escape);
    // Enter on the last cell of the last row: a new row, at its first cell.
    g->activate(2, 4);
    press(g, Qt::Key_Return);
    EXPECT_EQ(g->cursorModel()->rowCount(), 3);
    EXPECT_EQ(g->currentRowNumber(), 3);
    EXPECT_EQ(g->currentColumnNumber(), 1);
    w->bar()->button(CmdMenu::Undo)->click();
    w->release();
}

TEST_F(EntryKeys, BoxesTakeWhileTypingOnlyWhatTheirFieldsHold) {
    documents(0);
    auto w = open();
    w->bar()->button(CmdMenu::Edit)->click();
    struct Case {
        const char* what;
        const char* box;
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        {"ASCII up to ten bytes", "Text1", "ABCDEFGHIJKL", "ABCDEFGHIJ"},
        {"a Chinese character counts two", "Text1", "客戶代號資料", "客戶代號資"},
        {"mixed, never half a character", "Text1", "A客戶代號資", "A客戶代號"},
        {"full-width digits are two bytes in text", "Text1", "１２３４５６", "１２３４５"},
        {"N(14,2): eleven integer digits", "Text2", "1234567890123", "12345678901"},
        {"N(14,2): two decimals", "Text2", "12.345", "12.34"},
        {"N(14,2): a sign takes a place", "Text2", "-1234567890123", "-1234567890"},
        {"full-width digits in a number box", "Text2", "１２．５", "12.5"},
        {"letters are no number", "Text2", "1a2", "12"},
        {"a date takes digits and separators", "Text3", "1980年5月12日", "1980512"},
        {"C(60) through a labelled box", "Getkey1.Text1", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fw::BoundLineEdit* box = w->box(c.box);
        ASSERT_TRUE(box);
        box->setFocus();
        box->clear();
        // The empty case: 31 characters 車 into C(60).
        typeKeys(box, *c.typed ? QString::fromUtf8(c.typed) : QString(31, QChar(0x8ECA)));
        const QString kept = *c.kept ? QString::fromUtf8(c.kept) : QString(30, QChar(0x8ECA));
        EXPECT_EQ(box->text(), kept);
    }
    w->bar()->button(CmdMenu::Undo)->click();
    w->release();
}

TEST_F(EntryKeys, ARefusedValueStaysInItsBoxWithTheFocusAndTheCaptionNamesIt) {
    documents(0);
    auto w = open();
    w->bar()->button(CmdMenu::Edit)->click();
    fw::BoundLineEdit* date = w->box("Text3");
    date->setFocus();
    typeKeys(date, "1980/13/40");
    press(date, Qt::Key_Return);
    ASSERT_FALSE(ui->shown.empty());
    EXPECT_TRUE(ui->shown.back().text.startsWith(QStringLiteral("異動日期："))) << ui->shown.back().text.toStdString();
    EXPECT_FALSE(ui->shown.back().text.contains("datadate"));
    EXPECT_EQ(date->text(), "1980/13/40");
    EXPECT_TRUE(date->hasFocus());
    EXPECT_FALSE(w->headerCursor().date("datadate").isValid());
    // Leaving for another box does not lose it either; the save is refused.
    w->box("Text1")->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(date->hasFocus());
    EXPECT_EQ(date->text(), "1980/13/40");
    // Put right, it is taken in the usual forms and shown as the setting shows dates.
    date->clear();
    typeKeys(date, "1980-5-12");
    press(date, Qt::Key_Return);
    EXPECT_EQ(w->headerCursor().date("datadate"), QDate(1980, 5, 12));
    EXPECT_EQ(date->text(), "1980.05.12");
    EXPECT_EQ(focusName(), "Getkey1");
    // The calendar button of a plain box of a date field.
    EXPECT_TRUE(w->declaredButton("CalText3"));
    w->bar()->button(CmdMenu::Undo)->click();
    w->release();
}

TEST_F(EntryKeys, TheNavigatorsButtonsMatchWhereTheRecordStands) {
    struct Case {
        const char* what;
        int docs;
        std::function<void(KeysWindow&)> step;
        const char* nav;  // top back next end browse
    };
    const Case cases[] = {
        {"empty table", 0, [](KeysWindow&) {}, "00001"},
        {"only record", 1, [](KeysWindow& w) { w.navigator()->top(); }, "00001"},
        {"first of three", 3, [](KeysWindow& w) { w.navigator()->top(); }, "00111"},
        {"second of three", 3, [](KeysWindow& w) { w.navigator()->top(), w.navigator()->next(); }, "11111"},
        {"back from the second lands on the first", 3,
         [](KeysWindow& w) { w.navigator()->top(), w.navigator()->next(), w.navigator()->back(); }, "00111"},
        {"last of three", 3, [](KeysWindow& w) { w.navigator()->end(); }, "11001"},
        {"opened on the first", 3, [](KeysWindow&) {}, "00111"},
        {"undo of a new one", 3,
         [](KeysWindow& w) {
             w.navigator()->top();
             w.bar()->button(CmdMenu::New)->click();
             w.bar()->button(CmdMenu::Undo)->click();
         },
         "11001"},
        {"while editing", 3, [](KeysWindow& w) { w.bar()->button(CmdMenu::Edit)->click(); }, "00000"},
        {"undo of an edit on the middle one", 3,
         [](KeysWindow& w) {
             w.navigator()->top(), w.navigator()->next();
             w.bar()->button(CmdMenu::Edit)->click();
             w.bar()->button(CmdMenu::Undo)->click();
         },
         "11111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec("DELETE FROM rv.xdoc");
        for (int i = 1; i <= c.docs; ++i) exec("INSERT INTO rv.xdoc (docno) VALUES (?)", {QString("D%1").arg(i)});
        auto w = open();
        w->showRecord({});
        c.step(*w);
        QString s;
        for (int b = 0; b < 5; ++b) s += w->navigator()->button(fw::FPointer::Button(b))->isEnabled() ? '1' : '0';
        EXPECT_EQ(s, c.nav);
        if (w->condflag() != fw::kIdle) w->bar()->button(CmdMenu::Undo)->click();
        w->release();
    }
}

}  // namespace
