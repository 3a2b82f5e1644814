/*
 * Exercises two controls on a bare form, the help bar and the mail button. Each fixture builds a
 * fresh form and control in SetUp; a test then sets the control's environment or properties,
 * clicks, and reads what the user would have met from ui, messages in shown and dialogs in
 * dialogsRun. Outside programs are replaced by a small shell script for the calculator and by a
 * recording function for the mail client.
 */
#include "framework/controls/helpbar.h"
#include "framework/controls/mailbutton.h"
#include "framework/controls/controls.h"
#include "framework/controls/stdforms.h"

#include "services/env.h"
#include "services/mail.h"
#include "services/xbase.h"
#include "tests/support/runtimefixture.h"

#include <QCalendarWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QTextBrowser>
#include <QThread>
#include <QToolButton>

using namespace zv;

class HelpBar : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        form = std::make_unique<fw::StdForm>("thelp", "help", false);
        bar = new fw::FHelp(form->form1());
    }
    // The topic column starts with the code and goes on with a title, while the tests set ptopic
    // to the code alone, so "CH03" has to find "CH03 客戶資料".
    void writeHelpTable() {
        xbase::XbaseTable t;
        t.fields = {{"topic", 'C', 20, 0}, {"details", 'C', 60, 0}};
        t.rows = {{QStringLiteral("CH01 系統"), QStringLiteral("開機")},
                  {QStringLiteral("CH03 客戶資料"), QStringLiteral("客戶的說明")}};
        // ASSERT_TRUE returns from this helper only; the calling test goes on, then without the
        // table set.
        ASSERT_TRUE(xbase::writeXbase(dir.filePath("helpzv.dbf"), t));
        env().set("_xhelptable", dir.filePath("helpzv.dbf"));
    }
    std::unique_ptr<fw::StdForm> form;
    fw::FHelp* bar;
};

TEST_F(HelpBar, HelpShowsTheWindowsTopicOrNothingWhenBlank) {
    bar->zvhelp()->click();
    EXPECT_TRUE(ui->shown.empty());
    EXPECT_TRUE(ui->dialogsRun.isEmpty());

    bar->ptopic = "CH03";
    env().set("_xhelptable", QString());
    bar->zvhelp()->click();
    EXPECT_EQ(lastMessage(), QStringLiteral("系統操作說明檔不存在"));

    writeHelpTable();
    QString shown;
    // The handler plays the user: it runs when the window opens and its return value is the
    // result. Title and text are copied here, while the dialog still exists.
    ui->onDialog("zvhelp", [&](QDialog& d) {
        shown = d.windowTitle() + "|" + d.findChild<QTextBrowser*>()->toPlainText();
        return QDialog::Accepted;
    });
    bar->findChild<QToolButton*>("Image3")->click();  // the picture presses the help button
    EXPECT_EQ(shown, QStringLiteral("CH03 客戶資料|客戶的說明"));

    // No row has this topic, so a message ends with it and dialogsRun still holds the single entry
    // of the click before.
    bar->ptopic = "CH99";
    bar->zvhelp()->click();
    EXPECT_TRUE(lastMessage().endsWith("CH99"));
    EXPECT_EQ(ui->dialogsRun, QStringList{"zvhelp"});
}

TEST_F(HelpBar, CalculatorStartsWithoutWaitingOrSaysItCannot) {
    const QString script = dir.filePath("calc.sh");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script leaves its mark first and then sleeps 5 seconds, so a click that waited for its
    // end would go well over the 2000 ms allowed below.
    f.write(QString("#!/bin/sh\ntouch %1\nsleep 5\n").arg(dir.filePath("started")).toUtf8());
    f.close();
    // Without the execute bit the script could not be started as a command.
    f.setPermissions(f.permissions() | QFile::ExeOwner);
    env().set("_xcalccmd", script);
    QElapsedTimer clock;
    clock.start();
    bar->findChild<QToolButton*>("Image1")->click();
    EXPECT_LT(clock.elapsed(), 2000);
    while (!QFile::exists(dir.filePath("started")) && clock.elapsed() < 5000) QThread::msleep(20);
    EXPECT_TRUE(QFile::exists(dir.filePath("started")));
    EXPECT_TRUE(ui->shown.empty());

    env().set("_xcalccmd", dir.filePath("no-such-calculator"));
    bar->cacul()->click();
    EXPECT_TRUE(lastMessage().endsWith("no-such-calculator"));
}

TEST_F(HelpBar, CalendarShowsAFixedMonthCalendarAndRefreshesTheWindow) {
    form->session().add(std::make_unique<db::Cursor>("tcal", QVector<db::FieldDef>{db::C("note", 10)}));
    db::Cursor* c = form->session().cursor("tcal");
    c->append();
    auto* box = new fw::BoundLineEdit(form->form1());
    box->setControlSource("tcal.note");
    // The value goes in through the cursor and the test calls no refresh itself; the box is
    // expected to show it after the calendar click.
    c->setValue("note", "seen");
    ui->onDialog("cale", [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("萬年曆"));
        auto* cal = d.findChild<QCalendarWidget*>();
        // An ASSERT does not compile in a lambda that returns a value, hence the EXPECT and the
        // test of the pointer after it.
        EXPECT_NE(cal, nullptr);
        if (cal) {
            EXPECT_EQ(cal->size(), QSize(300, 192));
        }
        EXPECT_FALSE(d.windowFlags() & Qt::WindowMinimizeButtonHint);
        return QDialog::Accepted;
    });
    bar->findChild<QToolButton*>("Image2")->click();
    EXPECT_EQ(ui->dialogsRun, QStringList{"cale"});
    EXPECT_EQ(box->text(), "seen");  // the window was refreshed
}

class MailButton : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        saved = mailClientLauncher();
        mailClientLauncher() = [this](const QStringList& a) {
            launched.push_back(a);
            return clientWorks;
        };
        form = std::make_unique<fw::StdForm>("tmail", "mail", false);
        button = new fw::MsMail(form->form1());
        // Blanks surround all three texts to show which are trimmed: address and subject are, the
        // body is not.
        button->pmailaddr = "  amy@example.com ";
        button->pmaisub = QStringLiteral(" 租車 ");
        button->pmailtext = QStringLiteral("  第一行\n第二行  ");
    }
    void TearDown() override {
        // The installed launcher captures this fixture, so it must be gone before the fixture is
        // destroyed.
        mailClientLauncher() = saved;
        RuntimeTest::TearDown();
    }
    std::function<bool(const QStringList&)> saved;
    std::vector<QStringList> launched;
    bool clientWorks = true;
    std::unique_ptr<fw::StdForm> form;
    fw::MsMail* button;
};

TEST_F(MailButton, SendsTheBodyUnchangedAndSaysSo) {
    button->button()->click();
    ASSERT_EQ(launched.size(), 1u);
    const QStringList& a = launched.front();
    // The value follows its flag. With the flag missing, indexOf gives -1 and value(0) reads the
    // first argument, so the comparison fails without an index out of range.
    EXPECT_EQ(a.value(a.indexOf("--body") + 1), QStringLiteral("  第一行\n第二行  "));
    EXPECT_EQ(a.value(a.indexOf("--subject") + 1), QStringLiteral("租車"));
    EXPECT_FALSE(a.contains("--attach"));
    EXPECT_EQ(a.last(), "mailto:amy@example.com");
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(lastMessage(), QStringLiteral("傳送完成!"));
    EXPECT_EQ(form->pKeyvalue, ".t.");
}

TEST_F(MailButton, AFailureIsShownOnceWithoutTheCompletion) {
    clientWorks = false;
    button->button()->click();
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown.front().title, QStringLiteral("訊息視窗"));
    EXPECT_EQ(ui->shown.front().icon, Icon::Warning);
    EXPECT_EQ(form->pKeyvalue, ".f.");

    // A window's own click replaces the sending.
    bool own = false;
    button->setHandler([&] { own = true; });
    button->button()->click();
    EXPECT_TRUE(own);
    // The one launch is that of the failed click above.
    EXPECT_EQ(launched.size(), 1u);
}
