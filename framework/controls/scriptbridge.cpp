/*
 * Lets scripts use Qt objects as if they were script objects: a target sits behind a handle, and
 * the handle behind a JavaScript Proxy. Reading a member first looks for a child object of that
 * name, wrapped in its turn so that chained names walk down the tree, and only then for a
 * property. Property names go through one translation for reading and writing alike. A handle with
 * no target answers null, an invalid value or false.
 */
#include "framework/controls/scriptbridge.h"

#include "services/runtime.h"
#include "services/scripthost.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMetaProperty>
#include <QWidget>

namespace zv::fw {
namespace {

// The properties of the original windows' programs, by the Qt property that holds them.
QString qtProperty(QObject* o, const QString& name) {
    const QString n = name.toLower();
    if (n == "caption") {
        if (qobject_cast<QLabel*>(o) || qobject_cast<QAbstractButton*>(o)) return "text";
        if (o->isWidgetType()) return "windowTitle";
    }
    if (n == "tooltiptext") return "toolTip";
    if (n == "visible") return "visible";
    if (n == "enabled") return "enabled";
    // Qt matches property names by exact case, so the declared spelling is returned: `WINDOWTITLE`
    // gives `windowTitle`. An undeclared name passes unchanged, and setting it makes a dynamic
    // property.
    const QMetaObject* mo = o->metaObject();
    for (int i = 0; i < mo->propertyCount(); ++i)
        if (n == QString::fromLatin1(mo->property(i).name()).toLower()) return mo->property(i).name();
    return name;
}

QObject* namedChild(QObject* parent, const QString& name) {
    // Among direct children whose names differ only in case, the first in child order wins.
    for (QObject* c : parent->children())
        if (c->objectName().compare(name, Qt::CaseInsensitive) == 0) return c;
    return nullptr;
}

}  // namespace

QObject* ObjectHandle::child(const QString& name) {
    if (!target_) return nullptr;
    QObject* c = namedChild(target_, name);
    // A form's controls may sit in layouts' widgets between: look deeper too.
    if (!c) c = objectAtPath(target_, name);
    return c ? new ObjectHandle(c) : nullptr;
}

QVariant ObjectHandle::get(const QString& name) const {
    if (!target_) return {};
    return target_->property(qtProperty(target_, name).toLatin1().constData());
}

bool ObjectHandle::set(const QString& name, const QVariant& value) {
    if (!target_) return false;
    const QString prop = qtProperty(target_, name);
    if (prop == "visible" && target_->isWidgetType()) {
        static_cast<QWidget*>(target_.data())->setVisible(value.toBool());
        return true;
    }
    return target_->setProperty(prop.toLatin1().constData(), value);
}

QJSValue wrapObject(ScriptHost& host, QObject* target) {
    QJSEngine& e = host.engine();
    // Kept on the engine's global object, so the function is evaluated once per engine.
    QJSValue wrap = e.globalObject().property("__zvwrap");
    if (!wrap.isCallable()) {
        wrap = e.evaluate(
            "(function wrap(h) {"
            "  return new Proxy({}, {"
            "    get: function(t, k) {"
            "      if (typeof k !== 'string') return undefined;"
            "      var c = h.child(k); if (c) return wrap(c);"
            "      return h.get(k); },"
            "    set: function(t, k, v) { h.set(k, v); return true; }"
            "  }); })");
        e.globalObject().setProperty("__zvwrap", wrap);
    }
    return wrap.call({e.newQObject(new ObjectHandle(target))});
}

}  // namespace zv::fw
