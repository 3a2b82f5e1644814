#include "modules/settings/settingswindows.h"
#include "framework/controls/windowregistry.h"
#include "schema/schema.h"
#include "services/env.h"
#include "services/filesave.h"
#include "services/numbering.h"
#include "services/progress.h"
#include "services/settings.h"
#include "services/sms.h"
#include "tests/support/replaced.h"
#include "tests/support/runtimefixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace zv;
using namespace zv::settings;

namespace {

// What a run of a settings string holds after a save and a restart.
struct MarkCase {
    QString suffix;
    int pos, len;
    QString want;
};
template <size_t N>
void expectMarks(const MarkCase (&cases)[N]) {
    for (const MarkCase& c : cases)
        EXPECT_EQ(c.suffix == "1" ? getmark(c.pos, c.len) : getNmark(c.suffix, c.pos, c.len), c.want)
            << c.suffix.toStdString() << "/" << c.pos;
}

class SettingsWindows : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        schema::registerDatabases();
        for (const QString& name : db::Catalog::global().databases()) db().ensureTables(*db::Catalog::global().database(name));
    }
    db::Database& db() { return *Runtime::instance().database(); }
    QString ovl() const { return Runtime::instance().path("sysinit.ovl"); }
    static QByteArray fileText(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Through the widgets: the option button n (from 1), a spinner's value, a box's text.
    static void choose(fw::SettingsForm& w, const QString& name, int n) {
        w.control(name)->findChild<QRadioButton*>(QString("Option%1").arg(n))->click();
    }
    static void type(fw::SettingsForm& w, const QString& name, const QString& text) {
        auto* e = qobject_cast<QLineEdit*>(w.control(name));
        e->setText(text);
    }
    // Restarts as the program does: the settings file is read again into a fresh memory.
    void restart() {
        for (const QString& s : Environment::markSuffixes()) env().setMark(s, QByteArray(500, 'x'));
        start();
    }
    bool said(const QString& part) const {
        for (const auto& m : ui->shown)
            if (m.text.contains(part)) return true;
        return false;
    }
};

TEST_F(SettingsWindows, RentalSettingsLandAtTheirPositionsAndSurviveARestart) {
    setmark("1", 328, 1, "Q");
    setmark("1", 378, 123, QString(123, 'z'));
    setmark("1", 58, 2, "77");
    RentalSettings w;
    w.open({10, 4});
    choose(w, "Opkey1", 3);                                             // 1/31 year-month-day
    choose(w, "Opkey4", 2);                                             // 1/40 login on
    qobject_cast<QSpinBox*>(w.control("Spin2"))->setValue(3);           // 1/251
    type(w, "Text4", "A");                                              // 1/296-297, padded
    type(w, "Text12", "  RENT");                                        // 1/279-288, leading blanks dropped
    choose(w, "Opnum2", 6);                                             // 1/267 machine serial
    type(w, "Head2", "R");                                              // 1/268
    choose(w, "Opkey19", 3);                                            // 2/164
    type(w, "CtmName2", "C2NAMELONGER");                                // 2/264-271, cut to 8
    qobject_cast<QCheckBox*>(w.control("CtmShow2"))->setChecked(true);  // 2/297
    choose(w, "Opkey26", 8);                                            // 3/28
    type(w, "Text23", "Godex G500");                                    // 3/35-84
    type(w, "Text18", "head.jpg");                                      // 0/41-50
    type(w, "Text1", "/tmp/zv");                                        // temp folder, separator added
    type(w, "Text16", "AB");                                            // machine code
    ASSERT_TRUE(w.save());
    EXPECT_TRUE(said(QStringLiteral("系統參數更新完成,請關閉本系統,重新進入")));
    EXPECT_TRUE(ui->unexpected.isEmpty() || ui->unexpected.size() == 1);

    restart();
    const MarkCase cases[] = {
        {"1", 31, 1, "2"},
        {"1", 40, 1, "1"},
        {"1", 251, 1, "3"},
        {"1", 296, 2, "A "},
        {"1", 279, 10, "RENT      "},
        {"1", 267, 2, "5R"},
        {"2", 164, 1, "2"},
        {"2", 264, 8, "C2NAMELO"},
        {"2", 297, 1, "1"},
        {"3", 28, 1, "7"},
        {"3", 35, 10, "Godex G500"},
        {"0", 41, 10, "head.jpg  "},
        {"0", 1, 40, QStringLiteral("jpg\\").leftJustified(40)},  // the default folder of a new install, stored
        {"1", 376, 2, "AB"},
        {"1", 58, 2, "00"},
        {"1", 328, 1, "Q"},
        {"1", 378, 123, QString(123, 'z')},
        {"1", 253, 1, "0"},
        {"1", 278, 1, "0"},  // untouched options stored as digits
    };
    expectMarks(cases);
    EXPECT_EQ(env().text("_xtemppath"), "/tmp/zv/");

    // A second window shows what the first saved.
    RentalSettings again;
    EXPECT_EQ(again.builtValue("Opkey1"), "2");
    EXPECT_EQ(again.builtValue("Text12"), "RENT");
}

TEST_F(SettingsWindows, AOneCharacterMachineCodeIsRefusedAndABlankOrTwoPass) {
    for (const auto& [code, ok] : {std::pair{QString(" A"), false}, {QString(""), true}, {QString("AB"), true}}) {
        ui->shown.clear();
        setmark("1", 31, 1, "0");
        RentalSettings w;
        choose(w, "Opkey1", 2);
        type(w, "Text16", code);
        EXPECT_EQ(w.save(), ok) << code.toStdString();
        EXPECT_EQ(said(QStringLiteral("簡碼需輸入兩碼，請確認")), !ok);
        EXPECT_EQ(getmark(31, 1), ok ? "1" : "0");
    }
}

// A temporary folder not given from the root would follow the working folder: it is
// refused where it is typed, and one kept from before is the program folder's.
TEST_F(SettingsWindows, ATemporaryFolderIsAFullPath) {
    const QString before = env().text("_xtemppath");
    for (const QString& typed : {QString("tmp/zv"), QString("./zv"), QString("C:\\TEMP")}) {
        ui->shown.clear();
        RentalSettings w;
        type(w, "Text1", typed);
        EXPECT_FALSE(w.save()) << typed.toStdString();
        EXPECT_TRUE(said(QStringLiteral("暫存目錄需輸入完整路徑"))) << typed.toStdString();
        EXPECT_EQ(env().text("_xtemppath"), before);
    }
    env().set("_xtemppath", "work/tmp/");
    ASSERT_TRUE(saveSettingsFile(ovl()).ok);
    restart();
    EXPECT_EQ(env().text("_xtemppath"), Runtime::instance().path("work/tmp") + "/");
}

TEST_F(SettingsWindows, AFailedWriteKeepsTheOldFileAndTheSettingsInForce) {
    setmark("1", 31, 1, "0");
    ASSERT_TRUE(saveSettingsFile(ovl()).ok);
    const QByteArray old = fileText(ovl());
    // A full disk: the small secrets file fits, the settings file does not.
    filefault::fillDisk(dir.path(), 300);
    RentalSettings w;
    choose(w, "Opkey1", 4);
    EXPECT_FALSE(w.save());
    filefault::clear();
    EXPECT_TRUE(said(QStringLiteral("設定檔無法存檔")));
    EXPECT_EQ(fileText(ovl()), old);
    EXPECT_EQ(getmark(31, 1), "0");
    EXPECT_EQ(w.builtValue("Opkey1"), "3");  // the entry stays on screen
}

TEST_F(SettingsWindows, CountersAreSetUnderTheirRules) {
    setmark("1", 267, 1, "0");  // reservations: serial mode
    const struct {
        QString typed;
        bool ok;
        QString stored;
    } cases[] = {
        {"R00010", true, "R00010"}, {"R00009", false, "R00010"},  // never below what was issued
        {"R00011", true, "R00011"}, {"S00001", true, "S00001"},   // another head is another series
        {"R0001", false, "S00001"}, {"RABCDE", false, "S00001"}, {"", false, "S00001"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(setCounterNumber("rcseqno", "rsseqno", c.typed), c.ok) << c.typed.toStdString();
        EXPECT_EQ(counterNumber("rcseqno", "rsseqno").trimmed(), c.stored) << c.typed.toStdString();
    }
    setmark("1", 267, 1, "5");  // machine serial: code, head and seven digits
    EXPECT_TRUE(setCounterNumber("rcseqno", "rsseqno", "ABR0000005"));
    EXPECT_FALSE(setCounterNumber("rcseqno", "rsseqno", "R00012"));

    // Through the box: written when it is left, kept after the window is quit.
    RentalSettings w;
    w.open({10, 4});
    auto* box = qobject_cast<QLineEdit*>(w.control("Seqno2"));
    EXPECT_EQ(box->text(), "ABR0000005");
    box->setText("ABR0000042");
    emit box->editingFinished();
    w.release();
    EXPECT_EQ(counterNumber("rcseqno", "rsseqno").trimmed(), "ABR0000042");
    EXPECT_EQ(getmark(267, 1), "5");
}

TEST_F(SettingsWindows, AddOnSwitchesAndRunsKeepTheirPlacesAndSecretsStayOutOfTheFile) {
    setmark("5", 2, 40, QStringLiteral("  /var/tel  folder with 0 at 23"));
    const QString month = getNmark("5", 23, 1);
    setmark("5", 96, 1, "K");
    setmark("5", 394, 20, QString(20, 'k'));
    setmark("4", 166, 5, "keep!");
    AddOnSettings w;
    w.open({9, 14, 2});
    EXPECT_EQ(w.pageFrame()->currentIndex(), 1);  // the SMS page first
    choose(w, "Opkey4", 2);                       // 5/51 SMS on
    choose(w, "Opkey14", 2);                      // 4/1 upload on
    type(w, "Text3", "  account");
    type(w, "Text4", "s3cret;pw");
    type(w, "Text9", "upl0ad");
    type(w, "Text6", "ABCDEFGHIJKLM");
    qobject_cast<QSpinBox*>(w.control("Spin1"))->setValue(1);
    ASSERT_TRUE(w.save());
    EXPECT_TRUE(said(QStringLiteral("進階參數更新完成,請關閉本系統,重新進入")));
    // In force at once (the menu reads the switches each time it is shown).
    EXPECT_EQ(getNmark("5", 51, 1), "1");
    EXPECT_EQ(getNmark("4", 1, 1), "1");

    const QByteArray file = fileText(ovl());
    EXPECT_FALSE(file.contains("s3cret")) << "the SMS password in the settings file";
    EXPECT_FALSE(file.contains("upl0ad"));
    EXPECT_EQ(QFile(settingsSecretsFile(ovl())).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    restart();
    const MarkCase cases[] = {
        {"5", 53, 20, QString("account").leftJustified(20)},
        {"5", 73, 20, QString("s3cret;pw").leftJustified(20)},
        {"4", 42, 20, QString("upl0ad").leftJustified(20)},
        {"5", 373, 13, "ABCDEFGHIJKLM"},
        {"5", 146, 1, "1"},
        {"5", 96, 1, "K"},
        {"5", 394, 20, QString(20, 'k')},
        {"4", 166, 5, "keep!"},
        {"5", 23, 1, month},
        {"5", 2, 40, QStringLiteral("  /var/tel  folder with 0 at 23").leftJustified(40)},
        {"5", 51, 1, "1"},
        {"5", 370, 1, "0"},
    };
    expectMarks(cases);
}

TEST_F(SettingsWindows, ASpinnerAtZeroIsSavedAsOne) {
    setmark("5", 146, 1, "0");
    AddOnSettings w;
    EXPECT_EQ(qobject_cast<QSpinBox*>(w.control("Spin1"))->value(), 1);
    ASSERT_TRUE(w.save());
    EXPECT_EQ(getNmark("5", 146, 1), "1");
}

TEST_F(SettingsWindows, TheMachineSerialSwitchActsOnlyWithTheUploadOnAndATwoCharacterCode) {
    setmark("1", 267, 1, "0");
    setmark("1", 268, 1, "R");
    setmark("4", 1, 1, "0");
    AddOnSettings w;
    type(w, "Text12", "M1");
    w.machineSerialSwitch();  // upload off: nothing, not even a message
    EXPECT_TRUE(ui->shown.empty());
    EXPECT_EQ(getmark(267, 1), "0");

    setmark("4", 1, 1, "1");
    type(w, "Text12", "M");
    w.machineSerialSwitch();
    EXPECT_TRUE(said(QStringLiteral("機台簡碼需設定2碼")));
    EXPECT_EQ(getmark(267, 1), "0");

    type(w, "Text12", "M1");
    ui->answer(kYes);
    w.machineSerialSwitch();
    EXPECT_TRUE(said(QStringLiteral("系統參數更新完畢")));
    EXPECT_EQ(getmark(255, 1), "2");
    EXPECT_EQ(getmark(293, 1), "2");
    for (int pos : {267, 289, 291, 338, 340, 342, 272, 276}) EXPECT_EQ(getmark(pos, 1), "5") << pos;
    EXPECT_EQ(getmark(268, 1), "R");
    EXPECT_EQ(getmark(376, 2), "M1");
    restart();
    EXPECT_EQ(getmark(376, 2), "M1");
}

TEST_F(SettingsWindows, TheBalanceQueryReadsTheGatewaysAnswerAndSaysWhenItFails) {
    EXPECT_EQ(smsBalanceIn("OK\r\nAccountPoint=1234\r\n"), "1234");
    EXPECT_EQ(smsBalanceIn("ErrorCode=5"), "");
    qputenv("ZV_SMS_GATEWAY", "sms.example");
    const QString url = smsBalanceUrl("me&you", "p w=;");
    EXPECT_EQ(url, "http://sms.example:9600/SmQueryGet.asp?username=me%26you&password=p%20w%3D%3B");

    setmark("5", 52, 1, "0");
    setmark("5", 53, 20, "acct");
    QString asked;
    const test::Replaced<PageFetcher> fetcher(smsPageFetcher(), [&](const QString& u, QString* page, QString* error) {
        asked = u;
        if (u.contains("fail")) {
            *error = "timed out";
            return false;
        }
        *page = "AccountPoint=88";
        return true;
    });
    AddOnSettings w;
    w.smsBalance();
    EXPECT_TRUE(said(QStringLiteral("目前簡訊剩餘88通")));
    EXPECT_TRUE(asked.contains("username=acct"));
    setmark("5", 53, 20, "fail");
    w.smsBalance();
    EXPECT_TRUE(said(QStringLiteral("查詢簡訊主機失敗")));
    ui->shown.clear();
    setmark("5", 52, 1, "1");  // another gateway: nothing
    w.smsBalance();
    EXPECT_TRUE(ui->shown.empty());
    qunsetenv("ZV_SMS_GATEWAY");
}

// The real request, to a gateway on this machine that takes the connection and never
// answers: the windows go on, and 取消 of the progress window ends the wait quietly.
TEST_F(SettingsWindows, TheBalanceQueryOfAGatewayThatDoesNotAnswerEndsAtCancel) {
    // Listening only: the connection is made by the system, and no answer ever comes.
    struct Gateway {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ~Gateway() { ::close(fd); }
    } gateway;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(9600);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(gateway.fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(gateway.fd, 4) != 0)
        GTEST_SKIP() << "127.0.0.1:9600 is taken";
    qputenv("ZV_SMS_GATEWAY", "127.0.0.1");
    setmark("5", 52, 1, "0");
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    QString title;
    const test::Replaced<std::function<void(QWidget&)>> cancel(progressShownHook(), [&](QWidget& w) {
        title = w.windowTitle();
        // A while later, as the clerk would.
        QTimer::singleShot(300, &w, [&w] { w.findChild<QAbstractButton*>("cancelbtn")->click(); });
    });
    ui->shown.clear();
    AddOnSettings w;
    w.smsBalance();
    EXPECT_EQ(title, QStringLiteral("簡訊點數查詢中"));
    EXPECT_GT(ticks, 10);  // the event loop turned meanwhile
    EXPECT_TRUE(ui->shown.empty()) << ui->shown.back().text.toStdString();
    qunsetenv("ZV_SMS_GATEWAY");
}

TEST(ExchangeConnection, EveryValueIsQuotedSoNoneAddsAnAttribute) {
    const QString s = exchangeConnectionString("srv", "sa;x=1", "p}w", "db");
    EXPECT_TRUE(s.contains("UID={sa;x=1};")) << s.toStdString();
    EXPECT_TRUE(s.contains("PWD={p}}w};")) << s.toStdString();
    // The port named after the comma, as the program's own connections read it; a bad one: nothing to try.
    EXPECT_TRUE(exchangeConnectionString("srv, 1433", "sa", "pw", "db").contains("SERVER=srv;PORT=1433;"));
    EXPECT_EQ(exchangeConnectionString("srv,14x3", "sa", "pw", "db"), QString());
}

}  // namespace

// Escape in a settings box leaves the window as 取消 does: closed, nothing saved.
TEST_F(SettingsWindows, EscapeClosesTheWindowSavingNothing) {
    registerSettingsWindows();
    for (const char* name : {"setrcmark", "advmark"}) {
        SCOPED_TRACE(name);
        const QByteArray before = fileText(ovl());
        QPointer<QWidget> w = fw::openWindow(name, {10, 4});
        ASSERT_TRUE(w);
        w->activateWindow();
        auto* box = w->findChildren<QLineEdit*>().value(0);
        ASSERT_TRUE(box);
        box->setFocus();
        QTest::keyClicks(box, "ZZ");
        QTest::keyClick(box, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull());
        EXPECT_EQ(fileText(ovl()), before);
    }
}

// A new folder's string 1 is blank: from the first start each window's option and
// spinner holds what it shows, so every document kind numbers by serial number
// (never left to be typed), dates take the ROC year and the tax kind is triplicate.
TEST_F(SettingsWindows, ANewFoldersSettingsHoldWhatTheWindowsShow) {
    env().setMark("1", QByteArray(500, ' '));
    setmark("5", 146, 1, "0");  // the add-on strings start as zeros: a spinner from 1
    // Unread, a mode is never manual.
    EXPECT_EQ(numberingMode(DocumentKind::Purchase), NumberingMode::Serial);
    EXPECT_TRUE(settleShownSettings());
    EXPECT_FALSE(settleShownSettings());  // the second start finds them
    for (const NumberingKind& k : numberingKinds())
        EXPECT_EQ(numberingMode(k.kind), NumberingMode::Serial) << k.documentTable.toStdString();
    EXPECT_FALSE(documentNumber(DocumentKind::Reservation, kTake, QDate(2026, 12, 28)).isEmpty());
    const MarkCase cases[] = {{"1", 31, 1, "0"}, {"1", 263, 1, "0"}, {"1", 272, 1, "0"}, {"1", 250, 1, "0"}, {"5", 146, 1, "1"}};
    expectMarks(cases);

    RentalSettings rental;
    AddOnSettings addOns;
    const std::pair<fw::SettingsForm*, QVector<fw::SettingsPageSpec>> windows[] = {{&rental, rentalSettingsPages()},
                                                                                   {&addOns, addOnSettingsPages()}};
    for (const auto& [w, pages] : windows)
        for (const fw::SettingsPageSpec& page : pages)
            for (const fw::SettingSpec& s : page.settings) {
                const fw::MarkRun r = fw::markRun(s.source);
                if ((s.control != fw::SettingControl::Option && s.control != fw::SettingControl::Spin) || r.len != 1) continue;
                const QString stored = r.suffix == "1" ? getmark(r.pos, 1) : getNmark(r.suffix, r.pos, 1);
                EXPECT_EQ(w->builtValue(s.name), stored) << s.source.toStdString();
            }
}

// The SMS gateway is set up on the SMS page: kept across a restart and in force for
// the sends and the balance query; a host that carries more than a host is refused.
TEST_F(SettingsWindows, TheSmsPageSetsUpTheGateway) {
    qunsetenv("ZV_SMS_GATEWAY");
    EXPECT_TRUE(smsBalanceUrl("a", "b").isEmpty());
    {
        AddOnSettings w;
        for (const auto& [host, port] : {std::pair{"sms.example/x?y=1", ""},
                                         {"me@sms.example", ""},
                                         {"ftp://sms.example", ""},
                                         {"sms.example", "70000"},
                                         {"sms.example", "8o"},
                                         {"", "9601"}}) {
            type(w, "SmsHost", host);
            type(w, "SmsPort", port);
            ui->shown.clear();
            EXPECT_FALSE(w.save()) << host << " " << port;
            EXPECT_TRUE(said(QStringLiteral("簡訊主機不正確"))) << host;
        }
        EXPECT_TRUE(smsGateway().host.isEmpty());
        type(w, "SmsHost", "https://sms.example");
        type(w, "SmsPort", "9601");
        ASSERT_TRUE(w.save());
    }
    restart();
    const SmsGateway g = smsGateway();
    EXPECT_EQ(smsGatewayBase(g), "https://sms.example:9601");
    EXPECT_TRUE(smsBalanceUrl("a", "b").startsWith("https://sms.example:9601/SmQueryGet.asp?"));
    // The page wins over the workstation's variable.
    qputenv("ZV_SMS_GATEWAY", "other.example");
    EXPECT_EQ(smsGateway().host, "sms.example");
    qunsetenv("ZV_SMS_GATEWAY");
    AddOnSettings again;
    EXPECT_EQ(again.builtValue("SmsHost"), "https://sms.example");
}
