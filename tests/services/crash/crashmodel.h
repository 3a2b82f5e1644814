#pragma once
// The data the crash child writes, shared by the child and the test that checks it.
// Commit n writes batch n and only batch n: its header in st, its lines in rc, its
// slot in ga and the counter in cr, and removes batch n - kKept. Every value is a
// function of the batch number, so the whole state after n commits is known from n
// alone, and a torn commit shows as a difference somewhere.
#include "services/db/schema.h"
#include "services/decimal.h"

#include <QDate>
#include <QVariantList>
#include <QVector>

#include <algorithm>

namespace zv::crashtest {

using db::C;
using db::D;
using db::I;
using db::N;

inline constexpr int kKept = 8;  // batches kept; older ones are deleted by later commits
// ga rows updated in place: commit b stamps slot b % kSlots with b and counts a hit
// on the next slot, so one save updates two rows on different fields.
inline constexpr int kSlots = 4;

inline db::ViewDef editView(const QString& name, const QString& table, const QStringList& keys) {
    return {name, db::ViewFamily::Edit, table, {}, db::ViewRows::All, {}, {}, keys, keys, true, {}};
}

inline QVector<db::DatabaseDef> databases() {
    return {
        {"st",
         {{"st",
           "chead",
           {I("batchno"), C("ref", 12), N("total", 14, 4), D("bdate"), I("nlines")},
           {{"cheadn", "batchno", {"batchno"}, true}}}},
         {editView("chead_v", "chead", {"batchno"})}},
        {"rc",
         {{"rc",
           "cline",
           {I("batchno"), I("lineno"), C("item", 10), N("qty", 14, 4)},
           {{"clinen", "STR(batchno)+STR(lineno)", {"batchno", "lineno"}, true}}}},
         {editView("cline_v", "cline", {"batchno", "lineno"})}},
        {"ga", {{"ga", "cslot", {I("slot"), I("batchno"), I("hits")}, {}}}, {editView("cslot_v", "cslot", {"slot"})}},
        {"cr", {{"cr", "ccount", {I("lastbatch"), N("total", 16, 4)}, {}}}, {editView("ccount_v", "ccount", {"lastbatch"})}},
    };
}

inline int stampSlot(qint64 b) { return int(b % kSlots); }
inline int hitSlot(qint64 b) { return int((b + 1) % kSlots); }

inline int lineCount(qint64 b) { return int(b % 3) + 1; }

// Quantities of both signs and every digit, never too wide for N(14,4).
inline Decimal qtyOf(qint64 b, int line) { return Decimal::fromUnits((b * 7919 + line * 104729) % 9000000 - 2000000, 4); }

inline Decimal totalOf(qint64 b) {
    Decimal t = Decimal::fromUnits(0, 4);
    for (int l = 1; l <= lineCount(b); ++l) t += qtyOf(b, l);
    return t;
}

inline QVariantList headOf(qint64 b) {
    return {b, QString("B%1").arg(b, 6, 10, QChar('0')), QVariant::fromValue(totalOf(b)), QDate(2024, 1, 1).addDays(b % 3650),
            lineCount(b)};
}

// A Chinese name checks that the Big5 width and the collation come back whole.
inline QVariantList lineOf(qint64 b, int line) {
    return {b, line, QString("車%1-%2").arg(b % 1000).arg(line), QVariant::fromValue(qtyOf(b, line))};
}

inline qint64 firstKept(qint64 n) { return std::max<qint64>(1, n - kKept + 1); }

// Rows of each table, in key order, after n commits.
inline QVector<QVariantList> headsAfter(qint64 n) {
    QVector<QVariantList> r;
    for (qint64 b = firstKept(n); b <= n; ++b) r << headOf(b);
    return r;
}

inline QVector<QVariantList> linesAfter(qint64 n) {
    QVector<QVariantList> r;
    for (qint64 b = firstKept(n); b <= n; ++b)
        for (int l = 1; l <= lineCount(b); ++l) r << lineOf(b, l);
    return r;
}

inline QVector<QVariantList> slotsAfter(qint64 n) {
    QVector<QVariantList> r;
    for (int s = 0; s < kSlots; ++s) {
        qint64 last = n - ((n - s) % kSlots + kSlots) % kSlots;  // the latest batch of this slot
        qint64 hits = 0;
        for (qint64 b = 1; b <= n; ++b) hits += hitSlot(b) == s;
        r << QVariantList{s, last > 0 ? last : 0, hits};
    }
    return r;
}

inline QVector<QVariantList> countersAfter(qint64 n) {
    Decimal t = Decimal::fromUnits(0, 4);
    for (qint64 b = 1; b <= n; ++b) t += totalOf(b);
    return {{n, QVariant::fromValue(t)}};
}

}  // namespace zv::crashtest
