// Writes batch after batch until it is killed; see crashmodel.h for what one commit holds.
// Usage: zv_crash_child <program folder>. Prints "ready" once the cursors are open,
// then the number of each batch whose commit has returned.
#include "services/db/cursor.h"
#include "tests/services/crash/crashmodel.h"

#include <cstdio>

using namespace zv::db;
namespace ct = zv::crashtest;

namespace {

void appendRow(Cursor& c, const QVariantList& values) {
    c.append();
    for (int i = 0; i < values.size(); ++i) c.setValue(i, values[i]);
}

bool seekBatch(Cursor& c, qint64 b) {
    return c.locate([b](const Cursor& r) { return r.integer("batchno") == b; });
}

// One commit: batch b in, batch b - kKept out, two slots and the counter moved on.
SaveResult commitBatch(Database& db, DataSession& s, qint64 b) {
    Cursor& heads = s.at("chead_v");
    Cursor& lines = s.at("cline_v");
    Cursor& slotRows = s.at("cslot_v");
    appendRow(heads, ct::headOf(b));
    for (int l = 1; l <= ct::lineCount(b); ++l) appendRow(lines, ct::lineOf(b, l));
    if (seekBatch(heads, b - ct::kKept)) heads.deleteRow();
    while (seekBatch(lines, b - ct::kKept)) lines.deleteRow();
    auto seekSlot = [&](int slot) {
        if (!slotRows.locate([slot](const Cursor& r) { return r.integer("slot") == slot; })) throw SchemaError("no slot row");
    };
    seekSlot(ct::stampSlot(b));
    slotRows.setValue("batchno", b);
    seekSlot(ct::hitSlot(b));
    slotRows.setValue("hits", slotRows.integer("hits") + 1);

    const FieldDef& total = Catalog::global().table("ccount")->field("total");
    auto postings = [&](Database& d) {
        d.exec("UPDATE cr.ccount SET lastbatch = lastbatch + 1, total = total + ?",
               {total.toStorage(QVariant::fromValue(ct::totalOf(b)))});
        if (d.changes() != 1) throw SchemaError("no counter row");
    };
    // Unforced writes find rows by key and old values, forced ones by record number.
    return saveCursors(db, {{&heads, false}, {&lines, true}, {&slotRows, false}}, postings);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <program folder>\n", argv[0]);
        return 64;
    }
    try {
        auto db = Database::open(QString::fromLocal8Bit(argv[1]));
        for (const auto& def : ct::databases()) Catalog::global().add(def);
        DataSession s("crash", db.get());
        for (const char* v : {"chead_v", "cline_v", "cslot_v"}) s.openView(v);
        qint64 b = db->scalar("SELECT lastbatch FROM cr.ccount").toLongLong();
        std::puts("ready");
        std::fflush(stdout);
        for (;;) {
            SaveResult r = commitBatch(*db, s, ++b);
            if (!r.ok) {
                std::fprintf(stderr, "batch %lld: %s\n", static_cast<long long>(b), qPrintable(r.errors.join("; ")));
                return 2;
            }
            std::printf("%lld\n", static_cast<long long>(b));
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    }
}
