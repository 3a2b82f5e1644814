#pragma once
// Runs the user-editable JavaScript programs (adjust and export programs) with named
// objects exposed. A failing or runaway program becomes a message for the caller;
// it never takes the window or the process down.
#include <QJSEngine>
#include <QObject>
#include <QString>

namespace zv {

struct ScriptResult {
    bool ok = true;
    QJSValue value;
    QString error;       // "file:line: message" when !ok
    int line = 0;
    bool timedOut = false;
};

class ScriptHost {
public:
    static constexpr int kDefaultTimeLimitMs = 10000;

    ScriptHost();
    QJSEngine& engine() { return engine_; }

    // Makes obj (not owned) or a value a global of the programs under `name`.
    void expose(const QString& name, QObject* obj);
    void expose(const QString& name, const QJSValue& value);

    // Checks the syntax of a program without running any of it.
    ScriptResult compile(const QString& source, const QString& fileName);
    ScriptResult compileFile(const QString& path);
    // Runs a program; one that runs past the time limit is stopped.
    ScriptResult run(const QString& source, const QString& fileName, int timeLimitMs = kDefaultTimeLimitMs);
    ScriptResult runFile(const QString& path, int timeLimitMs = kDefaultTimeLimitMs);
    // Calls a global function of the programs run so far, if it exists.
    ScriptResult call(const QString& function, const QJSValueList& args = {},
                      int timeLimitMs = kDefaultTimeLimitMs);

private:
    ScriptResult finish(const QJSValue& v, const QStringList& stack, const QString& fileName, bool timedOut);
    QJSEngine engine_;
};

}  // namespace zv
