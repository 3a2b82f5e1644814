/*
 * Keeps the window factories under lower-cased names in a function-local static built on first
 * use, so registration works even during static initialisation and a later registration replaces
 * an earlier one.
 */
#include "windowregistry.h"

#include <QHash>

namespace zv::fw {
namespace {
QHash<QString, WindowFactory>& factories() {
    static QHash<QString, WindowFactory> f;
    return f;
}
}  // namespace

void registerWindowFactory(const QString& name, WindowFactory f) { factories().insert(name.toLower(), std::move(f)); }

bool hasWindowFactory(const QString& name) { return factories().contains(name.toLower()); }

QWidget* openWindow(const QString& name, const QVariantList& args) {
    auto it = factories().find(name.toLower());
    return it == factories().end() ? nullptr : (*it)(args);
}

}  // namespace zv::fw
