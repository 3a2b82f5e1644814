#pragma once
// Runs the user-editable JavaScript programs (adjust and export programs) with named
// objects exposed. A failing or runaway program becomes a message for the caller;
// it never takes the window or the process down.
//
// Programs are guests: every run is watched (a time limit that does not count the
// time a message waits for the user, and a limit on how much the process may grow
// while it runs), and the built-in procedures whose running time or allocation is
// set by a number or by their input rather than by the program's own steps
// (`"x".repeat(n)`, `new Array(n).fill()`, `split`, `join`, `replace`,
// `JSON.stringify`, ...) refuse sizes past the limits below, since the engine
// cannot be interrupted inside them.
#include "decimal.h"

#include <QJSEngine>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <optional>
#include <mutex>
#include <thread>

namespace zv {

enum class ScriptStop { None, Time, Memory };

struct ScriptResult {
    bool ok = true;
    QJSValue value;
    QString error;  // "file:line: message" when !ok
    int line = 0;
    bool timedOut = false;
    ScriptStop stop = ScriptStop::None;  // why a watched run was interrupted
};

constexpr qsizetype kMaxStringLength = 16 * 1024 * 1024;  // characters
constexpr qsizetype kMaxArrayLength = 4 * 1024 * 1024;    // elements
// Arrays of texts a built-in makes in one go (the pieces of a split, the matches
// of a pattern, the keys of an array): each piece costs a hundred bytes or so.
constexpr qsizetype kMaxTextPieces = 1024 * 1024;
// What the engine gathers on its own stack in one call (the pieces of a split by
// a pattern, the properties of Object.assign or JSON.parse): some 300,000 or
// more overrun it and end the process.
constexpr qsizetype kMaxItemsAtOnce = 200 * 1000;
// How much the process may grow while one run lasts.
constexpr qint64 kDefaultScriptMemoryLimit = 512LL * 1024 * 1024;

// Readies an engine for guest programs (once per engine): the size limits on its
// built-in procedures, and the `Decimal` type below.
void prepareEngine(QJSEngine& engine);

// Money and every other exact number reach programs as `Decimal` objects: their
// text (`String(d)`, `d.toFixed(2)`) and their own arithmetic (`d.plus(x)`,
// `minus`, `times`, `div(x, decimals)`, `round(decimals)`, `cmp(x)`) are exact;
// `valueOf` gives the ordinary number, so `d > 0`, `Math.abs(d)` and `d * 2` still
// work (approximately, as numbers do). A Decimal given back comes back exact.
QJSValue toScriptDecimal(QJSEngine& engine, const Decimal& d);
// The decimal of a `Decimal` object; nullopt for any other value.
std::optional<Decimal> fromScriptDecimal(const QJSValue& v);

// One watcher thread for the runs of an engine; it sleeps while nothing runs.
class ScriptWatch {
public:
    explicit ScriptWatch(QJSEngine& engine, qint64 memoryLimitBytes = kDefaultScriptMemoryLimit);
    ~ScriptWatch();
    ScriptWatch(const ScriptWatch&) = delete;
    ScriptWatch& operator=(const ScriptWatch&) = delete;
    void setMemoryLimit(qint64 bytes);

    // Watches one run while it lives; a run inside a run is watched by the outer one.
    class Run {
    public:
        Run(ScriptWatch& watch, int timeLimitMs);
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;
        ScriptStop stopped() const;

    private:
        ScriptWatch& w_;
        bool outer_;
    };

    // The message that says why a run stopped.
    static QString describe(ScriptStop stop);

private:
    void loop();
    QJSEngine& engine_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::thread thread_;
    bool quit_ = false;
    int depth_ = 0;
    qint64 limitNs_ = 0;
    qint64 usedNs_ = 0;
    qint64 lastNs_ = 0;  // when the run's time was last counted
    bool idle_ = false;  // the watcher sleeps until a run starts
    qint64 memoryLimit_;
    // The resident size when the watcher first saw the current run (run number
    // baselineRun_); runs that end before a poll never cost a read.
    qint64 baseline_ = 0;
    quint64 runs_ = 0, baselineRun_ = 0;
    ScriptStop stop_ = ScriptStop::None;
};

// While one lives, no run's time limit counts: a message or a window waiting for
// the user is no program running.
class ScriptPause {
public:
    ScriptPause();
    ~ScriptPause();
    ScriptPause(const ScriptPause&) = delete;
    ScriptPause& operator=(const ScriptPause&) = delete;
};

class ScriptHost {
public:
    static constexpr int kDefaultTimeLimitMs = 10000;

    ScriptHost();
    QJSEngine& engine() { return engine_; }
    ScriptWatch& watch() { return watch_; }

    // Makes obj (not owned) or a value a global of the programs under `name`.
    void expose(const QString& name, QObject* obj);
    void expose(const QString& name, const QJSValue& value);

    // Checks the syntax of a program without running any of it.
    ScriptResult compile(const QString& source, const QString& fileName);
    ScriptResult compileFile(const QString& path);
    // Runs a program; one that runs past the time limit (never 0: a limit of 0 or
    // less means the default) or grows past the memory limit is stopped.
    ScriptResult run(const QString& source, const QString& fileName, int timeLimitMs = kDefaultTimeLimitMs);
    ScriptResult runFile(const QString& path, int timeLimitMs = kDefaultTimeLimitMs);
    // Calls a global function of the programs run so far, if it exists.
    ScriptResult call(const QString& function, const QJSValueList& args = {}, int timeLimitMs = kDefaultTimeLimitMs);

private:
    ScriptResult finish(const QJSValue& v, const QStringList& stack, const QString& fileName, ScriptStop stop);
    QJSEngine engine_;
    ScriptWatch watch_;
};

}  // namespace zv
