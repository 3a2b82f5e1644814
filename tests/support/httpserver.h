#pragma once
// A small HTTP/1.1 server on 127.0.0.1 with a thread of its own, standing in for a
// web gateway: it keeps each request's target (path and query, as received) and
// answers every request with the status and body it is given, keeping the
// connection open for the next one.
#include <QByteArray>
#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace zv::test {

class HttpServer {
public:
    HttpServer() {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listen_, 16);
        socklen_t n = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~HttpServer() {
        stop_ = true;
        ::shutdown(listen_, SHUT_RDWR);
        ::close(listen_);
        thread_.join();
        for (std::thread& t : clients_) t.join();
    }
    int port() const { return port_; }
    // What every following request is answered.
    void answer(int status, const QByteArray& body) {
        std::lock_guard l(m_);
        status_ = status;
        body_ = body;
    }
    // What every following request is answered instead: a 200 whose body is `bytes`
    // bytes long, sent as a stream (never held in memory) until the client stops
    // reading; with `pauseMs`, one byte at a time with that pause between them.
    void answerEndless(qint64 bytes, int pauseMs = 0) {
        std::lock_guard l(m_);
        endless_ = bytes;
        pauseMs_ = pauseMs;
    }
    // Requests whose target holds `needle` are answered 500.
    void failFor(const QByteArray& needle) {
        std::lock_guard l(m_);
        fail_ = needle;
    }
    // Requests whose target holds `needle` are answered after `ms` milliseconds.
    void delayFor(const QByteArray& needle, int ms) {
        std::lock_guard l(m_);
        slow_ = needle;
        slowMs_ = ms;
    }
    QList<QByteArray> targets() const {
        std::lock_guard l(m_);
        return targets_;
    }

private:
    void run() {
        while (!stop_) {
            const int c = ::accept(listen_, nullptr, nullptr);
            if (c < 0) return;
            std::lock_guard l(m_);
            clients_.emplace_back([this, c] { serve(c); });
        }
    }
    void serve(int c) {
        QByteArray in;
        char buf[4096];
        for (;;) {
            qsizetype end;
            while ((end = in.indexOf("\r\n\r\n")) < 0) {
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) {
                    ::close(c);
                    return;
                }
                in.append(buf, n);
            }
            const QByteArray head = in.left(end);
            in.remove(0, end + 4);
            const QByteArray line = head.left(head.indexOf("\r\n"));
            QByteArray reply;
            qint64 endless = 0;
            int pauseMs = 0, delayMs = 0;
            {
                std::lock_guard l(m_);
                const QByteArray target = line.split(' ').value(1);
                targets_ << target;
                const int status = !fail_.isEmpty() && target.contains(fail_) ? 500 : status_;
                endless = endless_;
                pauseMs = pauseMs_;
                if (!slow_.isEmpty() && target.contains(slow_)) delayMs = slowMs_;
                if (endless > 0) reply = "HTTP/1.1 200 X\r\nContent-Length: " + QByteArray::number(endless) + "\r\n\r\n";
                else
                    reply = "HTTP/1.1 " + QByteArray::number(status) +
                            " X\r\nContent-Length: " + QByteArray::number(body_.size()) + "\r\nConnection: keep-alive\r\n\r\n" +
                            body_;
            }
            if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            ::send(c, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
            if (endless > 0) {
                const QByteArray chunk(64 * 1024, 'x');
                for (qint64 left = endless; left > 0 && !stop_;) {
                    const qint64 size = pauseMs > 0 ? 1 : std::min<qint64>(left, chunk.size());
                    if (pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
                    const ssize_t n = ::send(c, chunk.constData(), size_t(size), MSG_NOSIGNAL);
                    if (n <= 0) break;
                    left -= n;
                }
                ::close(c);
                return;
            }
        }
    }

    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<std::thread> clients_;
    mutable std::mutex m_;
    int status_ = 200;
    QByteArray body_ = "msgid=1\r\nstatuscode=1\r\n";
    QByteArray fail_, slow_;
    int slowMs_ = 0;
    qint64 endless_ = 0;
    int pauseMs_ = 0;
    QList<QByteArray> targets_;
};

}  // namespace zv::test
