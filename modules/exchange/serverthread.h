#pragma once
// The server side of an exchange run, on a thread of its own: the jobs handed to it
// run there one after the other, over a connection that thread opened to the server
// of the window's connection (a connection serves only the thread that opened it).
// The run's own thread waits for each answer with the windows painting, and reads or
// writes the local databases meanwhile.
#include <QSqlDatabase>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace zv::exchange {

class ServerThread {
public:
    // `closing` runs on the thread after the last job, before its connection closes
    // (statements of that connection go there).
    explicit ServerThread(const QSqlDatabase& server, std::function<void()> closing = {});
    ~ServerThread();
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    // Runs `job` on the thread with its connection (not open when the server could
    // not be reached); its answer, or its exception, comes through the future.
    template <class Job>
    auto post(Job job) -> std::future<decltype(job(std::declval<QSqlDatabase&>()))> {
        using R = decltype(job(std::declval<QSqlDatabase&>()));
        auto task = std::make_shared<std::packaged_task<R(QSqlDatabase&)>>(std::move(job));
        auto answer = task->get_future();
        enqueue([task](QSqlDatabase& db) { (*task)(db); });
        return answer;
    }

    // Ends the thread's work: the jobs handed to it run, then `closing` and the close of
    // its connection, which the answer waits for (a server may take its time to part);
    // no answer (not valid) once asked before.
    std::future<void> finish();

private:
    void enqueue(std::function<void(QSqlDatabase&)> job);
    void loop(QSqlDatabase origin);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void(QSqlDatabase&)>> jobs_;
    bool stopping_ = false;
    std::promise<void> closed_;
    std::function<void()> closing_;
    std::thread thread_;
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
        text_ = text;
        done_ = done;
        total_ = total;
        if (!callback_ || callback_(text, done, total)) return true;
        canceled_ = true;
        return false;
    }
    bool canceled() const { return canceled_; }
    // The last progress shown again (between slices of work that has no new figure).
    bool tick() { return tell(text_, done_, total_); }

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
    bool canceled_ = false;
};

// Ends the work of `thread` (when there is one), the progress shown while the
// server parts.
inline void finishShowing(ServerThread* thread, RunProgress& progress) {
    if (!thread) return;
    auto closed = thread->finish();
    if (closed.valid()) progress.await(closed);
}

}  // namespace zv::exchange
