// The SMS request against a local HTTP server standing in for the gateway, the
// single SMS window and the bulk SMS window through their widgets.
#include "modules/communication/recipients.h"
#include "modules/communication/sending.h"
#include "modules/communication/sendwindows.h"
#include "services/progress.h"
#include "services/settings.h"
#include "services/sms.h"
#include "services/text.h"
#include "tests/support/httpserver.h"
#include "tests/support/replaced.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/tablerows.h"

#include "framework/controls/xbrowse.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>

using namespace zv;
using namespace zv::communication;

namespace {

class Sms : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        test::createDeclaredDatabases();
        qputenv("ZV_SMS_GATEWAY", QByteArray("127.0.0.1:") + QByteArray::number(server.port()));
        setmark("5", 52, 1, "0");
        setmark("5", 53, 20, " office ");
        setmark("5", 73, 20, "p&ss=1");
    }
    void TearDown() override {
        qunsetenv("ZV_SMS_GATEWAY");
        RuntimeTest::TearDown();
    }
    QStringList shown() const {
        QStringList out;
        for (const Message& m : ui->shown) out << m.text;  // without the kind letter
        return out;
    }
    static void click(QWidget* w, const char* name) {
        w->findChild<QAbstractButton*>(name)->click();
        QApplication::processEvents();
    }
    test::HttpServer server;
};

const QByteArray kKeys = "/SmSendGet.asp?username=office&password=p%26ss%3D1&dstaddr=";

}  // namespace

TEST_F(Sms, TheRequestCarriesEveryValueWholeInItsKey) {
    struct Case {
        QString number, text;
        QByteArray target;
    };
    const Case cases[] = {
        {"0911-222 333", "a&b=c#d+e", kKeys + "0911-222%20333&DestName=&dlvtime=&vldtime=&smbody=a%26b%3Dc%23d%2Be&response="},
        {" 0911000111 ", " line1\nline2 ", kKeys + "0911000111&DestName=&dlvtime=&vldtime=&smbody=line1%0Aline2&response="},
        // The text in Big5: 租 is AF B2.
        {"0911000111", QStringLiteral("租&車"),
         kKeys + "0911000111&DestName=&dlvtime=&vldtime=&smbody=%AF%B2%26%A8%AE&response="},
    };
    SmsSender sender;
    for (const Case& c : cases) {
        const SmsOutcome o = sender.send(getNmark("5", 53, 20), getNmark("5", 73, 20), c.number, c.text);
        EXPECT_TRUE(o.sent) << o.why.toStdString();
        EXPECT_EQ(server.targets().last().toStdString(), c.target.toStdString());
    }
}

TEST_F(Sms, TheGatewaysAnswerDecidesWhetherItWasSent) {
    struct Case {
        int status;
        QByteArray body;
        bool sent;
    };
    const Case cases[] = {
        {200, "msgid=7\r\nstatuscode=1\r\n", true}, {200, "", true},  {200, "statuscode=-2\r\nError=帳號錯誤", false},
        {200, "ErrorMsg=no balance", false},        {500, "", false}, {404, "statuscode=1", false},
    };
    SmsSender sender;
    for (const Case& c : cases) {
        server.answer(c.status, c.body);
        const SmsOutcome o = sender.send("a", "b", "0911000111", "hi");
        EXPECT_EQ(o.sent, c.sent) << c.status << " " << c.body.toStdString();
        if (!o.sent) {
            EXPECT_FALSE(o.why.contains("p&ss")) << "the password never shows";
        }
    }
    qputenv("ZV_SMS_GATEWAY", "127.0.0.1:1");  // nobody listens there
    EXPECT_FALSE(SmsSender().send("a", "b", "0911000111", "hi").sent);
}

// A gateway that answers a gigabyte: the sender reads no more than a reply can hold,
// stops the transfer and reports the answer as not understood, without the memory
// of it. The connection is kept usable for the next text.
TEST_F(Sms, AnEndlessAnswerIsCutShortAndNotTakenAsSent) {
    const auto peakKb = [] {
        rusage u{};
        ::getrusage(RUSAGE_SELF, &u);
        return u.ru_maxrss;
    };
    const long before = peakKb();
    server.answerEndless(qint64(1) << 30);
    SmsSender sender;
    QElapsedTimer clock;
    clock.start();
    const SmsOutcome o = sender.send("a", "b", "0911000111", "hi");
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(o.sent);
    EXPECT_TRUE(o.why.contains(QStringLiteral("無法辨識"))) << o.why.toStdString();
    EXPECT_LT(peakKb() - before, 64 * 1024) << "kB more at the peak";

    server.answerEndless(0);
    const SmsOutcome next = sender.send("a", "b", "0911000111", "hi");
    EXPECT_TRUE(next.sent) << next.why.toStdString();
}

// The limit covers the whole exchange, not only the wait for a first byte: a
// gateway that trickles its answer is given up on when the time is out.
TEST_F(Sms, ATricklingAnswerEndsAtTheTimeLimit) {
    SmsGateway g = smsGateway();
    g.timeoutSeconds = 1;
    server.answerEndless(qint64(1) << 40, 20);
    QElapsedTimer clock;
    clock.start();
    const SmsOutcome o = SmsSender(g).send("a", "b", "0911000111", "hi");
    EXPECT_FALSE(o.sent);
    EXPECT_LT(clock.elapsed(), 4000);
}

TEST_F(Sms, TextsUpTo160Big5BytesGo) {
    struct Case {
        QString text;
        bool refused;
    };
    const Case cases[] = {
        {QString(80, QChar(0x79DF)), false},
        {QString(81, QChar(0x79DF)), true},
        {QString(160, 'a'), false},
        {QString(161, 'a'), true},
        {"  " + QString(160, 'a') + "  ", false},  // blanks at either end are not counted
        {QString(79, QChar(0x79DF)) + "ab", false},
        {QString(79, QChar(0x79DF)) + "abc", true},
        {QStringLiteral("hi 😀"), true},  // no Big5 form
    };
    for (const Case& c : cases) EXPECT_EQ(!smsTextRefusal(c.text).isEmpty(), c.refused) << c.text.size();
}

TEST_F(Sms, TheSingleWindowSendsOnceAndSaysWhatHappened) {
    {
        SmsWindow w(" 0911-000111 ", nullptr);
        EXPECT_EQ(w.text("Text1"), "0911-000111");
        click(&w, "Command1");  // no text
        EXPECT_EQ(shown().last(), QStringLiteral("手機號碼或是簡訊內容未輸入"));
        EXPECT_TRUE(server.targets().isEmpty());
        w.setText("Edit1", QString(161, 'x'));
        click(&w, "Command1");
        EXPECT_EQ(shown().last(), QStringLiteral("簡訊長度不可超過70個中文字或160個英數字"));
        w.setText("Edit1", "hello");
        click(&w, "Command1");
        EXPECT_EQ(shown().last(), QStringLiteral("已成功傳送"));
        EXPECT_EQ(server.targets().size(), 1);
        EXPECT_TRUE(server.targets()[0].contains("dstaddr=0911-000111&"));
        EXPECT_TRUE(w.text("Edit1").isEmpty());
    }
    {
        server.answer(503, "busy");
        SmsWindow w("0911000111", nullptr);
        w.setText("Edit1", "again");
        click(&w, "Command1");
        EXPECT_TRUE(shown().last().startsWith(QStringLiteral("傳送有誤,請檢查")));
        EXPECT_EQ(w.text("Edit1"), "again");  // kept for another try
    }
    {
        setmark("5", 52, 1, "1");  // a gateway kind without a request form
        SmsWindow w("0911000111", nullptr);
        w.setText("Edit1", "x");
        const int before = int(server.targets().size());
        click(&w, "Command1");
        EXPECT_EQ(server.targets().size(), before);
        EXPECT_TRUE(shown().last().contains(QStringLiteral("未傳送")));
    }
}

TEST_F(Sms, TheBulkWindowSendsToTheTickedRowsAndNamesTheFailures) {
    test::addRow("ctm",
                 {{"ctmno", "C1"}, {"ctmname", "A"}, {"mobtel", "0911000001"}, {"addressc", QStringLiteral("台北市中山路")}});
    test::addRow("ctm", {{"ctmno", "C2"}, {"ctmname", "B"}, {"mobtel", "0911000002"}, {"addressc", QStringLiteral("台中市")}});
    test::addRow("ctm", {{"ctmno", "C3"}, {"ctmname", "C"}, {"mobtel", ""}, {"addressc", QStringLiteral("中山")}});
    test::addRow("ctm", {{"ctmno", "C4"}, {"ctmname", "D"}, {"mobtel", "0911000004"}});
    auto* w = new RecipientWindow(recipientWindows()[0]);
    w->open({9, 15});
    QApplication::processEvents();
    db::Cursor& list = w->list();

    click(w, "Command1");  // the whole range
    EXPECT_EQ(list.count(), 4);
    w->findChild<QLineEdit*>("Text2")->setText(QStringLiteral("中山"));
    click(w, "Command1");
    EXPECT_EQ(list.count(), 2);  // anywhere in the address
    w->findChild<QLineEdit*>("Text2")->clear();
    click(w, "Command1");

    click(w, "Command2");  // nothing ticked: every row goes
    EXPECT_EQ(shown().last(), QStringLiteral("傳送資料未建立!"));
    EXPECT_EQ(list.count(), 0);

    click(w, "Command1");
    click(w, "Command4");  // all ticked
    list.goTop();
    list.skip(3);
    list.setValue("sendmark", 0);  // C4 unticked
    click(w, "Command2");
    EXPECT_EQ(shown().last(), QStringLiteral("簡訊內容未輸入"));
    EXPECT_EQ(list.count(), 2);  // the unticked row and the one without a number are gone

    server.failFor("0911000002");
    w->findChild<QPlainTextEdit*>("Edit1")->setPlainText(QStringLiteral("本週優惠"));
    click(w, "Command2");
    EXPECT_EQ(server.targets().size(), 2);
    const QString report = shown().last();
    EXPECT_TRUE(report.startsWith(QStringLiteral("簡訊傳送完成! 共2筆, 已傳送1筆"))) << report.toStdString();
    EXPECT_FALSE(report.contains(QDir::currentPath())) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("0911000002傳送有誤,請檢查!")));
    EXPECT_FALSE(report.contains("0911000001"));
    EXPECT_EQ(list.count(), 2);  // kept for sending again
    click(w, "Command3");
}

// What is not a mobile number never goes out, and the clerk reads why in Chinese:
// a number refused before the request, a gateway that cannot be reached, a run in
// which nothing went.
TEST_F(Sms, NumbersThatAreNoneAndGatewaysOutOfReachAreSaidInWords) {
    const std::pair<const char*, bool> numbers[] = {
        {"0911222333", true}, {"0911-222 333", true}, {"+886 911 222 333", true}, {"(02)2345-6789", true},
        {"abc", false},       {"0911", false},        {"0911-22a-333", false},    {"", false},
    };
    for (const auto& [number, ok] : numbers) EXPECT_EQ(isMobileNumber(number), ok) << number;

    SmsWindow w("abc", nullptr);
    w.setText("Edit1", "hello");
    click(&w, "Command1");
    EXPECT_EQ(shown().last(), QStringLiteral("手機號碼「abc」不是正確的行動電話號碼,請確認"));
    EXPECT_TRUE(server.targets().isEmpty());
    EXPECT_EQ(w.text("Edit1"), "hello");  // kept for the corrected number

    // No gateway listening at the address: said in words, no library text.
    QByteArray port;
    {
        const test::HttpServer closed;
        port = QByteArray::number(closed.port());
    }
    qputenv("ZV_SMS_GATEWAY", "127.0.0.1:" + port);
    w.setText("Text1", "0911222333");
    click(&w, "Command1");
    EXPECT_TRUE(shown().last().contains(QStringLiteral("無法連線到簡訊主機"))) << shown().last().toStdString();
    EXPECT_FALSE(shown().last().contains("connect", Qt::CaseInsensitive));

    // A bulk run where every number failed does not say it is done.
    reportRun(sendSms({"0911222333", "abc"}, "x"), QStringLiteral("S簡訊傳送完成!"), 2, [](int i) { return QString::number(i); });
    const QString report = shown().last();
    EXPECT_TRUE(report.startsWith(QStringLiteral("全部傳送有誤,未傳送任何一筆: 共2筆"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("不是正確的行動電話號碼")));
}

// 取消 while texts go out, in the bulk and the single window: a text the gateway
// already has is not taken back (it may be sent), so its exchange ends and counts
// as it went; the texts not yet asked for are told as not sent, none as an error.
TEST_F(Sms, ATextUnderWayWhenCanceledCountsAsItWentAndTheRestAsNotSent) {
    QByteArray slow;
    const test::Replaced<int> delay(progressShowDelayMs(), 0);
    // 取消 is pressed once the gateway has the request of `slow`.
    const test::Replaced<std::function<void(QWidget&)>> cancel(progressShownHook(), [&](QWidget& w) {
        auto* poll = new QTimer(&w);
        QObject::connect(poll, &QTimer::timeout, &w, [&, poll] {
            for (const QByteArray& t : server.targets())
                if (t.contains(slow)) {
                    poll->stop();
                    if (auto* b = w.findChild<QAbstractButton*>("cancelbtn")) b->click();
                }
        });
        poll->start(10);
    });
    for (const char* n : {"1", "2", "3"})
        test::addRow("ctm", {{"ctmno", QString("C%1").arg(n)}, {"ctmname", "A"}, {"mobtel", QString("091100000%1").arg(n)}});
    slow = "0911000002";
    server.delayFor(slow, 600);
    auto* w = new RecipientWindow(recipientWindows()[0]);
    w->open({9, 15});
    QApplication::processEvents();
    click(w, "Command1");  // 查詢資料
    click(w, "Command4");  // every row ticked
    w->findChild<QPlainTextEdit*>("Edit1")->setPlainText("hello");
    click(w, "Command2");  // 發送簡訊, the second under way when 取消 is pressed
    EXPECT_EQ(server.targets().size(), 2);
    const QString said = shown().last();
    EXPECT_TRUE(said.startsWith(QStringLiteral("傳送已取消: 共3筆, 已傳送2筆, 未傳送1筆"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("傳送有誤"))) << said.toStdString();
    click(w, "Command3");

    slow = "0911000009";
    server.delayFor(slow, 600);
    SmsWindow one(QString::fromLatin1(slow), nullptr);
    one.setText("Edit1", "again");
    click(&one, "Command1");
    EXPECT_EQ(shown().last(), QStringLiteral("已成功傳送"));
    EXPECT_TRUE(one.text("Edit1").isEmpty());
}
