/*
 * Holds an optional fixed moment in a function-local static, which now() prefers to the system
 * clock.
 */
#include "clock.h"

namespace zv {

std::optional<QDateTime>& Clock::fixed() {
    static std::optional<QDateTime> f;
    return f;
}

QDateTime Clock::now() { return fixed() ? *fixed() : QDateTime::currentDateTime(); }
void Clock::fix(const QDateTime& moment) { fixed() = moment; }
void Clock::release() { fixed().reset(); }

}  // namespace zv
