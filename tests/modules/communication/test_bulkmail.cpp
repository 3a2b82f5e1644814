// The bulk mail window against the loopback SMTP server of the mail tests.
#include "modules/communication/recipients.h"
#include "services/mail.h"
#include "services/progress.h"
#include "tests/support/replaced.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/smtpserver.h"
#include "tests/support/tablerows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTimer>
#include <QProcess>
#include <QTemporaryDir>

using namespace zv;
using namespace zv::communication;

namespace {

// The tests find widgets by object name and click Command1, Command4 and Command2 in that order,
// filling the boxes before the last. They count on the send being over when the Command2 click
// returns, as they read the server's mails right after it.
class BulkMail : public test::SmtpTest {
protected:
    void SetUp() override {
        SmtpTest::SetUp();
        test::createDeclaredDatabases();
        ASSERT_TRUE(saveDefaultMailAccount({"office@example.com", "s3cret-pass"}));
    }
    static void click(QWidget* w, const char* name) {
        w->findChild<QAbstractButton*>(name)->click();
        QApplication::processEvents();
    }
};

}  // namespace

TEST_F(BulkMail, FiftyTickedCustomersEachReceiveOneMailAndABadAddressIsNamed) {
    // The codes are padded to three digits, so C002 sorts before C010 and code order is number
    // order; the checks on the first and fiftieth mail expect c1 first and c50 last.
    for (int i = 1; i <= 50; ++i)
        test::addRow("ctm", {{"ctmno", QString("C%1").arg(i, 3, 10, QChar('0'))}, {"email", QString("c%1@example.org").arg(i)}});
    test::addRow("ctm", {{"ctmno", "C051"}, {"email", "not-an-address"}});
    test::addRow("ctm", {{"ctmno", "C052"}});  // no address: left out
    auto* w = new RecipientWindow(recipientWindows()[2]);
    w->open({9, 23});
    QApplication::processEvents();
    click(w, "Command1");
    click(w, "Command4");
    // The blanks are there to be trimmed: left in front, they would change the first characters of
    // the base64 looked for in the header below.
    w->findChild<QLineEdit*>("Text3")->setText(QStringLiteral("  四月優惠  "));
    w->findChild<QPlainTextEdit*>("Edit1")->setPlainText("line1\nline2");
    click(w, "Command2");

    const std::vector<test::Received> mails = server->mails();
    ASSERT_EQ(mails.size(), 50u);
    EXPECT_TRUE(mails[0].recipients.join(",").contains("c1@example.org"));
    EXPECT_TRUE(mails[49].recipients.join(",").contains("c50@example.org"));
    EXPECT_TRUE(mails[0].data.contains("Subject: =?UTF-8?B?" + QStringLiteral("四月優惠").toUtf8().toBase64()));
    // The line break goes out as CRLF. These twelve bytes encode to sixteen characters without
    // padding, so the match holds even where the encoded body goes on.
    EXPECT_TRUE(mails[0].data.contains(QByteArray("line1\r\nline2").toBase64()));
    const QString report = ui->shown.back().text;
    EXPECT_TRUE(report.startsWith(QStringLiteral("通知郵件傳送完成!")));
    EXPECT_TRUE(report.contains(QStringLiteral("傳送有誤1筆")));
    EXPECT_TRUE(report.contains(QStringLiteral("not-an-address傳送有誤,請檢查!")));
    // 52 customers less C052 leave 51: the bad address is listed too, and the list is still full
    // after the send.
    EXPECT_EQ(w->list().count(), 51);
    click(w, "Command3");
}

// As it goes, the progress window's line names the total and the mail being sent,
// each in five places, and comes to the last of them.
TEST_F(BulkMail, TheProgressLineCountsTheMailsAsTheyGo) {
    for (int i = 1; i <= 12; ++i)
        test::addRow("ctm", {{"ctmno", QString("C%1").arg(i, 3, 10, QChar('0'))}, {"email", QString("c%1@example.org").arg(i)}});
    QStringList lines;
    const test::Replaced<int> delay(progressShowDelayMs(), 0);
    const test::Replaced<std::function<void(QWidget&)>> shown(progressShownHook(), [&](QWidget& w) {
        // The timer is a child of the progress window and ends with it, so the label is not read
        // once the window is gone. A mail that goes between two ticks may leave no line, which is
        // why the checks ask for the form of the lines and the last one, not for twelve lines.
        auto* timer = new QTimer(&w);
        QObject::connect(timer, &QTimer::timeout, &w, [&lines, &w] {
            const QString line = w.findChild<QLabel*>("title")->text();
            if (lines.isEmpty() || lines.last() != line) lines << line;
        });
        timer->start(1);
    });
    auto* w = new RecipientWindow(recipientWindows()[2]);
    w->open({9, 23});
    QApplication::processEvents();
    click(w, "Command1");
    click(w, "Command4");
    w->findChild<QLineEdit*>("Text3")->setText(QStringLiteral("通知"));
    w->findChild<QPlainTextEdit*>("Edit1")->setPlainText("text");
    click(w, "Command2");
    ASSERT_EQ(server->mails().size(), 12u);
    // The window may show before the first mail's line is set: its title then.
    if (!lines.isEmpty() && lines.first() == QStringLiteral("傳送郵件中")) lines.removeFirst();
    ASSERT_FALSE(lines.isEmpty());
    // A number takes five places: mail 7 is four blanks and 7, mail 12 three blanks and 12.
    const QRegularExpression line(QStringLiteral("^傳送郵件中,共   12筆/目前第 {3}[ 1]\\d筆$"));
    for (const QString& l : lines) EXPECT_TRUE(line.match(l).hasMatch()) << l.toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("傳送郵件中,共   12筆/目前第   12筆"));
    click(w, "Command3");
}

// 取消 as the mails start: a mail stopped before it was handed over is told as not
// sent, never as one that failed, and the counts are the server's.
TEST_F(BulkMail, ACanceledRunTellsTheMailsNotSentApartFromFailures) {
    for (int i = 1; i <= 5; ++i)
        test::addRow("ctm", {{"ctmno", QString("C%1").arg(i)}, {"email", QString("c%1@example.org").arg(i)}});
    const test::Replaced<int> delay(progressShowDelayMs(), 0);
    const test::Replaced<std::function<void(QWidget&)>> cancel(progressShownHook(), [](QWidget& w) {
        if (auto* b = w.findChild<QAbstractButton*>("cancelbtn")) b->click();
    });
    auto* w = new RecipientWindow(recipientWindows()[2]);
    w->open({9, 23});
    QApplication::processEvents();
    click(w, "Command1");
    click(w, "Command4");
    w->findChild<QPlainTextEdit*>("Edit1")->setPlainText("text");
    click(w, "Command2");
    const QString said = lastMessage();
    // How many mails are out when the cancel takes hold is not fixed, so the server's count sets
    // the expected text: with 2 received it must say 5 in all, 2 sent, 3 not sent.
    const int sent = int(server->mails().size());
    EXPECT_TRUE(said.startsWith(QStringLiteral("傳送已取消: 共5筆, 已傳送%1筆, 未傳送%2筆").arg(sent).arg(5 - sent)))
        << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("傳送有誤"))) << said.toStdString();
    click(w, "Command3");
}
