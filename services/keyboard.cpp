#include "keyboard.h"

#include <QProcess>
#include <QStandardPaths>

namespace zv {
namespace {

quint32 active = kLayoutUsEnglish;

// The language of a layout handle is its low word; Chinese languages share the
// primary language 0x04.
bool isChinese(quint32 layout) { return (layout & 0xFF) == 0x04; }

// fcitx5 and fcitx take "-o" (input method on) and "-c" (off) from their remote
// command; the call returns at once and a desktop without them is left alone.
std::function<void(bool)> desktopInputMethod() {
    for (const char* remote : {"fcitx5-remote", "fcitx-remote"}) {
        const QString program = QStandardPaths::findExecutable(remote);
        if (!program.isEmpty()) return [program](bool chinese) { QProcess::startDetached(program, {chinese ? "-o" : "-c"}); };
    }
    return {};
}

}  // namespace

std::function<void(bool chinese)>& inputMethodSwitch() {
    static std::function<void(bool)> f = desktopInputMethod();
    return f;
}

quint32 LoadKeyboardLayout(const QString& name, int flags) {
    bool ok = false;
    const quint32 id = name.size() == 8 ? name.toUInt(&ok, 16) : 0;
    if (!ok || (id & 0xFFFF) == 0) return 0;
    // A layout loaded by its language alone is that language's default layout.
    const quint32 handle = (id & 0xFFFF0000) ? id : (id << 16) | id;
    if (flags & kKlfActivate) ActivateKeyboardLayout(handle, 0);
    return handle;
}

quint32 ActivateKeyboardLayout(quint32 layout, int /*flags*/) {
    if ((layout & 0xFFFF) == 0) return 0;
    const quint32 before = active;
    active = layout;
    if (auto& f = inputMethodSwitch()) f(isChinese(layout));
    return before;
}

quint32 activeKeyboardLayout() { return active; }

bool decl_winapi() { return true; }

void decl_activekb() {
    LoadKeyboardLayout("00000409", kKlfActivate);
    LoadKeyboardLayout("00000404", kKlfActivate);
}

}  // namespace zv
