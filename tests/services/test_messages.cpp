/*
 * Checks the message boxes, the status notes and the language of the texts around them. Most tests
 * run against a recording interaction that keeps what would be shown and gives queued answers, or
 * the default button when none is queued. The status note test uses the real widgets instead, so
 * it has to run an event loop itself.
 */
#include "services/env.h"
#include "ui/interaction.h"
#include "services/messages.h"
#include "services/settings.h"
#include "tests/support/runtimefixture.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace zv;

class Messages : public test::RuntimeTest {};

TEST_F(Messages, EachKindHasItsButtonsTitleAndAnswer) {
    struct Case {
        const char* text;
        Buttons buttons;
        const char* title;
        int answer;  // of the default (first) button
    };
    // The first letter picks buttons and title and is cut from the text shown; "Y是否繼續" becomes a
    // yes/no box with the text "是否繼續".
    const Case cases[] = {
        {"S存檔完成", Buttons::Ok, "訊息視窗", kOk},
        {"W警告", Buttons::Ok, "警示視窗", kOk},
        {"X確定?", Buttons::OkCancel, "警示視窗", kOk},
        {"Y是否繼續", Buttons::YesNo, "選擇視窗", kYes},
        {"Z是否存檔", Buttons::YesNoCancel, "選擇視窗", kYes},
        {"R重試?", Buttons::RetryCancel, "訊息視窗", kRetry},
        {"I中止?", Buttons::AbortRetryIgnore, "訊息視窗", kAbort},
    };
    for (const auto& c : cases) {
        ui->shown.clear();
        EXPECT_EQ(msgbox(QString::fromUtf8(c.text)), c.answer) << c.text;
        ASSERT_EQ(ui->shown.size(), 1u);
        EXPECT_EQ(ui->shown[0].buttons, c.buttons);
        EXPECT_EQ(ui->shown[0].title, QString::fromUtf8(c.title));
        EXPECT_EQ(ui->shown[0].text, QString::fromUtf8(c.text).mid(1));
        // The answer is also left in the variable nchoice, where it can be read after the call.
        EXPECT_EQ(env().number("nchoice"), Decimal(c.answer));
    }
    ui->answer(kNo);
    EXPECT_EQ(msgbox("Y?"), kNo);
    EXPECT_EQ(env().number("nchoice"), Decimal(kNo));
}

TEST_F(Messages, KindLetterCaseWaitWindowsUnknownKindsAndEnglish) {
    ui->shown.clear();
    EXPECT_EQ(msgbox("s  word  "), kOk);
    EXPECT_EQ(ui->shown.back().text, "word");
    // A letter that is no kind shows nothing and answers 0, so the count stays at the one box from
    // before.
    EXPECT_EQ(msgbox("Qnothing"), 0);
    EXPECT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(msgbox(QStringLiteral("C報表資料整理中")), 0);
    EXPECT_EQ(msgbox("Dstep 1"), 0);
    // C and D go to the wait list instead of a box; the flag tells whether the note waits for a
    // key, which is the case for D.
    ASSERT_EQ(ui->waits.size(), 2u);
    EXPECT_FALSE(ui->waits[0].second);
    EXPECT_TRUE(ui->waits[1].second);

    // The setting changes the program's own title, while the caller's text is passed on unchanged.
    setmark("0", 97, 1, "!");
    msgbox(QStringLiteral("Y中文內容"));
    EXPECT_EQ(ui->shown.back().title, "Message window");
    EXPECT_EQ(ui->shown.back().text, QStringLiteral("中文內容"));
}

TEST_F(Messages, QtsOwnTextsAndTheCalendarSpeakTheProgramsLanguage) {
    struct Case {
        const char* setting;  // 0/97
        const char* ok;
        const char* cancel;
        const char* yes;
        const char* january;
    };
    const Case cases[] = {{" ", "確定", "取消", "是", "1月"}, {"!", "OK", "Cancel", "Yes", "January"}};
    for (const Case& c : cases) {
        setmark("0", 97, 1, c.setting);
        ASSERT_TRUE(applyTextLanguage()) << "Qt's Chinese translations (qt6-translations-l10n) are missing";
        // The widgets are created inside the loop, after the language has been applied, so they
        // take their texts from the new setting.
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        EXPECT_EQ(box.button(QDialogButtonBox::Ok)->text(), QString::fromUtf8(c.ok)) << c.setting;
        EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8(c.cancel)) << c.setting;
        EXPECT_EQ(buttonText(kYes), QString::fromUtf8(c.yes)) << c.setting;  // the program's own message boxes
        QCalendarWidget calendar;
        EXPECT_EQ(calendar.locale().standaloneMonthName(1), QString::fromUtf8(c.january)) << c.setting;
    }
    // Translations and the default locale belong to the whole process and are reset for the tests
    // that follow.
    setmark("0", 97, 1, " ");
    applyTextLanguage();
    QLocale::setDefault(QLocale::c());
}

TEST(StatusNotes, GoWhenTheProgramNextWaitsAndSayWhenTheyWaitForAKey) {
    WidgetInteraction real;
    auto noteWith = [](const QString& start) -> QLabel* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* l = qobject_cast<QLabel*>(w); l && l->text().startsWith(start)) return l;
        return nullptr;
    };
    real.wait(QStringLiteral("報表資料整理中"), false);
    QLabel* note = noteWith(QStringLiteral("報表資料整理中"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());  // on screen while the step runs
    QEventLoop idle;
    // The timer ends the loop on its first pass; returning to an event loop is what makes the note
    // go.
    QTimer::singleShot(0, &idle, &QEventLoop::quit);
    idle.exec();  // the step is over: the program waits for the user again
    EXPECT_FALSE(note->isVisible());

    // A window that waits for a key says so, and goes after its step too.
    QTimer::singleShot(0, [] {
        // Queued before the wait begins, so the key arrives once events are processed.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
        QApplication::sendEvent(qApp, &press);
    });
    real.wait(QStringLiteral("第一步"), true);
    note = noteWith(QStringLiteral("第一步"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->text().contains(QStringLiteral("按任意鍵")));
    QTimer::singleShot(0, &idle, &QEventLoop::quit);
    idle.exec();
    EXPECT_FALSE(note->isVisible());
}
