#pragma once
// The windows that send one text or one mail: "發送簡訊視窗" (addmsg2), opened with a
// mobile number, and "郵件傳送視窗" (addmail), which reads the recipient from cTtype,
// cTno, cTname and cEmail.
#include "framework/document/boxwindow.h"

namespace zv::communication {

class SmsWindow : public fw::BoxWindow {
    Q_OBJECT
public:
    SmsWindow(const QString& mobile, QWidget* parent);
    // "傳送": the number and the text checked, then the one request.
    void send();
};

class MailWindow : public fw::BoxWindow {
    Q_OBJECT
public:
    explicit MailWindow(QWidget* parent);
    // "傳郵件": through the mail client's compose window when setting 5/94 is "1",
    // else at once over SMTP with the default sender account.
    void send();
    // The picture button beside "郵件附件".
    void chooseAttachment();
};

void registerSendWindows();

}  // namespace zv::communication
