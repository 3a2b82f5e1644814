// Mail through the mail client (xdg-email) and over SMTP with TLS, the latter
// against a small SMTP server on loopback that this test starts with a throwaway
// certificate; nothing leaves the machine.
#include "services/curllib.h"
#include "services/mail.h"

#include "tests/support/runtimefixture.h"
#include "tests/support/smtpserver.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <future>
#include <mutex>

using namespace zv;
using zv::test::Received;
using zv::test::SmtpTestServer;

namespace {

// The parts of a message: headers (names lower case) and decoded bodies.
struct Part {
    // A header that occurs twice keeps its last value only, so repeats have to be counted in the
    // raw message.
    QHash<QByteArray, QByteArray> headers;
    QByteArray body;
};

// Splits a message or part at its first blank line, which must be there, and unfolds the headers.
// A body is decoded when its transfer encoding is base64 and is otherwise left as received.
Part parsePart(const QByteArray& raw) {
    Part p;
    const qsizetype end = raw.indexOf("\r\n\r\n");
    QByteArray name;
    for (const QByteArray& l : raw.left(end).split('\n')) {
        const QByteArray line = l.trimmed();
        // The untrimmed line is tested, because trimming removes the leading blank that marks a
        // continuation. The name stays set, so several continuation lines in a row extend the same
        // header.
        if ((l.startsWith(' ') || l.startsWith('\t')) && !name.isEmpty()) {
            p.headers[name] += " " + line;
            continue;
        }
        name = line.left(line.indexOf(':')).toLower();
        p.headers[name] = line.mid(line.indexOf(':') + 1).trimmed();
    }
    p.body = raw.mid(end + 4);
    // Qt's decoder skips characters outside the base64 alphabet by default, so the line breaks
    // within the body need not be taken out first.
    if (p.headers.value("content-transfer-encoding").toLower() == "base64") p.body = QByteArray::fromBase64(p.body);
    return p;
}

// The top headers and the parts of a multipart message.
std::pair<Part, std::vector<Part>> parseMessage(const QByteArray& data) {
    const Part top = parsePart(data);
    std::vector<Part> parts;
    const QByteArray type = top.headers.value("content-type");
    const qsizetype at = type.indexOf("boundary=");
    // Without a boundary the message is not multipart, and the list of parts stays empty.
    if (at < 0) return {top, parts};
    // Nine is the length of "boundary=". Later parameters and the quotes are cut off, leaving the
    // bare text that the delimiter lines repeat.
    QByteArray boundary = type.mid(at + 9);
    if (boundary.contains(';')) boundary.truncate(boundary.indexOf(';'));
    boundary.replace("\"", "");
    const QList<QByteArray> pieces = top.body.split('\n');
    QByteArray current;
    bool inPart = false;
    for (const QByteArray& l : pieces) {
        const QByteArray line = l.trimmed();
        // Either form of delimiter ends the part in progress, but only the one without closing
        // dashes opens another. Text before the first delimiter and after the last is passed over,
        // since inPart is false there.
        if (line == "--" + boundary || line == "--" + boundary + "--") {
            if (inPart) parts.push_back(parsePart(current));
            current.clear();
            inPart = line == "--" + boundary;
            continue;
        }
        // The split took away the line feed but left the carriage return, so adding the line feed
        // restores the CRLF pairs that parsePart looks for. The line break before a delimiter
        // stays in the part; base64 decoding drops it.
        if (inPart) current += l + "\n";
    }
    return {top, parts};
}

// A header text as a reader shows it: encoded words decoded, the blank between two
// of them dropped.
QString decodedSubject(QByteArray h) {
    QString out;
    bool lastEncoded = false;
    for (const QByteArray& w : h.split(' ')) {
        const bool encoded = w.startsWith("=?UTF-8?B?") && w.endsWith("?=");
        if (!out.isEmpty() && !(encoded && lastEncoded)) out += ' ';
        // Ten characters are the opening =?UTF-8?B? and two the closing ?=. Each word is decoded
        // alone, so a character whose bytes were split between two words would come out damaged
        // and fail the comparison.
        out += encoded ? QString::fromUtf8(QByteArray::fromBase64(w.mid(10).chopped(2))) : QString::fromUtf8(w);
        lastEncoded = encoded;
    }
    return out;
}

// The file name a part's Content-Disposition gives: the character-set form
// (filename*0*=UTF-8''..., filename*1*=...) where there is one, else the quoted one.
QString dispositionName(const QByteArray& h) {
    QByteArray extended;
    // Pieces are looked up by number, starting at 0, until one is not there, so their order in the
    // header does not matter.
    for (int i = 0;; ++i) {
        const QByteArray key = "filename*" + QByteArray::number(i) + "*=";
        const qsizetype at = h.indexOf(key);
        if (at < 0) break;
        QByteArray v = h.mid(at + key.size());
        v.truncate(v.indexOf(';') < 0 ? v.size() : v.indexOf(';'));
        extended += v.trimmed();
    }
    // The pieces are joined before they are decoded, as the bytes of one character may be spread
    // over two of them. The text up to the two single quotes names the character set and is
    // skipped.
    if (!extended.isEmpty()) return QString::fromUtf8(QByteArray::fromPercentEncoding(extended.mid(extended.indexOf("''") + 2)));
    const qsizetype at = h.indexOf("filename=\"");
    QByteArray q;
    // Ten is the length of the opening filename=" text. A backslash makes the next character
    // literal, so an escaped quote does not end the name.
    for (qsizetype i = at + 10; i < h.size() && h[i] != '"'; ++i) q += h[i] == '\\' ? h[++i] : h[i];
    return QString::fromUtf8(q);
}

class Mail : public test::SmtpTest {
protected:
    // Returns the path of a new file in the test's directory. The content is on disk when the
    // caller gets the path, because the QFile closes as the function returns.
    QString file(const QString& name, const QByteArray& content) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return f.fileName();
    }
    // Sends from the office address, which is also the login, to the one client address. The
    // answer is queued first because a send, whether it succeeds or fails, ends in a message box.
    bool sendAs(const QString& body, const QString& attachments, const QString& password = "s3cret-pass") {
        ui->answer(kOk);
        return SendMailByGmail("office@example.com", "client@example.org", QStringLiteral("三月份對帳單"), body, attachments,
                               "office@example.com", password);
    }
};

}  // namespace

TEST_F(Mail, TextMessageGoesOutWithLoginEnvelopeAndBlindCopyToTheSender) {
    EXPECT_TRUE(sendAs(QStringLiteral("您好,\n附上對帳單。"), {}));
    ASSERT_EQ(server->mails().size(), 1u);
    const Received m = server->mails()[0];
    EXPECT_EQ(m.user, "office@example.com");
    EXPECT_EQ(m.password, "s3cret-pass");
    EXPECT_EQ(m.from, "office@example.com");
    // The sender's copy shows up as a second envelope recipient, after the client; the To header
    // checked below names the client alone.
    EXPECT_EQ(m.recipients, (QStringList{"client@example.org", "office@example.com"}));
    const auto [top, parts] = parseMessage(m.data);
    EXPECT_EQ(top.headers.value("to"), "client@example.org");
    EXPECT_FALSE(top.headers.contains("bcc"));  // the copy is blind
    EXPECT_EQ(decodedSubject(top.headers.value("subject")), QStringLiteral("三月份對帳單"));
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_TRUE(parts[0].headers.value("content-type").startsWith("text/plain"));
    EXPECT_EQ(QString::fromUtf8(parts[0].body), QStringLiteral("您好,\n附上對帳單。"));
    ASSERT_FALSE(ui->shown.empty());
    EXPECT_EQ(ui->shown.back().title, QStringLiteral("傳送成功"));
    EXPECT_EQ(ui->shown.back().text, QStringLiteral("郵件已傳送成功至\nclient@example.org"));
}

TEST_F(Mail, AttachmentListsAndHtmlBodies) {
    const QString a = file("a.txt", "first attachment"), b = file(QStringLiteral("報表.pdf"), "%PDF-1.4 second");
    struct Case {
        QString body;
        QString attachments;
        QStringList names;
        const char* type;
    };
    // Besides the choice between HTML and plain text, the cases trace the list of paths: in the
    // third, the empty path stops the list, so the second file is not sent; in the fourth, a file
    // that does not exist is passed over and the one after it still goes out.
    const Case cases[] = {
        {"<html><body>hi</body></html>", a, {"a.txt"}, "text/html"},
        {" <HTML>not html", a + ";" + b, {"a.txt", QStringLiteral("報表.pdf")}, "text/plain"},
        {"plain", a + ";;" + b, {"a.txt"}, "text/plain"},  // an empty path ends the list
        {"plain", a + ";" + dir.filePath("missing.txt") + ";" + b, {"a.txt", QStringLiteral("報表.pdf")}, "text/plain"},
    };
    size_t n = 0;
    for (const Case& c : cases) {
        ASSERT_TRUE(sendAs(c.body, c.attachments));
        // One server serves all the cases, so its list must grow by exactly one message for each.
        ASSERT_EQ(server->mails().size(), ++n);
        const auto [top, parts] = parseMessage(server->mails().back().data);
        // The text is part 0 and the attachments follow in the order given, hence one part more
        // than there are names, and the shift by one in the loop below.
        ASSERT_EQ(parts.size(), size_t(c.names.size() + 1)) << c.attachments.toStdString();
        EXPECT_TRUE(parts[0].headers.value("content-type").startsWith(c.type)) << c.body.toStdString();
        EXPECT_EQ(QString::fromUtf8(parts[0].body), c.body);
        for (int i = 0; i < c.names.size(); ++i) {
            const Part& p = parts[size_t(i) + 1];
            EXPECT_EQ(dispositionName(p.headers.value("content-disposition")), c.names[i]);
            EXPECT_EQ(p.body, c.names[i] == "a.txt" ? QByteArray("first attachment") : QByteArray("%PDF-1.4 second"));
        }
    }
}

TEST_F(Mail, RefusedLoginIsReportedAsFailure) {
    EXPECT_FALSE(sendAs("text", {}, "wrong"));
    // The refusal comes before any message is handed over, so the server has stored nothing.
    EXPECT_TRUE(server->mails().empty());
    ASSERT_FALSE(ui->shown.empty());
    const Message& m = ui->shown.back();
    EXPECT_EQ(m.title, QStringLiteral("傳送失敗"));
    EXPECT_EQ(m.icon, Icon::Stop);
    const QStringList lines = m.text.split('\n');
    ASSERT_EQ(lines.size(), 3);
    // The numbers are right-aligned in ten columns, so 67 has eight blanks before it.
    EXPECT_EQ(lines[0], QStringLiteral("錯誤代號: ") + QString("%1").arg(67, 10));  // login denied
    EXPECT_EQ(lines[1], QStringLiteral("錯誤行號: ") + QString("%1").arg(4, 10));   // while sending
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("錯誤訊息: ")));
}

TEST_F(Mail, DefaultAccountComesFromTheOwnerOnlyFile) {
    // Not set up: nothing is sent, and the failure says why.
    ui->answer(kOk);
    EXPECT_FALSE(SendMailByGmail("office@example.com", "client@example.org", "s", "b"));
    EXPECT_TRUE(ui->shown.back().text.contains(QStringLiteral("寄件帳號尚未設定"))) << ui->shown.back().text.toStdString();
    // The text shown to the user must not give away where the account file is kept.
    EXPECT_FALSE(ui->shown.back().text.contains(dir.path()));

    ASSERT_TRUE(saveDefaultMailAccount({"office@example.com", "s3cret-pass"}));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Any single bit for the group or for others would make this fail; only the owner's
    // permissions may be set.
    EXPECT_FALSE(QFile::permissions(mailAccountFile()) & others);
    ui->answer(kOk);
    EXPECT_TRUE(SendMailByGmail("office@example.com", "client@example.org", "s", "b"));
    // The count of one also shows that the earlier call, made before the account was saved, sent
    // nothing.
    ASSERT_EQ(server->mails().size(), 1u);
    EXPECT_EQ(server->mails()[0].password, "s3cret-pass");

    // A file others may read is not used.
    QFile::setPermissions(mailAccountFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    QString error;
    // The file still holds a valid account, so it is the added read permission for others that
    // makes the load fail, and the error has to say so without naming the path.
    EXPECT_FALSE(defaultMailAccount(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("其他使用者"))) << error.toStdString();
    EXPECT_FALSE(error.contains(mailAccountFile()));
}

TEST_F(Mail, AddressesThatCouldStartAHeaderAreRefused) {
    ui->answer(kOk);
    // The address carries a line break followed by a Bcc header. It must be refused as a whole,
    // before anything reaches the server, and not shortened to the part before the break.
    EXPECT_FALSE(SendMailByGmail("office@example.com", "client@example.org\r\nBcc: x@evil.test", "s", "b", {},
                                 "office@example.com", "s3cret-pass"));
    EXPECT_TRUE(server->mails().empty());
    EXPECT_EQ(ui->shown.back().title, QStringLiteral("傳送失敗"));
}

// Names and texts that reach a header: a file name with quotes and line breaks, a
// long Chinese one, a long subject, a sender's name. Each is read back from what the
// server received: nothing in them starts a header, no line runs past what a header
// line may hold, and each decodes to the name given (line breaks made blanks).
TEST_F(Mail, NamesAndTextsReachTheHeadersEncoded) {
    const QString hostile = QStringLiteral("x\"\r\nBcc: evil@example.net\r\nX-A: \"y.txt");
    // Each of the 70 characters takes three bytes in UTF-8, or nine characters percent-encoded.
    // That makes 630, far more than one header line may hold, so the name has to be split into
    // numbered pieces.
    const QString longName = QString(70, QChar(0x5831)) + QStringLiteral(".pdf");
    const QString subject = QStringLiteral("三月份對帳單 ") + QString(60, QChar(0x5E33)) + " and some plain words at the end";
    // The third name is plain ASCII with a quote and a backslash, so it tests escaping without
    // needing another character set.
    const QString a = file(hostile, "one"), b = file(longName, "two"), c = file("plain \"q\\.txt", "three");
    ui->answer(kOk);
    ASSERT_TRUE(SendMailByGmail(QStringLiteral("王小明 <office@example.com>"), "client@example.org", subject, "body",
                                a + ";" + b + ";" + c, "office@example.com", "s3cret-pass"));
    ASSERT_EQ(server->mails().size(), 1u);
    const Received m = server->mails()[0];
    // The sender was given with a display name, but the envelope holds the bare address.
    EXPECT_EQ(m.recipients, (QStringList{"client@example.org", "office@example.com"}));
    // The raw lines are checked here because parsePart joins folded lines, which would hide both
    // an overlong line and where each one starts.
    for (const QByteArray& line : m.data.split('\n')) {
        EXPECT_FALSE(line.toLower().startsWith("bcc:")) << line.toStdString();
        EXPECT_FALSE(line.startsWith("X-A:")) << line.toStdString();
        // 78 and the CR; the library's own boundary line is its own
        if (!line.startsWith("Content-Type: multipart/")) {
            EXPECT_LE(line.size(), 79) << line.toStdString();
        }
    }
    const auto [top, parts] = parseMessage(m.data);
    EXPECT_FALSE(top.headers.contains("bcc"));
    EXPECT_EQ(decodedSubject(top.headers.value("subject")), subject);
    const QByteArray from = top.headers.value("from");
    EXPECT_TRUE(from.endsWith(" <office@example.com>")) << from.toStdString();
    // The display name is encoded separately from the address, which must stay readable in angle
    // brackets.
    EXPECT_EQ(decodedSubject(from.left(from.indexOf(" <"))), QStringLiteral("王小明"));
    ASSERT_EQ(parts.size(), 4u);
    // Counted in the raw data, since a parsed part keeps one value per header name and would hide
    // a second one.
    EXPECT_EQ(m.data.count("Content-Disposition:"), 3) << "one for each attachment, the library's own left out";
    // The carriage return and the line feed each become a blank, which is why two blanks stand
    // where a line break was.
    const QString names[] = {QStringLiteral("x\"  Bcc: evil@example.net  X-A: \"y.txt"), longName, "plain \"q\\.txt"};
    const QByteArray bodies[] = {"one", "two", "three"};
    for (int i = 0; i < 3; ++i) {
        const Part& p = parts[size_t(i) + 1];
        EXPECT_FALSE(p.headers.contains("bcc"));
        EXPECT_EQ(dispositionName(p.headers.value("content-disposition")), names[i]);
        EXPECT_EQ(p.body, bodies[i]);
    }
}

// The transfer library is loaded when mail or SMS first needs it: where the system
// has none, the load fails with a message that names it, and nothing is called.
TEST(TransferLibrary, AMissingLibraryIsNamedAndTheSystemsOneLoads) {
    CurlLibrary lib{};
    QString why;
    EXPECT_FALSE(loadCurlLibrary(QStringLiteral("libzv-no-such-curl.so.4"), lib, &why));
    EXPECT_TRUE(why.contains("libcurl")) << why.toStdString();
    EXPECT_TRUE(why.contains("libzv-no-such-curl")) << why.toStdString();
    const CurlLibrary* loaded = curlLibrary(&why);
    ASSERT_NE(loaded, nullptr) << why.toStdString();
    // The calls go through the function pointers of the loaded table, which shows that they were
    // resolved. Only an option is set and no transfer is started, so nothing connects to the
    // address.
    CURL* c = loaded->easy_init();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(loaded->easy_setopt(c, CURLOPT_URL, "smtps://127.0.0.1:1"), CURLE_OK);
    loaded->easy_cleanup(c);
}

TEST(MCarray, SplitsIntoTheArrayAndEmptiesTheRest) {
    struct Case {
        QString text, separator;
        int size;
        QStringList expected;  // the leading elements; the rest must be empty
    };
    // A separator is trimmed, so " ; " splits at the semicolon, and an empty one means a blank: in
    // "a b  c" the two blanks enclose an empty element. Pieces beyond the size of the array are
    // dropped, as with 3 and 4.
    const Case cases[] = {
        {"x;y", " ; ", 99, {"x", "y"}},
        {"a b  c", "", 4, {"a", "b", "", "c"}},
        {"a;;b", ";", 3, {"a", "", "b"}},
        {"1,2,3,4", ",", 2, {"1", "2"}},
        {"", ";", 2, {""}},
    };
    for (const Case& c : cases) {
        // The old text makes an element that was not overwritten visible.
        QStringList array(c.size, "old");
        M_Carray(c.text, c.separator, array);
        ASSERT_EQ(array.size(), c.size);
        // value(i) gives an empty string past the end of the expected list, which checks that the
        // remaining elements were emptied.
        for (int i = 0; i < c.size; ++i) EXPECT_EQ(array[i], c.expected.value(i)) << c.text.toStdString() << " " << i;
    }
}

class MailClient : public test::RuntimeTest {};

TEST_F(MailClient, ComposeWindowGetsThePartsGivenAndADurableAttachment) {
    // The launcher is shared by the whole process, so the recording one set below has to be
    // replaced by the saved one before the test ends.
    auto saved = mailClientLauncher();
    QList<QStringList> calls;
    mailClientLauncher() = [&calls](const QStringList& args) {
        calls << args;
        return true;
    };
    EXPECT_TRUE(zvmail("", " ", "", ""));
    QFile f(dir.filePath("tmp_report.pdf"));
    f.open(QIODevice::WriteOnly);
    f.write("pdf");
    f.close();
    // The address begins with a dash on purpose: behind the mailto: prefix, the mail client's
    // command cannot take it for an option.
    EXPECT_TRUE(zvmail("-x@example.com", QStringLiteral("報表"), "see attached", f.fileName()));
    f.remove();  // the caller's temporary file goes; the client still finds its copy
    // A missing attachment fails before the launcher is called, which is why two calls are counted
    // below and not three.
    EXPECT_FALSE(zvmail("", "", "", dir.filePath("missing.pdf")));
    // Put back before the first ASSERT, because a failing ASSERT leaves the test at once and later
    // tests would keep the recording launcher.
    mailClientLauncher() = saved;

    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0], QStringList{"--utf8"});
    const QStringList& c = calls[1];
    EXPECT_EQ(c.mid(0, 5), (QStringList{"--utf8", "--subject", QStringLiteral("報表"), "--body", "see attached"}));
    ASSERT_EQ(c.value(5), "--attach");
    // The attachment is a copy below the mail directory that keeps the original file name, the
    // name the recipient will see.
    EXPECT_TRUE(c.value(6).startsWith(dir.filePath("mail/")));
    EXPECT_TRUE(c.value(6).endsWith("/tmp_report.pdf"));
    EXPECT_TRUE(QFile::exists(c.value(6)));
    EXPECT_EQ(c.value(7), "mailto:-x@example.com");  // never an option
}

TEST_F(MailClient, RealXdgEmailHandsTheMessageToTheDesktop) {
    if (QStandardPaths::findExecutable("xdg-email").isEmpty()) GTEST_SKIP() << "xdg-email is not installed";
    // xdg-email gives the mailto: address to a hook when there is one on the path.
    QDir().mkpath(dir.filePath("bin"));
    const QString hook = dir.filePath("bin/xdg-email-hook.sh");
    QFile h(hook);
    h.open(QIODevice::WriteOnly);
    // The script writes its first argument without a line break, so the file can be compared
    // exactly.
    h.write(("#!/bin/sh\nprintf '%s' \"$1\" > '" + dir.filePath("mailto.txt") + "'\n").toUtf8());
    h.close();
    QFile::setPermissions(hook, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // The test's directory goes first so that its hook is found ahead of any other, and the old
    // path stays behind it because xdg-email and the shell tools are still needed. It is restored
    // right after the call, before any check can leave the test.
    qputenv("PATH", QFile::encodeName(dir.filePath("bin")) + ":" + path);
    const bool ok = zvmail("client@example.org", "Statement", "", "");
    qputenv("PATH", path);
    EXPECT_TRUE(ok);
    QFile out(dir.filePath("mailto.txt"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // The empty body is left out of the address instead of appearing as an empty parameter.
    EXPECT_EQ(out.readAll(), "mailto:client@example.org?subject=Statement");
}
