#pragma once
// Mail: a message handed to the workstation's mail client (`zvmail`), or sent by the
// program itself over SMTP with TLS and a login (`SendMailByGmail`). The default
// sender account of SMTP is a secret of the configuration: it lives in the
// owner-only file smtp.key of the program folder, never in sysinit.ovl and never
// in the program.
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zv {

// Opens the mail client's compose window with the parts that are not blank; the
// user completes and sends the message there. The attachment is first copied into
// a folder of its own below mail/ in the program folder, because the client reads
// it after this returns and callers often hand over temporary files. False when
// the attachment cannot be copied or no mail client could be started.
bool zvmail(const QString& address = {}, const QString& subject = {}, const QString& text = {}, const QString& attachment = {});

// Starts `xdg-email` with these arguments; false when it could not be started or
// ended with a failure. Tests put their own in place.
std::function<bool(const QStringList& arguments)>& mailClientLauncher();

// The SMTP server of `SendMailByGmail`: implicit TLS, verified against the
// system's certificate authorities (or `caFile` when it is set).
struct SmtpServer {
    QString host = QStringLiteral("smtp.gmail.com");
    int port = 465;
    QString caFile;
    int timeoutSeconds = 120;
    bool startTls = false;  // the plain port turned to TLS by STARTTLS; else TLS from the start
};
SmtpServer& smtpServer();

struct MailAccount {
    QString account;  // the login, also the sender address when none is named
    QString password;
    // The account's own server, as the mail page of the add-on settings sets it; a
    // blank host is smtpServer()'s. A port of 0 is the usual one of the TLS kind.
    QString host;
    int port = 0;
    bool startTls = false;
    QString sender;  // the sender address, when it is not the login
};
// The server an account's mail goes through.
SmtpServer serverOf(const MailAccount& account);
// The address the account's mail is sent from.
inline QString senderOf(const MailAccount& a) { return a.sender.trimmed().isEmpty() ? a.account.trimmed() : a.sender.trimmed(); }
// The file holding the default sender account: the account on its first line, the
// password on its second, then the server, its port, "starttls" or "tls" and the
// sender address; readable and writable by its owner alone.
QString mailAccountFile();
// The default sender account; nullopt with `error` set (in words, naming no file)
// when the file is missing, incomplete or readable by others than its owner.
std::optional<MailAccount> defaultMailAccount(QString* error = nullptr);
// Writes the default sender account (owner-only, atomically).
bool saveDefaultMailAccount(const MailAccount& account, QString* error = nullptr);

// The failure of a message whose sending 取消 stopped before it was handed over.
inline const QString kMailCanceledBeforeSent = QStringLiteral("已取消,郵件未傳送");

// Sends a message over SMTP: from `sender` to `recipient` (several separated by ","
// or ";"), a blind copy to the sender, as HTML when the body begins with "<HTML>"
// in any case, else as text. `attachments` is one path or several separated by
// ";" (the list ends at the first empty path; missing files are skipped). The
// outcome is shown in a message box; the result is false when sending failed.
// This form uses the default sender account for the login.
bool SendMailByGmail(const QString& sender, const QString& recipient, const QString& subject = {}, const QString& body = {},
                     const QString& attachments = {});
// The same with the login given.
bool SendMailByGmail(const QString& sender, const QString& recipient, const QString& subject, const QString& body,
                     const QString& attachments, const QString& account, const QString& password);

// Sends one message over SMTP as `login` (the sender is its account), here on the
// calling thread and showing nothing: a bulk send runs it for each recipient under
// its own progress window. The failure in words, or nullopt when it went out.
std::optional<QString> sendMailNow(const QString& recipient, const QString& subject, const QString& body,
                                   const MailAccount& login);

// Splits `text` at `separator` (trimmed; empty means one blank) into the elements
// of `array`, from the first; once the text is used up the remaining elements are
// empty. The array keeps its size.
void M_Carray(const QString& text, const QString& separator, QStringList& array);

}  // namespace zv
