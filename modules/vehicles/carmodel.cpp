/*
 * Brings the brand's lines and the simple attribute lists into shape for the save by changing the
 * cursors in place. Unusable rows go first, so they are neither stamped nor counted. Only
 * saveCarModel commits as well; the other two leave that to their caller.
 */
#include "carmodel.h"

#include "lines.h"

namespace zv::vehicles {

void prepareCarModelSave(db::Cursor& header, db::Cursor& lines, const StampOptions& options) {
    dropLines(lines, [](const db::Cursor& l) {
        const bool described = !l.text("cartype").isEmpty() || !l.text("carsize").isEmpty() || !l.text("carcap").isEmpty();
        return l.decimal("line_no").isZero() || !described;
    });
    stampLines(lines, {{"mtradeno", header.value("mtradeno")},
                       {"carbrand", header.value("carbrand")},
                       {"ecarbrand", header.value("ecarbrand")}});
    renumberLines(lines);
    if (options.stampToday) header.setValue("datadate", options.today);
}

db::SaveResult saveCarModel(db::Database& db, db::Cursor& header, db::Cursor& lines, const StampOptions& options) {
    prepareCarModelSave(header, lines, options);
    return db::saveCursors(db, {{&header, true}, {&lines, true}});
}

void prepareAttributeListSave(db::Cursor& list) {
    // The code field of each list; only the vehicle kinds carry an inspection rule.
    static const struct {
        const char* table;
        const char* code;
    } lists[] = {{"carkind", "ckdno"}, {"colortype", "colorno"}, {"caroil", "oilno"}};
    const QString table = list.table() ? list.table()->name : QString();
    for (const auto& l : lists) {
        if (table != QLatin1String(l.table)) continue;
        dropLines(list, [&](const db::Cursor& row) { return row.text(l.code).isEmpty(); });
        // Lists without the rule field are finished once their blank codes are gone.
        if (list.fieldIndex("carchktype") < 0) return;
        for (list.goTop(); !list.eof(); list.skip()) {
            const qint64 rule = list.integer("carchktype");
            if (rule < 0 || rule > 3) list.setValue("carchktype", 0);
        }
        return;
    }
    // A cursor without a table has an empty name here, matches no list and ends up here too, with
    // its rows untouched.
    throw db::SchemaError("no list rules for " + table);
}

}  // namespace zv::vehicles
