/*
 * Lets a test have the program send real mail and then inspect what arrived. The fixture makes one
 * certificate for the suite, starts a server thread for each test and points the program's
 * smtpServer() setting at the port that thread reports back. The thread handles one connection at
 * a time, collects a message as the commands come in, and files it in a list shared with the test
 * thread under a mutex. On the way down the setting goes back first, then the thread is joined,
 * then the base fixture closes the program.
 */
#pragma once
// A small SMTP server with implicit TLS and PLAIN login on 127.0.0.1, on a thread of
// its own, keeping every message it receives; nothing leaves the machine.
#include "runtimefixture.h"
#include "services/mail.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <future>
#include <mutex>
#include <vector>

namespace zv::test {

// A throwaway certificate and key for 127.0.0.1 in `dir` (cert.pem, key.pem).
inline void makeTestCertificate(const QTemporaryDir& dir) {
    QProcess p;
    // With -nodes the key is written without a passphrase, so the server can load it unattended.
    // The address is also given as subjectAltName, the field host checks go by.
    p.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                        "subjectAltName=IP:127.0.0.1", "-keyout", dir.filePath("key.pem"), "-out", dir.filePath("cert.pem")});
    // A failed run is not reported here; SmtpTest::SetUp notices it by the absence of cert.pem.
    p.waitForFinished(60000);
}

// One message as the server received it, and the login it was sent under.
struct Received {
    QString user, password;
    QString from;
    QStringList recipients;
    QByteArray data;
};

// An SMTP server with implicit TLS and PLAIN login on 127.0.0.1, on a thread of its
// own (the client blocks while it sends). It stops after its time or when told.
class SmtpTestServer : public QThread {
public:
    SmtpTestServer(const QString& certFile, const QString& keyFile, QString user, QString password)
        : certFile_(certFile), keyFile_(keyFile), user_(std::move(user)), password_(std::move(password)) {
        start();
        // Blocks until run() has tried to listen, so port() is final once the constructor returns.
        // A port of 0 means that listening failed.
        port_ = ready_.get_future().get();
    }
    ~SmtpTestServer() override {
        // run() looks at the flag between connections, so wait() also lasts through a session
        // still being served.
        stop_ = true;
        wait();
    }
    quint16 port() const { return port_; }
    std::vector<Received> mails() {
        // Hands out a copy, since the server thread may append while the caller reads.
        std::lock_guard lock(mutex_);
        return mails_;
    }

protected:
    void run() override {
        class Listener : public QTcpServer {
        public:
            std::vector<qintptr> pending;

        protected:
            // Keeps the bare descriptor instead of letting QTcpServer wrap it in a plain
            // QTcpSocket; serve() needs it for a QSslSocket.
            void incomingConnection(qintptr fd) override { pending.push_back(fd); }
        } listener;
        // Port 0 lets the system choose a free one, so test processes running side by side don't
        // collide.
        if (!listener.listen(QHostAddress::LocalHost, 0)) {
            ready_.set_value(0);
            return;
        }
        ready_.set_value(listener.serverPort());
        QElapsedTimer clock;
        clock.start();
        while (!stop_ && clock.elapsed() < 60000) {
            // The short timeout makes the loop return to its stop check about every 50 ms when no
            // client comes.
            listener.waitForNewConnection(50);
            while (!listener.pending.empty()) {
                const qintptr fd = listener.pending.front();
                listener.pending.erase(listener.pending.begin());
                serve(fd);
            }
        }
    }

private:
    void serve(qintptr fd) {
        QSslSocket s;
        if (!s.setSocketDescriptor(fd)) return;
        QFile cert(certFile_), key(keyFile_);
        cert.open(QIODevice::ReadOnly);
        key.open(QIODevice::ReadOnly);
        s.setLocalCertificate(QSslCertificate(cert.readAll()));
        s.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
        s.setPeerVerifyMode(QSslSocket::VerifyNone);
        // TLS starts before any greeting, as implicit TLS requires; there is no STARTTLS step.
        s.startServerEncryption();
        if (!s.waitForEncrypted(10000)) return;
        auto say = [&s](const QByteArray& line) {
            s.write(line + "\r\n");
            s.flush();
            // This thread runs no event loop, so writing and reading are driven by blocking calls.
            s.waitForBytesWritten(5000);
        };
        auto readLine = [&s]() -> QByteArray {
            // A null result means a timeout or a closed connection, while a blank line comes back
            // empty but not null. Callers rely on that difference.
            while (!s.canReadLine())
                if (!s.waitForReadyRead(10000)) return {};
            return s.readLine().chopped(2);
        };
        say("220 127.0.0.1 ESMTP test");
        Received mail;
        bool loggedIn = false;
        for (;;) {
            const QByteArray line = readLine();
            const QByteArray verb = line.left(4).toUpper();
            if (line.isNull()) return;
            if (verb == "EHLO" || verb == "HELO") {
                say("250-127.0.0.1");
                say("250 AUTH PLAIN");
            } else if (verb == "AUTH") {
                // The credentials may follow on the same line, as in "AUTH PLAIN xyz", where
                // value(2) is "xyz". With "AUTH PLAIN" alone it is empty, and the client is
                // prompted with 334 for a line of its own.
                QByteArray answer = line.split(' ').value(2);
                if (answer.isEmpty()) {
                    say("334 ");
                    answer = readLine();
                }
                // The decoded text is identity, NUL, user, NUL, password, so the parts wanted are
                // 1 and 2. Missing parts read as empty and fail the comparison.
                const QList<QByteArray> parts = QByteArray::fromBase64(answer).split('\0');
                mail.user = QString::fromUtf8(parts.value(1));
                mail.password = QString::fromUtf8(parts.value(2));
                loggedIn = mail.user == user_ && mail.password == password_;
                say(loggedIn ? "235 2.7.0 accepted" : "535 5.7.8 authentication failed");
            } else if (verb == "MAIL") {
                if (!loggedIn) {
                    say("530 5.7.0 authentication required");
                    continue;
                }
                mail.from = QString::fromUtf8(line.mid(line.indexOf('<') + 1).chopped(1));
                say("250 ok");
            } else if (verb == "RCPT") {
                mail.recipients << QString::fromUtf8(line.mid(line.indexOf('<') + 1).chopped(1));
                say("250 ok");
            } else if (verb == "DATA") {
                say("354 go on");
                // A lone dot ends the message. A blank line belongs to it, hence the test for null
                // and not for empty. Clients double a leading dot, so "..x" is stored as ".x".
                for (QByteArray l = readLine(); !l.isNull() && l != "."; l = readLine())
                    mail.data += (l.startsWith("..") ? l.mid(1) : l) + "\r\n";
                {
                    // Filed before the 250 reply, so a client that has seen the reply will find
                    // its message in mails(). The lock is dropped before the reply, which can
                    // block.
                    std::lock_guard lock(mutex_);
                    mails_.push_back(mail);
                }
                say("250 queued");
            } else if (verb == "QUIT") {
                say("221 bye");
                return;
            } else {
                say("250 ok");
            }
        }
    }

    QString certFile_, keyFile_, user_, password_;
    std::promise<quint16> ready_;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<Received> mails_;
};

// A started program whose SMTP mail goes to a SmtpTestServer on loopback (login
// office@example.com, password s3cret-pass) over a throwaway certificate made once
// for the suite; the program's server is put back after each test.
class SmtpTest : public RuntimeTest {
protected:
    static void SetUpTestSuite() {
        certs = new QTemporaryDir;
        makeTestCertificate(*certs);
    }
    static void TearDownTestSuite() {
        delete certs;
        certs = nullptr;
    }
    void SetUp() override {
        RuntimeTest::SetUp();
        // Checked before the server starts, which would otherwise listen but fail each handshake.
        ASSERT_TRUE(QFile::exists(certs->filePath("cert.pem")));
        server = std::make_unique<SmtpTestServer>(certs->filePath("cert.pem"), certs->filePath("key.pem"), "office@example.com",
                                                  "s3cret-pass");
        ASSERT_NE(server->port(), 0);
        saved = smtpServer();
        smtpServer() = {"127.0.0.1", server->port(), certs->filePath("cert.pem"), 20};
    }
    void TearDown() override {
        smtpServer() = saved;
        server.reset();
        RuntimeTest::TearDown();
    }
    static inline QTemporaryDir* certs = nullptr;
    std::unique_ptr<SmtpTestServer> server;
    SmtpServer saved;
};

}  // namespace zv::test
