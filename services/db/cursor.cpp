/*
 * Holds rows in memory with a current position, lets them be edited there and writes the changes
 * back to their table. Each row keeps its values beside those it was read with; its state, its
 * touched bits and the cursor's dirty range narrow down what a save must compare. Saving takes two
 * steps: write sends the statements but leaves the row states alone, then acceptWrite makes the
 * rows clean after the commit, or discardWrite drops the pending record numbers. saveCursors does
 * this for several cursors in one transaction, and DataSession owns the open cursors and remembers
 * the selected one.
 */
#include "cursor.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>

namespace zv::db {

// ---------------------------------------------------------------- Cursor

Cursor::Cursor(const QString& alias, QVector<FieldDef> fields) : alias_(alias.toLower()), fields_(std::move(fields)) {
    for (int i = 0; i < fields_.size(); ++i) index_.insert(fields_[i].name.toLower(), i);
    pos_ = 0;
}

Cursor::Cursor(const QString& alias, Database& db, const ViewDef& view, const TableDef& table)
    : alias_(alias.toLower()), db_(&db), view_(view), table_(table) {
    // A view that names no fields takes all those of its table, in the table's order.
    if (view.fields.isEmpty()) {
        fields_ = table.fields;
    } else {
        for (const auto& f : view.fields) fields_ << table.field(f);
    }
    for (int i = 0; i < fields_.size(); ++i) index_.insert(fields_[i].name.toLower(), i);
}

int Cursor::fieldIndex(const QString& name) const { return index_.value(name.toLower(), -1); }

const FieldDef& Cursor::field(const QString& name) const {
    int i = fieldIndex(name);
    if (i < 0) throw SchemaError(QString("cursor %1 has no field %2").arg(alias_, name));
    return fields_[i];
}

Cursor::Row Cursor::newRow() const {
    // Every new row starts from one shared list of empty values, copied only when a
    // row's values change, so that a cursor of rows read in (appendRead) holds each
    // row's values once.
    if (emptyRow_.size() != fields_.size()) {
        emptyRow_.clear();
        emptyRow_.reserve(fields_.size());
        for (const auto& f : fields_) emptyRow_ << f.emptyValue();
    }
    Row r;
    r.values = emptyRow_;
    r.original = emptyRow_;
    r.state = RowState::New;
    return r;
}

void Cursor::markDirty(int row) {
    // The range is half open: marking row 3 and then row 7 gives [3, 8). The clean rows between
    // them are passed over by their state, so a range that is too wide costs time only.
    if (dirtyEmpty()) {
        dirtyLo_ = row;
        dirtyHi_ = row + 1;
    } else {
        dirtyLo_ = std::min(dirtyLo_, row);
        dirtyHi_ = std::max(dirtyHi_, row + 1);
    }
}

void Cursor::rowRemoved(int row) {
    if (dirtyEmpty()) return;
    // Keeps the range on the same rows after the later ones move down. From [2, 5), removing row 1
    // gives [1, 4), removing row 3 gives [2, 4), and removing row 6 changes nothing.
    if (row < dirtyLo_) --dirtyLo_;
    if (row < dirtyHi_) --dirtyHi_;
    if (dirtyEmpty()) dirtyLo_ = dirtyHi_ = 0;
}

void Cursor::clearRows() {
    rows_.clear();
    dirtyLo_ = dirtyHi_ = 0;
}

template <class F>
void Cursor::forDirty(F&& each) {
    for (int i = dirtyLo_, end = std::min(dirtyHi_, int(rows_.size())); i < end; ++i)
        if (rows_[i].state != RowState::Clean) each(rows_[i]);
}

template <class F>
void Cursor::forDirty(F&& each) const {
    for (int i = dirtyLo_, end = std::min(dirtyHi_, int(rows_.size())); i < end; ++i)
        if (rows_[i].state != RowState::Clean) each(rows_[i]);
}

QString Cursor::selectSql() const {
    QStringList cols;
    // fill reads by position: the record number is column 0, the fields are 1 to n and the version
    // is n + 1. A change of order here needs the same change there and in readRecord.
    cols << kRecnoColumn;
    for (const auto& f : fields_) cols << f.name;
    cols << kVersionColumn;
    QString sql = QString("SELECT %1 FROM %2").arg(cols.join(", "), table_->qualifiedName());
    QStringList where;
    switch (view_->rows) {
    case ViewRows::All: break;
    case ViewRows::KeyEquals: where << view_->paramField + " = ?1"; break;
    case ViewRows::KeyAtLeast: where << view_->paramField + " >= ?1"; break;
    // A condition that is false for every row: the statement stays valid and returns nothing.
    case ViewRows::None: where << "0"; break;
    }
    // The brackets keep an OR inside the view's condition from undoing the key condition joined to
    // it by AND.
    if (!view_->where.isEmpty()) where << "(" + view_->where + ")";
    if (!where.isEmpty()) sql += " WHERE " + where.join(" AND ");
    QStringList order = view_->order;
    // The record number comes last to settle ties, so rows equal in the view's order come back in
    // the same order at every read.
    order << kRecnoColumn;
    sql += " ORDER BY " + order.join(", ");
    return sql;
}

void Cursor::setOrigin(Origin origin, std::function<void(Cursor&)> fill) {
    origin_ = std::move(origin);
    originFill_ = std::move(fill);
}

void Cursor::appendStored(QVector<QVariant> values) {
    appendRead(std::move(values));
    Row& r = rows_.back();
    r.original = r.values;
    r.state = RowState::Clean;
    r.touched = 0;
    // The row just added is clean: the range ends before it.
    if (dirtyHi_ == rows_.size()) --dirtyHi_;
    // In a cursor otherwise clean, adding row 5 makes the range [5, 6), then [5, 5), which is put
    // back to zero. With row 2 changed before, it ends as [2, 5).
    if (dirtyEmpty()) dirtyLo_ = dirtyHi_ = 0;
}

QVector<Cursor::Change> Cursor::changes() const {
    QVector<Change> out;
    QVector<int> changed;
    forDirty([&](const Row& r) {
        if (r.state == RowState::Changed) {
            // A changed row is reported only if a field really differs from what was read; new and
            // deleted rows are always reported.
            changedOf(r, changed);
            if (changed.isEmpty()) return;
        }
        out.push_back({r.state, r.values, r.original});
    });
    return out;
}

void Cursor::requery() {
    if (originFill_) {
        // A fill that fails leaves the rows and the position as they were.
        QVector<Row> kept = std::move(rows_);
        const int keptPos = pos_;
        const bool keptBof = bof_;
        const std::pair keptDirty{dirtyLo_, dirtyHi_};
        clearRows();
        goTop();
        try {
            originFill_(*this);
        } catch (...) {
            rows_ = std::move(kept);
            std::tie(dirtyLo_, dirtyHi_) = keptDirty;
            pos_ = keptPos;
            bof_ = keptBof;
            throw;
        }
        // Adding a row moves the position to it, so after the fill the cursor has to be brought
        // back to its first row.
        goTop();
        return;
    }
    if (!view_ || !db_) {
        clearRows();
        goTop();
        return;
    }
    // The statement is a cached one, so fill resets it on every way out before it is used again.
    Statement& s = db_->cached(selectSql());
    if (view_->rows == ViewRows::KeyEquals || view_->rows == ViewRows::KeyAtLeast) {
        const FieldDef& pf = table_->field(view_->paramField);
        QVariant p = parameter_;
        try {
            p = pf.toStorage(pf.normalize(parameter_));
        } catch (const FieldError&) {
            // A typed value wider than the key still selects by its text.
            p = parameter_.toString();
        }
        s.bind(1, p);
    }
    fill(s);
}

// Fills the rows from a bound statement whose columns are the record number,
// then the cursor's fields and the version, and goes to the first row. The values are read into the
// storage of the rows held, row by row, so a requery allocates no new rows.
void Cursor::fill(Statement& s) {
    const int n = fields_.size();
    // A read refused at its start (a busy database) leaves the rows and the
    // position as they were; once the first step is through, the statement holds
    // its read lock to the end.
    bool more;
    try {
        more = s.step();
    } catch (...) {
        s.reset();
        throw;
    }
    int read = 0;
    try {
        for (; more; more = s.step(), ++read) {
            // Rows already held are used again, and new ones are added only when the read goes
            // past them.
            if (read == rows_.size()) rows_.emplace_back();
            Row& r = rows_[read];
            r.original = QVector<QVariant>();  // the values' storage is then the row's own
            r.values.resize(n);
            QVariant* values = r.values.data();
            for (int i = 0; i < n; ++i) values[i] = s.columnAs(i + 1, fields_[i]);
            // Both lists share one storage until a value is set; only then are the row's values
            // copied.
            r.original = r.values;
            r.recno = s.columnInt(0);
            r.version = s.columnInt(n + 1);
            r.pendingRecno = 0;
            r.state = RowState::Clean;
            r.touched = 0;
        }
    } catch (...) {
        // A read that fails part-way leaves no rows rather than some.
        s.reset();
        clearRows();
        goTop();
        throw;
    }
    s.reset();
    // Drops what is left of a longer earlier read: with 10 rows held and 7 read, the last 3 go.
    rows_.resize(read);
    dirtyLo_ = dirtyHi_ = 0;  // every row as it was read
    goTop();
}

int Cursor::count() const {
    // A streamed cursor holds only one batch, so it reports the total it was given. Otherwise rows
    // marked deleted are not counted.
    if (stream_) return streamTotal_;
    int n = 0;
    for (const auto& r : rows_)
        if (r.state != RowState::Deleted) ++n;
    return n;
}

// Counted from 1 over the whole list, deleted rows included: with 200 rows in earlier batches and
// position 4 in this one, it is 205. It is the place in the cursor, not the stored record number,
// which recordNumber gives.
int Cursor::recno() const { return base_ + pos_ + 1; }
bool Cursor::eof() const { return pos_ >= rows_.size(); }

int Cursor::firstVisible() const {
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].state != RowState::Deleted) return i;
    return -1;
}

int Cursor::lastVisible() const {
    for (int i = rows_.size() - 1; i >= 0; --i)
        if (rows_[i].state != RowState::Deleted) return i;
    return -1;
}

void Cursor::goTop() {
    // Once a stream has gone past its first batch, that batch is no longer held and must be read
    // again from the start.
    if (stream_ && base_ > 0) {
        clearRows();
        base_ = 0;
        streamDone_ = stream_(*this, true) == 0;
    }
    int f = firstVisible();
    // With no visible row the position goes past the end and bof_ is set too, so an empty cursor
    // is at both ends at once.
    pos_ = f < 0 ? rows_.size() : f;
    bof_ = f < 0;
}

void Cursor::goBottom() {
    int l = lastVisible();
    pos_ = l < 0 ? rows_.size() : l;
    bof_ = l < 0;
}

void Cursor::skip(int n) {
    if (n >= 0) {
        bof_ = false;
        int i = pos_;
        while (n > 0 && i < rows_.size()) {
            ++i;
            while (i < rows_.size() && rows_[i].state == RowState::Deleted) ++i;
            // At the end of a batch the next one takes its place and the walk goes on at its row
            // 0. Without a next batch the position is past the last row, which is end of file.
            if (i >= rows_.size()) i = nextBatch() ? 0 : int(rows_.size());
            --n;
        }
        pos_ = i;
        return;
    }
    // From the end of file, one step back lands on the last visible row.
    int i = eof() ? rows_.size() : pos_;
    while (n < 0) {
        int j = i - 1;
        while (j >= 0 && rows_[j].state == RowState::Deleted) --j;
        if (j < 0) {
            goTop();
            // Set after goTop, which clears the flag whenever it finds a row.
            bof_ = true;
            return;
        }
        i = j;
        ++n;
    }
    pos_ = i;
    bof_ = false;
}

bool Cursor::go(int recno) {
    int i = recno - 1 - base_;
    // A number outside the rows held, or of a deleted row, leaves the position where it was.
    if (i < 0 || i >= rows_.size() || rows_[i].state == RowState::Deleted) return false;
    pos_ = i;
    bof_ = false;
    return true;
}

bool Cursor::locate(const std::function<bool(const Cursor&)>& pred) {
    // Stops on the first row that matches, so the caller can read it there; without a match the
    // cursor is left at the end of file.
    for (goTop(); !eof(); skip())
        if (pred(*this)) return true;
    return false;
}

// The pointer holds only until rows are added, removed or read again, as these may move the
// storage.
Cursor::Row* Cursor::current() { return eof() ? nullptr : &rows_[pos_]; }
const Cursor::Row* Cursor::current() const { return eof() ? nullptr : &rows_[pos_]; }

QVariant Cursor::value(int field) const {
    if (field < 0 || field >= fields_.size()) throw SchemaError(QString("cursor %1: no field %2").arg(alias_).arg(field));
    const Row* r = current();
    // Without a current row a read gives the field's empty value rather than an error, while
    // setValue throws in that case.
    return r ? r->values[field] : fields_[field].emptyValue();
}

QVariant Cursor::value(const QString& f) const {
    int i = fieldIndex(f);
    if (i < 0) throw SchemaError(QString("cursor %1 has no field %2").arg(alias_, f));
    return value(i);
}

qint64 Cursor::integer(const QString& f) const {
    const QVariant v = value(f);
    // A decimal is converted through its own type, since it is held in the QVariant as a Decimal
    // and not as a plain number.
    if (v.metaType() == QMetaType::fromType<Decimal>()) return v.value<Decimal>().toInt64();
    return v.toLongLong();
}

Decimal Cursor::decimal(const QString& f) const {
    QVariant v = value(f);
    if (v.metaType() == QMetaType::fromType<Decimal>()) return v.value<Decimal>();
    return Decimal(v.toLongLong());
}

QVariant Cursor::originalValue(const QString& f) const {
    int i = fieldIndex(f);
    if (i < 0) throw SchemaError(QString("cursor %1 has no field %2").arg(alias_, f));
    const Row* r = current();
    return r ? r->original[i] : fields_[i].emptyValue();
}

qint64 Cursor::recordNumber() const {
    const Row* r = current();
    return r ? r->recno : 0;
}

qint64 Cursor::readVersion() const {
    const Row* r = current();
    return r ? r->version : 0;
}

void Cursor::setReadVersion(qint64 version) {
    // Neither the row's state nor the dirty range changes, so a new version alone causes no write.
    if (Row* r = current()) r->version = version;
}

void Cursor::readRecord(qint64 recno) {
    // Emptied first, so that after a failed read no other record is taken for the one asked for. A
    // record that no longer exists leaves the cursor empty.
    clearRows();
    if (!view_ || !db_) {
        goTop();
        return;
    }
    QStringList cols{kRecnoColumn};
    for (const auto& f : fields_) cols << f.name;
    cols << kVersionColumn;
    Statement& s =
        db_->cached(QString("SELECT %1 FROM %2 WHERE %3 = ?").arg(cols.join(", "), table_->qualifiedName(), kRecnoColumn));
    s.bind(1, recno);
    fill(s);
}

void Cursor::setValue(const QString& f, const QVariant& v) {
    int i = fieldIndex(f);
    if (i < 0) throw SchemaError(QString("cursor %1 has no field %2").arg(alias_, f));
    setValue(i, v);
}

void Cursor::setValue(int i, const QVariant& v) {
    Row* r = current();
    if (!r) throw FieldError(QString("%1: 沒有目前的記錄").arg(alias_));
    // Normalized before anything is stored: a value the field refuses throws here and leaves the
    // row as it was.
    QVariant nv = fields_[i].normalize(v);
    r->values[i] = std::move(nv);
    r->touched |= touchBit(i);
    if (r->state == RowState::Clean || r->state == RowState::Changed) {
        // Only this field moved: it decides unless it went back to what was read,
        // when a changed row is clean again only if every other field is too.
        bool changed = !fields_[i].equal(r->values[i], r->original[i]);
        if (!changed && r->state == RowState::Changed) {
            // One list kept for each thread, so that setting values does not allocate a list every
            // time.
            thread_local QVector<int> others;
            changedOf(*r, others);
            changed = !others.isEmpty();
        }
        r->state = changed ? RowState::Changed : RowState::Clean;
    }
    if (r->state != RowState::Clean) markDirty(pos_);
}

template <class F>
void Cursor::forTouched(const Row& r, F&& each) const {
    const int n = fields_.size();
    // Each turn takes the lowest set bit and clears it: bits 1010 give field 1, then field 3.
    for (quint64 bits = r.touched; bits;) {
        const int k = std::countr_zero(bits);
        bits &= bits - 1;
        // The last bit stands for every field from it on.
        for (int f = k, last = k == kTouchBits - 1 ? n - 1 : k; f <= last && f < n; ++f) each(f);
    }
}

void Cursor::changedOf(const Row& r, QVector<int>& out) const {
    // A touched field that went back to its old value is left out. The fields come in ascending
    // order, so write can compare two lists directly to find rows of the same shape.
    out.clear();
    forTouched(r, [&](int f) {
        if (!fields_[f].equal(r.values[f], r.original[f])) out << f;
    });
}

void Cursor::append() {
    rows_.push_back(newRow());
    markDirty(rows_.size() - 1);
    pos_ = rows_.size() - 1;
    bof_ = false;
}

void Cursor::appendRead(QVector<QVariant> values) {
    Row r = newRow();
    // A list that is too short is filled up with the fields' empty values by the loop below, and
    // one that is too long is cut.
    values.resize(fields_.size());
    for (int i = 0; i < fields_.size(); ++i)
        if (!values[i].isValid()) values[i] = r.values[i];
    r.values = std::move(values);
    rows_.push_back(std::move(r));
    markDirty(rows_.size() - 1);
    pos_ = rows_.size() - 1;
    bof_ = false;
}

void Cursor::deleteRow() {
    Row* r = current();
    if (!r) return;
    if (r->state == RowState::New) {
        // A new row was never stored, so it simply goes; the row after it moves into its place and
        // becomes the current one.
        rows_.remove(pos_);
        rowRemoved(pos_);
    } else {
        // A stored row stays in the list, hidden, because write needs its record number and old
        // values for the DELETE.
        r->state = RowState::Deleted;
        markDirty(pos_);
        ++pos_;
    }
    while (pos_ < rows_.size() && rows_[pos_].state == RowState::Deleted) ++pos_;
}

void Cursor::revertRow() {
    Row* r = current();
    if (!r) return;
    if (r->state == RowState::New) {
        rows_.remove(pos_);
        rowRemoved(pos_);
        // When the row removed was the last, the cursor goes to the last visible row instead of
        // staying past the end.
        if (eof()) goBottom();
        return;
    }
    r->values = r->original;
    r->state = RowState::Clean;
    r->touched = 0;
}

void Cursor::revertAll() {
    QVector<Row> kept;
    kept.reserve(rows_.size());
    for (auto& r : rows_) {
        // New rows are dropped, and deleted ones come back with the values they were read with.
        if (r.state == RowState::New) continue;
        r.values = r.original;
        r.state = RowState::Clean;
        r.touched = 0;
        kept.push_back(std::move(r));
    }
    const bool moved = kept.size() != rows_.size();
    rows_ = std::move(kept);
    dirtyLo_ = dirtyHi_ = 0;
    // The position is an index, so it is kept only when no row was dropped and it still stands on
    // one.
    if (moved || eof()) goTop();
}

void Cursor::clear() {
    clearRows();
    // The stream goes before goTop, which would otherwise be able to read a batch into the cursor
    // just emptied.
    stream_ = nullptr;
    base_ = 0;
    goTop();
}

void Cursor::streamRows(std::function<int(Cursor&, bool fromStart)> next, int total) {
    clearRows();
    stream_ = std::move(next);
    streamTotal_ = total;
    base_ = 0;
    // `next` appends its rows to the cursor and returns how many; 0 means there are no more.
    streamDone_ = stream_(*this, true) == 0;
    goTop();
}

// Replaces the batch held by the next one; false when there is none. Once the
// batches read make up the total, the last one stays (a list of one batch is read
// once however often it is gone through); else the cursor ends holding no rows.
bool Cursor::nextBatch() {
    // With a total of 450 in batches of 200, the first row numbers are 0, 200 and 400; at 400 the
    // 50 rows held reach the total, so nothing more is read and they stay.
    if (!stream_ || streamDone_ || base_ + int(rows_.size()) >= streamTotal_) return false;
    // Added before the rows are cleared, as their number is needed for it.
    base_ += int(rows_.size());
    clearRows();
    streamDone_ = stream_(*this, false) == 0;
    return !rows_.isEmpty();
}

RowState Cursor::state() const {
    const Row* r = current();
    return r ? r->state : RowState::Clean;
}

bool Cursor::hasChanges() const {
    bool any = false;
    forDirty([&](const Row&) { any = true; });
    return any;
}

bool Cursor::hasStoredChanges() const {
    QVector<int> changed;
    bool any = false;
    forDirty([&](const Row& r) {
        // New rows do not count here, and a changed row counts only if a field differs from what
        // was read.
        if (any || r.state == RowState::New) return;
        if (r.state == RowState::Deleted) any = true;
        else any = (changedOf(r, changed), !changed.isEmpty());
    });
    return any;
}

QVector<int> Cursor::changedFields() const {
    QVector<int> out;
    if (const Row* r = current()) changedOf(*r, out);
    return out;
}

WriteOutcome Cursor::write(Database& db, bool forced, bool wholeRecord) {
    WriteOutcome out;
    if (!sendsUpdates() || !hasChanges()) return out;
    const QString table = table_->qualifiedName();
    QVector<int> keys;
    for (const auto& k : view_->keyFields) keys << fieldIndex(k);
    // Every key field must be among the cursor's fields, because the WHERE matches it against the
    // value read.
    if (keys.contains(-1)) {
        out.ok = false;
        out.error = alias_ + ": a key field is not in the view";
        return out;
    }

    // A row's statement depends only on its state and its changed fields: the SET
    // list, and the WHERE: the record number, then (unforced) the old values of the
    // key and the changed fields, or of every field. Rows of the same shape share one
    // prepared statement, so a save of many rows builds few SQL texts.
    struct Shape {
        QVector<int> sets;   // columns written, from the row's values
        QVector<int> where;  // columns matched against the row's original values
    };
    QVector<int> everyField;
    for (int k = 0; k < fields_.size(); ++k) everyField << k;
    auto shapeOf = [&](const Row& r, const QVector<int>& changed) {
        Shape sh;
        if (r.state == RowState::New) {
            sh.sets = everyField;
            return sh;
        }
        if (r.state == RowState::Changed) sh.sets = changed;
        // A forced write matches the record number alone, so it also overwrites what others have
        // changed since the read.
        if (forced) return sh;
        if (wholeRecord) {
            sh.where = everyField;
            return sh;
        }
        // The key comes first, then the changed fields not already in it. If another user changed
        // one of these, no row matches and a conflict is counted; a change to other fields does
        // not hinder the write.
        sh.where = keys;
        for (int c : changed)
            if (!sh.where.contains(c)) sh.where << c;
        return sh;
    };
    auto sqlOf = [&](RowState state, const Shape& sh) {
        QStringList cols;
        for (int c : sh.sets) cols << fields_[c].name;
        if (state == RowState::New)
            return QString("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table, cols.join(", "), QStringList(cols.size(), "?").join(", "));
        QStringList w{QString("%1 = ?").arg(kRecnoColumn)};
        for (int c : sh.where) w << fields_[c].name + " = ?";
        if (state == RowState::Deleted) return QString("DELETE FROM %1 WHERE %2").arg(table, w.join(" AND "));
        // With key a and changed fields b and c: SET b = ?, c = ? WHERE the record number = ? AND
        // a = ? AND b = ? AND c = ?.
        return QString("UPDATE %1 SET %2 = ? WHERE %3").arg(table, cols.join(" = ?, "), w.join(" AND "));
    };
    // By state and changed fields: the shape and its prepared statement. A save has
    // few shapes (mostly one), so they are looked up in order, the last one first.
    struct Known {
        RowState state;
        QVector<int> changed;
        Shape shape;
        Statement* statement;
    };
    std::vector<Known> statements;
    size_t last = 0;
    QVector<int> ch;  // the changed fields of the row at hand, its storage kept
    try {
        // Only the rows in the dirty range can be written (a clean row holds no
        // pending record number either).
        forDirty([&](Row& r) {
            r.pendingRecno = 0;
            if (r.state == RowState::New) ch.clear();
            else changedOf(r, ch);
            if (r.state == RowState::Changed && ch.isEmpty()) return;
            auto same = [&](const Known& k) { return k.state == r.state && k.changed == ch; };
            if (last >= statements.size() || !same(statements[last])) {
                last = std::find_if(statements.begin(), statements.end(), same) - statements.begin();
                if (last == statements.size()) {
                    Shape sh = shapeOf(r, ch);
                    Statement* st = &db.cached(sqlOf(r.state, sh));
                    statements.push_back({r.state, ch, std::move(sh), st});
                }
            }
            const Shape& sh = statements[last].shape;
            Statement* s = statements[last].statement;
            int n = 0;
            // Values are bound in the order of the marks in the SQL: new values, record number,
            // old values. An insert has neither of the last two.
            for (int c : sh.sets) s->bindHeld(++n, r.values[c], fields_[c]);
            if (r.state != RowState::New) s->bindInt(++n, r.recno);
            for (int c : sh.where) s->bindHeld(++n, r.original[c], fields_[c]);
            s->step();
            s->rewind();
            if (r.state == RowState::New) {
                // Kept aside until the commit: after a rollback this number belongs to no stored
                // row.
                r.pendingRecno = db.lastInsertRowid();
            } else if (db.changes() != 1) {
                ++out.conflicts;
            }
        });
    } catch (const DbError& e) {
        // A database error ends the writing at that row. The rows keep their states, and undoing
        // what was sent before is left to the caller's transaction.
        out.ok = false;
        out.error = alias_ + ": " + e.message;
        return out;
    }
    if (out.conflicts > 0) {
        out.ok = false;
        out.error =
            QString("%1: %2 row(s) changed or removed by another user since they were read").arg(alias_).arg(out.conflicts);
    }
    return out;
}

void Cursor::acceptWrite() {
    if (!sendsUpdates()) return;
    // Without deleted rows every row stays where it is.
    bool deleted = false;
    forDirty([&](const Row& r) { deleted = deleted || r.state == RowState::Deleted; });
    if (!deleted) {
        forDirty([&](Row& r) {
            if (r.state == RowState::New) {
                r.recno = r.pendingRecno;
                r.original = r.values;
            } else {
                // The fields set into the row's own copy of what was read, so the next
                // change of the row finds its values unshared (no copy of them).
                forTouched(r, [&](int f) { r.original[f] = r.values[f]; });
            }
            r.pendingRecno = 0;
            r.state = RowState::Clean;
            r.touched = 0;
        });
        dirtyLo_ = dirtyHi_ = 0;
        return;
    }
    // Remembered by address, since removing deleted rows shifts the indexes: with row 0 deleted, a
    // cursor on row 2 ends on row 1.
    const Row* cur = current();
    int newPos = -1;
    QVector<Row> kept;
    kept.reserve(rows_.size());
    for (int i = 0; i < rows_.size(); ++i) {
        Row& r = rows_[i];
        if (r.state == RowState::Deleted) continue;
        if (r.state == RowState::New) r.recno = r.pendingRecno;
        r.pendingRecno = 0;
        r.original = r.values;
        r.state = RowState::Clean;
        r.touched = 0;
        if (&r == cur) newPos = kept.size();
        kept.push_back(std::move(r));
    }
    rows_ = std::move(kept);
    dirtyLo_ = dirtyHi_ = 0;
    if (newPos >= 0) pos_ = newPos;
    else if (eof() || pos_ >= rows_.size()) pos_ = rows_.size();
}

void Cursor::discardWrite() {
    // States and values stay, so the same changes can be saved again.
    for (auto& r : rows_) r.pendingRecno = 0;
}

// ---------------------------------------------------------------- saves

QString SaveResult::code() const {
    // One digit for each cursor in the order of the items: 110 when the third of three failed.
    QString c;
    for (bool b : cursorOk) c += b ? '1' : '0';
    return c;
}

SaveResult saveCursors(Database& db, const QVector<SaveItem>& items, const std::function<void(Database&)>& postings) {
    SaveResult r;
    r.cursorOk.fill(false, items.size());
    auto discard = [&] {
        for (const auto& it : items) it.cursor->discardWrite();
    };
    try {
        Transaction t(db);
        bool all = true;
        for (int i = 0; i < items.size(); ++i) {
            // The writing goes on after a cursor that failed, so one attempt collects the errors
            // of all of them.
            WriteOutcome o = items[i].cursor->write(db, items[i].forced, items[i].wholeRecord);
            r.cursorOk[i] = o.ok;
            if (!o.ok) {
                all = false;
                r.errors << o.error;
            }
        }
        // Postings run only when every cursor was written, inside the same transaction, so they
        // are kept or undone together with the rows.
        if (all && postings) {
            try {
                postings(db);
            } catch (const DbError& e) {
                all = false;
                r.errors << e.message;
            } catch (const FieldError& e) {
                all = false;
                r.errors << e.message;
            } catch (const SchemaError& e) {
                all = false;
                r.errors << e.message;
            } catch (const std::exception& e) {
                // Any refusal of a posting fails the save the same way.
                all = false;
                r.errors << QString::fromUtf8(e.what());
            }
        }
        // cursorOk still tells which cursors could be written, though everything is rolled back.
        // When only a posting failed, it shows each cursor as good while `ok` is not set.
        if (!all) {
            t.rollback();
            discard();
            return r;
        }
        t.commit();
    } catch (const DbError& e) {
        db.rollback();
        discard();
        r.errors << e.message;
        // An error that got this far, such as one from the commit, belongs to no single cursor, so
        // none is reported as written.
        r.cursorOk.fill(false);
        return r;
    }
    // Only after the commit do the rows become clean and new ones take their record numbers.
    for (const auto& it : items) it.cursor->acceptWrite();
    r.ok = true;
    return r;
}

// ---------------------------------------------------------------- DataSession

Cursor& DataSession::openView(const QString& viewName, const QString& alias, bool fill) {
    const Catalog& cat = Catalog::global();
    const ViewDef* v = cat.view(viewName);
    if (!v) throw SchemaError("no view " + viewName);
    const TableDef* t = cat.table(v->table);
    if (!t) throw SchemaError("no table " + v->table);
    if (!db_) throw SchemaError("data session " + name_ + " has no database");
    auto c = std::make_unique<Cursor>(alias.isEmpty() ? v->name : alias, *db_, *v, *t);
    // Read before the cursor joins the session, so a read that throws leaves a cursor already open
    // under this alias in place. A view declared without rows is not queried.
    if (fill && v->rows != ViewRows::None) c->requery();
    else c->goTop();
    return add(std::move(c));
}

Cursor& DataSession::add(std::unique_ptr<Cursor> c) {
    // An alias names one cursor at a time: the old one is destroyed, and references to it end
    // here.
    close(c->alias());
    selected_ = c->alias();
    // The session holds pointers, so a reference to a cursor stays good while others are opened.
    cursors_.push_back(std::move(c));
    return *cursors_.back();
}

Cursor* DataSession::cursor(const QString& alias) const {
    const QString a = alias.toLower();
    for (const auto& c : cursors_)
        if (c->alias() == a) return c.get();
    return nullptr;
}

Cursor& DataSession::at(const QString& alias) const {
    Cursor* c = cursor(alias);
    if (!c) throw SchemaError(QString("data session %1 has no cursor %2").arg(name_, alias));
    return *c;
}

void DataSession::close(const QString& alias) {
    const QString a = alias.toLower();
    for (size_t i = 0; i < cursors_.size(); ++i)
        if (cursors_[i]->alias() == a) {
            cursors_.erase(cursors_.begin() + i);
            break;
        }
    // Closing the selected cursor leaves none selected; no other takes its place.
    if (selected_ == a) selected_.clear();
}

void DataSession::closeAll() {
    cursors_.clear();
    selected_.clear();
}

bool DataSession::select(const QString& alias) {
    // An empty alias clears the selection and succeeds, while an unknown one returns false and
    // keeps the selection as it was.
    if (alias.isEmpty()) {
        selected_.clear();
        return true;
    }
    if (!cursor(alias)) return false;
    selected_ = alias.toLower();
    return true;
}

QStringList DataSession::aliases() const {
    QStringList r;
    for (const auto& c : cursors_) r << c->alias();
    return r;
}

}  // namespace zv::db
