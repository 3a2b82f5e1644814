#include "progress.h"

#include "screen.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <exception>
#include <memory>
#include <thread>

namespace zv {

namespace {

// The windows wait at most this long between two looks at their events.
constexpr int kPumpEveryMs = 15;

// The long work running now on the UI thread, and its window once shown.
struct Running {
    QString title;
    LongWork* work = nullptr;
    QElapsedTimer started, sincePump;
    std::unique_ptr<QObject> hold;
    std::unique_ptr<Screen::Progress> window;
};
Running* running = nullptr;
thread_local LongWork* threadWork = nullptr;

bool haveWidgets() { return Screen::current().hasWindows(); }

bool onUiThreadNow() {
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Shows the window once the work has run a while, brings its bar up to date and
// handles the events that wait (waiting for one when `wait`).
void pump(Running& r, bool wait) {
    if (!QCoreApplication::instance()) return;
    if (!r.window && haveWidgets() && r.started.elapsed() >= progressShowDelayMs()) {
        r.window = Screen::current().showProgress(r.title, *r.work);
    }
    if (r.window) r.window->refresh();
    // Every kind of event: input held back in the queue would keep the timers from
    // their turn (the input is held by InputHold instead).
    QCoreApplication::processEvents(wait ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
    r.sincePump.restart();
}

// Runs `body` with a Running of its own, or inside the one that runs already. Off
// the UI thread (long work inside background work) there is no window: the work
// shares the canceling of the work around it.
WorkEnd withRunning(const QString& title, const std::function<void(Running&)>& body) {
    const bool ui = onUiThreadNow();
    if (ui && running) {
        body(*running);
        return running->work->canceled() ? WorkEnd::Canceled : WorkEnd::Finished;
    }
    LongWork own;
    Running r;
    r.title = title;
    r.work = ui || !threadWork ? &own : threadWork;
    r.started.start();
    r.sincePump.start();
    if (!ui) {
        body(r);
        return r.work->canceled() ? WorkEnd::Canceled : WorkEnd::Finished;
    }
    if (haveWidgets()) r.hold = Screen::current().holdInput();
    running = &r;
    struct Reset {
        ~Reset() { running = nullptr; }
    } reset;
    // A timer keeps the loop turning while it waits, so the window shows in time.
    QTimer tick;
    tick.setInterval(kPumpEveryMs * 2);
    tick.start();
    body(r);
    return r.work->canceled() ? WorkEnd::Canceled : WorkEnd::Finished;
}

}  // namespace

std::function<void(QWidget&)>& progressShownHook() {
    static std::function<void(QWidget&)> hook;
    return hook;
}

int& progressShowDelayMs() {
    static int ms = 300;
    return ms;
}

bool LongWork::step(qint64 done, qint64 total) {
    if (done >= 0) setProgress(done, total >= 0 ? total : total_.load());
    if (onUiThreadNow() && running && running->work == this && running->sincePump.elapsed() >= kPumpEveryMs)
        pump(*running, false);
    return !canceled();
}

LongWork* currentWork() {
    if (threadWork) return threadWork;
    return running && onUiThreadNow() ? running->work : nullptr;
}

void onUiThread(std::function<void()> f) {
    if (!QCoreApplication::instance() || onUiThreadNow()) {
        f();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(f), Qt::QueuedConnection);
}

bool stepLongWork(qint64 done, qint64 total) {
    LongWork* w = currentWork();
    return w ? w->step(done, total) : true;
}

WorkEnd runSliced(const QString& title, const std::function<void(LongWork&)>& work) {
    return withRunning(title, [&](Running& r) { work(*r.work); });
}

WorkEnd runInBackground(const QString& title, const std::function<void(LongWork&)>& work) {
    return withRunning(title, [&](Running& r) {
        std::atomic<bool> finished{false};
        std::exception_ptr failure;
        QPointer<QCoreApplication> app = QCoreApplication::instance();
        std::thread worker([&] {
            threadWork = r.work;
            try {
                work(*r.work);
            } catch (...) {
                failure = std::current_exception();
            }
            finished = true;
            // Wakes the loop below at once.
            if (app)
                QMetaObject::invokeMethod(
                    app, [] {}, Qt::QueuedConnection);
        });
        const bool ui = app && onUiThreadNow();
        while (!finished) {
            if (ui) pump(r, true);
            else std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        worker.join();
        // What the work handed to this thread runs before the caller goes on.
        if (ui) QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        if (failure) std::rethrow_exception(failure);
    });
}

QString ProcessRun::failure(const QString& program) const {
    if (!started) return program + QStringLiteral(" 無法執行(找不到程式或沒有執行權限)");
    if (canceled) return program + QStringLiteral(" 已取消");
    if (timedOut) return program + QStringLiteral(" 逾時未結束,已中止");
    if (crashed) return program + QStringLiteral(" 異常中止");
    if (exitCode == 0) return {};
    QString why = program + QStringLiteral(" 結束代碼 %1").arg(exitCode);
    const QString said = QString::fromLocal8Bit(errors).trimmed();
    if (!said.isEmpty()) why += ": " + said;
    return why;
}

ProcessRun runProcess(const QString& title, const QString& program, const QStringList& args, const QByteArray& input,
                      int timeoutMs) {
    ProcessRun run;
    withRunning(title, [&](Running& r) {
        QProcess p;
        bool ended = false;
        QObject::connect(&p, &QProcess::finished, [&] { ended = true; });
        QObject::connect(&p, &QProcess::errorOccurred, [&](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart) ended = true;
        });
        p.start(program, args);
        QElapsedTimer clock;
        clock.start();
        if (!p.waitForStarted(5000)) {
            run.started = false;
            return;
        }
        run.started = true;
        p.write(input);
        p.closeWriteChannel();
        while (!ended) {
            if (r.work->canceled() || clock.elapsed() > timeoutMs) {
                (r.work->canceled() ? run.canceled : run.timedOut) = true;
                p.kill();
                p.waitForFinished(3000);
                break;
            }
            if (onUiThreadNow()) pump(r, true);
            else p.waitForFinished(kPumpEveryMs);
        }
        run.output = p.readAllStandardOutput();
        run.errors = p.readAllStandardError();
        run.crashed = p.exitStatus() == QProcess::CrashExit && !run.canceled && !run.timedOut;
        run.exitCode = p.exitCode();
    });
    return run;
}

}  // namespace zv
