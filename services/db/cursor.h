#pragma once
// Cursors: typed rows in memory with a current row, filled from a declared view or
// built by a window. Every row keeps its original values and its state, so a save
// can write back exactly what changed, and a failed save loses nothing typed.
#include "../decimal.h"
#include "database.h"
#include "schema.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zv::db {

enum class RowState { Clean, Changed, New, Deleted };

struct WriteOutcome {
    bool ok = true;
    QString error;      // why the cursor could not be written
    int conflicts = 0;  // rows that were not found as they were read
};

class Cursor {
public:
    // A cursor of the caller's own fields, never written back (work and temporary cursors).
    Cursor(const QString& alias, QVector<FieldDef> fields);
    // A cursor over a declared view; call requery() to fill it.
    Cursor(const QString& alias, Database& db, const ViewDef& view, const TableDef& table);

    const QString& alias() const { return alias_; }
    const ViewDef* view() const { return view_ ? &*view_ : nullptr; }
    const TableDef* table() const { return table_ ? &*table_ : nullptr; }
    const QVector<FieldDef>& fields() const { return fields_; }
    int fieldIndex(const QString& name) const;  // -1 when absent; ignores case
    const FieldDef& field(const QString& name) const;
    bool sendsUpdates() const { return view_ && view_->sendUpdates; }

    // The view's parameter, read again by every requery.
    void setParameter(const QVariant& v) { parameter_ = v; }
    QVariant parameter() const { return parameter_; }
    // A cursor whose rows are kept elsewhere (a table of a database server): every
    // requery() empties it and has `fill` add the rows as they are stored there
    // (appendStored); `origin` names that table and the key of its rows, for the
    // save that writes them back. A fill that throws leaves the rows as they were.
    struct Origin {
        QString table;
        QString keyField;
    };
    void setOrigin(Origin origin, std::function<void(Cursor&)> fill);
    const Origin* origin() const { return originFill_ ? &origin_ : nullptr; }
    // A row as it is stored where the cursor's rows are kept: unchanged, current.
    void appendStored(QVector<QVariant> values);
    // Every row that differs from what was read (added, changed or deleted), in
    // order: its state, its values and the values it was read with.
    struct Change {
        RowState state;
        QVector<QVariant> values, original;
    };
    QVector<Change> changes() const;
    // Reloads the rows from the base table; buffered changes are discarded.
    void requery();

    // Navigation over the rows that are not deleted. After moving before the first
    // row, bof() is true and the first row is current; after moving past the last,
    // eof() is true and no row is current.
    int count() const;  // rows not deleted
    int recno() const;  // 1-based position among all rows; count+1 at end of file
    bool bof() const { return bof_; }
    bool eof() const;
    void goTop();
    void goBottom();
    void skip(int n = 1);
    bool go(int recno);  // false when that row is deleted or out of range
    // Moves to the first row for which pred is true; eof() when none.
    bool locate(const std::function<bool(const Cursor&)>& pred);

    // A work cursor read forward a batch at a time, holding one batch: `next`
    // appends to the emptied cursor the batch after the one it gave before, or the
    // first batch when `fromStart`, and returns how many rows it appended (none:
    // no more); count() is `total`, and no batch is asked for once the rows read
    // make it up. Read from goTop() on with skip(), the cursor passes every row, and
    // recno() counts from the first; a move back reaches no further than the batch
    // held, and goTop() reads from the first batch again unless that one is held.
    void streamRows(std::function<int(Cursor&, bool fromStart)> next, int total);

    QVariant value(int field) const;
    QVariant value(const QString& field) const;
    QString text(const QString& field) const { return value(field).toString(); }
    Decimal decimal(const QString& field) const;
    // A number field's whole part (towards zero); other fields as their text reads.
    qint64 integer(const QString& field) const;
    QDate date(const QString& field) const { return value(field).toDate(); }
    bool flag(const QString& field) const { return value(field).toBool(); }
    // Sets a field of the current row; throws FieldError when the value does not fit
    // (the row keeps its old value).
    void setValue(const QString& field, const QVariant& v);
    void setValue(int field, const QVariant& v);
    QVariant originalValue(const QString& field) const;
    // The base table's record number of the current row; 0 for a new row or none.
    qint64 recordNumber() const;
    // The stored version of the current row as it was read (0 for a new row or none);
    // setReadVersion() is for the save that moved it on.
    qint64 readVersion() const;
    void setReadVersion(qint64 version);
    // Fills the cursor with the one stored row of that record number (no rows when
    // it is gone), whatever rows the view selects.
    void readRecord(qint64 recno);

    void append();  // a new row of empty values, made current
    // A new row of these values, made current, as append() and setValue() of each
    // field would leave it; the values were read from a column of the field's type
    // (Statement::columnAs), so the checks for typed input are skipped.
    void appendRead(QVector<QVariant> values);
    void deleteRow();        // current row; the next row becomes current
    void revertRow();        // current row back to what was read
    void revertAll();        // every row back to what was read
    void clear();            // no rows at all (zap of a work cursor)
    RowState state() const;  // of the current row
    bool hasChanges() const;
    // A row read from the table is changed or deleted (new rows do not count).
    bool hasStoredChanges() const;
    QVector<int> changedFields() const;  // of the current row

    // Writes the buffered changes inside the caller's open transaction. Every update
    // and delete addresses the one row it read by its record number; a forced write
    // overwrites it, an unforced one also matches the old values of the key fields
    // and the changed fields, or of every field with `wholeRecord` (a register's one
    // record: any change another workstation made since the read is a conflict).
    // A statement that changes any count of rows but one is a conflict.
    WriteOutcome write(Database& db, bool forced, bool wholeRecord = false);
    // After the transaction committed: what was written becomes what was read.
    void acceptWrite();
    // After the transaction rolled back: forgets the record numbers of the
    // rows the failed write inserted, keeping the rows.
    void discardWrite();

private:
    struct Row {
        QVector<QVariant> values;
        QVector<QVariant> original;
        qint64 recno = 0;         // the base table's record number, 0 for new rows
        qint64 version = 0;       // the row's stored version when it was read
        qint64 pendingRecno = 0;  // record number of an insert not yet committed
        RowState state = RowState::Clean;
        // The fields set since the row was read or written (bit k for field k, the
        // last bit for every field from it on): only these can differ from `original`.
        quint64 touched = 0;
    };
    static constexpr int kTouchBits = 64;
    static quint64 touchBit(int field) { return quint64(1) << std::min(field, kTouchBits - 1); }
    // Calls `each` with every field of `r` set since it was read, in field order.
    template <class F>
    void forTouched(const Row& r, F&& each) const;
    // The fields of `r` whose value differs from the one read, into `out` (emptied first).
    void changedOf(const Row& r, QVector<int>& out) const;
    Row* current();
    const Row* current() const;
    int firstVisible() const;
    int lastVisible() const;
    QString selectSql() const;
    void fill(Statement& s);
    Row newRow() const;
    // The rows that may differ from what was read (every row not clean lies in
    // [dirtyLo_, dirtyHi_)), so that a save of one document in a cursor of all of
    // them looks at the rows it changed, not at every row held.
    int dirtyLo_ = 0, dirtyHi_ = 0;
    bool dirtyEmpty() const { return dirtyLo_ >= dirtyHi_; }
    void markDirty(int row);
    void rowRemoved(int row);
    void clearRows();
    template <class F>
    void forDirty(F&& each);
    template <class F>
    void forDirty(F&& each) const;

    QString alias_;
    QVector<FieldDef> fields_;
    QHash<QString, int> index_;
    Database* db_ = nullptr;
    std::optional<ViewDef> view_;
    std::optional<TableDef> table_;
    QVariant parameter_;
    QVector<Row> rows_;
    mutable QVector<QVariant> emptyRow_;  // what newRow() shares
    // Read a batch at a time (streamRows): the rows before the batch held, and
    // whether the last batch was read.
    Origin origin_;
    std::function<void(Cursor&)> originFill_;
    std::function<int(Cursor&, bool)> stream_;
    int streamTotal_ = 0;
    int base_ = 0;
    bool streamDone_ = false;
    bool nextBatch();
    int pos_ = 0;  // index into rows_; rows_.size() at end of file
    bool bof_ = true;
};

// A save of several cursors in one transaction.
struct SaveItem {
    Cursor* cursor;
    bool forced;
    bool wholeRecord = false;  // unforced: every field's old value must still be stored
};

struct SaveResult {
    bool ok = false;
    QVector<bool> cursorOk;  // one per item, in order
    QStringList errors;
    // "1" or "0" per item.
    QString code() const;
};

// Writes every item inside one write transaction, then runs `postings` (relative
// updates of balances and stock) in it too. When anything fails, everything is
// rolled back and every cursor keeps its buffered changes.
SaveResult saveCursors(Database& db, const QVector<SaveItem>& items, const std::function<void(Database&)>& postings = {});

// A named set of cursors owned by a window, with one selected.
class DataSession {
public:
    explicit DataSession(const QString& name, Database* db = nullptr) : name_(name), db_(db) {}
    const QString& name() const { return name_; }
    Database* database() const { return db_; }

    // Opens a declared view under its own name or an alias, fills it (unless it is
    // opened empty by its family) and selects it.
    Cursor& openView(const QString& viewName, const QString& alias = {}, bool fill = true);
    Cursor& add(std::unique_ptr<Cursor> c);
    Cursor* cursor(const QString& alias) const;
    Cursor& at(const QString& alias) const;  // throws SchemaError when absent
    void close(const QString& alias);
    void closeAll();
    bool select(const QString& alias);
    Cursor* selected() const { return cursor(selected_); }
    QString selectedAlias() const { return selected_; }
    QStringList aliases() const;

    // Restores the selected cursor when it goes out of scope.
    class SelectGuard {
    public:
        explicit SelectGuard(DataSession& s) : s_(s), alias_(s.selectedAlias()) {}
        ~SelectGuard() { s_.select(alias_); }

    private:
        DataSession& s_;
        QString alias_;
    };

private:
    QString name_;
    Database* db_;
    std::vector<std::unique_ptr<Cursor>> cursors_;
    QString selected_;
};

}  // namespace zv::db
