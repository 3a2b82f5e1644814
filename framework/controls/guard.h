#pragma once
// The one error boundary of the program. Every action a user starts (a bar's
// button, a navigator move, a key check, a pick, a grid command, a menu or panel
// entry, a timer) runs through `guarded`: an error of the program becomes a "W"
// message, the data session that was current is current again, a write
// transaction the action began is rolled back, and the action's window is left in
// the mode it had, its bars as they were and what was typed still in its boxes and
// buffers (nothing is reverted). GuardedApplication's notify is the last net for
// whatever escapes elsewhere.
#include <QApplication>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <type_traits>

class QWidget;

namespace zv::db {
class DataSession;
}

namespace zv::fw {

// The current data session and its selected cursor, made current again when the
// scope ends (or at restore()); release() keeps what the code in the scope chose.
// A session that went away meanwhile gives way to the default one.
class SessionScope {
public:
    SessionScope();
    ~SessionScope();
    SessionScope(const SessionScope&) = delete;
    SessionScope& operator=(const SessionScope&) = delete;
    void restore();
    void release() { active_ = false; }

private:
    db::DataSession* session_;
    QString selected_;
    bool active_ = true;
};

// The "W" message of an error: what failed (`action`, the caption of what the
// clerk did; may be empty) and why in words (failureCause); a busy database that
// the clerk would not wait for says the file is locked. The error's own text is
// not in it.
QString errorMessage(const std::exception& e, const QString& action);
// Writes the error's own text to the error log and shows errorMessage.
void reportError(const std::exception& e, const QString& action);

// What a control is called where the clerk sees it: a button's caption without its
// access key ("存檔(&S)" is 存檔), else its tip; a box's caption; else the title
// of its window. Never the control's internal name.
QString actionCaption(const QObject* control);
// A caption of dots alone ("...", ".....", "…"): a small button beside a box, named
// by its tip rather than by its caption.
bool isDotsCaption(const QString& caption);

// Runs an action the user started from `where` (a control of a window, or nullptr)
// and returns true when it completed. An exception (the program's own errors all
// derive from std::exception) is reported and false returned, after the data
// session, the transaction and the window's mode and bar buttons were put back.
bool guarded(QWidget* where, const QString& action, const std::function<void()>& f);

// Connects a signal of what the clerk acts on (a button, a box, a grid, a timer)
// to `f` run through guarded for the window of `context`, named `what` or else the
// sender's caption. Every handler of a user action is connected so; `f` takes the
// signal's arguments or none:
//     fw::onAction(button, &QPushButton::clicked, this, [this] { copyFromParty(); });
template <typename Sender, typename Signal, typename F>
QMetaObject::Connection onAction(Sender* sender, Signal signal, QObject* context, F f, const QString& what = {}) {
    QPointer<QObject> from(sender);
    return QObject::connect(sender, signal, context, [from, context, f = std::move(f), what](auto&&... args) mutable {
        const QString name = !what.isEmpty() ? what : from ? actionCaption(from) : actionCaption(context);
        guarded(qobject_cast<QWidget*>(context), name, [&] {
            if constexpr (std::is_invocable_v<F&, decltype(args)...>) f(args...);
            else f();
        });
    });
}

// Runs `f` through guarded once the events now waiting are handled (after a box
// stored what it holds), unless `context` is gone by then.
void later(QObject* context, const QString& what, std::function<void()> f);

// The application of the program and of the tests: an exception that escapes an
// event handler or a slot is reported as a "W" message and the event loop goes on.
// Reaching it is a fault of the handler (Qt's widgets do not unwind cleanly), so
// each one is counted and logged as such.
class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* e) override;
    // The errors the last net caught since the program started.
    static int escapes();
};

}  // namespace zv::fw
