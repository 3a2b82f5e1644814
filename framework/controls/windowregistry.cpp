/*
 * Keeps one program-wide table from lower-cased window name to factory and opens windows through
 * it. Registering a name again replaces its factory, and a factory runs under the guard, so
 * openWindow returns nullptr when it fails.
 */
#include "framework/controls/windowregistry.h"

#include "framework/controls/guard.h"

#include <QHash>

namespace zv::fw {
namespace {
QHash<QString, WindowFactory>& factories() {
    static QHash<QString, WindowFactory> f;
    return f;
}
}  // namespace

void registerWindowFactory(const QString& name, WindowFactory f) { factories().insert(name.toLower(), std::move(f)); }

std::function<QString(const QString& name)>& declaredWindowCaption() {
    static std::function<QString(const QString&)> f;
    return f;
}

QHash<QString, WindowFactory> windowFactories() { return factories(); }

void setWindowFactories(QHash<QString, WindowFactory> all) { factories() = std::move(all); }

bool hasWindowFactory(const QString& name) { return factories().contains(name.toLower()); }

QWidget* openWindow(const QString& name, const QVariantList& args, const QString& what) {
    auto it = factories().find(name.toLower());
    if (it == factories().end()) return nullptr;
    // A window that fails while it opens is reported and does not open.
    QWidget* w = nullptr;
    // The caller's text wins, then the declared caption, then an empty one. The hook may be unset,
    // and calling an empty std::function throws, hence the test first.
    const QString caption = !what.isEmpty() ? what : declaredWindowCaption() ? declaredWindowCaption()(name) : QString();
    guarded(nullptr, caption, [&] { w = (*it)(args); });
    return w;
}

}  // namespace zv::fw
