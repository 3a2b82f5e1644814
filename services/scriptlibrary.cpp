/*
 * Puts the procedures and the program-wide variables within reach of the user-editable programs
 * that a ScriptHost runs. installLibrary hangs one ScriptLibrary object on the engine and makes
 * its procedures global functions; each wrapper turns script text into Decimal or QDate where
 * needed and hands over to the zv function of the same name. A variable read goes through getVar,
 * programVariable and toProgramValue, a write through setVar, setProgramVariable and
 * fromProgramValue, with env() as the shared store. A refused write ends in a message box and a
 * false result, so the program runs on.
 */
#include "scriptlibrary.h"

#include "changelog.h"
#include "env.h"
#include "formats.h"
#include "lookups.h"
#include "messages.h"
#include "numbering.h"
#include "numerals.h"
#include "osinfo.h"
#include "runtime.h"
#include "scripthost.h"
#include "settings.h"

#include <QDate>
#include <QMetaMethod>
#include <QSet>

namespace zv {

namespace {
// Text that does not parse counts as zero, so capprice and getcomma format 0 rather than fail.
Decimal decimalOf(const QString& s) { return Decimal::parse(s).value_or(Decimal(0)); }
void refuseProgramVariable(const QString& name) {
    msgbox(zhEn(QStringLiteral("W程式不能設定此變數:"), QStringLiteral("WA program may not set this variable: ")) + name);
}
}  // namespace

// The passwords of the settings strings never reach a program.
QString ScriptLibrary::getmark(int pos, int len) const { return getNmarkForProgram("1", pos, len); }
QString ScriptLibrary::get2mark(int pos, int len) const { return getNmarkForProgram("2", pos, len); }
QString ScriptLibrary::getNmark(const QString& s, int pos, int len) const {
    // String 1 has getmark as its call; asked for here, even as " 1 ", it gives an empty text.
    return s.trimmed() == "1" ? QString() : getNmarkForProgram(s, pos, len);
}
void ScriptLibrary::setmark(const QString& s, int, int, const QString&) const {
    // The settings strings hold the login switch, the numbering modes and the rest
    // of the office's configuration: programs read them, only the settings windows
    // write them.
    const QString suffix = s.trimmed().toLower();
    // The message names the variable as programs know it: suffix "1" gives _xsysmark, "5" gives
    // _xsysmark5. Position, length and value are ignored, as nothing is written.
    refuseProgramVariable("_xsysmark" + (suffix == "1" ? QString() : suffix));
}
int ScriptLibrary::msgbox(const QString& text) const { return zv::msgbox(text); }
QString ScriptLibrary::tempfile(const QString& kind) const { return zv::tempfile(kind); }
bool ScriptLibrary::erasetemp(const QString& name) const {
    QString why;
    // Every cursor a program finds open was opened by its window, which holds it.
    const bool bare = !name.contains('/') && !name.contains('\\');
    // Only a bare name can be a cursor; one with a slash is a path and skips this test. The test
    // has to come before zv::erasetemp, which would otherwise be asked to erase a cursor the
    // window still uses.
    if (bare && Runtime::instance().currentSession().cursor(name.trimmed())) {
        msgbox(zhEn(QStringLiteral("W此資料由視窗使用中,程式不能關閉:"),
                    QStringLiteral("WThe window holds this cursor; a program cannot close it: ")) +
               name);
        return false;
    }
    if (zv::erasetemp(name, &why)) return true;
    msgbox(why);
    return false;
}
QString ScriptLibrary::capprice(const QString& amount) const { return zv::capprice(decimalOf(amount)); }
QString ScriptLibrary::getcomma(const QString& v, int w, int d) const { return zv::getcomma(decimalOf(v), w, d); }
QString ScriptLibrary::getimk(int w, const QString& d) const { return zv::getimk(w, d); }
QString ScriptLibrary::getpiccomma(int w, int d) const { return zv::getpiccomma(w, d); }
int ScriptLibrary::GetMmaxday(const QString& c, const QString& y, const QString& m) const { return zv::GetMmaxday(c, y, m); }
QString ScriptLibrary::capdate(const QString& iso) const { return zv::capdate(QDate::fromString(iso, Qt::ISODate)); }
bool ScriptLibrary::chkid(const QString& kind, const QString& number) const { return zv::chkid(kind, number); }
QString ScriptLibrary::getbotno(const QString& ct, const QString& cf, const QString& head, const QString& request,
                                const QString& back, const QString& dt, const QString& dk) const {
    return zv::getbotno(ct, cf, head, request, back, dt, dk);
}
void ScriptLibrary::insertlog(const QString& sysname, const QString& tradeno, const QString& cmdname, const QString& okmark,
                              const QString& note, const QString& suffix) const {
    zv::insertlog(sysname, tradeno, cmdname, okmark, note, suffix);
}
QString ScriptLibrary::getOS() const { return zv::getOS(); }
QJSValue ScriptLibrary::getname1(const QJSValue& value, const QString& alias, const QString& keyField,
                                 const QString& resultField) const {
    QJSEngine* engine = qjsEngine(this);
    if (!engine) return {};
    try {
        return toProgramValue(*engine, zv::getname1(fromProgramValue(value), alias, keyField, resultField));
    } catch (const db::SchemaError& e) {
        // The C++ exception must end here and not travel through the engine's own frames.
        // throwError only marks the error as pending: the program sees a ReferenceError once this
        // method has returned, so the value returned below does not matter.
        engine->throwError(QJSValue::ReferenceError, "getname1: " + e.message);
        return {};
    }
}

namespace {
// The variables a program may set: the answers and names the library procedures
// pass through them. Commands, passwords, rights, the user, folders and the
// settings strings stay as the system set them.
const QSet<QString>& settableVariables() {
    // Keep these in lower case: maySet lowers the name it is asked about before looking it up, so
    // an entry with a capital would never match.
    static const QSet<QString> names{"nchoice", "ctablename", "_xalias"};
    return names;
}
// Expects a name already lowered; hasVar and programVariable both do that first.
bool secret(const QString& lowerName) { return lowerName == "_xnowpwd" || lowerName == "_xsyspwdhash"; }
}  // namespace

bool ScriptLibrary::hasVar(const QString& name) const {
    // The login password and the settings strings' secrets stay out of programs' reach.
    const QString n = name.toLower();
    return !secret(n) && env().exists(n);
}

bool ScriptLibrary::maySet(const QString& name) { return settableVariables().contains(name.trimmed().toLower()); }

QJSValue toProgramValue(QJSEngine& engine, const QVariant& v) {
    // Tested ahead of the general conversion at the end, so that a number keeps its exact digits.
    if (v.metaType() == QMetaType::fromType<Decimal>()) return toScriptDecimal(engine, v.value<Decimal>());
    if (v.metaType().id() == QMetaType::QDate) return QJSValue(v.toDate().toString(Qt::ISODate));
    if (v.metaType().id() == QMetaType::QVariantList) {
        const QVariantList list = v.toList();
        QJSValue out = engine.newArray(quint32(list.size()));
        // Each element takes the same route, so a decimal or a date inside a nested list is
        // converted too.
        for (int i = 0; i < list.size(); ++i) out.setProperty(quint32(i), toProgramValue(engine, list[i]));
        return out;
    }
    return engine.toScriptValue(v);
}

QVariant fromProgramValue(const QJSValue& v) {
    // Decimal objects are picked out first to come back exact. The way back is not a full mirror:
    // a date that went out as ISO text returns as text, not as a QDate.
    if (auto d = fromScriptDecimal(v)) return QVariant::fromValue(*d);
    return v.toVariant();
}

bool setProgramVariable(const QString& name, const QJSValue& value) {
    // The check and the store use the same trimmed, lowered name, so " NChoice " sets nchoice; the
    // refusal shows the name as the program wrote it.
    const QString n = name.trimmed().toLower();
    if (!ScriptLibrary::maySet(n)) {
        refuseProgramVariable(name);
        return false;
    }
    return env().set(n, fromProgramValue(value));
}

QJSValue programVariable(QJSEngine& engine, const QString& name) {
    const QString n = name.toLower();
    // A secret and an undeclared name give the same answer, so a program cannot tell one from the
    // other.
    if (secret(n) || !env().exists(n)) return QJSValue(QJSValue::UndefinedValue);
    // Must stay before the general read below, which would hand over the settings string with its
    // password positions filled.
    if (env().isMarkVariable(n)) return QJSValue(markVariableForProgram(n));
    return toProgramValue(engine, env().get(n));
}

QJSValue ScriptLibrary::getVar(const QString& name) const {
    QJSEngine* engine = qjsEngine(this);
    return engine ? programVariable(*engine, name) : QJSValue(QJSValue::UndefinedValue);
}

bool ScriptLibrary::setVar(const QString& name, const QJSValue& value) const { return setProgramVariable(name, value); }

void installLibrary(ScriptHost& host) {
    QJSEngine& e = host.engine();
    // Created without a parent, which is what lets newQObject give it to the engine; the __zvlib
    // global then keeps it from being collected while the accessors below need it.
    auto* lib = new ScriptLibrary;
    QJSValue object = e.newQObject(lib);  // the engine owns it
    e.globalObject().setProperty("__zvlib", object);
    // Each invokable becomes a global function of its own name.
    const QMetaObject* mo = lib->metaObject();
    // Starting at methodOffset leaves out what QObject itself brings, such as deleteLater.
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
        const QString name = QString::fromLatin1(mo->method(i).name());
        // These three serve the accessors below and stay reachable through __zvlib.
        if (name == "hasVar" || name == "getVar" || name == "setVar") continue;
        e.globalObject().setProperty(name, object.property(name));
    }
    // The program-wide variables: a global of each name reads and sets the variable.
    QJSValue names = e.newArray();
    quint32 n = 0;
    // The list is taken once, at installation: a variable declared afterwards gets no global, so
    // the variables have to be declared before this runs. hasVar leaves out the secrets.
    for (const QString& name : env().names())
        if (lib->hasVar(name)) names.setProperty(n++, name);
    // The names go in as an argument, not as source text, so no quoting is needed. Writing nchoice
    // = 2 in a program calls setVar("nchoice", 2); the setter drops the result, so after a refusal
    // the next read gives the old value. Being configurable, the properties can be defined again
    // by a second installation.
    e.evaluate(
         "(function(names) { var g = (function() { return this; })(); names.forEach(function(n) {"
         "  Object.defineProperty(g, n, { configurable: true,"
         "    get: function() { return __zvlib.getVar(n); },"
         "    set: function(v) { __zvlib.setVar(n, v); } }); }); })")
        .call({names});
}

}  // namespace zv
