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
#include <QString>

#include <exception>
#include <functional>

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

// The "W" message of an error: what failed (`action`, may be empty) and why; a
// busy database that the user would not wait for says the file is locked.
QString errorMessage(const std::exception& e, const QString& action);
// Shows errorMessage through msgbox.
void reportError(const std::exception& e, const QString& action);

// Runs an action the user started from `where` (a control of a window, or nullptr)
// and returns true when it completed. An exception (the program's own errors all
// derive from std::exception) is reported and false returned, after the data
// session, the transaction and the window's mode and bar buttons were put back.
bool guarded(QWidget* where, const QString& action, const std::function<void()>& f);

// The application of the program and of the tests: an exception that escapes an
// event handler or a slot is reported as a "W" message and the event loop goes on.
class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* e) override;
};

}  // namespace zv::fw
