/*
 * Keeps the one process-wide screen that `current` reads and `install` swaps, starting with a
 * plain `Screen` whose calls here do nothing and return null or empty text.
 */
#include "screen.h"

#include <QObject>

namespace zv {

std::unique_ptr<Screen::Progress> Screen::showProgress(const QString&, LongWork&) { return nullptr; }
std::unique_ptr<QObject> Screen::holdInput() { return nullptr; }
QString Screen::askSaveFile(const QString&, const QString&) { return {}; }
QString Screen::askOpenFile(const QString&, const QString&, const QString&) { return {}; }
QString Screen::askTableFile() { return {}; }

namespace {
std::shared_ptr<Screen>& slot() {
    static std::shared_ptr<Screen> s = std::make_shared<Screen>();
    return s;
}
}  // namespace

Screen& Screen::current() { return *slot(); }

std::shared_ptr<Screen> Screen::install(std::shared_ptr<Screen> s) {
    auto old = slot();
    // `old` still owns the replaced screen, so it lives on while the caller keeps it.
    slot() = std::move(s);
    return old;
}

}  // namespace zv
