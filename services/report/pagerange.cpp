/*
 * Turns typed range text into page numbers: "7-3" gives 3 to 7, and "5" alone gives 5 to 5.
 */
#include "pagerange.h"

#include <utility>

namespace zv {

int leadingNumber(const QString& text) {
    int i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    int n = 0;
    // Stops once n reaches 100000000, so n never passes 999999999 and cannot overflow an int.
    for (; i < text.size() && text[i].isDigit() && n < 100000000; ++i) n = n * 10 + text[i].digitValue();
    return n;
}

PageSpan parsePageScope(const QString& scope) {
    const qsizetype dash = scope.indexOf('-');
    PageSpan s;
    s.first = leadingNumber(dash < 0 ? scope : scope.left(dash));
    s.last = dash < 0 ? 0 : leadingNumber(scope.mid(dash + 1));
    if (s.first == 0) s.first = 1;
    if (s.last == 0) s.last = s.first;
    if (s.last < s.first) std::swap(s.first, s.last);
    return s;
}

}  // namespace zv
