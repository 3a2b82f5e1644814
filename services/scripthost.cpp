#include "scripthost.h"

#include "scriptlibrary.h"

#include <QFile>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zv {
namespace {

// Interrupts the engine when the time limit passes before the guard is destroyed.
class Watchdog {
public:
    Watchdog(QJSEngine& engine, int ms) : engine_(engine) {
        if (ms <= 0) return;
        thread_ = std::thread([this, ms] {
            std::unique_lock lock(mutex_);
            if (!cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done_; })) {
                fired_ = true;
                engine_.setInterrupted(true);
            }
        });
    }
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable()) thread_.join();
        engine_.setInterrupted(false);
    }
    bool fired() {
        std::lock_guard lock(mutex_);
        return fired_;
    }

private:
    QJSEngine& engine_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    bool fired_ = false;
};

bool readSource(const QString& path, QString& source, ScriptResult& failure) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        failure.ok = false;
        failure.error = path + ": " + f.errorString();
        return false;
    }
    source = QString::fromUtf8(f.readAll());
    return true;
}

}  // namespace

ScriptHost::ScriptHost() {
    engine_.installExtensions(QJSEngine::ConsoleExtension);
    installLibrary(*this);
}

void ScriptHost::expose(const QString& name, QObject* obj) {
    engine_.globalObject().setProperty(name, engine_.newQObject(obj));
    // newQObject would take ownership of a parentless object; the caller keeps it.
    QJSEngine::setObjectOwnership(obj, QJSEngine::CppOwnership);
}

void ScriptHost::expose(const QString& name, const QJSValue& value) { engine_.globalObject().setProperty(name, value); }

ScriptResult ScriptHost::finish(const QJSValue& v, const QStringList& stack, const QString& fileName, bool timedOut) {
    ScriptResult r;
    r.value = v;
    if (timedOut) {
        r.ok = false;
        r.timedOut = true;
        r.error = fileName + ": stopped after running past its time limit";
        return r;
    }
    if (!v.isError() && stack.isEmpty()) return r;
    r.ok = false;
    r.line = v.property("lineNumber").toInt();
    QString msg = v.isError() ? v.property("name").toString() + ": " + v.property("message").toString() : v.toString();
    r.error = fileName + ":" + QString::number(r.line) + ": " + msg;
    return r;
}

ScriptResult ScriptHost::compile(const QString& source, const QString& fileName) {
    // The Function constructor parses the text as a function body without running it,
    // and the text cannot close that body early.
    QJSValue ctor = engine_.globalObject().property("Function");
    QJSValue f = ctor.callAsConstructor({QJSValue(source)});
    ScriptResult r = finish(f, {}, fileName, false);
    if (!r.ok && r.line > 0) {
        // Lines of a function body count from the generated header; report the file's own.
        r.line = std::max(1, r.line - 2);
        r.error = fileName + ":" + QString::number(r.line) + ": " + f.property("name").toString() + ": " +
                  f.property("message").toString();
    }
    if (r.ok) r.value = QJSValue();
    return r;
}

ScriptResult ScriptHost::compileFile(const QString& path) {
    QString src;
    ScriptResult fail;
    if (!readSource(path, src, fail)) return fail;
    return compile(src, path);
}

ScriptResult ScriptHost::run(const QString& source, const QString& fileName, int timeLimitMs) {
    QStringList stack;
    QJSValue v;
    bool fired;
    {
        Watchdog dog(engine_, timeLimitMs);
        v = engine_.evaluate(source, fileName, 1, &stack);
        fired = dog.fired();
    }
    return finish(v, stack, fileName, fired);
}

ScriptResult ScriptHost::runFile(const QString& path, int timeLimitMs) {
    QString src;
    ScriptResult fail;
    if (!readSource(path, src, fail)) return fail;
    return run(src, path, timeLimitMs);
}

ScriptResult ScriptHost::call(const QString& function, const QJSValueList& args, int timeLimitMs) {
    QJSValue f = engine_.globalObject().property(function);
    if (!f.isCallable()) {
        ScriptResult r;
        r.ok = false;
        r.error = function + ": no such function";
        return r;
    }
    QJSValue v;
    bool fired;
    {
        Watchdog dog(engine_, timeLimitMs);
        v = f.call(args);
        fired = dog.fired();
    }
    return finish(v, {}, function, fired);
}

}  // namespace zv
