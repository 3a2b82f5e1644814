#pragma once
// The two readings of a typed page range (the page-range panel that asks for one
// is ui/report/pagepanel.h).
#include <QString>

namespace zv {

// The numeric value of a text: leading blanks skipped, the digits that follow read;
// 0 when there are none.
int leadingNumber(const QString& text);

struct PageSpan {
    int first = 0;
    int last = 0;
};
// The report preview window's reading of "first-last": a first page of 0 becomes 1,
// a last page of 0 the first page, and a range typed backwards is turned round.
PageSpan parsePageScope(const QString& scope);

}  // namespace zv
