#include "mail.h"

#include "curllib.h"
#include "filesave.h"
#include "interaction.h"
#include "progress.h"
#include "runtime.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace zv {

// ---------------------------------------------------------------- zvmail

namespace {

// A copy of the attachment that outlives the caller's file: mail/<stamp>/<name>.
QString keepAttachment(const QString& path) {
    const QFileInfo source(path);
    if (!source.isFile()) return {};
    const QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss-zzz");
    QDir folder(Runtime::instance().path("mail"));
    QString sub = stamp;
    for (int n = 1; folder.exists(sub); ++n) sub = stamp + "-" + QString::number(n);
    if (!folder.mkpath(sub)) return {};
    const QString copy = folder.filePath(sub + "/" + source.fileName());
    return QFile::copy(source.filePath(), copy) ? copy : QString();
}

bool startMailClient(const QStringList& arguments) {
    // Some mail clients keep xdg-email waiting until the compose window closes: the
    // process is then left to end by itself instead of holding the window up.
    auto* p = new QProcess(QCoreApplication::instance());
    QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
    p->start(QStringLiteral("xdg-email"), arguments);
    if (!p->waitForStarted(10000)) {
        p->deleteLater();
        return false;
    }
    if (!p->waitForFinished(5000)) return p->state() == QProcess::Running;
    return p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
}

}  // namespace

std::function<bool(const QStringList&)>& mailClientLauncher() {
    static std::function<bool(const QStringList&)> launch = startMailClient;
    return launch;
}

bool zvmail(const QString& address, const QString& subject, const QString& text, const QString& attachment) {
    // The mail client may change the current folder; the caller's work area stays.
    const QString folder = QDir::currentPath();
    db::DataSession::SelectGuard guard(Runtime::instance().currentSession());
    QStringList args{QStringLiteral("--utf8")};
    if (!subject.trimmed().isEmpty()) args << "--subject" << subject;
    if (!text.trimmed().isEmpty()) args << "--body" << text;
    if (!attachment.trimmed().isEmpty()) {
        const QString copy = keepAttachment(attachment.trimmed());
        if (copy.isEmpty()) return false;
        args << "--attach" << copy;
    }
    // Always as a mailto: address, so that no address is read as an option.
    if (!address.trimmed().isEmpty()) args << "mailto:" + QString::fromLatin1(QUrl::toPercentEncoding(address.trimmed(), "@,"));
    const bool ok = mailClientLauncher()(args);
    QDir::setCurrent(folder);
    return ok;
}

// ---------------------------------------------------------------- the account

QString mailAccountFile() { return Runtime::instance().path("smtp.key"); }

std::optional<MailAccount> defaultMailAccount(QString* error) {
    auto fail = [error](const QString& why) -> std::optional<MailAccount> {
        if (error) *error = why;
        return std::nullopt;
    };
    const QString setUp = QStringLiteral("請在「精靈參數設定」的「郵件精靈」頁設定寄件帳號");
    QFile f(mailAccountFile());
    if (!f.exists()) return fail(QStringLiteral("寄件帳號尚未設定,") + setUp);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (f.permissions() & others)
        return fail(QStringLiteral("寄件帳號的檔案可被其他使用者讀取,未使用;請在「精靈參數設定」的「郵件精靈」頁重新存檔"));
    if (!f.open(QIODevice::ReadOnly)) return fail(QStringLiteral("寄件帳號的檔案無法讀取,") + setUp);
    QStringList lines = QString::fromUtf8(f.read(64 * 1024)).split('\n');
    for (QString& l : lines)
        if (l.endsWith('\r')) l.chop(1);
    MailAccount a;
    a.account = lines.value(0).trimmed();
    a.password = lines.value(1);
    a.host = lines.value(2).trimmed();
    a.port = lines.value(3).trimmed().toInt();
    a.startTls = lines.value(4).trimmed().compare(QStringLiteral("starttls"), Qt::CaseInsensitive) == 0;
    a.sender = lines.value(5).trimmed();
    if (a.account.isEmpty() || a.password.isEmpty()) return fail(QStringLiteral("寄件帳號或密碼未設定,") + setUp);
    return a;
}

SmtpServer serverOf(const MailAccount& account) {
    SmtpServer s = smtpServer();
    if (account.host.trimmed().isEmpty()) return s;
    s.host = account.host.trimmed();
    s.startTls = account.startTls;
    s.port = account.port > 0 ? account.port : account.startTls ? 587 : 465;
    return s;
}

bool saveDefaultMailAccount(const MailAccount& account, QString* error) {
    const QString path = mailAccountFile();
    // Readable by its owner alone, and replacing the old one only when whole.
    const QStringList lines{account.account.trimmed(),
                            account.password,
                            account.host.trimmed(),
                            account.port > 0 ? QString::number(account.port) : QString(),
                            account.startTls ? QStringLiteral("starttls") : QStringLiteral("tls"),
                            account.sender.trimmed()};
    const FileSaveResult r = saveFile(path, (lines.join('\n') + '\n').toUtf8(), true);
    if (!r.ok && error) *error = r.error;
    return r.ok;
}

// ---------------------------------------------------------------- M_Carray

void M_Carray(const QString& text, const QString& separator, QStringList& array) {
    QString sep = separator.trimmed();
    if (sep.isEmpty()) sep = QStringLiteral(" ");
    qsizetype from = 0;
    bool usedUp = false;
    for (QString& element : array) {
        if (usedUp) {
            element.clear();
            continue;
        }
        const qsizetype at = text.indexOf(sep, from);
        if (at < 0) {
            element = text.mid(from);
            usedUp = true;
        } else {
            element = text.mid(from, at - from);
            from = at + sep.size();
        }
    }
}

// ---------------------------------------------------------------- SMTP

namespace {

constexpr int kMaxAttachments = 99;

// The steps of a send, named by the number the failure message shows.
enum Step { kConfigure = 1, kCompose = 2, kAttach = 3, kSend = 4 };

struct SendFailure {
    long code = 0;
    int step = 0;
    QString text;
};

// The address of a mailbox written as "Name <address>" or as the bare address;
// empty when it is not one (no "@", or a line break that would start a header).
QString mailboxOf(const QString& s) {
    QString a = s.trimmed();
    const qsizetype open = a.lastIndexOf('<');
    if (open >= 0 && a.endsWith('>')) a = a.mid(open + 1, a.size() - open - 2).trimmed();
    static const QRegularExpression bad(QStringLiteral("[\\s<>,;]"));
    if (!a.contains('@') || a.contains(bad) || s.contains('\r') || s.contains('\n')) return {};
    return a;
}

// The text with every control character (line breaks and tabs too) made a blank, so
// that nothing in it can end a header line or start another.
QString headerSafe(const QString& text) {
    QString clean = text;
    for (QChar& c : clean)
        if (c.unicode() < 32 || c.unicode() == 127) c = QLatin1Char(' ');
    return clean;
}

bool isPlainAscii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() < 32 || c.unicode() > 126) return false;
    return true;
}

// A header text as UTF-8 encoded words of at most 39 bytes each, never cutting a
// character, so that each word fits a folded line.
QByteArrayList encodedWordList(const QString& text) {
    QByteArrayList words;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray bytes = text.mid(i, n).toUtf8();
        i += n - 1;
        if (chunk.size() + bytes.size() > 39) {
            words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty()) words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
    return words;
}

// A whole header line "Name: text", folded onto continuation lines so that no line
// runs past 78 characters where the text allows it: plain text is folded at its
// blanks, other text (or a plain word too long for a line) is carried in encoded
// words, one to a line.
QByteArray foldedHeader(const QByteArray& name, const QString& text) {
    const QString clean = headerSafe(text);
    const QByteArray head = name + ": ";
    if (isPlainAscii(clean) && !clean.contains(QLatin1String("=?"))) {
        const QList<QByteArray> words = clean.toLatin1().split(' ');
        bool fits = true;
        for (const QByteArray& w : words) fits = fits && w.size() <= 76;
        if (fits) {
            QByteArray out = head, line = head;
            for (qsizetype i = 0; i < words.size(); ++i) {
                if (i > 0 && line.size() + 1 + words[i].size() > 78 && !line.trimmed().endsWith(':')) {
                    out += "\r\n";
                    line.clear();
                }
                const QByteArray piece = (i > 0 ? " " : "") + words[i];
                out += piece;
                line += piece;
            }
            return out;
        }
    }
    return head + encodedWordList(clean).join("\r\n ");
}

// "Name <address>" with the name as a quoted string, or as encoded words when it is
// not plain ASCII; the bare address when there is no name.
QByteArray mailboxHeader(const QString& s, const QString& address) {
    QString name = s.trimmed();
    const qsizetype open = name.lastIndexOf('<');
    name = open >= 0 && name.endsWith('>') ? headerSafe(name.left(open)).trimmed() : QString();
    if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"')) name = name.mid(1, name.size() - 2);
    if (name.isEmpty()) return address.toUtf8();
    QByteArray phrase;
    if (isPlainAscii(name) && !name.contains(QLatin1String("=?"))) {
        QString quoted = name;
        quoted.replace('\\', QLatin1String("\\\\")).replace('"', QLatin1String("\\\""));
        phrase = '"' + quoted.toLatin1() + '"';
    } else {
        phrase = encodedWordList(name).join(' ');
    }
    return phrase + " <" + address.toUtf8() + ">";
}

// The header naming an attachment: its name as a quoted string when it is plain
// ASCII; otherwise as encoded words for readers that know no more, and in the
// parameter form with a character set and continuations, which names any file.
QByteArray attachmentDisposition(const QString& fileName) {
    const QString name = headerSafe(fileName);
    QByteArray out = "Content-Disposition: attachment;\r\n filename=\"";
    if (isPlainAscii(name) && !name.contains(QLatin1String("=?"))) {
        QString quoted = name;
        quoted.replace('\\', QLatin1String("\\\\")).replace('"', QLatin1String("\\\""));
        return out + quoted.toLatin1() + '"';
    }
    out += encodedWordList(name).join("\r\n ") + "\"";
    // Percent-encoded UTF-8 in pieces of at most 45 characters, never splitting a
    // %XX triple.
    const QByteArray encoded = name.toUtf8().toPercentEncoding("!#$&+-.^_`|~");
    QByteArrayList pieces;
    for (qsizetype at = 0; at < encoded.size();) {
        qsizetype n = std::min<qsizetype>(45, encoded.size() - at);
        if (at + n < encoded.size()) {
            if (encoded[at + n - 1] == '%') n -= 1;
            else if (n >= 2 && encoded[at + n - 2] == '%') n -= 2;
        }
        pieces << encoded.mid(at, n);
        at += n;
    }
    for (qsizetype i = 0; i < pieces.size(); ++i)
        out += ";\r\n filename*" + QByteArray::number(i) + "*=" + (i == 0 ? "UTF-8''" : "") + pieces[i];
    return out;
}

struct CurlCleanup {
    const CurlLibrary& lib;
    CURL* curl = nullptr;
    curl_mime* mime = nullptr;
    curl_slist* headers = nullptr;
    curl_slist* recipients = nullptr;
    ~CurlCleanup() {
        if (mime) lib.mime_free(mime);
        if (headers) lib.slist_free_all(headers);
        if (recipients) lib.slist_free_all(recipients);
        if (curl) lib.easy_cleanup(curl);
    }
};

// The attachment paths as the list gives them: one path, or several separated by
// ";" up to the first empty one; files that do not exist are left out.
QStringList attachmentPaths(const QString& list) {
    QStringList paths;
    if (list.contains(';')) {
        QStringList parts(kMaxAttachments);
        M_Carray(list, QStringLiteral(";"), parts);
        for (const QString& p : parts) {
            if (p.trimmed().isEmpty()) break;
            if (QFileInfo(p.trimmed()).isFile()) paths << p.trimmed();
        }
    } else if (!list.trimmed().isEmpty() && QFileInfo(list.trimmed()).isFile()) {
        paths << list.trimmed();
    }
    return paths;
}

std::optional<SendFailure> send(const QString& sender, const QString& recipient, const QString& subject, const QString& body,
                                const QString& attachments, const MailAccount& login) {
    const QString from = mailboxOf(sender);
    QStringList to;
    for (const QString& r : recipient.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts)) {
        if (r.trimmed().isEmpty()) continue;
        const QString box = mailboxOf(r);
        if (box.isEmpty()) return SendFailure{0, kConfigure, QStringLiteral("not a mail address: ") + r.trimmed()};
        to << box;
    }
    if (from.isEmpty()) return SendFailure{0, kConfigure, QStringLiteral("not a mail address: ") + sender.trimmed()};
    if (to.isEmpty()) return SendFailure{0, kConfigure, QStringLiteral("no recipient")};

    QString unavailable;
    const CurlLibrary* curl = curlLibrary(&unavailable);
    if (!curl) return SendFailure{CURLE_FAILED_INIT, kConfigure, unavailable};
    CurlCleanup c{*curl};
    c.curl = curl->easy_init();
    if (!c.curl) return SendFailure{CURLE_FAILED_INIT, kConfigure, QStringLiteral("the mail library could not start")};
    const SmtpServer server = serverOf(login);
    const QByteArray url =
        QStringLiteral("%1://%2:%3").arg(server.startTls ? "smtp" : "smtps", server.host).arg(server.port).toUtf8();
    const QByteArray user = login.account.toUtf8(), password = login.password.toUtf8();
    const QByteArray mailFrom = "<" + from.toUtf8() + ">";
    const QByteArray caFile = QFile::encodeName(server.caFile);
    char errors[CURL_ERROR_SIZE] = {0};
    curl->easy_setopt(c.curl, CURLOPT_ERRORBUFFER, errors);
    curl->easy_setopt(c.curl, CURLOPT_NOSIGNAL, 1L);
    curl->easy_setopt(c.curl, CURLOPT_URL, url.constData());
    curl->easy_setopt(c.curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    if (!caFile.isEmpty()) curl->easy_setopt(c.curl, CURLOPT_CAINFO, caFile.constData());
    curl->easy_setopt(c.curl, CURLOPT_USERNAME, user.constData());
    curl->easy_setopt(c.curl, CURLOPT_PASSWORD, password.constData());
    curl->easy_setopt(c.curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl->easy_setopt(c.curl, CURLOPT_TIMEOUT, long(server.timeoutSeconds));
    curl->easy_setopt(c.curl, CURLOPT_MAIL_FROM, mailFrom.constData());
    QStringList envelope = to;
    if (!envelope.contains(from, Qt::CaseInsensitive)) envelope << from;  // the blind copy to the sender
    for (const QString& r : envelope) c.recipients = curl->slist_append(c.recipients, ("<" + r + ">").toUtf8().constData());
    curl->easy_setopt(c.curl, CURLOPT_MAIL_RCPT, c.recipients);

    const QByteArrayList header{
        "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1(),
        "From: " + mailboxHeader(sender, from),
        foldedHeader("To", to.join(", ")),
        foldedHeader("Subject", subject),
    };
    for (const QByteArray& h : header) c.headers = curl->slist_append(c.headers, h.constData());
    curl->easy_setopt(c.curl, CURLOPT_HTTPHEADER, c.headers);

    c.mime = curl->mime_init(c.curl);
    curl_mimepart* text = curl->mime_addpart(c.mime);
    const QByteArray content = body.toUtf8();
    const bool html = body.left(6).compare(QStringLiteral("<HTML>"), Qt::CaseInsensitive) == 0;
    if (curl->mime_data(text, content.constData(), size_t(content.size())) != CURLE_OK ||
        curl->mime_type(text, html ? "text/html; charset=utf-8" : "text/plain; charset=utf-8") != CURLE_OK ||
        curl->mime_encoder(text, "base64") != CURLE_OK)
        return SendFailure{CURLE_OUT_OF_MEMORY, kCompose, QStringLiteral("the message could not be composed")};

    QMimeDatabase types;
    for (const QString& path : attachmentPaths(attachments)) {
        curl_mimepart* part = curl->mime_addpart(c.mime);
        const CURLcode r = curl->mime_filedata(part, QFile::encodeName(path).constData());
        if (r != CURLE_OK) return SendFailure{long(r), kAttach, path + ": " + QString::fromUtf8(curl->easy_strerror(r))};
        // The part's name is written here, encoded, instead of by the library,
        // which would put the file's name raw into the header.
        curl->mime_filename(part, nullptr);
        curl_slist* disposition = curl->slist_append(nullptr, attachmentDisposition(QFileInfo(path).fileName()).constData());
        if (!disposition || curl->mime_headers(part, disposition, 1) != CURLE_OK) {
            if (disposition) curl->slist_free_all(disposition);
            return SendFailure{CURLE_OUT_OF_MEMORY, kAttach, QStringLiteral("the message could not be composed")};
        }
        curl->mime_type(part, types.mimeTypeForFile(path).name().toUtf8().constData());
        curl->mime_encoder(part, "base64");
    }
    curl->easy_setopt(c.curl, CURLOPT_MIMEPOST, c.mime);

    // 取消 of the progress window stops the transfer while the message is not yet
    // handed over whole; once it is, the server may deliver it, so the exchange ends
    // and says how it went.
    curl->easy_setopt(c.curl, CURLOPT_NOPROGRESS, 0L);
    curl->easy_setopt(
        c.curl, CURLOPT_XFERINFOFUNCTION, +[](void*, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) -> int {
            return currentWorkCanceled() && !(ultotal > 0 && ulnow >= ultotal) ? 1 : 0;
        });
    const CURLcode r = curl->easy_perform(c.curl);
    if (r == CURLE_OK) return std::nullopt;
    if (r == CURLE_ABORTED_BY_CALLBACK) return SendFailure{long(r), kSend, kMailCanceledBeforeSent};
    QString why = QString::fromUtf8(curl->easy_strerror(r));
    if (errors[0]) why += QStringLiteral(": ") + QString::fromUtf8(errors).trimmed();
    return SendFailure{long(r), kSend, why};
}

// The send runs off the UI thread under the progress window.
std::optional<SendFailure> sendInBackground(const QString& sender, const QString& recipient, const QString& subject,
                                            const QString& body, const QString& attachments, const MailAccount& login) {
    std::optional<SendFailure> failure;
    runInBackground(QStringLiteral("郵件傳送中"),
                    [&](LongWork&) { failure = send(sender, recipient, subject, body, attachments, login); });
    return failure;
}

bool reportSend(const QString& recipient, const std::optional<SendFailure>& failure) {
    Message m;
    if (!failure) {
        m.title = QStringLiteral("傳送成功");
        m.text = QStringLiteral("郵件已傳送成功至\n") + recipient;
        m.icon = Icon::Information;
    } else {
        m.title = QStringLiteral("傳送失敗");
        m.text = QStringLiteral("錯誤代號: %1\n錯誤行號: %2\n錯誤訊息: %3")
                     .arg(failure->code, 10)
                     .arg(failure->step, 10)
                     .arg(failure->text);
        m.icon = Icon::Stop;
    }
    Interaction::current().ask(m);
    return !failure;
}

}  // namespace

SmtpServer& smtpServer() {
    static SmtpServer server;
    return server;
}

bool SendMailByGmail(const QString& sender, const QString& recipient, const QString& subject, const QString& body,
                     const QString& attachments) {
    QString error;
    const std::optional<MailAccount> login = defaultMailAccount(&error);
    if (!login) return reportSend(recipient, SendFailure{0, kConfigure, error});
    return reportSend(recipient, sendInBackground(sender, recipient, subject, body, attachments, *login));
}

bool SendMailByGmail(const QString& sender, const QString& recipient, const QString& subject, const QString& body,
                     const QString& attachments, const QString& account, const QString& password) {
    return reportSend(recipient, sendInBackground(sender, recipient, subject, body, attachments, {account, password}));
}

std::optional<QString> sendMailNow(const QString& recipient, const QString& subject, const QString& body,
                                   const MailAccount& login) {
    const std::optional<SendFailure> f = send(senderOf(login), recipient, subject, body, {}, login);
    if (!f) return std::nullopt;
    return f->text;
}

}  // namespace zv
