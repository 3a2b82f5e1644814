/*
 * Finds account and customer names by code through one helper, and sums an entry's lines by
 * walking the caller's own cursor, which moves it.
 */
#include "entries.h"

#include "services/runtime.h"

namespace zv::cashbook {

namespace {

QString nameOf(const char* sql, const QString& code) {
    const QString c = code.trimmed();
    db::Database* d = Runtime::instance().database();
    if (c.isEmpty() || !d) return {};
    db::Statement& s = d->cached(sql);
    s.bind(1, c);
    // The name is taken before the reset, which frees the cached statement for the next lookup
    // with the same SQL.
    const QString name = s.step() ? s.column(0).toString() : QString();
    s.reset();
    return name;
}

}  // namespace

QString accountName(const QString& itemno) {
    return nameOf("SELECT itemname FROM rc.costi WHERE itemno = ?1 ORDER BY _recno LIMIT 1", itemno);
}

QString customerName(const QString& ctmno) {
    return nameOf("SELECT ctmname FROM st.ctm WHERE ctmno = ?1 ORDER BY _recno LIMIT 1", ctmno);
}

bool keepCashLine(db::Cursor& lines) { return !lines.decimal("line_no").isZero() && !lines.text("itemno").trimmed().isEmpty(); }

EntryTotals entryTotals(db::Cursor& lines) {
    EntryTotals t;
    for (lines.goTop(); !lines.eof(); lines.skip()) {
        t.tpricea += lines.decimal("tpricea");
        t.tpriceb += lines.decimal("tpriceb");
    }
    // Callers are left on the first line; one that needs its former row must note it before
    // calling.
    lines.goTop();
    return t;
}

}  // namespace zv::cashbook
