#pragma once
// The declarations a family of windows registered, by name in lower case, kept
// where the family lives: each window kind fills its own, and the registry of all
// of them reads them together (framework/registry/windowdeclarations.h).
#include <QMap>
#include <QString>

namespace zv::fw {

template <class Spec>
QMap<QString, Spec>& declarations() {
    static QMap<QString, Spec> d;
    return d;
}

}  // namespace zv::fw
