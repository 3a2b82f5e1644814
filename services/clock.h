#pragma once
// The one source of the date and time. Tests fix it; the program reads the system clock.
#include <QDate>
#include <QDateTime>
#include <optional>

namespace zv {

class Clock {
public:
    static QDateTime now();
    static QDate today() { return now().date(); }
    // Every later call of now() returns this moment, until release().
    static void fix(const QDateTime& moment);
    static void release();

private:
    static std::optional<QDateTime>& fixed();
};

}  // namespace zv
