#pragma once
// Long work under a progress window: the title of the work, a bar and 取消. The
// program's windows keep painting while it runs, and every other window is closed
// to input (the progress window is modal), so nothing the clerk does meanwhile can
// run into the middle of the work.
//
// Two ways to run it:
// - runInBackground: on a thread of its own, the UI thread waiting in an event
//   loop. For work that touches no widget, no script engine and not the program's
//   database connection (it may open connections of its own): copies of files,
//   network calls.
// - runSliced: here, on the UI thread, for work that reads the program's connection
//   or a script engine (reports, exports). It calls step() often; step() lets the
//   windows paint every few milliseconds.
// A canceled work stops at its next step; it must then leave nothing half-written
// (write to a new file, rename it over the old one only on success).
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>

class QWidget;

namespace zv {

class LongWork {
public:
    // How far the work is, from any thread; a total of 0 shows a moving bar.
    void setProgress(qint64 done, qint64 total) {
        done_ = done;
        total_ = total;
    }
    // The line the window shows over its bar, from any thread; empty: the title.
    void setText(const QString& text) {
        std::lock_guard lock(textLock_);
        text_ = text;
    }
    QString text() const {
        std::lock_guard lock(textLock_);
        return text_;
    }
    bool canceled() const { return canceled_.load(); }
    void cancel() { canceled_ = true; }
    // Sliced work, on the UI thread: the progress (when given) and, when the windows
    // have waited long enough, their events. False once the work is canceled.
    bool step(qint64 done = -1, qint64 total = -1);

    qint64 done() const { return done_; }
    qint64 total() const { return total_; }

private:
    std::atomic<qint64> done_{0}, total_{0};
    std::atomic<bool> canceled_{false};
    mutable std::mutex textLock_;
    QString text_;
};

enum class WorkEnd { Finished, Canceled };

// Runs `work` on a thread of its own under the progress window; returns once it
// returned. An exception of the work is thrown again here.
WorkEnd runInBackground(const QString& title, const std::function<void(LongWork&)>& work);
// Runs `work` here; see step(). Inside another long work it shares its window.
WorkEnd runSliced(const QString& title, const std::function<void(LongWork&)>& work);
// The step of the sliced work running now (true, go on, when none runs): for loops
// deep in a service that do not know whether they run under a progress window.
bool stepLongWork(qint64 done = -1, qint64 total = -1);

// Runs `f` on the UI thread: at once there, else queued from the work's thread; what
// a background work queued has run by the time runInBackground returns.
void onUiThread(std::function<void()> f);

// The long work this thread runs (a background work's thread, or the UI thread
// inside sliced work); nullptr outside. Deep callbacks ask it whether to stop.
LongWork* currentWork();
// Whether the long work this thread runs was canceled (a network library's
// progress callback returns it).
inline bool currentWorkCanceled() {
    const LongWork* w = currentWork();
    return w && w->canceled();
}

// A program run to its end under the progress window, `input` written to it; the
// clerk's 取消 or the time limit ends it.
struct ProcessRun {
    bool started = false;
    bool canceled = false;
    bool timedOut = false;
    int exitCode = -1;
    bool crashed = false;
    QByteArray output, errors;
    // Empty when the program ran and ended with 0; else the cause in words.
    QString failure(const QString& program) const;
};
ProcessRun runProcess(const QString& title, const QString& program, const QStringList& args, const QByteArray& input = {},
                      int timeoutMs = 60000);

// Tests and benchmarks: called with each progress window once it is shown, and how
// long the work runs before its window shows (milliseconds).
std::function<void(QWidget& window)>& progressShownHook();
int& progressShowDelayMs();

}  // namespace zv
