#include "entries.h"

namespace zv::cashbook {

bool keepCashLine(db::Cursor& lines) {
    return !lines.decimal("line_no").isZero() && !lines.text("itemno").trimmed().isEmpty();
}

EntryTotals entryTotals(db::Cursor& lines) {
    EntryTotals t;
    for (lines.goTop(); !lines.eof(); lines.skip()) {
        t.tpricea += lines.decimal("tpricea");
        t.tpriceb += lines.decimal("tpriceb");
    }
    lines.goTop();
    return t;
}

}  // namespace zv::cashbook
