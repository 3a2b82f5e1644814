/*
 * Drives the input boxes of a document window the way a clerk does: double-clicks that open pick
 * windows, keys, and moves of the focus. Settings are written with setmark, pick windows are
 * answered by handlers registered on ui, and the outcome is read twice, as the text in the box and
 * as the field in w->hdr. The field is read after the box has been left, because that is when a
 * box's text is expected in it.
 */
#include "formsfixture.h"

#include "framework/controls/phrases.h"

#include "services/db/cursor.h"
#include "services/formats.h"
#include "services/keyboard.h"
#include "services/settings.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QImage>
#include <QLabel>

using namespace zv;
using fw::CmdMenu;

class InputBoxes : public test::FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        documents(0);
        // The names start with a to h in the order of the codes, so a list sorted by name shows P1
        // to P8 in order. The groups overlap on purpose: 車 is the beginning of 車型, which is the
        // beginning of 車型說明.
        const char* phrases[][3] = {
            {"P1", "a車型好", "車型"},   {"P2", "b外觀", "車型說明"}, {"P3", "c共用", "共用片語"}, {"P4", "d資料", "COMMDATA"},
            {"P5", "e其他", "備註片語"}, {"P6", "f單字", "車"},       {"P7", "g刮傷", "車況說明"}, {"P8", "h英文", "Common"},
        };
        int pkno = 0;
        for (const auto& p : phrases)
            exec("INSERT INTO st.phrase (phraseno, phrasename, phmstno, pkno) VALUES (?, ?, ?, ?)",
                 {p[0], QString::fromUtf8(p[1]), QString::fromUtf8(p[2]), ++pkno});
    }
    // The phrase codes a list holds, in order.
    static QString codes(db::Cursor& c) {
        // Moves the cursor's own record pointer and leaves it past the last row.
        QStringList out;
        for (c.goTop(); !c.eof(); c.skip()) out << c.text("phraseno");
        return out.join(' ');
    }
    // Answers the phrase list window with the phrase of a code (none: cancel), and
    // keeps the codes it listed.
    void choose(const QString& window, const QString& code, QString* listed) {
        // The handler runs later, when the window opens, so it copies the code but writes through
        // the pointer: the caller's string must live until the pick is over.
        ui->onDialog(window, [code, listed](QDialog& d) {
            auto* grid = d.findChild<fw::ShowGrid*>();
            const QAbstractItemModel* m = grid->grid()->model();
            QStringList seen;
            // The model counts rows from 0 and activate is given r + 1. The loop runs on after a
            // match, so that listed gets every row and not just those up to the picked one.
            for (int r = 0; r < m->rowCount(); ++r) {
                seen << m->index(r, 1).data().toString();
                if (seen.back() == code) grid->grid()->activate(r + 1, 1);
            }
            *listed = seen.join(' ');
            // The button ends the dialog, so the result read after it is the one the button set.
            grid->click(code.isEmpty() ? fw::ShowGrid::Cancel : fw::ShowGrid::Pick);
            return d.result();
        });
    }
};

TEST_F(InputBoxes, APhraseListHoldsItsGroupTheSharedOneAndCommdata) {
    // With the group 車型, P1 and P2 match by their beginning, P3 comes from the shared group named
    // in the call and P4 from COMMDATA, which the call does not name. P8, in the group Common,
    // stays out.
    db::DataSession& s = Runtime::instance().currentSession();
    // Groups that begin with the group text are listed; a shorter one is not.
    EXPECT_EQ(codes(fw::phraseList(s, "_list1", QStringLiteral("車型"), QStringLiteral("共用片語"))), "P1 P2 P3 P4");
    // An empty group text lists every phrase, and the shared ones once more.
    EXPECT_EQ(codes(fw::phraseList(s, "_list2", "", QStringLiteral("共用片語"))), "P1 P2 P3 P3 P4 P4 P5 P6 P7 P8");
    // Building a list leaves it as the selected alias of the session.
    EXPECT_EQ(s.selectedAlias(), "_list2");
}

TEST_F(InputBoxes, APickedPhraseIsAppendedToWhatTheBoxHolds) {
    struct Case {
        const char* what;
        // Chooses the box: the memo lists its own group with P5, the labelled box the one with P7.
        bool memo;
        // Puts "!" in setting 0/97. The memo then lists the shared phrase P8 in place of P3, while
        // the labelled box goes on listing P3.
        bool english;
        // "1" opens the phrase list of the box's groups, "0" the general phrase picker.
        const char* setting106;
        const char* before;
        const char* code;  // "" cancels
        const char* listed;
        const char* after;
    };
    // The phrase is added to the end: "A" with P7 gives "Ag刮傷". A text of blanks counts as empty,
    // so the three spaces are gone after P5 is picked, and a cancel leaves "keep" alone.
    const Case cases[] = {
        {"labelled box", false, false, "1", "A", "P7", "P3 P4 P7", "Ag刮傷"},
        {"memo of blanks", true, false, "1", "   ", "P5", "P3 P4 P5", "e其他"},
        {"cancelled", true, false, "1", "keep", "", "P3 P4 P5", "keep"},
        {"memo in English", true, true, "1", "", "P8", "P4 P5 P8", "h英文"},
        {"labelled box in English", false, true, "1", "", "P3", "P3 P4 P7", "c共用"},
        // The phrase picker lists the phrases from the typed code on, whatever their group.
        {"phrase picker", false, false, "0", "P6", "P6", "P6 P7 P8", "P6f單字"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both settings are written for each case, so none inherits those of the case before.
        setmark("0", 97, 1, c.english ? "!" : "0");
        setmark("1", 106, 1, c.setting106);
        auto w = window();
        w->bar()->button(CmdMenu::Edit)->click();
        QString listed;
        choose(*c.setting106 == '0' ? "seekphra" : "lookphrase", c.code, &listed);
        QWidget* box = c.memo ? static_cast<QWidget*>(w->remark) : w->state->text1();
        if (c.memo) w->remark->setPlainText(c.before);
        else w->state->text1()->setText(c.before);
        box->setFocus();
        // The memo is a scroll area, which gets its mouse events through the viewport; the line
        // edit gets them itself.
        doubleClick(c.memo ? w->remark->viewport() : box);
        EXPECT_EQ(listed, QString::fromUtf8(c.listed));  // ordered by phrase text, the list's own order
        const QString shown = c.memo ? w->remark->toPlainText() : w->state->text1()->text();
        EXPECT_EQ(shown, QString::fromUtf8(c.after));
        EXPECT_TRUE(box->hasFocus());
        leave(box, w->amount);
        // After a cancel the field stays blank although the box shows "keep": the test put that
        // text in without marking it as typed. A pick, in contrast, has to reach the field when
        // the box is left.
        EXPECT_EQ(w->hdr->text(c.memo ? "remark" : "carstate"), c.code[0] ? QString::fromUtf8(c.after) : QString());
        EXPECT_EQ(w->session().aliases().size(), 2);  // the list is closed again
        w->bar()->button(CmdMenu::Undo)->click();
        w->release();
    }
}

TEST_F(InputBoxes, BoxesTakeInputOnlyWhileEditingAndSelectAnEmptyValue) {
    std::vector<bool> chinese;
    const auto previous = inputMethodSwitch();
    // The recorder refers to a local vector, so the previous switch must be back before the test
    // returns. The checks in between are all EXPECT, which lets a failed one still reach that last
    // line; an ASSERT would jump over it.
    inputMethodSwitch() = [&](bool on) { chinese.push_back(on); };
    setmark("0", 129, 1, "!");
    auto w = window();
    w->state->pimemode7 = true;
    for (QWidget* box :
         {static_cast<QWidget*>(w->state->text1()), static_cast<QWidget*>(w->remark), static_cast<QWidget*>(w->amount)})
        EXPECT_EQ(box->focusPolicy(), Qt::NoFocus);
    w->bar()->button(CmdMenu::Edit)->click();
    EXPECT_EQ(w->amount->focusPolicy(), Qt::StrongFocus);
    EXPECT_FALSE(w->remark->isReadOnly());

    // A number that is 0 is selected, so that typing replaces it.
    w->amount->setFocus(Qt::OtherFocusReason);
    // The selection is compared with the whole text, so a part of it would not do.
    EXPECT_EQ(w->amount->selectedText(), w->amount->text());
    EXPECT_TRUE(w->amount->hasSelectedText());
    w->hdr->setValue("amt", QVariant::fromValue(Decimal::fromString("12.5")));
    w->refresh();
    // The detour gives the amount a new focus-in event, now with 12.5 in it. It also yields the
    // two entries checked below: true on entering this box, false on leaving it.
    w->state->text1()->setFocus(Qt::OtherFocusReason);
    w->amount->setFocus(Qt::OtherFocusReason);
    EXPECT_FALSE(w->amount->hasSelectedText());
    // Only the box with pimemode7 switches to phonetic input, and back on exit.
    EXPECT_EQ(chinese, (std::vector<bool>{true, false}));

    // F2 picks nothing in an input box.
    const int dialogs = ui->dialogsRun.size();
    key(w->state->text1(), Qt::Key_F2);
    EXPECT_EQ(ui->dialogsRun.size(), dialogs);

    // The calendar pick, where a window switches it on, puts the date chosen in.
    w->amount->setProperty("penablecalendar", true);
    w->amount->setText("");
    ui->onDialog("zvcalendar", [](QDialog& d) {
        d.findChild<QCalendarWidget*>()->setSelectedDate(QDate(2024, 2, 29));
        d.accept();
        return d.result();
    });
    doubleClick(w->amount);
    // The expected text goes through dtoc, so the test does not fix the printed form of a date.
    EXPECT_EQ(w->amount->text(), dtoc(QDate(2024, 2, 29)));
    w->bar()->button(CmdMenu::Undo)->click();
    inputMethodSwitch() = previous;
}

TEST_F(InputBoxes, ThePictureWindowShowsThePictureOfAFieldAndAnswersNothing) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(dir.filePath("car.png")));
    auto w = window();
    // The field holds a bare file name, while the picture lies in the test's directory; the window
    // has to find it there.
    w->hdr->setValue("carstate", "car.png");
    QSize shown;
    ui->onDialog("showphoto", [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("圖片放大檢視視窗"));
        // The size is taken before the dialog closes, as the label goes with it. 40 by 30 means
        // the picture is shown unscaled.
        shown = d.findChild<QLabel*>()->pixmap().size();
        d.reject();
        return d.result();
    });
    // The second argument names the field as alias.field. An invalid value is the answer of a
    // window that picks nothing.
    EXPECT_FALSE(fw::runPick("showphoto", {fw::kIdle, "xdoc_v.carstate"}, w->state).isValid());
    EXPECT_EQ(shown, QSize(40, 30));

    // The photo pick names it with other arguments: it shows nothing and the box keeps its text.
    w->bar()->button(CmdMenu::Edit)->click();
    w->state->penablephoto = true;
    ui->onDialog("showphoto", [](QDialog& d) { return d.result(); });
    doubleClick(w->state->text1());
    EXPECT_EQ(w->state->text1()->text(), "car.png");
    w->bar()->button(CmdMenu::Undo)->click();
}

TEST_F(InputBoxes, ADateBoxTakesOnlyDatesTheProgramCanNumberAndPrint) {
    struct Case {
        const char* order;  // setting 1/31
        const char* typed;
        QDate stored;  // invalid: refused, the field keeps what it held
    };
    // Lies within the allowed range but is the result of no case, so a kept value cannot be
    // mistaken for an accepted one.
    const QDate held(2024, 1, 2);
    // In order 0 a small year counts from 1911: 1 gives 1912, 188 gives 2099, and 0 and 189 fall
    // just outside the range. Eight digits work alike, 0113 being 113 + 1911 = 2024. In order 2
    // nothing is added, so 01130603 is the year 113 and refused.
    const Case cases[] = {
        {"0", "1912.01.01", QDate(1912, 1, 1)},
        {"0", "2099.12.31", QDate(2099, 12, 31)},
        {"0", "1/1/1", QDate(1912, 1, 1)},
        {"0", "188/12/31", QDate(2099, 12, 31)},
        {"0", "01130603", QDate(2024, 6, 3)},
        {"0", "0113/6/3", QDate(2024, 6, 3)},
        {"0", "1130603", QDate(2024, 6, 3)},
        {"0", "1911.12.31", QDate()},
        {"0", "2100.01.01", QDate()},
        {"0", "0001.01.01", QDate(1912, 1, 1)},
        {"0", "0/12/31", QDate()},
        {"0", "00001231", QDate()},
        {"0", "189/1/1", QDate()},
        {"0", "1899/12/30", QDate()},
        {"0", "9999.12.31", QDate()},
        {"0", "1900-01-01", QDate()},
        {"2", "01130603", QDate()},
        {"2", "0001/01/01", QDate()},
        {"2", "2099/12/31", QDate(2099, 12, 31)},
        {"1", "12/31/9999", QDate()},
        {"3", "01/01/1899", QDate()},
    };
    auto w = window();
    auto* box = new fw::STextBox(w->form1(), "Stextbox9");
    box->setControlSource("xdoc_v.datadate");
    // The refusal is expected to name the box by this caption.
    box->setCaption(QStringLiteral("單據日期"));
    box->show();
    w->bar()->button(CmdMenu::Edit)->click();
    box->setInputAllowed(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.order) + " " + c.typed);
        setmark("1", 31, 1, c.order);
        w->hdr->setValue("datadate", held);
        // The box is reset along with the field, as a refused case leaves its typed text behind.
        // Selecting that text makes the first key replace it.
        box->showValue(held);
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
        // The same key code serves for each character, since the text sent along is what gets
        // typed. The ASSERT below makes sure that all of it arrived.
        for (const QChar ch : QString::fromUtf8(c.typed)) key(box, Qt::Key_0, ch);
        ASSERT_EQ(box->text(), QString::fromUtf8(c.typed));
        // Emptied so that the count below concerns this one date.
        ui->shown.clear();
        leave(box, w->amount);
        if (c.stored.isValid()) {
            EXPECT_TRUE(ui->shown.empty()) << ui->shown.back().text.toStdString();
            EXPECT_EQ(w->hdr->date("datadate"), c.stored);
        } else {
            ASSERT_EQ(ui->shown.size(), 1u);
            EXPECT_TRUE(ui->shown.back().text.contains(QStringLiteral("單據日期"))) << ui->shown.back().text.toStdString();
            // The limits are printed by dtoc while the case's own date order is set.
            EXPECT_TRUE(ui->shown.back().text.contains(QStringLiteral("日期須在 ") + dtoc(QDate(1912, 1, 1)) +
                                                       QStringLiteral(" 至 ") + dtoc(QDate(2099, 12, 31))))
                << ui->shown.back().text.toStdString();
            EXPECT_EQ(w->hdr->date("datadate"), held);
            EXPECT_EQ(box->text(), QString::fromUtf8(c.typed));  // what was typed stays, to be put right
        }
    }
    // The last case leaves order 3 set. The box still holds its refused date here, and the undo
    // drops it.
    setmark("1", 31, 1, "0");
    w->bar()->button(CmdMenu::Undo)->click();
}
