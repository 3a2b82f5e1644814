#pragma once
// Keyboard layouts: the program loads the US English and the Chinese (Taiwan)
// layouts at start-up and the input boxes switch between them on entry and exit.
// On this desktop a "layout" is the state of the input method: the Chinese layouts
// switch it on, every other layout switches it off (keyboard only). Where no input
// method can be driven, the switch is kept as a state of its own, so callers see
// the same handles and answers either way.
#include <QString>

#include <functional>

namespace zv {

// Layout handles as the input boxes name them: language in the low word, the
// layout's device in the high word.
inline constexpr quint32 kLayoutUsEnglish = 0x04090409;
inline constexpr quint32 kLayoutChineseTaiwan = 0x04040404;
// Flag of LoadKeyboardLayout: activate the layout as it is loaded.
inline constexpr int kKlfActivate = 1;

// The layout handle of a layout name of eight hexadecimal digits ("00000404" gives
// 0x04040404); 0 for a name that is not one. With kKlfActivate it becomes active.
quint32 LoadKeyboardLayout(const QString& name, int flags);
// Makes a layout active; returns the layout that was active before, or 0 when the
// handle names no layout (nothing changes then).
quint32 ActivateKeyboardLayout(quint32 layout, int flags);
// The layout active now (US English until one is activated).
quint32 activeKeyboardLayout();

// Nothing needs declaring here: the code-page mapping loads its dictionaries at its
// first use (they would be half the start-up), and a conversion without them keeps
// the characters and says it was not exact. Always true.
bool decl_winapi();
// Loads US English, then Chinese (Taiwan), each activated: Chinese is active after.
void decl_activekb();

// How the input method is switched: the desktop's input method by default (fcitx5,
// else IBus, else nothing). Tests install their own; an empty function drives none.
std::function<void(bool chinese)>& inputMethodSwitch();

}  // namespace zv
