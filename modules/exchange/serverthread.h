#pragma once
// The server side of an exchange run, on a thread of its own: the jobs handed to it
// run there one after the other, over a connection that thread opened to the server
// of the window's connection (a connection serves only the thread that opened it).
// The run's own thread waits for each answer with the windows painting, and reads or
// writes the local databases meanwhile.
#include <QSqlDatabase>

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

private:
    void enqueue(std::function<void(QSqlDatabase&)> job);
    void loop(QSqlDatabase origin);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void(QSqlDatabase&)>> jobs_;
    bool stopping_ = false;
    std::function<void()> closing_;
    std::thread thread_;
};

// The answer of `f`, `tick` called about every 20 ms until it is there (the progress
// window shows and paints in it); without a tick, it just waits.
template <class R>
R awaitAnswer(std::future<R>& f, const std::function<void()>& tick) {
    if (tick)
        while (f.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) tick();
    return f.get();
}

}  // namespace zv::exchange
