// The sender account set up on the mail page of the add-on settings: a test send
// through a small SMTP server on loopback, the account kept owner-only beside the
// settings (never in them) and in force for the program's mail after a restart.
#include "modules/settings/settingswindows.h"
#include "services/runtime.h"
#include "services/mail.h"
#include "services/settings.h"
#include "tests/support/tablerows.h"
#include "tests/support/smtpserver.h"

#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

using namespace zv;
using namespace zv::settings;

namespace {

class MailPage : public test::SmtpTest {
protected:
    void SetUp() override {
        SmtpTest::SetUp();
        test::createDeclaredDatabases();
        // The built-in server is elsewhere: only the page's server can take the mail.
        smtpServer().host = "127.0.0.2";
        smtpServer().port = 1;
    }
    static void type(fw::SettingsForm& w, const char* name, const QString& text) {
        qobject_cast<QLineEdit*>(w.control(name))->setText(text);
    }
    void typeAccount(fw::SettingsForm& w, const QString& port, const QString& sender) {
        type(w, "MailHost", "127.0.0.1");
        type(w, "MailPort", port);
        w.control("MailTls")->findChild<QRadioButton*>("Option1")->click();  // SSL/TLS
        type(w, "MailUser", "office@example.com");
        type(w, "MailPassword", "s3cret-pass");
        type(w, "MailSender", sender);
    }
    QString lastText() const { return ui->shown.empty() ? QString() : ui->shown.back().text; }
};

TEST_F(MailPage, TheSenderAccountIsSetUpTestedAndKeptOwnerOnly) {
    const QString port = QString::number(server->port());
    {
        AddOnSettings w;
        // Refused in words, nothing written: a port that is none, a sender that is no
        // address, a login without its password.
        struct Case {
            QString port, sender, password, said;
        };
        const Case refused[] = {
            {"70000", "", "s3cret-pass", QStringLiteral("連接埠")},
            {port, "front desk", "s3cret-pass", QStringLiteral("寄件人地址")},
            {port, "", "", QStringLiteral("登入密碼")},
        };
        for (const Case& c : refused) {
            typeAccount(w, c.port, c.sender);
            type(w, "MailPassword", c.password);
            ui->shown.clear();
            EXPECT_FALSE(w.save()) << c.said.toStdString();
            EXPECT_TRUE(lastText().contains(c.said)) << lastText().toStdString();
            EXPECT_FALSE(QFile::exists(mailAccountFile()));
        }
        // The test send goes out through the typed server before anything is saved.
        typeAccount(w, port, "desk@example.com");
        ui->shown.clear();
        w.testMail();
        EXPECT_EQ(lastText(), QStringLiteral("測試郵件已寄出至 desk@example.com"));
        ASSERT_EQ(server->mails().size(), 1u);
        EXPECT_EQ(server->mails()[0].from, "desk@example.com");
        EXPECT_EQ(server->mails()[0].password, "s3cret-pass");
        ASSERT_TRUE(w.save());
    }
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_FALSE(QFile::permissions(mailAccountFile()) & others);
    QFile ovl(Runtime::instance().path("sysinit.ovl"));
    ASSERT_TRUE(ovl.open(QIODevice::ReadOnly));
    EXPECT_FALSE(ovl.readAll().contains("s3cret-pass"));

    start();  // a restart
    const std::optional<MailAccount> a = defaultMailAccount();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->host + ":" + QString::number(a->port) + " " + senderOf(*a), "127.0.0.1:" + port + " desk@example.com");
    // The program's mail goes through the account's server.
    ui->answer(kOk);
    EXPECT_TRUE(SendMailByGmail(senderOf(*a), "client@example.org", "s", "b"));
    EXPECT_EQ(server->mails().size(), 2u);
    AddOnSettings again;
    EXPECT_EQ(again.builtValue("MailHost"), "127.0.0.1");
    EXPECT_EQ(again.builtValue("MailSender"), "desk@example.com");
}

// Without an account the mail says so in Chinese, naming no file.
TEST_F(MailPage, AMissingAccountIsSaidWithoutAPath) {
    QString error;
    EXPECT_FALSE(defaultMailAccount(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("郵件精靈"))) << error.toStdString();
    EXPECT_FALSE(error.contains('/'));
}

}  // namespace
