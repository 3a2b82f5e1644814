#pragma once
// The windows of the program by name, so that the menu, the main panel and other
// windows open a function by its name with its arguments (the rights pair first).
// Each business module registers its windows when the program starts.
#include <QString>
#include <QVariantList>

#include <functional>

class QWidget;

namespace zv::fw {

// Makes and opens the window with the arguments; returns it (nullptr when it did
// not open).
using WindowFactory = std::function<QWidget*(const QVariantList& args)>;

void registerWindowFactory(const QString& name, WindowFactory f);
bool hasWindowFactory(const QString& name);
// Opens the named window; a name without a factory opens nothing and returns nullptr.
QWidget* openWindow(const QString& name, const QVariantList& args);

}  // namespace zv::fw
