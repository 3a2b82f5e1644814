#pragma once
// Lets the user-editable programs reach a window's controls by their names, as
// `ooKey.Label1.Caption = "..."`: every object is seen through a handle whose
// unknown members are its named children, then its properties.
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QVariant>

namespace zv {
class ScriptHost;
}

namespace zv::fw {

class ObjectHandle : public QObject {
    Q_OBJECT
public:
    explicit ObjectHandle(QObject* target) : target_(target) {}
    Q_INVOKABLE QObject* child(const QString& name);
    Q_INVOKABLE QVariant get(const QString& name) const;
    Q_INVOKABLE bool set(const QString& name, const QVariant& value);
    QObject* target() const { return target_; }

private:
    QPointer<QObject> target_;
};

// A JavaScript value for the object, ready to be a global of a program.
QJSValue wrapObject(ScriptHost& host, QObject* target);

}  // namespace zv::fw
