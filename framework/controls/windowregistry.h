#pragma once
// The windows of the program by name, so that the menu, the main panel and other
// windows open a function by its name with its arguments (the rights pair first).
// Each business module registers its windows when the program starts.
#include <QHash>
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
// A failure names `what` (the menu entry's caption), else the window's caption.
QWidget* openWindow(const QString& name, const QVariantList& args, const QString& what = {});
// The caption a window is declared with (an entry window's), set by the registry of
// the declarations; the failure of a window that did not open names it.
std::function<QString(const QString& name)>& declaredWindowCaption();
// Every factory by name, and all of them put back at once: a test that replaces
// windows leaves the registry as it found it.
QHash<QString, WindowFactory> windowFactories();
void setWindowFactories(QHash<QString, WindowFactory> all);

}  // namespace zv::fw
