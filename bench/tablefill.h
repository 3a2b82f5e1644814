#pragma once
// Filling the benchmarks' tables fast: one transaction and one prepared insert for
// a run of rows, each row's values made from its number; and a table grown from one
// size to the next, so that the cases of several sizes share their rows.
#include "services/db/database.h"

#include <QStringList>
#include <QVariantList>

#include <functional>

namespace zv::bench {

// Rows `from` .. `to` - 1 inserted into `table` (a qualified name), row i's values
// of `columns` being `row(i)`.
inline void insertRows(db::Database& db, const QString& table, const QStringList& columns, int from, int to,
                       const std::function<QVariantList(int)>& row) {
    if (from >= to) return;
    QStringList marks;
    for (qsizetype k = 0; k < columns.size(); ++k) marks << "?";
    db::Transaction t(db);
    db::Statement s = db.prepare(QString("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(", "), marks.join(", ")));
    for (int i = from; i < to; ++i) {
        s.bindAll(row(i));
        s.step();
        s.reset();
    }
    t.commit();
}

// A table that only grows: growTo(n) adds the rows it lacks up to n.
class GrowingTable {
public:
    GrowingTable(QString table, QStringList columns, std::function<QVariantList(int)> row)
        : table_(std::move(table)), columns_(std::move(columns)), row_(std::move(row)) {}
    void growTo(db::Database& db, int n) {
        if (n <= rows_) return;
        insertRows(db, table_, columns_, rows_, n, row_);
        rows_ = n;
    }
    int rows() const { return rows_; }

private:
    QString table_;
    QStringList columns_;
    std::function<QVariantList(int)> row_;
    int rows_ = 0;
};

}  // namespace zv::bench
