#include "serverthread.h"

#include "services/sqlconn.h"

namespace zv::exchange {

ServerThread::ServerThread(const QSqlDatabase& server, std::function<void()> closing)
    : closing_(std::move(closing)), thread_([this, server] { loop(server); }) {}

ServerThread::~ServerThread() {
    finish();
    thread_.join();
}

std::future<void> ServerThread::finish() {
    std::future<void> closed;
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) closed = closed_.get_future();
        stopping_ = true;
    }
    wake_.notify_all();
    return closed;
}

void ServerThread::enqueue(std::function<void(QSqlDatabase&)> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
}

void ServerThread::loop(QSqlDatabase origin) {
    {
        ThreadConnection connection(origin);
        origin = QSqlDatabase();
        for (;;) {
            std::function<void(QSqlDatabase&)> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (jobs_.empty()) break;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job(connection.db());
        }
        if (closing_) closing_();
    }
    closed_.set_value();
}

}  // namespace zv::exchange
