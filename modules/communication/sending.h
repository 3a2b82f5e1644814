#pragma once
// Texts and mails sent to one recipient or to many: the SMS request for each mobile
// number and the SMTP mail for each address, off the UI thread under the progress
// window (取消 stops after the request under way), each recipient's outcome kept.
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace zv::communication {

// Whether the SMS gateway kind (setting 5/52) has a request form: only "0" has; for
// the others the clerk is told that nothing can be sent.
bool smsGatewayUsable();

// The message text's refusals before anything is sent: `empty` when the trimmed
// text is blank, then the length and code-page checks. True when it can go.
bool checkSmsText(const QString& text, const QString& empty);

struct SendRun {
    int sent = 0;
    QVector<int> failed;    // indexes of the recipients that failed
    QStringList why;        // the failure of each, in the same order
    bool canceled = false;  // the clerk stopped it; the rest were not tried
    int tried() const { return sent + int(failed.size()); }
};

// `text` to each mobile number in turn, over one connection, as the account of
// settings 5/53-72 and 5/73-92.
SendRun sendSms(const QStringList& numbers, const QString& text);
// One mail to each address in turn, as the default sender account; a missing or
// unreadable account fails every address with its reason.
SendRun sendMails(const QStringList& addresses, const QString& subject, const QString& body);

// What a bulk send says at its end: `done` with how many of how many went out once
// everything was tried (a run where none went says so instead), and the
// recipients that failed, each as `label(i)` followed by "傳送有誤,請檢查!" and why.
void reportRun(const SendRun& run, const QString& done, int total, const std::function<QString(int)>& label);

}  // namespace zv::communication
