#include "services/env.h"
#include "services/messages.h"
#include "services/settings.h"
#include "tests/support/runtimefixture.h"

using namespace zv;

class Messages : public test::RuntimeTest {};

TEST_F(Messages, EachKindHasItsButtonsTitleAndAnswer) {
    struct Case {
        const char* text;
        Buttons buttons;
        const char* title;
        int answer;  // of the default (first) button
    };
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
    EXPECT_EQ(msgbox("Qnothing"), 0);
    EXPECT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(msgbox(QStringLiteral("C報表資料整理中")), 0);
    EXPECT_EQ(msgbox("Dstep 1"), 0);
    ASSERT_EQ(ui->waits.size(), 2u);
    EXPECT_FALSE(ui->waits[0].second);
    EXPECT_TRUE(ui->waits[1].second);

    setmark("0", 97, 1, "!");
    msgbox(QStringLiteral("Y中文內容"));
    EXPECT_EQ(ui->shown.back().title, "Message window");
    EXPECT_EQ(ui->shown.back().text, QStringLiteral("中文內容"));
}
