/*
 * Keeps one process-wide callback for status texts; until one is installed, showStatus does
 * nothing with its text.
 */
#include "statusline.h"

#include <utility>

namespace zv {

namespace {
StatusSink& sink() {
    static StatusSink s;
    return s;
}
}  // namespace

void showStatus(const QString& text) {
    if (const StatusSink& s = sink()) s(text);
}

StatusSink installStatusSink(StatusSink s) { return std::exchange(sink(), std::move(s)); }

}  // namespace zv
