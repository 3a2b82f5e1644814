/*
 * Runs script programs in a QJSEngine under limits of size, time and memory. An engine is first
 * prepared: built-ins that could build huge texts or arrays are wrapped with size checks, and a
 * `Decimal` type is added that computes on texts in C++. `ScriptHost` then evaluates or calls code
 * inside a `ScriptWatch::Run`, while the watcher's own thread polls the time used and the memory
 * grown and interrupts the engine past a limit. The run state is shared by the two threads under
 * the watch's mutex, and `finish` turns the outcome into a `ScriptResult`.
 */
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
// A limit is noticed about one poll late at worst in the normal case. With kLingerPolls at 40, the
// watcher stays awake for about 40 * 5 = 200 ms after the last run.
constexpr auto kPoll = std::chrono::milliseconds(5);
// Polls without a run before the watcher sleeps until the next one.
constexpr int kLingerPolls = 40;

// Counts the live `ScriptPause` objects of the whole process. While it is above zero, no watcher
// charges time to its run, whichever engine the pause was meant for.
std::atomic<int> pauses{0};

// The resident size of the process, read from a file kept open; the watcher reads
// it only while a run lasts past a poll.
qint64 residentBytes() {
    // Opened once, at the first reading, and kept for the life of the process. O_CLOEXEC keeps the
    // descriptor from programs started with exec.
    static const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    static const long page = ::sysconf(_SC_PAGESIZE);
    char buffer[128];
    // `pread` at offset 0 gets fresh figures each time without moving a shared file position, so
    // several watcher threads can use the one descriptor. One byte of the buffer is left for the
    // closing zero that `sscanf` needs.
    const ssize_t n = fd < 0 ? -1 : ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0) return 0;
    buffer[n] = 0;
    unsigned long long size = 0, resident = 0;
    // The second figure counts pages, not bytes: 5000 resident pages of 4096 bytes give 20480000.
    // The result is 0 when the text does not hold both numbers.
    return std::sscanf(buffer, "%llu %llu", &size, &resident) == 2 ? qint64(resident) * page : 0;
}

// The steady clock does not jump when the system time is set. Its values mean something only as
// differences, which is how the watcher uses them.
qint64 nowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// Wraps the built-ins that loop or allocate by a number inside the engine, where
// an interrupt is not seen, so that a size past the limit is an error up front.
const char kGrowthLimits[] = R"(
(function(maxString, maxArray, maxPieces, maxItems) {
    var tooLong = function(what) { throw new RangeError(what + ' is too large for a program'); };
    var num = function(n) { n = Number(n); return isFinite(n) ? n : (n !== n ? 0 : Infinity); };
    var lengthOf = function(o) { return o === null || o === undefined ? 0 : num(o.length); };
    // Replaces a built-in by `fn(original, self, args)`, for good.
    var wrap = function(owner, name, fn) {
        var original = owner[name];
        if (typeof original !== 'function') return;
        Object.defineProperty(owner, name, { configurable: false, writable: false, enumerable: false,
            value: function() { return fn(original, this, arguments); } });
    };
    var guard = function(owner, name, check) {
        wrap(owner, name, function(original, self, a) { check(self, a); return original.apply(self, a); });
    };
    var isArray = Array.isArray;   // taken before Array becomes a proxy, which every look-up would pass

    // How long a value is as text; nested arrays count through their own guarded join.
    var textLength = function(v) {
        if (v === null || v === undefined) return 0;
        if (typeof v === 'string') return v.length;
        if (typeof v === 'object' || typeof v === 'function') return String(v).length;
        return String(v).length;
    };
    var joinedLength = function(o, sep) {
        var n = lengthOf(o), gap = sep === undefined ? 1 : String(sep).length;
        var total = n > 0 ? (n - 1) * gap : 0;
        if (total > maxString) tooLong('The text');
        for (var i = 0; i < n; i++)
            if ((total += textLength(o[i])) > maxString) tooLong('The text');
        return total;
    };
    // The matches of a pattern in a text, counted no further than `limit` + 1.
    var countMatches = function(text, pattern, limit) {
        var n = 0;
        if (pattern instanceof RegExp) {
            var r = new RegExp(pattern.source, pattern.flags.indexOf('g') < 0 ? pattern.flags + 'g' : pattern.flags);
            for (var m; n <= limit && (m = r.exec(text)) !== null; ++n)
                if (m[0].length === 0) r.lastIndex++;
            return n;
        }
        var p = String(pattern);
        if (p.length === 0) return text.length + 1;
        for (var at = text.indexOf(p); at >= 0 && n <= limit; at = text.indexOf(p, at + p.length)) ++n;
        return n;
    };
    var global = function(pattern, all) { return all || (pattern instanceof RegExp && pattern.global); };

    // Texts cut into pieces: at most maxPieces of them (each costs about a hundred
    // bytes), and maxItems by a pattern, which the engine gathers on its stack.
    var split = function(original, self, a) {
        var most = a[0] instanceof RegExp ? maxItems : maxPieces;
        var limit = a[1] === undefined ? Infinity : (a[1] >>> 0);
        var pieces = original.call(self, a[0], Math.min(limit, most + 1));
        if (pieces.length > most) tooLong('The array');
        return pieces;
    };
    var matchAll = function(text, pattern, most) {
        if (global(pattern) && text.length >= most && countMatches(text, pattern, most) > most) tooLong('The array');
    };
    // A replacement makes a text of the text and what each match becomes.
    var replace = function(original, self, text, pattern, replacement, all) {
        if (typeof replacement === 'function') {
            var total = text.length, user = replacement;
            replacement = function() {
                var r = String(user.apply(this, arguments));
                if ((total += r.length) > maxString) tooLong('The text');
                return r;
            };
        } else {
            replacement = String(replacement);
            // A dollar pattern may stand for as much as the whole text.
            var each = replacement.length + (replacement.split('$').length - 1) * text.length;
            var room = Math.floor((maxString - text.length) / Math.max(each, 1));
            if (each > 0 && (room < 0 || (global(pattern, all) ? countMatches(text, pattern, room) > room : room < 1)))
                tooLong('The text');
        }
        return original.call(self, pattern, replacement);
    };

    guard(String.prototype, 'repeat', function(s, a) {
        if (String(s).length * num(a[0]) > maxString) tooLong('The text');
    });
    ['padStart', 'padEnd'].forEach(function(name) {
        guard(String.prototype, name, function(s, a) { if (num(a[0]) > maxString) tooLong('The text'); });
    });
    guard(String.prototype, 'concat', function(s, a) {
        var total = String(s).length;
        for (var i = 0; i < a.length; i++) if ((total += textLength(a[i])) > maxString) tooLong('The text');
    });
    wrap(String.prototype, 'split', split);
    guard(String.prototype, 'match', function(s, a) { matchAll(String(s), a[0], maxPieces); });
    wrap(String.prototype, 'replace', function(original, s, a) { return replace(original, s, String(s), a[0], a[1], false); });
    wrap(String.prototype, 'replaceAll', function(original, s, a) { return replace(original, s, String(s), a[0], a[1], true); });
    guard(String.prototype, Symbol.iterator, function(s) { if (String(s).length > maxPieces) tooLong('The text'); });
    guard(String, 'raw', function(s, a) {
        var total = joinedLength(a[0] ? a[0].raw : undefined, '');
        for (var i = 1; i < a.length; i++) if ((total += textLength(a[i])) > maxString) tooLong('The text');
    });
    wrap(RegExp.prototype, Symbol.split, function(original, r, a) { return split(function(p, l) { return original.call(r, a[0], l); }, r, [r, a[1]]); });
    // The pattern's own methods gather every match before they build their result.
    guard(RegExp.prototype, Symbol.match, function(r, a) { matchAll(String(a[0]), r, maxItems); });
    wrap(RegExp.prototype, Symbol.replace, function(original, r, a) {
        matchAll(String(a[0]), r, maxItems);
        return replace(function(p, x) { return original.call(r, a[0], x); }, r, String(a[0]), r, a[1], false);
    });

    var longArray = function(o) { if (num(lengthOf(o)) > maxArray) tooLong('The array'); };
    var flatCount = function(o, depth, count) {
        if (depth < 1) return count + lengthOf(o);
        for (var i = 0, n = lengthOf(o); i < n; i++) {
            var e = o[i];
            count = isArray(e) ? flatCount(e, depth - 1, count) : count + 1;
            if (count > maxArray) tooLong('The array');
        }
        return count;
    };
    var arrayChecks = {
        join: function(o, a) { joinedLength(o, a[0]); },
        toLocaleString: function(o) { joinedLength(o, ','); },
        concat: function(o, a) {
            var total = lengthOf(o);
            for (var i = 0; i < a.length; i++) if ((total += isArray(a[i]) ? lengthOf(a[i]) : 1) > maxArray) tooLong('The array');
        },
        flat: function(o, a) { flatCount(o, a[0] === undefined ? 1 : num(a[0]), 0); },
    };
    Object.getOwnPropertyNames(Array.prototype).forEach(function(name) {
        if (name !== 'constructor' && typeof Array.prototype[name] === 'function')
            guard(Array.prototype, name, function(o, a) { longArray(o); if (arrayChecks[name]) arrayChecks[name](o, a); });
    });
    guard(Array, 'from', function(o, a) {
        longArray(a[0]);
        if (typeof a[0] === 'string' && a[0].length > maxPieces) tooLong('The array');
    });
    var typedArray = Object.getPrototypeOf(Int8Array);
    ['join', 'toLocaleString'].forEach(function(name) { guard(typedArray.prototype, name, function(o, a) { arrayChecks[name](o, a); }); });
    ['from', 'of'].forEach(function(name) { guard(typedArray, name, function(o, a) { longArray(name === 'of' ? a : a[0]); }); });

    // The keys or values of a long text or array are as many texts.
    var manyKeys = function(o, a) { if (lengthOf(a[0]) > maxPieces) tooLong('The array'); };
    ['keys', 'values', 'entries', 'getOwnPropertyNames', 'getOwnPropertyDescriptors'].forEach(function(name) { guard(Object, name, manyKeys); });
    guard(Reflect, 'ownKeys', manyKeys);
    // Copying or parsing very many properties at once runs past what the engine's own stack holds.
    guard(Object, 'assign', function(o, a) { for (var i = 1; i < a.length; i++) if (lengthOf(a[i]) > maxItems) tooLong('The object'); });
    guard(Object, 'fromEntries', function(o, a) { if (lengthOf(a[0]) > maxItems) tooLong('The object'); });
    guard(JSON, 'parse', function(o, a) {
        var text = String(a[0]);
        if (text.length > maxItems && countMatches(text, ',', maxItems) > maxItems) tooLong('The text to read');
    });
    // What stringify writes is counted as it goes: each value passes a replacer.
    wrap(JSON, 'stringify', function(original, self, a) {
        var replacer = a[1], space = a[2], total = 0;
        var gap = typeof space === 'number' ? Math.min(10, Math.max(0, space)) : typeof space === 'string' ? Math.min(10, space.length) : 0;
        var count = function(k, v) {
            var size = typeof v === 'string' ? v.length + 2 : v !== null && typeof v === 'object' ? 2 : String(v).length;
            if ((total += String(k).length + 4 + gap + size) > maxString) tooLong('The text');
        };
        if (typeof replacer === 'function') {
            return original.call(JSON, a[0], function(k, v) { var r = replacer.call(this, k, v); count(k, r); return r; }, space);
        }
        if (isArray(replacer)) {
            // A list of names keeps only some properties: the whole is counted first.
            original.call(JSON, a[0], function(k, v) { count(k, v); return v; });
            return original.apply(JSON, a);
        }
        return original.call(JSON, a[0], function(k, v) { count(k, v); return v; }, space);
    });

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
    Q_INVOKABLE QString plus(const QString& a, const QString& b) {
        return op(a, b, [](Decimal x, Decimal y) { return x + y; });
    }
    Q_INVOKABLE QString minus(const QString& a, const QString& b) {
        return op(a, b, [](Decimal x, Decimal y) { return x - y; });
    }
    Q_INVOKABLE QString times(const QString& a, const QString& b) {
        return op(a, b, [](Decimal x, Decimal y) { return x * y; });
    }
    // A negative `decimals` selects the plain `/` operator; the script side passes -1 when the
    // program names no number of decimals. Otherwise the quotient is asked for with that many
    // decimals, at most kMaxScale.
    Q_INVOKABLE QString div(const QString& a, const QString& b, int decimals) {
        return op(a, b, [decimals](Decimal x, Decimal y) {
            return decimals < 0 ? x / y : x.divide(y, std::min(decimals, Decimal::kMaxScale));
        });
    }
    // `op` takes two operands, so `a` is passed twice and the second is ignored. A count out of
    // range is clamped, not refused: -3 rounds to 0 decimals.
    Q_INVOKABLE QString round(const QString& a, int decimals) {
        return op(a, a, [decimals](Decimal x, Decimal) { return x.round(std::clamp(decimals, 0, Decimal::kMaxScale)); });
    }
    // Does not go through `op`: a text that is no number gives an empty string here and raises no
    // script error.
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
    // The common path of the arithmetic: parse both texts, apply `f`, and give the result back as
    // text. Numbers cross between script and C++ only as texts, so no digit is lost in a binary
    // double.
    template <typename F>
    QString op(const QString& a, const QString& b, F f) {
        const auto x = Decimal::parse(a), y = Decimal::parse(b);
        try {
            // Names the operand that failed: if `x` was parsed, the bad one must be `b`. When both
            // are bad, `a` is named.
            if (!x || !y) throw DecimalError("not a number: " + (x ? b : a).toStdString());
            return f(*x, *y).toString();
        } catch (const DecimalError& e) {
            // The C++ exception ends here and becomes a RangeError that the program can catch. The
            // empty text returned after it is only a placeholder, which `make` in the script would
            // turn into undefined.
            if (QJSEngine* engine = qjsEngine(this)) engine->throwError(QJSValue::RangeError, QString::fromStdString(e.what()));
            return {};
        }
    }
};

// Each object holds its number as text in `s`, and arithmetic returns a new object, leaving its
// operands as they were. `valueOf` gives a binary double, so the plain operators work but are
// inexact: for 0.1 and 0.2, `plus` passes the texts "0.1" and "0.2" to `ops` and gets 0.3, while
// `+` gives 0.30000000000000004. The non-enumerable `__zvdecimal` mark on the prototype is what
// `fromScriptDecimal` looks for.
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

// Must come before any program runs in the engine, because code that ran earlier could have kept
// the unwrapped built-ins. A second call returns at once on the `__zvlimited` mark; without that
// check each built-in would be looked up and replaced again, although its property can no longer
// be redefined.
void prepareEngine(QJSEngine& engine) {
    QJSValue g = engine.globalObject();
    if (g.property("__zvlimited").toBool()) return;
    // Evaluating the text only yields a function; calling it does the wrapping. The four limits
    // must stay in the order of its parameters: maxString, maxArray, maxPieces, maxItems. From
    // then on `'ab'.repeat(n)` throws a RangeError as soon as 2 * n is above maxString, before the
    // engine builds the text.
    const QJSValue limited =
        engine.evaluate(QString::fromLatin1(kGrowthLimits))
            .call({double(kMaxStringLength), double(kMaxArrayLength), double(kMaxTextPieces), double(kMaxItemsAtOnce)});
    Q_ASSERT(!limited.isError());
    // Wrapping the object also ties it to this engine, which is how `op` finds where to raise its
    // error. It is handed to the type's function as an argument and is not set as a global of its
    // own.
    QJSValue ops = engine.newQObject(new DecimalOps);  // the engine owns it
    g.setProperty("Decimal", engine.evaluate(QString::fromLatin1(kDecimalType)).call({ops}));
}

// Needs an engine that `prepareEngine` has been through, since it calls the global `Decimal`
// constructor. The value travels as text to keep its digits.
QJSValue toScriptDecimal(QJSEngine& engine, const Decimal& d) {
    return engine.globalObject().property("Decimal").callAsConstructor({QJSValue(d.toString())});
}

// Gives nullopt for plain values, for objects without the mark, and for a marked object whose text
// does not parse. A script number is therefore not taken for a Decimal, even when it holds the
// same value.
std::optional<Decimal> fromScriptDecimal(const QJSValue& v) {
    if (!v.isObject() || !v.property("__zvdecimal").toBool()) return std::nullopt;
    return Decimal::parse(v.property("s").toString());
}

// ---------------------------------------------------------------- watching runs

ScriptWatch::ScriptWatch(QJSEngine& engine, qint64 memoryLimitBytes) : engine_(engine), memoryLimit_(memoryLimitBytes) {
    // The thread works on this object and on the engine, so both must outlive it; the destructor
    // ends it by joining.
    thread_ = std::thread([this] { loop(); });
}

ScriptWatch::~ScriptWatch() {
    {
        // `quit_` changes under the mutex so that the watcher cannot test it, miss the change and
        // then go to sleep past the notification.
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

// Takes effect at the watcher's next poll, even in the middle of a run. Zero or less turns the
// memory check off.
void ScriptWatch::setMemoryLimit(qint64 bytes) {
    std::lock_guard lock(mutex_);
    memoryLimit_ = bytes;
}

// Holds the mutex except while waiting, so a run can start or end only between two checks, not
// during one. It has two ways to wait: a timed poll while runs are active or recent, and an
// open-ended sleep when there is nothing to watch.
void ScriptWatch::loop() {
    std::unique_lock lock(mutex_);
    int quietPolls = 0;
    while (!quit_) {
        // Short runs come one after the other (a report's expressions, row by row):
        // the watcher keeps polling a while after one ends, so that the next one
        // starts without waking it.
        if (stop_ != ScriptStop::None || (depth_ == 0 && quietPolls >= kLingerPolls)) {
            // Tells the constructor of `Run` that a notification is needed. It is set under the
            // same lock that the wait releases, so a starting run sees the watcher either polling
            // or asleep.
            idle_ = true;
            // After a stop the watcher sleeps even though the stopped run may still be unwinding.
            // Only a new outermost run, which resets `stop_`, or the end of the watch wakes it for
            // good.
            cv_.wait(lock, [this] { return quit_ || (depth_ > 0 && stop_ == ScriptStop::None); });
            idle_ = false;
            quietPolls = 0;
            continue;
        }
        // Releases the mutex while it waits. Waking early does no harm to the time limit, since
        // time is measured by the clock and not by counting polls.
        cv_.wait_for(lock, kPoll);
        if (quit_) continue;
        if (depth_ == 0) {
            ++quietPolls;
            continue;
        }
        quietPolls = 0;
        const qint64 now = nowNs();
        // Charges the time since the last look, unless a pause is in force at this moment.
        // `lastNs_` moves on either way, so paused time is dropped and not charged later: looks at
        // 100 ms and 105 ms add 5 ms, or nothing when paused. A pause that begins and ends between
        // two polls goes unnoticed.
        if (pauses.load() == 0) usedNs_ += now - lastNs_;
        lastNs_ = now;
        if (usedNs_ > limitNs_) {
            stop_ = ScriptStop::Time;
        } else if (memoryLimit_ > 0) {
            // The first poll of a run only records where memory stands; later polls compare with
            // it. With a baseline of 300 MB and a limit of 200 MB, the run stops once the process
            // is above 500 MB. The figure is that of the whole process, so memory taken by other
            // threads counts too.
            if (baselineRun_ != runs_) {
                baselineRun_ = runs_;
                baseline_ = residentBytes();
            } else if (residentBytes() - baseline_ > memoryLimit_) {
                stop_ = ScriptStop::Memory;
            }
        }
        // Only asks the engine to stop: the script ends when the engine next looks at the flag. Qt
        // allows this call from another thread.
        if (stop_ != ScriptStop::None) engine_.setInterrupted(true);
    }
}

// Only the outermost run sets the limits and the clock. A run started inside another shares them
// and its own `timeLimitMs` is ignored: a call allowed 5000 ms within a run of 1000 ms still ends
// with the outer one.
ScriptWatch::Run::Run(ScriptWatch& w, int timeLimitMs) : w_(w) {
    std::lock_guard lock(w_.mutex_);
    outer_ = w_.depth_++ == 0;
    if (!outer_) return;
    // Zero or a negative limit means the default, not "no limit". The value is widened before
    // multiplying because 5000 ms is already 5000000000 ns, too much for a 32-bit int.
    w_.limitNs_ = qint64(timeLimitMs > 0 ? timeLimitMs : ScriptHost::kDefaultTimeLimitMs) * 1000000;
    w_.usedNs_ = 0;
    // Without this reset the first poll would charge the run with the idle time since the previous
    // one.
    w_.lastNs_ = nowNs();
    ++w_.runs_;  // the watcher takes the run's baseline at its first poll
    w_.stop_ = ScriptStop::None;
    // A watcher that is polling finds the new run by itself within one poll, so the cost of waking
    // it is spared.
    if (w_.idle_) w_.cv_.notify_all();
}

ScriptWatch::Run::~Run() {
    std::lock_guard lock(w_.mutex_);
    // The interrupt is lifted only when the outermost run ends; lifting it after an inner one
    // would let a stopped program carry on. `stop_` is kept until the next outermost run starts.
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

// Pauses may nest or overlap, also across threads: time is charged again when the last one is
// gone.
ScriptPause::ScriptPause() { ++pauses; }
ScriptPause::~ScriptPause() { --pauses; }

namespace {

// Fills `source` on success and `failure` on error, and leaves the other untouched. The bytes are
// read as UTF-8.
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
    // Comes before the library is installed, so that the library already finds the wrapped
    // built-ins and `Decimal`.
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
    // Checked before the value, because an interrupted evaluation also ends in an error of the
    // engine's own, which would hide the real reason.
    if (stop != ScriptStop::None) {
        r.ok = false;
        r.timedOut = stop == ScriptStop::Time;
        r.stop = stop;
        r.error = fileName + ": " + ScriptWatch::describe(stop);
        return r;
    }
    // A program may throw something that is not an Error, and then only the filled stack shows the
    // failure. `throw 'no rows'` in a.js has no line number to read and is reported as "a.js:0: no
    // rows".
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
    // Only the verdict is handed out; the compiled function is dropped.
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
        // The block ends the run before `finish` reads the value, so the interrupt is lifted by
        // the time the engine is used again. `stopped` is asked inside it, before another run can
        // reset the reason.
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
    // A missing name, or one that holds no function, is reported without starting a run. No line
    // is given, as there is no source position to name.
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
