/*
 * Runs small programs through ScriptHost and checks what comes back: a value, or a failure with
 * its text and the reason for stopping. Variables that a program sets stay in the host's engine,
 * so one run can prepare data for the next. The limits tried are a time limit for a run, a memory
 * limit on the host's watch, and built-in calls that refuse too big a result with a RangeError.
 * After a refusal or a stop the same host must go on working.
 */
#include "ui/interaction.h"
#include "services/scripthost.h"

#include <QFile>

#include <gtest/gtest.h>

#include <QObject>

#include <chrono>
#include <thread>

using namespace zv;

TEST(ScriptHost, RunsProgramsWithExposedObjects) {
    ScriptHost host;
    QObject caption;
    caption.setObjectName("Label1");
    host.expose("Label1", &caption);
    // A program's value is that of its last expression, here 42; the assignment before it writes
    // through to the QObject itself.
    ScriptResult r = host.run("Label1.objectName = 'Renamed'; 6 * 7", "Scr_test.js");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.value.toInt(), 42);
    EXPECT_EQ(caption.objectName(), "Renamed");
}

TEST(ScriptHost, FailuresAreReportedNeverFatal) {
    ScriptHost host;
    // The error stands on the second line, and the report must give that line after the program's
    // own name.
    ScriptResult thrown = host.run("var a = 1;\nthrow new Error('boom');", "Scr_a.js");
    EXPECT_FALSE(thrown.ok);
    EXPECT_TRUE(thrown.error.contains("boom"));
    EXPECT_TRUE(thrown.error.startsWith("Scr_a.js:2"));
    EXPECT_EQ(host.engine().globalObject().property("a").toInt(), 1);  // what ran before the error stays

    ScriptResult syntax = host.compile("var x = ;", "Scr_b.js");
    EXPECT_FALSE(syntax.ok);
    EXPECT_TRUE(syntax.error.contains("Scr_b.js"));
    EXPECT_TRUE(host.compile("var ok = 1; function f() { return ok; }", "Scr_c.js").ok);

    // Without the limit of 200 ms this run would never return; timedOut tells this end from a
    // thrown error.
    ScriptResult loop = host.run("while (true) {}", "Scr_d.js", 200);
    EXPECT_FALSE(loop.ok);
    EXPECT_TRUE(loop.timedOut);
    // The engine is usable again afterwards.
    EXPECT_TRUE(host.run("1 + 1", "Scr_e.js").ok);
    EXPECT_FALSE(host.call("nosuch").ok);
}

TEST(ScriptHost, CompileNeverRunsTheProgram) {
    ScriptHost host;
    // Sets the flag that the compiled text would change, so false below means that the text was
    // not run.
    host.run("var ran = false;", "init.js");
    ASSERT_TRUE(host.compile("ran = true;", "Scr_x.js").ok);
    EXPECT_FALSE(host.engine().globalObject().property("ran").toBool());
    // The text cannot close the body it is parsed in and run code at compile time.
    host.compile("}); ran = true; (function(){", "Scr_y.js");
    EXPECT_FALSE(host.engine().globalObject().property("ran").toBool());
}

namespace {
// Answers each message only after a while, as a user reading it would.
class SlowUser : public ScriptedInteraction {
public:
    // The pause falls inside the script's own call to msgbox, so it would use up the run's time if
    // the clock went on there.
    int ask(const Message& m) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return ScriptedInteraction::ask(m);
    }
};
}  // namespace

TEST(ScriptHost, TheTimeLimitPausesWhileAMessageWaits) {
    auto previous = Interaction::install(std::make_shared<SlowUser>());
    ScriptHost host;
    // 400 ms with the user, a limit of 150 ms for the program itself.
    const ScriptResult r = host.run("msgbox('Sread me'); 7", "Scr_msg.js", 150);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.value.toInt(), 7);
    Interaction::install(previous);
}

TEST(ScriptHost, GrowthIsBoundedAndLongBuiltInsAreRefused) {
    ScriptHost host;
    // Each would run (or allocate) inside the engine, where no interrupt is seen.
    const char* const refused[] = {
        "'x'.repeat(1e9)",
        "'x'.padStart(1e9)",
        "new Array(1e8).fill(1)",
        "Array(1e8).join(',')",
        "var a = []; a.length = 1e8; a.map(String)",
        "Array.from({length: 1e9})",
        "new ArrayBuffer(1e9)",
        "new Float64Array(1e9)",
    };
    for (const char* p : refused) {
        SCOPED_TRACE(p);
        const ScriptResult r = host.run(p, "Scr_big.js");
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains("RangeError")) << r.error.toStdString();
    }
    // Growth step by step stops at the memory limit, well before the time limit.
    host.watch().setMemoryLimit(64LL * 1024 * 1024);
    // Each step adds a text of over 4096 characters, and a.length makes each one different. The
    // time limit of 60000 ms is far off, so the stop reason shows which limit ended the loop.
    const ScriptResult grow = host.run("var a = []; for (;;) a.push('y'.repeat(4096) + a.length);", "Scr_grow.js", 60000);
    EXPECT_FALSE(grow.ok);
    EXPECT_EQ(grow.stop, ScriptStop::Memory);
    // The host must take new programs after a memory stop, with that limit still set.
    EXPECT_TRUE(host.run("[1, 2, 3].map(function(x) { return x * 2; }).join(',') === '2,4,6'", "Scr_ok.js").value.toBool());
    // Array must still be recognised by instanceof and isArray, although its large uses are
    // refused.
    EXPECT_TRUE(host.run("[] instanceof Array && Array.isArray(new Array(3))", "Scr_ok.js").value.toBool());
}

namespace {
// The most the process has been resident since the last reset, in bytes.
qint64 peakResidentSinceReset() {
    // The VmHWM line is in kB: "VmHWM: 5120 kB" yields 5120 * 1024 = 5242880. The file is read in
    // one go because files under /proc report size zero. If it cannot be opened the result is -1.
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}
// On Linux, writing 5 here sets the peak back to what is resident now. If the file cannot be
// opened, the peak stays as it was.
void resetPeakResident() {
    QFile refs("/proc/self/clear_refs");
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}
}  // namespace

TEST(ScriptHost, BuiltInsThatMakeBigTextsOrArraysFromTheirInputAreRefused) {
    ScriptHost host;
    // Filling the inputs takes seconds on a busy machine; the time limit is not what
    // is tested here, so it stands well clear.
    constexpr int kClearOfLoad = 120000;
    // A text of the largest length a program may make, and arrays of it.
    ASSERT_TRUE(host.run("var big = 'x'.repeat(16 * 1024 * 1024); var mid = 'x'.repeat(2 * 1024 * 1024);"
                         "var many = new Array(1000).fill(mid); var longArray = new Array(4 * 1024 * 1024).fill(0); 1",
                         "Scr_setup.js", kClearOfLoad)
                    .ok);
    // The inputs are within bounds and the results are not: mid.concat(big) would be 2 Mi + 16 Mi
    // = 18 Mi characters. The same work is tried by several roads, such as split, Symbol.split and
    // spread, since a guard on one need not cover the others.
    const char* const refused[] = {
        "big.split('')",
        "big.split(/(?:)/)",
        "'x'.repeat(6e5).split(/x/)",
        "big.split('x')",
        "/x/[Symbol.split](big)",
        "big.match(/x/g)",
        "/x/g[Symbol.match](big)",
        "Object.keys(big)",
        "Object.getOwnPropertyNames(big)",
        "Reflect.ownKeys(longArray)",
        "Object.values(longArray)",
        "Object.entries(big)",
        "[...big]",
        "Array.from(big.slice(0, 2e6))",
        "many.join('')",
        "many.toString()",
        "String(many)",
        "many.toLocaleString()",
        "[many, many].join()",
        "longArray.join(mid)",
        "new Uint8Array(1000).join(mid)",
        "mid.concat(big)",
        "big.concat.apply(big, many)",
        "big.replace(/x/g, 'yy')",
        "big.replace('x', mid + big)",
        "mid.replace(/x/g, '$&$&')",
        "mid.replace(/x/g, function() { return mid; })",
        "/x/g[Symbol.replace](mid, 'yy')",
        "JSON.stringify(many)",
        "JSON.stringify({a: many}, null, 2)",
        "JSON.stringify(many, ['a'])",
        "JSON.stringify(many, function(k, v) { return v; })",
        "longArray.concat(longArray)",
        "String.raw({raw: many})",
        "Object.assign({}, longArray.slice(0, 3e5))",
        "JSON.parse('[' + '0,'.repeat(6e5) + '0]')",
        "Uint8Array.from(longArray.concat([1]))",
    };
    for (const char* p : refused) {
        SCOPED_TRACE(p);
        // A peak never falls by itself, so it is set back before each program; otherwise an
        // earlier, larger one would hide what this program takes.
        resetPeakResident();
        const qint64 before = peakResidentSinceReset();
        const ScriptResult r = host.run(p, "Scr_big.js", kClearOfLoad);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains("RangeError")) << r.error.toStdString();
        EXPECT_EQ(r.stop, ScriptStop::None);  // refused up front, not stopped by the memory watch
        // Growth under half the memory limit shows that the refusal came before a big result was
        // built. Where the peak cannot be read, both readings are -1 and the difference is 0.
        EXPECT_LT(peakResidentSinceReset() - before, kDefaultScriptMemoryLimit / 2);
    }
    // What stays within the limits works as it did.
    const struct {
        // Some cases lie close to refused ones: splitting 1e6 characters by '' is allowed, while
        // by a regular expression 1e5 pass and 6e5 do not.
        const char* program;
        // The result as text, so numbers and booleans are written out too, such as 4 or true.
        const char* value;
    } allowed[] = {
        {"'a,b,,c'.split(',').length", "4"},
        {"'a1b22c'.split(/\\d+/).join('|')", "a|b|c"},
        {"'abc'.split('', 2).join('|')", "a|b"},
        {"'x'.repeat(1e6).split('').length", "1000000"},
        {"'x'.repeat(1e5).split(/(?:)/).length >= 1e5", "true"},
        {"'aXbX'.replace(/X/g, '[$&]')", "a[X]b[X]"},
        {"'aXbX'.replace('X', function(m) { return m.toLowerCase(); })", "axbX"},
        {"'2024-06-03'.match(/\\d+/g).join('/')", "2024/06/03"},
        {"[[1, 2], [3, [4]]].join(';')", "1,2;3,4"},
        {"JSON.stringify({a: [1]}, null, 1)", "{\n \"a\": [\n  1\n ]\n}"},
        {"JSON.stringify({d: new Date(Date.UTC(2024, 5, 3))})", "{\"d\":\"2024-06-03T00:00:00.000Z\"}"},
        {"JSON.stringify({a: 1, b: 2}, function(k, v) { return k === 'b' ? undefined : v; })", "{\"a\":1}"},
        {"JSON.parse('[1,2,{\"a\":3}]')[2].a", "3"},
        {"Object.keys({a: 1, b: 2}).join() + Object.keys('ab').join()", "a,b0,1"},
        {"var n = 0; for (var c of 'abc') ++n; n + [...'de'].length", "5"},
        {"String.raw`a${1}b` + 'c'.concat('d', 1)", "a1bcd1"},
        {"Object.assign({}, {a: 1}, 'xy')[1]", "y"},
    };
    for (const auto& c : allowed) {
        const ScriptResult r = host.run(c.program, "Scr_ok.js");
        ASSERT_TRUE(r.ok) << c.program << ": " << r.error.toStdString();
        EXPECT_EQ(r.value.toString(), QString::fromUtf8(c.value)) << c.program;
    }
}

TEST(ScriptHost, DecimalsAreExactInPrograms) {
    ScriptHost host;
    struct Case {
        const char* program;
        const char* value;  // nullptr: a RangeError
    };
    // Plain numbers would fail here: 0.1 + 0.2 reads 0.30000000000000004, and 1.005 to two places
    // gives 1.00. The second argument of div is the number of decimals, so 10 / 3 with 4 is
    // 3.3333. 9223372036854775807 is the largest signed 64-bit value; adding 1 must raise an error
    // and not wrap round.
    const Case cases[] = {
        {"new Decimal('0.1').plus('0.2').toString()", "0.3"},
        {"new Decimal('12345678901234.56').plus(new Decimal('0.01')).toString()", "12345678901234.57"},
        {"new Decimal('1.005').toFixed(2)", "1.01"},
        {"new Decimal('10').div(3, 4).toString()", "3.3333"},
        {"new Decimal('2.5').round(0).toString()", "3"},
        {"new Decimal('-1').cmp('0.001')", "-1"},
        {"String(new Decimal('1.50') > 1)", "true"},
        {"new Decimal('9223372036854775807').plus(1).toString()", nullptr},
        {"new Decimal('99999999999.99').times('99999999.99').toString()", nullptr},
        {"new Decimal('1').div(0).toString()", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const ScriptResult r = host.run(c.program, "Scr_dec.js");
        // Overflow and division by zero leave no value to compare, so only the failure and its
        // kind are checked.
        if (!c.value) {
            EXPECT_FALSE(r.ok);
            EXPECT_TRUE(r.error.contains("RangeError")) << r.error.toStdString();
        } else {
            EXPECT_TRUE(r.ok) << r.error.toStdString();
            EXPECT_EQ(r.value.toString().toStdString(), c.value);
        }
    }
}
