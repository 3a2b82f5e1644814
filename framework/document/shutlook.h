#pragma once
// While a window takes input, a box that takes no typing (a number kept while
// editing, a name looked up, a total) is grounded in the window's colour rather
// than white, so the clerk sees at once where typing goes; while browsing every box
// keeps its usual look.
class QLineEdit;
class QWidget;

namespace zv::fw {

// Keeps the look of every text box under `root` in step with whether it takes
// typing, now and whenever a box's read-only state changes; `takesInput` tells
// whether the window takes input at the moment. Called again as the window's mode
// changes; once per window is enough for the boxes' own changes.
void followShutBoxes(QWidget* root, bool takesInput);

// A box shut to typing while its window takes input.
bool looksShut(const QLineEdit* box);

}  // namespace zv::fw
