/*
 * Sends one text to a list of numbers or addresses, one after another in a background run with a
 * progress window, and words the outcome as one message. The SMS and mail functions supply a
 * callback that returns nothing on success or the reason for a failure; the shared loop tallies
 * these by row index. The text and gateway checks are separate, so a caller makes them before
 * starting a run.
 */
#include "sending.h"

#include "services/mail.h"
#include "services/messages.h"
#include "services/progress.h"
#include "services/settingnames.h"
#include "services/settings.h"
#include "services/sms.h"

#include <optional>

namespace zv::communication {

namespace {

constexpr int kListedFailures = 30;

// `line`: the progress window's line for the row counted from 1 of the total;
// none: the title.
template <class SendOne>
SendRun sendEach(const QString& title, int total, SendOne sendOne, std::function<QString(int, int)> line = {}) {
    SendRun run;
    const WorkEnd end = runInBackground(title, [&](LongWork& work) {
        for (int i = 0; i < total; ++i) {
            // Cancelling takes effect between rows.
            if (work.canceled()) return;
            work.setProgress(i, total);
            if (line) work.setText(line(i + 1, total));
            const std::optional<QString> failure = sendOne(i);
            // A text 取消 stopped before it went out is one not tried.
            if (failure && (*failure == kSmsCanceledBeforeSent || *failure == kMailCanceledBeforeSent) && work.canceled()) return;
            if (!failure) {
                ++run.sent;
            } else {
                run.failed << i;
                run.why << *failure;
            }
        }
        work.setProgress(total, total);
    });
    // A row left by an early return is neither sent nor failed, so fewer tries than the total also
    // mark the run as cancelled.
    run.canceled = end == WorkEnd::Canceled || run.tried() < total;
    return run;
}

// The bulk mail's line: the total and the mail being sent, each in five places.
QString mailProgressLine(int count, int total) {
    // Padding keeps the line from shifting as the numbers grow: 12 is written as three spaces and
    // "12".
    return QStringLiteral("傳送郵件中,共") + QString::number(total).rightJustified(5) + QStringLiteral("筆/目前第") +
           QString::number(count).rightJustified(5) + QStringLiteral("筆");
}

}  // namespace

bool smsGatewayUsable() {
    if (sysmark::smsIsp() == "0") return true;
    msgbox(QStringLiteral("S 此簡訊ISP尚無傳送方式,簡訊未傳送"));
    return false;
}

bool checkSmsText(const QString& text, const QString& empty) {
    if (text.trimmed().isEmpty()) {
        msgbox(empty);
        return false;
    }
    if (const QString refusal = smsTextRefusal(text); !refusal.isEmpty()) {
        msgbox(refusal);
        return false;
    }
    return true;
}

SendRun sendSms(const QStringList& numbers, const QString& text) {
    const QString account = sysmark::smsAccount().trimmed(), password = sysmark::smsPassword().trimmed();
    // One sender serves the whole run; the callback holds it by reference, which works because
    // sendEach returns only after the run has ended.
    SmsSender sender;
    return sendEach(QStringLiteral("簡訊傳送中"), int(numbers.size()), [&](int i) -> std::optional<QString> {
        const SmsOutcome o = sender.send(account, password, numbers[i], text);
        if (o.sent) return std::nullopt;
        return o.why;
    });
}

SendRun sendMails(const QStringList& addresses, const QString& subject, const QString& body) {
    QString error;
    const std::optional<MailAccount> login = defaultMailAccount(&error);
    return sendEach(
        QStringLiteral("傳送郵件中"), int(addresses.size()),
        [&](int i) -> std::optional<QString> {
            // Without an account the run still goes through the list, and each address fails with
            // the same reason: three addresses give three failures and the "nothing sent" report.
            if (!login) return error;
            return sendMailNow(addresses[i], subject, body, *login);
        },
        mailProgressLine);
}

void reportRun(const SendRun& run, const QString& done, int total, const std::function<QString(int)>& label) {
    // Cancellation is tested first, so a run stopped before anything went out is reported as
    // cancelled and not as failed.
    QString text;
    // What went out and what did not, in counts; "完成" only when something went.
    if (run.canceled)
        text = QStringLiteral("S傳送已取消: 共%1筆, 已傳送%2筆, 未傳送%3筆").arg(total).arg(run.sent).arg(total - run.tried());
    else if (run.sent == 0 && total > 0) text = QStringLiteral("S全部傳送有誤,未傳送任何一筆: 共%1筆").arg(total);
    else text = done + QStringLiteral(" 共%1筆, 已傳送%2筆").arg(total).arg(run.sent);
    if (!run.failed.isEmpty()) {
        text += QStringLiteral("\n傳送有誤%1筆:").arg(run.failed.size());
        // The count above covers all failures, but only the first 30 are listed: 45 failures give
        // 30 lines and a closing row of dots.
        for (int k = 0; k < run.failed.size() && k < kListedFailures; ++k)
            text += "\n" + label(run.failed[k]) + QStringLiteral("傳送有誤,請檢查! ") + run.why[k];
        if (run.failed.size() > kListedFailures) text += QStringLiteral("\n......");
    }
    msgbox(text);
}

}  // namespace zv::communication
