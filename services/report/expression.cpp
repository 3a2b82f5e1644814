/*
 * Compiles a layout's expressions, evaluates them for a row and turns values into printed text.
 * Program binds each name to a field, a page figure, a total or a further name and compiles the
 * text to a script function; for simple texts it also keeps decimal steps or a small tree. eval()
 * tries a direct value, then the steps or the tree, and last the script function under a time
 * limit. The shortcuts decline a value they cannot treat as the script would, and the function
 * then decides. ReportEngine keeps one script engine per thread and restores its globals when the
 * outermost run ends.
 */
#include "expression.h"

#include "../decimal.h"
#include "../formats.h"
#include "../scripthost.h"

#include <QDateTime>
#include <QHash>
#include <QJSEngine>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zv::report {

namespace {

// A date a layout joins to text ("'預租: ' + ldRentdate") reads in the date setting's
// form, with its time when it has one, not in the script engine's English form.
class DateText : public QObject {
    Q_OBJECT
public:
    // Midnight in local time counts as "no time", because toScript() sends a plain date as local
    // midnight. So a date field prints its day alone, while a value at 14:30 gets " 14:30:00"
    // after it.
    Q_INVOKABLE QString text(const QDateTime& at) const {
        if (!at.isValid()) return {};
        const QDateTime local = at.toLocalTime();
        const QString day = dtoc(local.date());
        return local.time() == QTime(0, 0) ? day : day + local.time().toString(" hh:mm:ss");
    }
};

void printDatesAsTheSettingSays(QJSEngine& engine) {
    QJSValue g = engine.globalObject();
    // The mark on the global object keeps a second Program on the same engine from making another
    // DateText and replacing the function again.
    if (g.property("__zvdatetext").toBool()) return;
    g.setProperty("__zvdatetext", true);
    // The replacement sits on the prototype, so it holds for each Date of this engine, and joining
    // a date to a text reaches it without any change in the layout's expression.
    engine.evaluate(QStringLiteral("(function (t) { Date.prototype.toString = function () { return t.text(this); }; })"))
        .call({engine.newQObject(new DateText)});  // the engine owns it
}

// Words that identifiers() picks up but that name no data. They are neither bound as parameters
// nor reported as unknown names.
const QSet<QString>& scriptWords() {
    static const QSet<QString> words{"break",    "case",  "catch",  "class",    "const",      "continue",  "debugger", "default",
                                     "delete",   "do",    "else",   "export",   "extends",    "false",     "finally",  "for",
                                     "function", "if",    "import", "in",       "instanceof", "let",       "new",      "null",
                                     "return",   "super", "switch", "this",     "throw",      "true",      "try",      "typeof",
                                     "var",      "void",  "while",  "with",     "yield",      "undefined", "NaN",      "Infinity",
                                     "of",       "async", "await",  "arguments"};
    return words;
}

// The names an expression reads: identifiers outside string literals that do not
// follow a dot.
QStringList identifiers(const QString& text) {
    // For "qty * 1e3 + d.toFixed(2) + 'pcs'" this gives qty and d: toFixed follows a dot, pcs is
    // inside quotes, and the e belongs to a number. Spellings that differ in case stay apart,
    // because each becomes a parameter of its own in add().
    QStringList out;
    const int n = text.size();
    for (int i = 0; i < n;) {
        const QChar c = text[i];
        if (c == '"' || c == '\'' || c == '`') {
            // A backslash takes the next character with it, so an escaped quote does not end the
            // literal.
            for (++i; i < n && text[i] != c; ++i)
                if (text[i] == '\\') ++i;
            ++i;
            continue;
        }
        if (c.isLetter() || c == '_' || c == '$') {
            const int start = i;
            while (i < n && (text[i].isLetterOrNumber() || text[i] == '_' || text[i] == '$')) ++i;
            int before = start - 1;
            while (before >= 0 && text[before].isSpace()) --before;
            if (before < 0 || text[before] != '.') {
                const QString id = text.mid(start, i - start);
                if (!out.contains(id)) out << id;
            }
            continue;
        }
        // Takes the letters of a number along with its digits; otherwise the x10 of "0x10" would
        // be read as a name.
        if (c.isDigit()) {
            while (i < n && (text[i].isLetterOrNumber() || text[i] == '.')) ++i;
            continue;
        }
        ++i;
    }
    return out;
}

bool isBareName(const QString& text) {
    // ASCII names only. A field called 類別 is no bare name here; it goes through identifiers() and
    // is read by a compiled function with one parameter, with the same value as the result.
    static const QRegularExpression re("^\\s*[A-Za-z_$][A-Za-z0-9_$]*\\s*$");
    return re.match(text).hasMatch();
}

// A token of a simple conditional.
struct ExprToken {
    enum Kind { End, Number, Text, Name, Op } kind;
    QString text;
};

// The tokens of a text, or false when it holds anything a simple conditional does
// not: escapes, template texts, comments, assignments, other operators.
bool tokenize(const QString& text, QVector<ExprToken>& out) {
    // Longer operators stand before their own beginnings, since the first match wins: with "=="
    // ahead of "===", the text "===" would split and leave a lone "=". That sign is missing on
    // purpose, so an assignment ends the scan.
    static const char* const kOps[] = {"===", "!==", "==", "!=", "||", "&&", "?", ":", "(", ")", "+", "-", "*", "/", "."};
    const int n = int(text.size());
    for (int i = 0; i < n;) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == '\'' || c == '"') {
            const int start = ++i;
            // An escape or a line break inside the quotes gives the text up, so the literal kept
            // is exactly the characters between the quotes and needs no decoding.
            for (; i < n && text[i] != c; ++i)
                if (text[i] == '\\' || text[i] == '\n' || text[i] == '\r') return false;
            if (i >= n) return false;
            out << ExprToken{ExprToken::Text, text.mid(start, i - start)};
            ++i;
        } else if (c.isDigit() || (c == '.' && i + 1 < n && text[i + 1].isDigit())) {
            // A number that runs into a letter, such as 1e5 or 0x10, is refused below and left to
            // the script.
            const int start = i;
            while (i < n && (text[i].isDigit() || text[i] == '.')) ++i;
            if (i < n && (text[i].isLetter() || text[i] == '_' || text[i] == '$')) return false;
            const QString number = text.mid(start, i - start);
            // "010" is octal to the script.
            if (number.size() > 1 && number[0] == '0' && number[1].isDigit()) return false;
            if (!Decimal::parse(number)) return false;
            out << ExprToken{ExprToken::Number, number};
        } else if (c.isLetter() || c == '_' || c == '$') {
            const int start = i;
            while (i < n && (text[i].isLetterOrNumber() || text[i] == '_' || text[i] == '$')) ++i;
            out << ExprToken{ExprToken::Name, text.mid(start, i - start)};
        } else {
            const QStringView rest = QStringView(text).mid(i);
            const char* const* op = std::find_if(std::begin(kOps), std::end(kOps),
                                                 [&](const char* o) { return rest.startsWith(QLatin1StringView(o)); });
            if (op == std::end(kOps)) return false;
            out << ExprToken{ExprToken::Op, QString::fromLatin1(*op)};
            i += int(qstrlen(*op));
        }
    }
    // The closing End token lets the parser look at its current token without a bounds check: End
    // is no operator, number, text or name, so no rule steps past it.
    out << ExprToken{ExprToken::End, {}};
    return true;
}

// A value of a conditional as the script holds it: a figure (a field's decimal as
// it came, or a number the script computed), a text, a truth, or a date it passes on.
struct TreeValue {
    enum Kind { Exact, Number, Text, Truth, Date } kind;
    Decimal exact;
    double number = 0;
    QString text;
    bool truth = false;
    QVariant date;

    bool figure() const { return kind == Exact || kind == Number; }
    // What the script's arithmetic sees: a decimal's number as its text reads.
    double value() const { return kind == Exact ? std::strtod(exact.toString().toLatin1().constData(), nullptr) : number; }
};

TreeValue numberValue(double d) { return {.kind = TreeValue::Number, .number = d}; }

// Math.round: the nearest whole number, halves upwards, the sign of a zero kept.
double scriptRound(double x) {
    // A double from this size on has no fraction left, so it is whole already. Zero returns as it
    // came to keep its sign.
    if (!std::isfinite(x) || x == 0 || std::fabs(x) >= 4503599627370496.0) return x;
    if (x > 0 && x < 0.5) return 0.0;
    if (x < 0 && x >= -0.5) return -0.0;
    // 2.5 has floor 2 and a rest of 0.5, which gives 3; -2.5 has floor -3 and the same rest, which
    // gives -2. Comparing the rest avoids floor(x + 0.5), where the addition itself can round up
    // for large values.
    const double f = std::floor(x);
    return x - f >= 0.5 ? f + 1 : f;
}

}  // namespace

// Lists names without binding them, so script words and globals such as Math are in the list too.
// Names that differ only in case are listed once, in the first spelling met, because bind()
// ignores case as well.
QStringList namesRead(const Layout& layout) {
    QStringList out;
    const auto add = [&out](const QString& text) {
        for (const QString& id : identifiers(text))
            if (!out.contains(id, Qt::CaseInsensitive)) out << id;
    };
    for (const BandDef& b : layout.bands)
        for (const ObjectDef& o : b.objects) add(o.expr);
    for (const GroupDef& g : layout.groups) add(g.expr);
    // A counting total never evaluates its expression, so its names do not count as read;
    // compileLayout() likewise compiles none for it.
    for (const TotalDef& t : layout.totals)
        if (t.calc != TotalCalc::Count) add(t.expr);
    return out;
}

// ---------------------------------------------------------------- the engine

namespace {

// Takes down the globals as they stand and gives back the function that puts them
// back so: names added since are deleted, names removed or given another value
// have their value again.
const char kRestoreGlobals[] = R"(
(function (g) {
    var keep = Object.create(null);
    var names = Object.getOwnPropertyNames(g);
    for (var i = 0; i < names.length; ++i) keep[names[i]] = g[names[i]];
    return function () {
        var now = Object.getOwnPropertyNames(g);
        for (var i = 0; i < now.length; ++i) {
            var n = now[i];
            if (!(n in keep)) delete g[n];
            else if (g[n] !== keep[n]) try { g[n] = keep[n]; } catch (e) {}
        }
        for (var k in keep)
            if (!Object.prototype.hasOwnProperty.call(g, k)) try { g[k] = keep[k]; } catch (e) {}
    };
})
)";

}  // namespace

// The order matters: the globals are taken down last, so that what the two preparing calls set is
// part of the state restored. Taken earlier, the first restore would delete it.
ReportEngine::ReportEngine() : watch_(engine_) {
    prepareEngine(engine_);
    printDatesAsTheSettingSays(engine_);
    restore_ = engine_.evaluate(QString::fromLatin1(kRestoreGlobals)).call({engine_.globalObject()});
    Q_ASSERT(restore_.isCallable());
}

ReportEngine::~ReportEngine() = default;

ReportEngine::Run::~Run() {
    // Runs can nest on one engine. Only the one that brings the depth back to 0 restores, so the
    // end of an inner render does not take away globals the outer one still uses.
    if (--e_.depth_ == 0) e_.restore_.call();
}

ReportEngine& reportEngine() {
    // Made at the first call on each thread and destroyed with the thread, so what is compiled in
    // it must not be used on another thread.
    thread_local ReportEngine engine;
    return engine;
}

// ---------------------------------------------------------------- Program

Program::Program(QJSEngine& engine, const Layout& layout, const QVector<db::FieldDef>& fields, const QStringList& names)
    : engine_(engine),
      ownWatch_(std::make_unique<ScriptWatch>(engine)),
      watch_(*ownWatch_),
      layout_(layout),
      fields_(fields),
      allNames_(names) {
    // An engine passed in directly has to be prepared here, and it gets a watch of its own. The
    // other constructor takes a ReportEngine, which did this once for the programs that share it.
    prepareEngine(engine);
    printDatesAsTheSettingSays(engine);
    compileLayout();
}

Program::Program(ReportEngine& engine, const Layout& layout, const QVector<db::FieldDef>& fields, const QStringList& names)
    : engine_(engine.engine()), watch_(engine.watch()), layout_(layout), fields_(fields), allNames_(names) {
    compileLayout();
}

// Fills the id lists in step with the layout: objectExpr[b][i] belongs to object i of band b,
// groupExpr and totalExpr to the group or total at the same index. The id -1 marks an object
// without an expression or a counting total and must not reach eval(), which uses the id as an
// index unchecked.
void Program::compileLayout() {
    const Layout& layout = layout_;
    for (int b = 0; b < layout.bands.size(); ++b) {
        QVector<int> ids;
        for (const ObjectDef& o : layout.bands[b].objects) ids << (o.expr.trimmed().isEmpty() ? -1 : add(o.expr, o.line));
        objectExpr << ids;
    }
    for (const GroupDef& g : layout.groups) groupExpr << add(g.expr, g.line);
    for (const TotalDef& t : layout.totals) totalExpr << (t.calc == TotalCalc::Count ? -1 : add(t.expr, t.line));
}

Program::~Program() = default;

// The order of the tests decides when a name has several meanings: a field hides _pageno and
// nTotpage, those hide a total, and a total hides a further name. Case is ignored throughout. An
// empty result means the name is none of these, and the caller looks among the engine's globals.
std::optional<Program::Binding> Program::bind(const QString& id) {
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(id, Qt::CaseInsensitive) == 0) {
            // Noted once per field, in the order the expressions first read them, so usedFields_
            // shows which fields the layout needs.
            if (!usedFields_.contains(i)) usedFields_ << i;
            return Binding{Source::Field, i};
        }
    if (id.compare("_pageno", Qt::CaseInsensitive) == 0) return Binding{Source::PageNo};
    if (id.compare("nTotpage", Qt::CaseInsensitive) == 0) return Binding{Source::TotalPages};
    const int t = layout_.totalIndex(id);
    if (t >= 0) return Binding{Source::Total, t};
    for (const QString& n : allNames_)
        if (n.compare(id, Qt::CaseInsensitive) == 0) {
            // The binding holds the place in usedNames_, not in allNames_. If only the third of
            // the names offered is read, it gets index 0, so Scope::names must be filled in the
            // order of usedNames_.
            int at = int(usedNames_.indexOf(n));
            if (at < 0) {
                at = int(usedNames_.size());
                usedNames_ << n;
            }
            return Binding{Source::Name, at};
        }
    return std::nullopt;
}

void Program::fail(const Expr& e, const QString& what) const {
    // Throws, so code after a call to fail() does not run. The message has the place in the
    // layout, the expression and the reason.
    throw ReportError(QString("%1: %2: %3").arg(layout_.at(e.line), e.text.trimmed(), what));
}

int Program::add(const QString& text, int line) {
    Expr e;
    e.text = text;
    e.line = line;
    // A lone name bound to data needs no function; eval() reads its value straight away. A lone
    // name the script engine knows, such as a global, goes on to be compiled below.
    if (isBareName(text)) {
        e.direct = bind(text.trimmed());
        if (!e.direct && !engine_.globalObject().hasProperty(text.trimmed()) && !scriptWords().contains(text.trimmed()))
            fail(e, QStringLiteral("unknown name"));
    }
    if (!e.direct) {
        QStringList params;
        for (const QString& id : identifiers(text)) {
            // A script word is not made a parameter even if a field bears that name. Such a field
            // can be read only by an expression that is nothing but the name, which was bound
            // above.
            if (scriptWords().contains(id)) continue;
            if (auto b = bind(id)) {
                // params and args grow together, so position i of the function's parameters takes
                // the value of args[i]. The parameter keeps the layout's spelling because the
                // script is sensitive to case, though the binding is not.
                params << id;
                e.args << *b;
            } else if (!engine_.globalObject().hasProperty(id)) {
                fail(e, QString("unknown name %1").arg(id));
            }
        }
        // The Function constructor parses the text as the body's one expression
        // without running any of it; a text that tries to close the body early does
        // not compile.
        QJSValueList ctorArgs;
        for (const QString& p : params) ctorArgs << QJSValue(p);
        // The line breaks around the text matter: a // comment at its end would otherwise swallow
        // the closing parenthesis. The opening parenthesis stays on the line of return, or the
        // script would end the statement there.
        ctorArgs << QJSValue(QString("return (\n%1\n);").arg(text));
        QJSValue f = engine_.globalObject().property("Function").callAsConstructor(ctorArgs);
        if (f.isError()) fail(e, f.property("message").toString());
        e.function = f;
        // The shortcuts are built only after the script has accepted the text, so they need not
        // report its syntax errors. An empty list just means that the shortcut does not apply, and
        // the tree is tried only where plain arithmetic does not.
        e.exact = arithmetic(text, params);
        if (e.exact.isEmpty()) e.tree = conditional(text, params);
    }
    exprs_ << e;
    return int(exprs_.size() - 1);
}

QVariant Program::read(const Binding& b, const Scope& s) const {
    switch (b.source) {
    // With no current row, or a row shorter than the field list, a field reads as the empty value
    // of its type, so an expression still gets a value of the kind it expects.
    case Source::Field: return s.row && b.index < s.row->size() ? s.row->at(b.index) : fields_[b.index].emptyValue();
    case Source::PageNo: return QVariant::fromValue(Decimal(s.pageNo));
    case Source::TotalPages: return QVariant::fromValue(Decimal(s.totalPages));
    // value() gives an empty variant for an index past the end, so totals or names not filled in
    // read as empty and do not run out of bounds.
    case Source::Total: return s.totals.value(b.index);
    case Source::Name: return s.names.value(b.index);
    }
    return {};
}

// Gives the steps in postfix order for a stack. With a, b and c as parameters, "a - b * -c"
// becomes Arg 0, Arg 1, Arg 2, Neg, Mul, Sub. An empty result means the text has to go another
// way.
QVector<Program::Step> Program::arithmetic(const QString& text, const QStringList& params) {
    // Shunting-yard over names, unsigned numbers, + - * / and parentheses; any other
    // token leaves the text to the script engine.
    QVector<Step> out;
    QVector<QChar> ops;  // '(' , '+', '-', '*', '/', 'n' (negation)
    // Negation binds tightest, so "-a * b" negates a first. An open parenthesis ranks lowest;
    // operators inside it must not be taken out past it. Equal ranks are taken out before the new
    // one goes in, which makes "a - b - c" run from the left.
    auto prec = [](QChar op) { return op == 'n' ? 3 : (op == '*' || op == '/') ? 2 : (op == '(' ? 0 : 1); };
    auto push = [&out](QChar op) {
        const Step::Kind k = op == '+'   ? Step::Add
                             : op == '-' ? Step::Sub
                             : op == '*' ? Step::Mul
                             : op == '/' ? Step::Div
                                         : Step::Neg;
        out << Step{k};
    };
    bool operand = true;  // an operand (or a prefix sign) comes next
    const int n = int(text.size());
    for (int i = 0; i < n;) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (operand && (c.isDigit() || c == '.')) {
            const int start = i;
            while (i < n && (text[i].isDigit() || text[i] == '.')) ++i;
            if (i < n && (text[i].isLetter() || text[i] == '_')) return {};  // 1e5, 0x10
            if (!Decimal::parse(text.mid(start, i - start))) return {};
            out << Step{Step::Number, 0, text.mid(start, i - start)};
            operand = false;
        } else if (operand && (c.isLetter() || c == '_' || c == '$')) {
            const int start = i;
            while (i < n && (text[i].isLetterOrNumber() || text[i] == '_' || text[i] == '$')) ++i;
            // Only names bound to data can be steps. A global or a script word is not among the
            // parameters, so the text goes back to the script.
            const qsizetype at = params.indexOf(text.mid(start, i - start));
            if (at < 0) return {};
            out << Step{Step::Arg, int(at)};
            operand = false;
        } else if (operand && (c == '-' || c == '+')) {
            // A prefix plus leaves a figure as it is and needs no step; exactValue() turns away
            // anything that is not a figure.
            if (c == '-') ops << 'n';
            ++i;
        } else if (operand && c == '(') {
            ops << c;
            ++i;
        } else if (!operand && (c == '+' || c == '-' || c == '*' || c == '/')) {
            while (!ops.isEmpty() && ops.last() != '(' && prec(ops.last()) >= prec(c)) push(ops.takeLast());
            ops << c;
            operand = true;
            ++i;
        } else if (!operand && c == ')') {
            while (!ops.isEmpty() && ops.last() != '(') push(ops.takeLast());
            // A closing parenthesis with no partner gives the text up; one left open is caught
            // when the remaining operators are taken out below.
            if (ops.isEmpty()) return {};
            ops.removeLast();
            ++i;
        } else {
            return {};
        }
    }
    // The text ended where an operand was due, or was empty. Past this point each operator has its
    // operands, which is why exactValue() takes from its stack without checking.
    if (operand) return {};
    while (!ops.isEmpty()) {
        if (ops.last() == '(') return {};
        push(ops.takeLast());
    }
    // A single number or name is no arithmetic worth the detour.
    return out.size() > 1 ? out : QVector<Step>{};
}

// Runs the postfix steps in decimals, so 0.1 + 0.2 is exactly 0.3, not the script's nearest
// double. An empty result sends eval() on to the script function; a DecimalError passes through to
// eval(), which names the expression.
std::optional<QVariant> Program::exactValue(const Expr& e, const QVector<QVariant>& values) const {
    QVector<Decimal> stack;
    for (const Step& st : e.exact) {
        if (st.kind == Step::Number) {
            stack << Decimal::fromString(st.number);
            continue;
        }
        if (st.kind == Step::Arg) {
            // Text or dates make `+` something else: the script engine decides.
            const QVariant& v = values[st.arg];
            const QMetaType t = v.metaType();
            if (t != QMetaType::fromType<Decimal>() && t.id() != QMetaType::Int && t.id() != QMetaType::LongLong)
                return std::nullopt;
            // The type test above leaves only decimals and whole numbers, and toDecimal() has a
            // value for each of these, so the result is read unchecked.
            stack << *toDecimal(v);
            continue;
        }
        if (st.kind == Step::Neg) {
            stack.last() = -stack.last();
            continue;
        }
        // The right operand went on the stack last and comes off first; the order counts for Sub
        // and Div.
        const Decimal b = stack.takeLast(), a = stack.takeLast();
        switch (st.kind) {
        case Step::Add: stack << a + b; break;
        case Step::Sub: stack << a - b; break;
        case Step::Mul: stack << a * b; break;
        case Step::Div:
            if (b.isZero()) return std::nullopt;  // Infinity or NaN, as the script says
            stack << a / b;
            break;
        default: break;
        }
    }
    return QVariant::fromValue(stack.last());
}

// Turns a simple conditional into a flat tree. "kind == 'A' ? qty : 0" gives Arg kind (0), Text A
// (1), Equal of 0 and 1 (2), Arg qty (3), Number 0 (4) and Choice of 2, 3 and 4 (5). An empty
// result leaves the text to the script.
QVector<Program::Node> Program::conditional(const QString& text, const QStringList& params) {
    QVector<ExprToken> tokens;
    if (!tokenize(text, tokens)) return {};
    // Descends by the script's precedence: ?: (to the right), ||, &&, equality,
    // + -, * /, negation, then literals, names, Math.round and parentheses. Each
    // node follows its operands, so the root is the last.
    struct Parser {
        const QVector<ExprToken>& t;
        const QStringList& params;
        QVector<Node> out;
        int at = 0;
        bool ok = true;

        bool is(const char* op) const { return t[at].kind == ExprToken::Op && t[at].text == QLatin1StringView(op); }
        bool take(const char* op) {
            if (!is(op)) return false;
            ++at;
            return true;
        }
        int node(Node::Kind k, int a = -1, int b = -1, int c = -1) {
            out << Node{k, a, b, c};
            return int(out.size() - 1);
        }
        // Errors only set the flag and return -1; the rules check it as they unwind, and the
        // unfinished nodes are thrown away at the end.
        int fail() {
            ok = false;
            return -1;
        }
        // Both branches call choice() again, so "a ? x : b ? y : z" puts the second conditional
        // into the else branch, as the script does.
        int choice() {
            const int c = binary(0);
            if (!ok || !take("?")) return c;
            const int a = choice();
            if (!ok || !take(":")) return fail();
            const int b = choice();
            return ok ? node(Node::Choice, c, a, b) : -1;
        }
        // The binary operators by level, loosest first, each with the node it makes.
        static const QVector<QVector<std::pair<const char*, Node::Kind>>>& levels() {
            // The strict and the loose comparison share a node because treeValue() compares only a
            // text with a text, where the two agree. A new operator also needs a place in the
            // tokenizer's list and a case in treeValue().
            static const QVector<QVector<std::pair<const char*, Node::Kind>>> l = {
                {{"||", Node::Or}},
                {{"&&", Node::And}},
                {{"==", Node::Equal}, {"===", Node::Equal}, {"!=", Node::NotEqual}, {"!==", Node::NotEqual}},
                {{"+", Node::Add}, {"-", Node::Sub}},
                {{"*", Node::Mul}, {"/", Node::Div}}};
            return l;
        }
        int binary(int level) {
            if (level == levels().size()) return negation();
            int a = binary(level + 1);
            while (ok) {
                const auto& ops = levels()[level];
                const auto op = std::find_if(ops.begin(), ops.end(), [this](const auto& o) { return is(o.first); });
                if (op == ops.end()) break;
                ++at;
                // The node made so far becomes the left operand of the next one, so "a - b - c" is
                // read as (a - b) - c.
                a = node(op->second, a, binary(level + 1));
            }
            return a;
        }
        int negation() {
            if (!take("-")) return primary();
            const int a = negation();
            return ok ? node(Node::Neg, a) : -1;
        }
        int primary() {
            const ExprToken& k = t[at];
            if (k.kind == ExprToken::Number || k.kind == ExprToken::Text) {
                ++at;
                out << Node{k.kind == ExprToken::Number ? Node::Number : Node::Text};
                out.last().literal = k.text;
                return int(out.size() - 1);
            }
            if (take("(")) {
                const int a = choice();
                return ok && take(")") ? a : fail();
            }
            if (k.kind != ExprToken::Name) return fail();
            ++at;
            // Math is the script's own object only while no field or name hides it. If one does,
            // Math is a parameter and is handled as an ordinary name below.
            if (k.text == QLatin1StringView("Math") && !params.contains(k.text)) {
                if (!take(".") || t[at].kind != ExprToken::Name || t[at].text != QLatin1StringView("round")) return fail();
                ++at;
                if (!take("(")) return fail();
                const int a = choice();
                return ok && take(")") ? node(Node::Round, a) : fail();
            }
            const qsizetype p = params.indexOf(k.text);
            if (p < 0) return fail();
            out << Node{Node::Arg};
            out.last().arg = int(p);
            return int(out.size() - 1);
        }
    } parser{tokens, params, {}};
    const int root = parser.choice();
    // The three tests cover a rule that failed, text left over after a complete expression, and a
    // root that is not the last node. treeValue() starts at the last node and depends on that.
    if (!parser.ok || tokens[parser.at].kind != ExprToken::End || root != parser.out.size() - 1) return {};
    // A bare name or number needs no tree; plain arithmetic has its own way.
    if (parser.out.size() < 2) return {};
    return parser.out;
}

// Works the tree out with doubles, as the script would, and gives up with an empty result at the
// first value whose handling is not plain. Giving up costs only time, since eval() then calls the
// compiled function with the same values.
std::optional<QVariant> Program::treeValue(const Expr& e, const QVector<QVariant>& values) const {
    struct Eval {
        const QVector<Node>& tree;
        const QVector<QVariant>& values;

        std::optional<TreeValue> at(int i) const {
            const Node& n = tree[i];
            switch (n.kind) {
            case Node::Number: return numberValue(std::strtod(n.literal.toLatin1().constData(), nullptr));
            case Node::Text: return TreeValue{.kind = TreeValue::Text, .text = n.literal};
            case Node::Arg: return read(values[n.arg]);
            case Node::Neg: {
                const auto a = at(n.a);
                if (!a || !a->figure()) return std::nullopt;
                return numberValue(-a->value());
            }
            case Node::Add:
            case Node::Sub:
            case Node::Mul:
            case Node::Div: {
                const auto a = at(n.a);
                if (!a) return std::nullopt;
                const auto b = at(n.b);
                if (!b) return std::nullopt;
                // One text is enough to make + a join, as in the script. A date or a truth beside
                // it has no text here, so that join is left to the script.
                if (n.kind == Node::Add && (a->kind == TreeValue::Text || b->kind == TreeValue::Text)) {
                    const auto left = textOf(*a), right = textOf(*b);
                    if (!left || !right) return std::nullopt;
                    return TreeValue{.kind = TreeValue::Text, .text = *left + *right};
                }
                if (!a->figure() || !b->figure()) return std::nullopt;
                const double x = a->value(), y = b->value();
                // Dividing by zero needs no test: doubles give infinity or NaN just as the
                // script's numbers do.
                return numberValue(n.kind == Node::Add   ? x + y
                                   : n.kind == Node::Sub ? x - y
                                   : n.kind == Node::Mul ? x * y
                                                         : x / y);
            }
            case Node::Equal:
            case Node::NotEqual: {
                const auto a = at(n.a);
                // Only texts are compared here. A figure against a text, or a decimal against a
                // decimal, follows the script's own rules for objects and conversion, so those go
                // to the function.
                if (!a || a->kind != TreeValue::Text) return std::nullopt;
                const auto b = at(n.b);
                if (!b || b->kind != TreeValue::Text) return std::nullopt;
                return TreeValue{.kind = TreeValue::Truth, .truth = (a->text == b->text) == (n.kind == Node::Equal)};
            }
            case Node::Or:
            case Node::And: {
                // The script gives back the operand that decides, whatever it is.
                const auto a = at(n.a);
                if (!a || a->kind != TreeValue::Truth) return std::nullopt;
                // For || a true left side decides, for && a false one; the right side is then not
                // looked at. When the right side decides it is passed on whatever its kind, so
                // only the left has to be a truth.
                return a->truth == (n.kind == Node::Or) ? a : at(n.b);
            }
            case Node::Choice: {
                const auto c = at(n.a);
                if (!c || c->kind != TreeValue::Truth) return std::nullopt;
                // Only the chosen branch is worked out, so a value in the other one that the tree
                // could not handle does not send the expression to the script.
                return at(c->truth ? n.b : n.c);
            }
            case Node::Round: {
                const auto a = at(n.a);
                if (!a || !a->figure()) return std::nullopt;
                return numberValue(scriptRound(a->value()));
            }
            }
            return std::nullopt;
        }
        // A value as the script receives it (toScript).
        static std::optional<TreeValue> read(const QVariant& v) {
            const QMetaType t = v.metaType();
            if (t == QMetaType::fromType<Decimal>()) return TreeValue{.kind = TreeValue::Exact, .exact = v.value<Decimal>()};
            switch (t.id()) {
            case QMetaType::QString: return TreeValue{.kind = TreeValue::Text, .text = v.toString()};
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::Double: return numberValue(v.toDouble());
            case QMetaType::Bool: return TreeValue{.kind = TreeValue::Truth, .truth = v.toBool()};
            case QMetaType::QDate:
                // An invalid date reaches the script as null (see toScript()), and null has no
                // kind here, so the script decides.
                if (v.toDate().isValid()) return TreeValue{.kind = TreeValue::Date, .date = v};
                return std::nullopt;
            default: return std::nullopt;
            }
        }
        // A text or a figure joined to a text, as the script writes a number.
        static std::optional<QString> textOf(const TreeValue& v) {
            if (v.kind == TreeValue::Text) return v.text;
            // The figure is written by the script's own number conversion: a stored 2.50 joined to
            // a text reads "2.5" and 2.00 reads "2".
            if (v.figure()) return QJSValue(v.value()).toString();
            return std::nullopt;
        }
    } eval{e.tree, values};
    const std::optional<TreeValue> v = eval.at(int(e.tree.size() - 1));
    if (!v) return std::nullopt;
    switch (v->kind) {
    // A decimal that was only chosen, not computed with, comes out as it came in, without a trip
    // through a double.
    case TreeValue::Exact: return QVariant::fromValue(v->exact);
    // Sent through fromScript() so that a computed figure has the same type as it would have from
    // the compiled function.
    case TreeValue::Number: return fromScript(QJSValue(v->number));
    case TreeValue::Text: return v->text;
    case TreeValue::Truth: return v->truth;
    case TreeValue::Date: return v->date;
    }
    return std::nullopt;
}

// Gives one expression's value for the row, totals and names in the scope. The steps and the tree
// return early when they have an answer; values are converted for the script only when neither
// has. Failures leave as ReportError by way of fail().
QVariant Program::eval(int id, const Scope& s) const {
    const Expr& e = exprs_[id];
    if (e.direct) return read(*e.direct, s);
    QVector<QVariant> values;
    values.reserve(e.args.size());
    for (const Binding& b : e.args) values << read(b, s);
    if (!e.exact.isEmpty()) {
        try {
            if (auto v = exactValue(e, values)) return *v;
        } catch (const DecimalError& err) {
            // A decimal operation that fails ends the expression with its place in the layout; it
            // is not tried again with the script's doubles, which could print a figure that is not
            // exact.
            fail(e, QString::fromStdString(err.what()));
        }
    }
    if (!e.tree.isEmpty())
        if (auto v = treeValue(e, values)) return *v;
    QJSValueList args;
    args.reserve(values.size());
    for (const QVariant& v : values) args << toScript(engine_, v);
    QJSValue v;
    ScriptStop stop;
    {
        // The watch covers just this call and is closed by the end of the block, so converting the
        // result is not under the limit. Why it stopped has to be asked while the run still
        // exists.
        ScriptWatch::Run run(watch_, s.timeLimitMs);
        v = e.function.call(args);
        stop = run.stopped();
    }
    // Looked at before the script error, so that a call cut short is reported as stopped and not
    // by whatever value it left behind.
    if (stop != ScriptStop::None) fail(e, ScriptWatch::describe(stop));
    if (v.isError()) fail(e, v.property("message").toString());
    return fromScript(v);
}

// ---------------------------------------------------------------- values

QJSValue toScript(QJSEngine& engine, const QVariant& v) {
    const QMetaType t = v.metaType();
    if (t == QMetaType::fromType<Decimal>()) return toScriptDecimal(engine, v.value<Decimal>());
    switch (t.id()) {
    case QMetaType::QString: return QJSValue(v.toString());
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double: return QJSValue(v.toDouble());
    case QMetaType::Bool: return QJSValue(v.toBool());
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        // A date goes in as local midnight; fromScript() takes local midnight back to a plain
        // date, so a date passed through an expression unchanged is still a date.
        return d.isValid() ? engine.toScriptValue(QDateTime(d, QTime(0, 0))) : QJSValue(QJSValue::NullValue);
    }
    case QMetaType::UnknownType: return QJSValue(QJSValue::UndefinedValue);
    default: return engine.toScriptValue(v);
    }
}

QVariant fromScript(const QJSValue& v) {
    if (v.isUndefined() || v.isNull()) return {};
    if (v.isBool()) return v.toBool();
    // Asked before the plain kinds below, so a decimal object the script only passed on comes back
    // exact.
    if (auto dec = fromScriptDecimal(v)) return QVariant::fromValue(*dec);
    if (v.isNumber()) {
        const double d = v.toNumber();
        // A number becomes a decimal so that totals and patterns treat it like a stored figure.
        // From 9e17 on, or where no decimal can be made of it, it stays a double.
        if (auto dec = Decimal::fromDouble(d); dec && std::fabs(d) < 9e17) return QVariant::fromValue(*dec);
        return d;
    }
    if (v.isString()) return v.toString();
    if (v.isDate()) {
        const QDateTime dt = v.toDateTime().toLocalTime();
        if (dt.time() == QTime(0, 0)) return dt.date();
        return dt;
    }
    return v.toVariant();
}

// A text counts as a figure if it reads as one once trimmed, so " 12.50 " gives 12.50. Empty
// values, truths and dates give nothing, and callers must check for that.
std::optional<Decimal> toDecimal(const QVariant& v) {
    const QMetaType t = v.metaType();
    if (t == QMetaType::fromType<Decimal>()) return v.value<Decimal>();
    switch (t.id()) {
    case QMetaType::LongLong:
    case QMetaType::Int: return Decimal(v.toLongLong());
    case QMetaType::Double: return Decimal::fromDouble(v.toDouble());
    case QMetaType::QString: return Decimal::parse(v.toString().trimmed());
    default: return std::nullopt;
    }
}

bool sameValue(const QVariant& a, const QVariant& b) {
    if (a.metaType() == QMetaType::fromType<Decimal>() || b.metaType() == QMetaType::fromType<Decimal>()) {
        // One decimal is enough to compare by amount, so a decimal 5 equals the text "5". If the
        // other side is no figure, an empty value for instance, the two differ.
        const auto da = toDecimal(a), db = toDecimal(b);
        return da && db && *da == *db;
    }
    return a == b;
}

int compareValues(const QVariant& a, const QVariant& b) {
    // A text on either side keeps the comparison away from figures, so two code texts "10" and "9"
    // are not ordered by amount.
    const bool numeric = a.metaType() != QMetaType::fromType<QString>() && b.metaType() != QMetaType::fromType<QString>();
    if (numeric) {
        const auto da = toDecimal(a), db = toDecimal(b);
        if (da && db) return compare(*da, *db);
    }
    const QPartialOrdering o = QVariant::compare(a, b);
    if (o == QPartialOrdering::Less) return -1;
    if (o == QPartialOrdering::Greater) return 1;
    if (o == QPartialOrdering::Equivalent) return 0;
    // Reached when Qt finds no order between the two values; comparing their texts still gives
    // callers a definite result.
    return QString::compare(a.toString(), b.toString());
}

namespace {
// A number pattern taken apart once: the literal text around its digits, its
// decimals and whether it groups thousands.
struct NumberPattern {
    bool valid = false;
    QString before, after;
    int decimals = 0;
    bool grouped = false;
};

const NumberPattern& numberPattern(const QString& pattern) {
    // Each thread its own: a render runs on one thread and touches nothing shared.
    thread_local QHash<QString, NumberPattern> parsed;
    // Keyed by the whole pattern, so each is taken apart once per thread. The reference returned
    // points into the table and holds only until a new pattern is added; use it before asking for
    // another.
    if (auto it = parsed.constFind(pattern); it != parsed.cend()) return *it;
    // For "NT$ #,##0.00 元" the match is "#,##0.00": before is "NT$ ", after is " 元", with two
    // decimals and grouping. Only the first such run counts; later digit signs stay in the text
    // after it.
    static const QRegularExpression core("[#0][#0,]*(\\.[#0]*)?|\\.[#0]+");
    NumberPattern p;
    const QRegularExpressionMatch m = core.match(pattern);
    if (m.hasMatch()) {
        const QString body = m.captured(0);
        const int dot = int(body.indexOf('.'));
        if (dot >= 0)
            for (int i = dot + 1; i < body.size(); ++i) p.decimals += body[i] == '0' || body[i] == '#';
        p.valid = true;
        p.grouped = body.contains(',');
        p.before = pattern.left(m.capturedStart(0));
        p.after = pattern.mid(m.capturedEnd(0));
    }
    return *parsed.insert(pattern, p);
}

void numberText(QString& out, const Decimal& d, const QString& pattern) {
    if (pattern.isEmpty()) {
        out = d.toString();
        return;
    }
    const NumberPattern& p = numberPattern(pattern);
    // A pattern with no digit place prints as it stands, and the number does not appear.
    if (!p.valid) {
        out = pattern;
        return;
    }
    // The sign is taken from the rounded figure and the digits from its absolute value, so the
    // minus can go between the leading text and the digits.
    const Decimal rounded = d.round(p.decimals);
    const QString digits = rounded.abs().toString(p.decimals);
    const qsizetype point = digits.indexOf('.');
    const qsizetype whole = point < 0 ? digits.size() : point;
    // Truncated, not freed: the room stays for the next number.
    out.truncate(0);
    out.reserve(p.before.size() + 1 + digits.size() + whole / 3 + p.after.size());
    out += p.before;
    if (rounded.isNegative()) out += QLatin1Char('-');
    for (qsizetype i = 0; i < whole; ++i) {
        // A comma goes in where the digits still to come are a multiple of three: 1234567 has
        // seven, so before the second (six left) and the fifth (three left), giving 1,234,567. The
        // test for i > 0 keeps one from standing in front of 123456.
        if (p.grouped && i > 0 && (whole - i) % 3 == 0) out += QLatin1Char(',');
        out += digits[i];
    }
    out += QStringView(digits).mid(whole);
    out += p.after;
}

// A date in a form of numbers alone ("yyyy.MM.dd", "yyyy/MM/dd", "dd-MM-yy") written
// directly, without the locale's calendar that QDate::toString goes through; false
// for any other form.
bool numericDate(const QDate& d, const QString& format, QString& out) {
    out.truncate(0);
    out.reserve(format.size());
    // Writes a fixed count of digits from the highest place down, so 5 in two digits is "05".
    // Higher places are cut off, which is why the years are limited to a range below.
    const auto put = [&out](int v, int digits) {
        int div = 1;
        for (int k = 1; k < digits; ++k) div *= 10;
        for (; div > 0; div /= 10) out += QChar(u'0' + (v / div) % 10);
    };
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        // Only ASCII letters are the calendar's; any other character is copied.
        if (c.unicode() >= 0x80 || !c.isLetter()) {
            // A quote starts literal text in a date form, which this short way does not read.
            if (c == '\'') return false;
            out += c;
            ++i;
            continue;
        }
        qsizetype n = 1;
        while (i + n < format.size() && format[i + n] == c) ++n;
        // Under "yyy" the year 2024 is written 113, and 2910 is the last year that fits three
        // digits. Any letter run not listed here, such as a single d or a month name, gives up;
        // `out` may then hold part of a date, and the callers overwrite it.
        if (c == 'y' && n == 4 && d.year() >= 1000 && d.year() <= 9999) put(d.year(), 4);
        // The year counted from 1911, as dates are shown under 台灣年.
        else if (c == 'y' && n == 3 && d.year() > 1911 && d.year() <= 2910) put(d.year() - 1911, 3);
        else if (c == 'y' && n == 2 && d.year() >= 0) put(d.year() % 100, 2);
        else if (c == 'M' && n == 2) put(d.month(), 2);
        else if (c == 'd' && n == 2) put(d.day(), 2);
        else return false;
        i += n;
    }
    return true;
}
}  // namespace

QString formatValue(const QVariant& v, const QString& pattern, const QString& dateFormat) {
    QString out;
    formatValueInto(out, v, pattern, dateFormat);
    return out;
}

// Writes into a string the caller can use again for the next value, which saves an allocation per
// printed figure. The earlier content of `out` is replaced in each case, including the empty ones.
void formatValueInto(QString& out, const QVariant& v, const QString& pattern, const QString& dateFormat) {
    const QMetaType t = v.metaType();
    if (t == QMetaType::fromType<QString>()) {
        // Read in place with no conversion; the type test just above is what makes the cast valid.
        // A text ignores the pattern.
        out = *static_cast<const QString*>(v.constData());
        return;
    }
    if (!v.isValid()) {
        out.truncate(0);
        return;
    }
    if (t == QMetaType::fromType<Decimal>()) return numberText(out, *static_cast<const Decimal*>(v.constData()), pattern);
    switch (t.id()) {
    case QMetaType::LongLong:
    case QMetaType::Int: return numberText(out, Decimal(v.toLongLong()), pattern);
    // A figure a layout computes (a line's amount) takes the field's pattern as a
    // stored figure does.
    case QMetaType::Double:
        // Infinity and NaN have no decimal, so they print as Qt writes them, whatever the pattern.
        // Other figures go through six decimals first, which drops the tail of a double: 0.1 + 0.2
        // becomes 0.300000 before the pattern rounds it.
        if (pattern.isEmpty() || !std::isfinite(v.toDouble())) out = QString::number(v.toDouble());
        else numberText(out, Decimal::fromString(QString::number(v.toDouble(), 'f', 6)), pattern);
        return;
    case QMetaType::Bool: out = v.toBool() ? QStringLiteral(".T.") : QStringLiteral(".F."); return;
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        // A pattern on the object goes before the date form of the render; that form serves only
        // when the object has none.
        const QString& format = pattern.isEmpty() ? dateFormat : pattern;
        if (!d.isValid()) out.truncate(0);
        else if (!numericDate(d, format, out)) out = dateText(d, format);
        return;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // The quick way covers the date part alone and the time is added after it. If it declines,
        // the assignment in the other branch also clears what it had begun to write.
        if (pattern.isEmpty() && numericDate(dt.date(), dateFormat, out)) out += dt.time().toString(" hh:mm:ss");
        else out = dt.toString(pattern.isEmpty() ? widgetDateFormat(dateFormat) + " hh:mm:ss" : pattern);
        return;
    }
    default: out = v.toString(); return;
    }
}

}  // namespace zv::report

#include "expression.moc"
