#pragma once
// The threads of an exchange run: the server's, and the local writes'. Each runs the
// jobs handed to it over a connection of its own; the run's own thread waits for each
// answer with the windows painting.
#include "services/progress.h"
#include "services/sqlconn.h"

#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace zv::exchange {

// A thread of its own with a connection of that thread (a connection serves only the
// thread that opened it): `open` makes the connection there first, then the jobs
// handed to the thread run there one after the other over it. The run's own thread
// waits for each answer with the windows painting.
template <class Connection>
class ConnectionThread {
public:
    using Open = std::function<std::unique_ptr<Connection>()>;
    // `closing` runs on the thread after the last job, before its connection closes
    // (statements of that connection go there). When `open` throws, every job's answer
    // is that exception.
    explicit ConnectionThread(Open open, std::function<void()> closing = {})
        : closing_(std::move(closing)), thread_([this, open = std::move(open)]() mutable { loop(std::move(open)); }) {}
    ~ConnectionThread() {
        finish();
        thread_.join();
    }
    ConnectionThread(const ConnectionThread&) = delete;
    ConnectionThread& operator=(const ConnectionThread&) = delete;

    // Runs `job` on the thread with its connection; its answer, or its exception,
    // comes through the future.
    template <class Job>
    auto post(Job job) -> std::future<decltype(job(std::declval<Connection&>()))> {
        using R = decltype(job(std::declval<Connection&>()));
        auto promise = std::make_shared<std::promise<R>>();
        auto answer = promise->get_future();
        auto held = std::make_shared<Job>(std::move(job));
        enqueue([promise, held](Connection* c, const std::exception_ptr& failed) {
            try {
                if (!c) std::rethrow_exception(failed);
                if constexpr (std::is_void_v<R>) {
                    (*held)(*c);
                    promise->set_value();
                } else {
                    promise->set_value((*held)(*c));
                }
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        });
        return answer;
    }

    // Ends the thread's work: the jobs handed to it run, then `closing` and the close of
    // its connection, which the answer waits for (a server may take its time to part);
    // no answer (not valid) once asked before.
    std::future<void> finish() {
        std::future<void> closed;
        {
            std::lock_guard lock(mutex_);
            if (!stopping_) closed = closed_.get_future();
            stopping_ = true;
        }
        wake_.notify_all();
        return closed;
    }

private:
    using Queued = std::function<void(Connection*, const std::exception_ptr&)>;
    void enqueue(Queued job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_all();
    }
    void loop(Open open) {
        {
            std::unique_ptr<Connection> connection;
            std::exception_ptr failed;
            try {
                connection = open();
            } catch (...) {
                failed = std::current_exception();
            }
            open = {};  // what it holds goes here, on this thread
            for (;;) {
                Queued job;
                {
                    std::unique_lock lock(mutex_);
                    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                    if (jobs_.empty()) break;
                    job = std::move(jobs_.front());
                    jobs_.pop_front();
                }
                job(connection.get(), failed);
            }
            if (closing_) closing_();
        }
        closed_.set_value();
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Queued> jobs_;
    bool stopping_ = false;
    std::promise<void> closed_;
    std::function<void()> closing_;
    std::thread thread_;
};

// The server side of an exchange run, on a thread of its own over a connection that
// thread opened to the server of the window's connection.
class ServerThread {
public:
    explicit ServerThread(const QSqlDatabase& server, std::function<void()> closing = {});

    // Runs `job` on the thread with its connection (not open when the server could
    // not be reached).
    template <class Job>
    auto post(Job job) {
        return thread_.post([job = std::move(job)](ThreadConnection& c) mutable { return job(c.db()); });
    }
    std::future<void> finish() { return thread_.finish(); }

private:
    ConnectionThread<ThreadConnection> thread_;
};

// The progress of a run: shown before each step, and shown again about every 20 ms
// while the run waits for the server, so that the progress window paints and its
// 取消 is seen. A cancel while the server works takes effect once it answered.
class RunProgress {
public:
    // Shows the text and how many are done of how many; false when the clerk canceled.
    using Callback = std::function<bool(const QString& text, qint64 done, qint64 total)>;
    explicit RunProgress(Callback callback) : callback_(std::move(callback)) {}

    // False (and canceled from then on) when the clerk canceled.
    bool tell(const QString& text, qint64 done = -1, qint64 total = -1) {
        if (canceled_) return false;
        text_ = text;
        done_ = done;
        total_ = total;
        if (!callback_ || callback_(text, done, total)) return true;
        canceled_ = true;
        return false;
    }
    // From any thread: the jobs of a run stop at their next document once it is set.
    bool canceled() const { return canceled_; }
    // The last progress shown again (between slices of work that has no new figure);
    // once canceled, only the windows' events.
    bool tick() {
        if (!canceled_) return tell(text_, done_, total_);
        stepLongWork();
        return false;
    }

    // The answer of `answer`, the progress shown again while it is not there.
    template <class R>
    R await(std::future<R>& answer) {
        if (callback_)
            while (answer.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) tick();
        return answer.get();
    }

private:
    Callback callback_;
    QString text_;
    qint64 done_ = -1, total_ = -1;
    std::atomic<bool> canceled_{false};
};

// Ends the work of `thread` (when there is one), the progress shown while the
// server parts or the last commit is flushed.
template <class Thread>
void finishShowing(Thread* thread, RunProgress& progress) {
    if (!thread) return;
    auto closed = thread->finish();
    if (closed.valid()) progress.await(closed);
}

}  // namespace zv::exchange
