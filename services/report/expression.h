#pragma once
// The expressions of a layout, compiled once for a cursor's fields: JavaScript over
// the fields of the current row and the report variables (`_pageno`, `nTotpage`,
// the layout's totals and the names the caller passes). A bare name is read
// directly, without the script engine, so money stays exact on that path.
#include "layout.h"

#include "../db/schema.h"

#include "../scripthost.h"

#include <QJSEngine>
#include <QJSValue>
#include <QVariant>
#include <QVector>

#include <memory>
#include <optional>

namespace zv::report {

// The script engine the expressions of layouts run in, readied once for guest code
// (the size limits of its built-ins, `Decimal`, dates as the setting prints them),
// with one watcher for its runs. The reports of a thread share one (reportEngine()),
// so a run pays neither for making an engine nor for readying it.
class ReportEngine {
public:
    ReportEngine();
    ~ReportEngine();
    ReportEngine(const ReportEngine&) = delete;
    ReportEngine& operator=(const ReportEngine&) = delete;
    QJSEngine& engine() { return engine_; }
    ScriptWatch& watch() { return watch_; }

    // While one lives, a render runs in the engine; as the outermost ends, the
    // globals are put back as the engine was readied (names a layout's expressions
    // added are removed, values they changed restored), so no run sees another's.
    class Run {
    public:
        explicit Run(ReportEngine& e) : e_(e) { ++e_.depth_; }
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

    private:
        ReportEngine& e_;
    };

private:
    QJSEngine engine_;
    ScriptWatch watch_;
    QJSValue restore_;  // puts the globals back
    int depth_ = 0;
};

// The report engine of the calling thread, made when first wanted.
ReportEngine& reportEngine();

// What the expressions see while one render runs.
struct Scope {
    const QVector<QVariant>* row = nullptr;
    int pageNo = 0;
    int totalPages = 0;
    QVector<QVariant> totals;  // by the layout's totals
    QVector<QVariant> names;   // by Program::names()
    int timeLimitMs = 5000;    // one script expression running longer is stopped (never unlimited)
};

class Program {
public:
    // Over the engine of the reports, with its watcher.
    Program(ReportEngine& engine, const Layout& layout, const QVector<db::FieldDef>& fields, const QStringList& names);
    // Over another engine (a program's own, whose globals the expressions see),
    // readied for guest code here, with a watcher of its own.
    Program(QJSEngine& engine, const Layout& layout, const QVector<db::FieldDef>& fields, const QStringList& names);
    ~Program();

    // Compiles an expression; `line` is its line in the layout. Throws ReportError.
    int add(const QString& text, int line);
    QVariant eval(int id, const Scope& scope) const;
    // The field an expression that is a bare field name reads, by its index; -1 for any other.
    int fieldOf(int id) const {
        const Expr& e = exprs_[id];
        return e.direct && e.direct->source == Source::Field ? e.direct->index : -1;
    }
    // Whether an expression is worked out without the script engine whenever its
    // values allow (a bare name, plain arithmetic or a simple conditional).
    bool scriptFree(int id) const {
        const Expr& e = exprs_[id];
        return e.direct || !e.exact.isEmpty() || !e.tree.isEmpty();
    }
    // The further names the programs read, in the order Scope::names holds them.
    const QStringList& names() const { return usedNames_; }
    // The cursor fields the programs read, by their index among the fields given.
    const QVector<int>& fieldsRead() const { return usedFields_; }
    QJSEngine& engine() const { return engine_; }

    // Compiled ids: per band and object (-1 for objects without an expression),
    // per group and per total (-1 for count).
    QVector<QVector<int>> objectExpr;
    QVector<int> groupExpr;
    QVector<int> totalExpr;

private:
    enum class Source { Field, PageNo, TotalPages, Total, Name };
    struct Binding {
        Source source;
        int index = 0;
    };
    // Arithmetic of names and numbers alone, in postfix order: worked out exactly in
    // decimals, without the script engine.
    struct Step {
        enum Kind { Number, Arg, Add, Sub, Mul, Div, Neg } kind;
        int arg = 0;     // index into Expr::args
        QString number;  // literal text
    };
    // A conditional over texts and figures ("kind == 'u' ? '' : qty * price"):
    // comparisons of texts, || && ?:, text and number literals, + - * / and
    // Math.round, as a tree worked out without the script engine but as the script
    // works it (figures in binary floating point, a field's decimal coming back as it
    // went in). A value of any other kind leaves that run to the script.
    struct Node {
        enum Kind { Number, Text, Arg, Neg, Add, Sub, Mul, Div, Equal, NotEqual, Or, And, Choice, Round } kind;
        int a = -1, b = -1, c = -1;  // operands, by index into Expr::tree
        int arg = 0;                 // index into Expr::args
        QString literal;
    };
    struct Expr {
        QString text;
        int line = 0;
        std::optional<Binding> direct;  // a bare name
        QJSValue function;
        QVector<Binding> args;
        QVector<Step> exact;  // empty unless the text is plain arithmetic
        QVector<Node> tree;   // empty unless the text is a simple conditional; its root last
    };
    void compileLayout();
    static QVector<Step> arithmetic(const QString& text, const QStringList& params);
    static QVector<Node> conditional(const QString& text, const QStringList& params);
    std::optional<QVariant> exactValue(const Expr& e, const QVector<QVariant>& values) const;
    std::optional<QVariant> treeValue(const Expr& e, const QVector<QVariant>& values) const;
    std::optional<Binding> bind(const QString& identifier);
    QVariant read(const Binding& b, const Scope& scope) const;
    [[noreturn]] void fail(const Expr& e, const QString& what) const;

    QJSEngine& engine_;
    std::unique_ptr<ScriptWatch> ownWatch_;
    ScriptWatch& watch_;
    const Layout& layout_;
    QVector<db::FieldDef> fields_;
    QStringList allNames_;
    QStringList usedNames_;
    QVector<int> usedFields_;
    QVector<Expr> exprs_;
};

// The names the expressions of a layout read (its objects', groups' and totals'),
// as written: a field of the rows the layout prints is read only if it is one.
QStringList namesRead(const Layout& layout);

// Values of the script engine and back: decimals go as `Decimal` objects and come
// back exact; other numbers that fit become decimals of fifteen digits.
QJSValue toScript(QJSEngine& engine, const QVariant& v);
QVariant fromScript(const QJSValue& v);
std::optional<Decimal> toDecimal(const QVariant& v);
// Same value for grouping: decimals by value, others by QVariant.
bool sameValue(const QVariant& a, const QVariant& b);
// Order of two values for min and max: <0, 0, >0.
int compareValues(const QVariant& a, const QVariant& b);

// The text of a value: numbers by a pattern such as "#,##0.00" (a literal text may
// stand before and after), dates by a pattern such as "yyyy/MM/dd"; without a pattern
// numbers print as they are and dates in `dateFormat`.
QString formatValue(const QVariant& v, const QString& pattern, const QString& dateFormat);
// The same text into `out`: a text value is shared, a number is written in the room
// `out` already has, so a text laid out row after row allocates nothing for a number.
void formatValueInto(QString& out, const QVariant& v, const QString& pattern, const QString& dateFormat);

}  // namespace zv::report
