#include "scripthost.h"

#include "scriptlibrary.h"

#include <QFile>

#include <atomic>
#include <chrono>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace zv {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPoll = std::chrono::milliseconds(5);

std::atomic<int> pauses{0};

// The resident size of the process, read from a file kept open; the watcher reads
// it only while a run lasts past a poll.
qint64 residentBytes() {
    static const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    static const long page = ::sysconf(_SC_PAGESIZE);
    char buffer[128];
    const ssize_t n = fd < 0 ? -1 : ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0) return 0;
    buffer[n] = 0;
    unsigned long long size = 0, resident = 0;
    return std::sscanf(buffer, "%llu %llu", &size, &resident) == 2 ? qint64(resident) * page : 0;
}

qint64 nowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// Wraps the built-ins that loop or allocate by a number inside the engine, where
// an interrupt is not seen, so that a size past the limit is an error up front.
const char kGrowthLimits[] = R"(
(function(maxString, maxArray) {
    var tooLong = function(what) { throw new RangeError(what + ' is too large for a program'); };
    var num = function(n) { n = Number(n); return isFinite(n) ? n : (n !== n ? 0 : Infinity); };
    var guard = function(proto, name, check) {
        var original = proto[name];
        if (typeof original !== 'function') return;
        Object.defineProperty(proto, name, { configurable: false, writable: false, enumerable: false,
            value: function() { check(this, arguments); return original.apply(this, arguments); } });
    };
    guard(String.prototype, 'repeat', function(s, a) {
        if (String(s).length * num(a[0]) > maxString) tooLong('The text');
    });
    ['padStart', 'padEnd'].forEach(function(name) {
        guard(String.prototype, name, function(s, a) { if (num(a[0]) > maxString) tooLong('The text'); });
    });
    var longArray = function(o) { if (o !== null && o !== undefined && num(o.length) > maxArray) tooLong('The array'); };
    Object.getOwnPropertyNames(Array.prototype).forEach(function(name) {
        if (name !== 'constructor' && typeof Array.prototype[name] === 'function')
            guard(Array.prototype, name, function(o) { longArray(o); });
    });
    guard(Array, 'from', function(o, a) { longArray(a[0]); });
    var sized = function(ctor) {
        return new Proxy(ctor, {
            construct: function(t, a, nt) {
                if (a.length === 1 && typeof a[0] === 'number' && a[0] > maxArray) tooLong('The array');
                if (a.length === 1 && a[0] !== null && typeof a[0] === 'object') longArray(a[0]);
                return Reflect.construct(t, a, nt);
            },
            apply: function(t, self, a) {
                if (a.length === 1 && typeof a[0] === 'number' && a[0] > maxArray) tooLong('The array');
                return Reflect.apply(t, self, a);
            }
        });
    };
    var g = (function() { return this; })();   // the global object (this function is not strict)
    ['Array', 'ArrayBuffer', 'SharedArrayBuffer', 'Int8Array', 'Uint8Array', 'Uint8ClampedArray', 'Int16Array',
     'Uint16Array', 'Int32Array', 'Uint32Array', 'Float32Array', 'Float64Array'].forEach(function(name) {
        if (typeof g[name] === 'function')
            Object.defineProperty(g, name, { configurable: false, writable: false, enumerable: false, value: sized(g[name]) });
    });
    Object.defineProperty(g, '__zvlimited', { value: true });
})
)";

// The exact arithmetic behind the programs' `Decimal` objects, on their texts.
class DecimalOps : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QString plus(const QString& a, const QString& b) { return op(a, b, [](Decimal x, Decimal y) { return x + y; }); }
    Q_INVOKABLE QString minus(const QString& a, const QString& b) { return op(a, b, [](Decimal x, Decimal y) { return x - y; }); }
    Q_INVOKABLE QString times(const QString& a, const QString& b) { return op(a, b, [](Decimal x, Decimal y) { return x * y; }); }
    Q_INVOKABLE QString div(const QString& a, const QString& b, int decimals) {
        return op(a, b, [decimals](Decimal x, Decimal y) { return decimals < 0 ? x / y : x.divide(y, std::min(decimals, Decimal::kMaxScale)); });
    }
    Q_INVOKABLE QString round(const QString& a, int decimals) {
        return op(a, a, [decimals](Decimal x, Decimal) { return x.round(std::clamp(decimals, 0, Decimal::kMaxScale)); });
    }
    Q_INVOKABLE QString fixed(const QString& a, int decimals) {
        const auto x = Decimal::parse(a);
        return x ? x->toString(std::clamp(decimals, 0, Decimal::kMaxScale)) : QString();
    }
    Q_INVOKABLE int cmp(const QString& a, const QString& b) {
        const auto x = Decimal::parse(a), y = Decimal::parse(b);
        if (!x || !y) return 0;
        return compare(*x, *y);
    }

private:
    template <typename F>
    QString op(const QString& a, const QString& b, F f) {
        const auto x = Decimal::parse(a), y = Decimal::parse(b);
        try {
            if (!x || !y) throw DecimalError("not a number: " + (x ? b : a).toStdString());
            return f(*x, *y).toString();
        } catch (const DecimalError& e) {
            if (QJSEngine* engine = qjsEngine(this)) engine->throwError(QJSValue::RangeError, QString::fromStdString(e.what()));
            return {};
        }
    }
};

const char kDecimalType[] = R"(
(function(ops) {
    'use strict';
    var text = function(x) { return x instanceof Decimal ? x.s : String(x); };
    var make = function(s) { return s === '' ? undefined : new Decimal(s); };
    function Decimal(s) { this.s = text(s); }
    Decimal.prototype.valueOf = function() { return Number(this.s); };
    Decimal.prototype.toString = function() { return this.s; };
    Decimal.prototype.toJSON = function() { return this.s; };
    Decimal.prototype.toFixed = function(d) { return ops.fixed(this.s, d === undefined ? 0 : d); };
    Decimal.prototype.plus = function(x) { return make(ops.plus(this.s, text(x))); };
    Decimal.prototype.minus = function(x) { return make(ops.minus(this.s, text(x))); };
    Decimal.prototype.times = function(x) { return make(ops.times(this.s, text(x))); };
    Decimal.prototype.div = function(x, d) { return make(ops.div(this.s, text(x), d === undefined ? -1 : d)); };
    Decimal.prototype.round = function(d) { return make(ops.round(this.s, d === undefined ? 0 : d)); };
    Decimal.prototype.cmp = function(x) { return ops.cmp(this.s, text(x)); };
    Object.defineProperty(Decimal.prototype, '__zvdecimal', { value: true });
    Object.freeze(Decimal.prototype);
    return Decimal;
})
)";

}  // namespace

void prepareEngine(QJSEngine& engine) {
    QJSValue g = engine.globalObject();
    if (g.property("__zvlimited").toBool()) return;
    engine.evaluate(QString::fromLatin1(kGrowthLimits)).call({double(kMaxStringLength), double(kMaxArrayLength)});
    QJSValue ops = engine.newQObject(new DecimalOps);  // the engine owns it
    g.setProperty("Decimal", engine.evaluate(QString::fromLatin1(kDecimalType)).call({ops}));
}

QJSValue toScriptDecimal(QJSEngine& engine, const Decimal& d) {
    return engine.globalObject().property("Decimal").callAsConstructor({QJSValue(d.toString())});
}

std::optional<Decimal> fromScriptDecimal(const QJSValue& v) {
    if (!v.isObject() || !v.property("__zvdecimal").toBool()) return std::nullopt;
    return Decimal::parse(v.property("s").toString());
}

// ---------------------------------------------------------------- watching runs

ScriptWatch::ScriptWatch(QJSEngine& engine, qint64 memoryLimitBytes) : engine_(engine), memoryLimit_(memoryLimitBytes) {
    thread_ = std::thread([this] { loop(); });
}

ScriptWatch::~ScriptWatch() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void ScriptWatch::setMemoryLimit(qint64 bytes) {
    std::lock_guard lock(mutex_);
    memoryLimit_ = bytes;
}

void ScriptWatch::loop() {
    std::unique_lock lock(mutex_);
    qint64 last = nowNs();
    while (!quit_) {
        if (depth_ == 0 || stop_ != ScriptStop::None) {
            cv_.wait(lock, [this] { return quit_ || (depth_ > 0 && stop_ == ScriptStop::None); });
            last = nowNs();
            continue;
        }
        cv_.wait_for(lock, kPoll);
        if (quit_ || depth_ == 0) continue;
        const qint64 now = nowNs();
        if (pauses.load() == 0) usedNs_ += now - last;
        last = now;
        if (usedNs_ > limitNs_) {
            stop_ = ScriptStop::Time;
        } else if (memoryLimit_ > 0) {
            if (baselineRun_ != runs_) {
                baselineRun_ = runs_;
                baseline_ = residentBytes();
            } else if (residentBytes() - baseline_ > memoryLimit_) {
                stop_ = ScriptStop::Memory;
            }
        }
        if (stop_ != ScriptStop::None) engine_.setInterrupted(true);
    }
}

ScriptWatch::Run::Run(ScriptWatch& w, int timeLimitMs) : w_(w) {
    std::lock_guard lock(w_.mutex_);
    outer_ = w_.depth_++ == 0;
    if (!outer_) return;
    w_.limitNs_ = qint64(timeLimitMs > 0 ? timeLimitMs : ScriptHost::kDefaultTimeLimitMs) * 1000000;
    w_.usedNs_ = 0;
    ++w_.runs_;   // the watcher takes the run's baseline at its first poll
    w_.stop_ = ScriptStop::None;
    w_.cv_.notify_all();
}

ScriptWatch::Run::~Run() {
    std::lock_guard lock(w_.mutex_);
    if (--w_.depth_ == 0) w_.engine_.setInterrupted(false);
}

ScriptStop ScriptWatch::Run::stopped() const {
    std::lock_guard lock(w_.mutex_);
    return w_.stop_;
}

QString ScriptWatch::describe(ScriptStop stop) {
    switch (stop) {
    case ScriptStop::Time: return QStringLiteral("stopped after running past its time limit");
    case ScriptStop::Memory: return QStringLiteral("stopped after using more memory than a program may");
    case ScriptStop::None: break;
    }
    return {};
}

ScriptPause::ScriptPause() { ++pauses; }
ScriptPause::~ScriptPause() { --pauses; }

namespace {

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

ScriptHost::ScriptHost() : watch_(engine_) {
    engine_.installExtensions(QJSEngine::ConsoleExtension);
    prepareEngine(engine_);
    installLibrary(*this);
}

void ScriptHost::expose(const QString& name, QObject* obj) {
    engine_.globalObject().setProperty(name, engine_.newQObject(obj));
    // newQObject would take ownership of a parentless object; the caller keeps it.
    QJSEngine::setObjectOwnership(obj, QJSEngine::CppOwnership);
}

void ScriptHost::expose(const QString& name, const QJSValue& value) { engine_.globalObject().setProperty(name, value); }

ScriptResult ScriptHost::finish(const QJSValue& v, const QStringList& stack, const QString& fileName, ScriptStop stop) {
    ScriptResult r;
    r.value = v;
    if (stop != ScriptStop::None) {
        r.ok = false;
        r.timedOut = stop == ScriptStop::Time;
        r.stop = stop;
        r.error = fileName + ": " + ScriptWatch::describe(stop);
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
    ScriptResult r = finish(f, {}, fileName, ScriptStop::None);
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
    ScriptStop stop;
    {
        ScriptWatch::Run run(watch_, timeLimitMs);
        v = engine_.evaluate(source, fileName, 1, &stack);
        stop = run.stopped();
    }
    return finish(v, stack, fileName, stop);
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
    ScriptStop stop;
    {
        ScriptWatch::Run run(watch_, timeLimitMs);
        v = f.call(args);
        stop = run.stopped();
    }
    return finish(v, {}, function, stop);
}

}  // namespace zv

#include "scripthost.moc"
