/*
 * Takes one recipient and one text from the boxes of a window and hands them on when its send
 * button is pressed, to sendSms for the SMS window and to zvmail or SendMailByGmail for the mail
 * window. In the SMS window send() checks the input first, and only a successful send closes the
 * window. The mail window stays open after either way of sending. registerSendWindows puts both
 * behind window names, under which they are built and run.
 */
#include "sendwindows.h"

#include "sending.h"

#include "framework/controls/windowregistry.h"
#include "framework/controls/guard.h"

#include "services/env.h"
#include "services/interaction.h"
#include "services/mail.h"
#include "services/messages.h"
#include "services/settingnames.h"
#include "services/settings.h"
#include "services/sms.h"

#include <QGridLayout>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace zv::communication {

SmsWindow::SmsWindow(const QString& mobile, QWidget* parent) : BoxWindow("addmsg2", QStringLiteral("發送簡訊視窗"), parent) {
    box("Text1", QStringLiteral("手機號碼"), 20)->setText(mobile.trimmed());
    memo("Edit1", QStringLiteral("簡訊內容"), QStringLiteral("備註片語"));
    button("Command1", QStringLiteral("傳送"), [this] { send(); });
    button("Command2", QStringLiteral("離開"), [this] { finish(); });
}

void SmsWindow::send() {
    const QString number = text("Text1").trimmed(), message = text("Edit1");
    if (number.isEmpty() || message.trimmed().isEmpty()) {
        msgbox(QStringLiteral("S 手機號碼或是簡訊內容未輸入"));
        return;
    }
    if (const QString refusal = smsNumberRefusal(number); !refusal.isEmpty()) {
        msgbox(refusal);
        return;
    }
    // The blank text was refused above, so no message for it is passed here. The gateway is asked
    // only once the text has passed its checks.
    if (!checkSmsText(message, {}) || !smsGatewayUsable()) return;
    // A list of one number makes tried() 0 or 1: a success gives sent 1, a failure gives failed
    // {0} with its reason in why[0].
    const SendRun run = sendSms({number}, message);
    if (run.tried() == 0) return;  // 取消 before the text went out
    if (!run.failed.isEmpty()) {
        // The number and the text stay for another try.
        msgbox(QStringLiteral("S 傳送有誤,請檢查\n") + run.why.value(0));
        return;
    }
    msgbox(QStringLiteral("S已成功傳送"));
    setText("Edit1", {});
    finish();
}

MailWindow::MailWindow(QWidget* parent) : BoxWindow("addmail", QStringLiteral("郵件傳送視窗"), parent) {
    const auto& e = env();
    box("Text1", QStringLiteral("代        號"), 10, false)->setText(e.text("cTno"));
    box("Text2", QStringLiteral("類別"), 10, false)->setText(e.text("cTtype"));
    box("Text3", QStringLiteral("名　　稱"), 50)->setText(e.text("cTname"));
    box("Text4", QStringLiteral("EMAIL"), 60)->setText(e.text("cEmail").trimmed());
    box("Text5", QStringLiteral("收  件  人"), 30);
    box("Text6", QStringLiteral("主      題"), 60);
    memo("Edit1", QStringLiteral("內      容"));
    box("Text7", QStringLiteral("郵件附件"), 60);
    auto* pick = new QToolButton(form1());
    pick->setObjectName("Command3");
    pick->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    pick->setToolTip(QStringLiteral("輸選擇附件檔案"));
    // The picture button joins the row of the attachment box, which is the last row only because
    // Text7 was added just before; a box put in between would take the button with it.
    grid()->addWidget(pick, grid()->rowCount() - 1, 2);
    fw::onAction(pick, &QToolButton::clicked, this, [this] { chooseAttachment(); });
    button("Command1", QStringLiteral("傳郵件"), [this] { send(); });
    button("Command2", QStringLiteral("離開"), [this] { finish(); });
}

void MailWindow::chooseAttachment() {
    const QString path = askOpenFile(QStringLiteral("請選擇檔案:"), QStringLiteral("選擇"), text("Text7").trimmed());
    if (!path.isEmpty()) setText("Text7", path);
}

void MailWindow::send() {
    const QString address = text("Text4").trimmed(), subject = text("Text6").trimmed(), body = text("Edit1"),
                  attachment = text("Text7").trimmed();
    // The two ways never follow one another: when zvmail fails, the clerk is told and SMTP is not
    // tried.
    if (sysmark::mailWindowShown() == "1") {
        if (!zvmail(address, subject, body, attachment)) msgbox(QStringLiteral("W電子郵件服務程式未安裝完整,請洽硬體資訊人員"));
        return;
    }
    // SMTP says itself whether the mail went out; the window stays for another.
    QString error;
    // The account has to be tested before it is dereferenced below; without one, `error` holds the
    // reason to show.
    const std::optional<MailAccount> login = defaultMailAccount(&error);
    if (!login) {
        msgbox("W" + error);
        return;
    }
    SendMailByGmail(senderOf(*login), address, subject, body, attachment);
}

void registerSendWindows() {
    // The window lives on the stack and has ended when exec returns, so the factory answers null
    // and not a pointer to it. Without an argument, value(0) gives an empty number.
    fw::registerWindowFactory("addmsg2", [](const QVariantList& args) -> QWidget* {
        SmsWindow w(args.value(0).toString(), nullptr);
        Interaction::current().exec(w, "addmsg2");
        return nullptr;
    });
    fw::registerWindowFactory("addmail", [](const QVariantList&) -> QWidget* {
        MailWindow w(nullptr);
        Interaction::current().exec(w, "addmail");
        return nullptr;
    });
}

}  // namespace zv::communication
