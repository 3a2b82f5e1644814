#include "docsave.h"

#include "writejob.h"

#include "../env.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace zv::db {

// ---------------------------------------------------------------- SaveContext

SaveContext::SaveContext(Database& db, Cursor& header, bool removing)
    : db(db),
      header(header),
      adding(!removing && !header.eof() && header.state() == RowState::New),
      removing(removing),
      recno_(header.recordNumber()) {}

std::unique_ptr<Cursor> SaveContext::storedHeader() const {
    if (!header.view() || !header.table()) throw SchemaError(header.alias() + ": not a declared view");
    auto c = std::make_unique<Cursor>(header.alias() + "_stored", db, *header.view(), *header.table());
    c->readRecord(recno_);  // record number 0 is no row
    return c;
}

void SaveContext::confirm(const QString& question) const {
    if (!agreed_ || !agreed_->contains(question)) throw SaveQuestion(question);
}

std::unique_ptr<Cursor> SaveContext::storedLines(const Cursor& lines) const {
    const ViewDef* v = lines.view();
    if (!v || !lines.table()) throw SchemaError(lines.alias() + ": not a declared view");
    auto c = std::make_unique<Cursor>(lines.alias() + "_stored", db, *v, *lines.table());
    if (recno_ == 0 || v->rows != ViewRows::KeyEquals) return c;
    const std::unique_ptr<Cursor> h = storedHeader();
    if (h->eof() || h->fieldIndex(v->paramField) < 0) return c;
    c->setParameter(h->value(v->paramField));
    c->requery();
    return c;
}

// ---------------------------------------------------------------- DocumentSave

DocumentSave::DocumentSave(Database& db, Cursor& header, SaveHooks hooks) : db_(db), header_(header), hooks_(std::move(hooks)) {}

DocumentSave& DocumentSave::addLines(Cursor& lines, LineKeys keys, int slot) {
    if (slot < 0) slot = lines_.isEmpty() ? 0 : lines_.back().slot + 1;
    if (slot >= kLineSlots) throw std::logic_error("DocumentSave: a document has at most ten line cursors");
    lines_.push_back({&lines, std::move(keys), slot});
    return *this;
}

SaveOutcome DocumentSave::save() { return askingRun(false); }
SaveOutcome DocumentSave::remove() { return askingRun(true); }

SaveOutcome DocumentSave::askingRun(bool removing) {
    agreed_.clear();
    for (;;) {
        SaveOutcome out = run(removing);
        if (out.declined.isEmpty()) return out;
        // Rolled back: the clerk answers while other workstations go on working.
        if (!hooks_.ask || !hooks_.ask(out.declined)) return out;
        agreed_ << out.declined;
    }
}

bool DocumentSave::keyOnFile(const QVariant& value) const {
    if (!header_.table()) throw SchemaError(header_.alias() + ": a key needs a declared table");
    const FieldDef& f = header_.table()->field(key);
    Statement& s = db_.cached(
        QString("SELECT 1 FROM %1 WHERE %2 = ? AND %3 <> ? LIMIT 1").arg(header_.table()->qualifiedName(), f.name, kRecnoColumn));
    s.bind(1, f.toStorage(f.normalize(value))).bind(2, header_.recordNumber());
    const bool found = s.step();
    s.reset();
    return found;
}

qint64 issueLineKey(Cursor& header, const QString& counter, Cursor& line, const QString& key) {
    // decimal() reads integer and numeric counters alike
    const qint64 current = line.decimal(key).unitsAt(0);
    if (current != 0) return current;
    const qint64 next = header.decimal(counter).unitsAt(0) + 1;
    line.setValue(key, next);
    header.setValue(counter, next);
    return next;
}

QString DocumentSave::numberField(const Lines& l) const {
    if (!l.keys.renumber.isEmpty()) return l.keys.renumber;
    return !l.keys.counter.isEmpty() && l.cursor->fieldIndex("line_no") >= 0 ? QStringLiteral("line_no") : QString();
}

namespace {

// The line view's parameter field when the header holds it: the document's key
// that the lines carry.
QString documentKeyField(const Cursor& header, const Cursor& lines) {
    const ViewDef* v = lines.view();
    const bool keyed = v && v->rows == ViewRows::KeyEquals && !v->paramField.isEmpty() && header.fieldIndex(v->paramField) >= 0 &&
                       lines.fieldIndex(v->paramField) >= 0;
    return keyed ? v->paramField : QString();
}

// A key as a whole number, from an integer or a numeric field.
qint64 wholeKey(const QVariant& v) {
    return v.metaType() == QMetaType::fromType<Decimal>() ? v.value<Decimal>().unitsAt(0) : v.toLongLong();
}

qint64 highestStoredKey(Database& db, const Cursor& lines, const QString& keyField, const QString& key,
                        const QVariant& document) {
    const TableDef& t = *lines.table();
    Statement& s = db.cached(QString("SELECT coalesce(max(%1), 0) FROM %2 WHERE %3 = ?")
                                 .arg(t.field(key).name, t.qualifiedName(), t.field(keyField).name));
    s.bind(1, document, t.field(keyField));
    const qint64 highest = s.step() ? wholeKey(s.columnAs(0, t.field(key))) : 0;
    s.reset();
    return highest;
}

// The line keys stored under the document.
QSet<qint64> storedKeys(Database& db, const Cursor& lines, const QString& keyField, const QString& key,
                        const QVariant& document) {
    const TableDef& t = *lines.table();
    Statement& s =
        db.cached(QString("SELECT %1 FROM %2 WHERE %3 = ?").arg(t.field(key).name, t.qualifiedName(), t.field(keyField).name));
    s.bind(1, document, t.field(keyField));
    QSet<qint64> keys;
    while (s.step()) keys.insert(wholeKey(s.columnAs(0, t.field(key))));
    s.reset();
    return keys;
}

}  // namespace

bool DocumentSave::changesDocument() const {
    if (!header_.eof() && header_.state() != RowState::Clean) return true;
    return std::any_of(lines_.begin(), lines_.end(), [](const Lines& l) { return l.cursor->hasChanges(); });
}

bool DocumentSave::changesStoredDocument() const {
    if (std::any_of(lines_.begin(), lines_.end(), [](const Lines& l) { return l.cursor->hasStoredChanges(); })) return true;
    if (header_.eof()) return false;
    // The line counters move whenever lines are added; they are given from what is
    // stored, so only the other fields conflict.
    for (const int f : header_.changedFields()) {
        const QString& name = header_.fields()[f].name;
        if (std::none_of(lines_.begin(), lines_.end(),
                         [&](const Lines& l) { return l.keys.counter.compare(name, Qt::CaseInsensitive) == 0; }))
            return true;
    }
    return false;
}

bool DocumentSave::takeVersion(const SaveContext& ctx, bool checked, std::optional<qint64>& version) {
    const TableDef& t = *header_.table();
    Statement& read = db_.cached(QString("SELECT %1 FROM %2 WHERE %3 = ?").arg(kVersionColumn, t.qualifiedName(), kRecnoColumn));
    read.bind(1, ctx.recno_);
    const std::optional<qint64> stored = read.step() ? std::optional<qint64>(read.columnInt(0)) : std::nullopt;
    read.reset();
    const qint64 seen = header_.readVersion();
    if (!stored || (checked && *stored != seen)) return false;
    db_.cached(QString("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(t.qualifiedName(), kVersionColumn, kRecnoColumn))
        .bind(1, *stored + 1)
        .bind(2, ctx.recno_)
        .step();
    // A window that read the version before this save is up to date after it; one
    // that only added lines to a document saved meanwhile is still behind.
    version = *stored == seen ? *stored + 1 : seen;
    return true;
}

void DocumentSave::keyLines(const SaveContext& ctx) {
    // A stored document's counter as stored now, once per counter and moved on by
    // each line cursor keyed by it.
    std::unique_ptr<Cursor> stored;
    QHash<QString, qint64> nextKey;
    for (const Lines& l : lines_) {
        Cursor& c = *l.cursor;
        const QString keyField = documentKeyField(header_, c);
        const QVariant headerKey = keyField.isEmpty() ? QVariant() : header_.value(keyField);
        const bool giveKeys = !l.keys.counter.isEmpty();
        bool fromStored = false;
        if (giveKeys && !ctx.adding) {
            if (!stored) stored = ctx.storedHeader();
            fromStored = !stored->eof();
        }
        if (fromStored) {
            qint64 next = nextKey.contains(l.keys.counter) ? nextKey[l.keys.counter] : stored->decimal(l.keys.counter).unitsAt(0);
            // A counter left behind its lines by an older save is brought up to them.
            if (!keyField.isEmpty() && c.table())
                next = std::max(next, highestStoredKey(db_, c, keyField, l.keys.key, headerKey));
            nextKey[l.keys.counter] = next;
        }
        // A stored line the grid wrote again as a new row (to move it) keeps its key,
        // once; other new lines take the next keys. A key above the counter as this
        // window read it was given on screen, never stored here: it may be the key of
        // a line another workstation added since.
        QSet<qint64> keep;
        const qint64 readCounter = fromStored ? wholeKey(header_.originalValue(l.keys.counter)) : 0;
        if (fromStored && !keyField.isEmpty() && c.table()) {
            keep = storedKeys(db_, c, keyField, l.keys.key, headerKey);
            for (c.goTop(); !c.eof(); c.skip())
                if (c.state() != RowState::New) keep.remove(c.decimal(l.keys.key).unitsAt(0));
        }
        const QString number = numberField(l);
        const int at = c.recno();
        int n = 0;
        for (c.goTop(); !c.eof(); c.skip()) {
            if (!keyField.isEmpty()) c.setValue(keyField, headerKey);
            if (fromStored) {
                // Given again at every try: a failed one may have given keys another
                // workstation has taken since.
                const qint64 own = c.decimal(l.keys.key).unitsAt(0);
                const bool moved = c.state() == RowState::New && own != 0 && own <= readCounter && keep.remove(own);
                if (!moved && (c.state() == RowState::New || own == 0)) c.setValue(l.keys.key, ++nextKey[l.keys.counter]);
            } else if (giveKeys) {
                issueLineKey(header_, l.keys.counter, c, l.keys.key);
            }
            if (!number.isEmpty()) c.setValue(number, ++n);
        }
        if (fromStored) header_.setValue(l.keys.counter, nextKey[l.keys.counter]);
        if (!c.go(at)) c.goTop();
    }
}

void DocumentSave::numberOthersLines(const SaveContext& ctx, const Lines& l) {
    Cursor& c = *l.cursor;
    if (ctx.adding) return;  // no other workstation has seen the document
    const QString number = numberField(l);
    const QString keyField = documentKeyField(header_, c);
    if (l.keys.counter.isEmpty() || number.isEmpty() || keyField.isEmpty() || !c.table()) return;
    const TableDef& t = *c.table();
    const FieldDef& key = t.field(l.keys.key);
    const FieldDef& numbered = t.field(number);
    QSet<qint64> own;
    int n = 0;
    const int at = c.recno();
    for (c.goTop(); !c.eof(); c.skip(), ++n) own.insert(c.decimal(l.keys.key).unitsAt(0));
    if (!c.go(at)) c.goTop();
    // Keys are the document's own and given under the lock: a line whose key is
    // none of this cursor's was added by another workstation.
    QVector<qint64> others;
    Statement q = db_.prepare(QString("SELECT %1, %2 FROM %3 WHERE %4 = ? ORDER BY %5, %1")
                                  .arg(kRecnoColumn, key.name, t.qualifiedName(), t.field(keyField).name, numbered.name));
    q.bind(1, header_.value(keyField), t.field(keyField));
    while (q.step())
        if (!own.contains(wholeKey(q.columnAs(1, key)))) others << q.columnInt(0);
    for (const qint64 recno : others)
        db_.exec(QString("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(t.qualifiedName(), numbered.name, kRecnoColumn),
                 {numbered.toStorage(numbered.normalize(++n)), recno});
}

SaveOutcome DocumentSave::run(bool removing) {
    SaveOutcome out;
    SaveContext ctx(db_, header_, removing);
    ctx.agreed_ = &agreed_;
    if (db_.inTransaction()) throw std::logic_error("DocumentSave: the save is a transaction of its own");
    auto refused = [&](const QString& message, bool headerFailed) {
        out.refused = true;
        out.message = message;
        if (headerFailed) out.code[0] = '0';
        return out;
    };
    if (hooks_.validate) {
        try {
            if (const QString why = hooks_.validate(ctx); !why.isEmpty()) return refused(why, false);
        } catch (const SaveRefusal& r) {
            return refused(r.message, false);
        } catch (const SaveQuestion& q) {
            out.declined = q.question;
            return refused({}, false);
        }
    }
    if (removing && header_.eof()) return refused({}, true);

    // Whether the save changes the document, and whether what it changes may have
    // been changed by another workstation too: read before any hook or key moves it.
    const bool takesVersion = versioned && header_.table() && !ctx.adding && ctx.recno_ != 0 && (removing || changesDocument());
    const bool checked = removing || changesStoredDocument();
    std::optional<qint64> version;

    QVector<SaveItem> items{{&header_, removing || overwrite.value_or(!lines_.isEmpty()), !removing}};
    for (const Lines& l : lines_) items.push_back({l.cursor, true});

    const bool takesNumber = ctx.adding && hooks_.number && !key.isEmpty();
    const QVariant keyBefore = takesNumber ? header_.value(key) : QVariant();
    bool written = false;  // the cursors' write ran, so their pending inserts must be forgotten
    auto fail = [&] {
        db_.rollback();
        if (written)
            for (const SaveItem& it : items) it.cursor->discardWrite();
        if (takesNumber) header_.setValue(key, keyBefore);
        if (removing)
            for (const SaveItem& it : items) it.cursor->revertAll();
    };
    try {
        Transaction t(db_);
        if (takesNumber) {
            ctx.number = hooks_.number(ctx).trimmed();
            if (ctx.number.isEmpty()) throw SaveRefusal({});
            header_.setValue(key, ctx.number);
        }
        if (!removing && !key.isEmpty() && !header_.eof() &&
            (ctx.adding || !header_.field(key).equal(header_.value(key), header_.originalValue(key))) &&
            keyOnFile(header_.value(key))) {
            out.code[0] = '0';
            throw SaveRefusal(
                zhEn(QStringLiteral("W此編號已存在檔內"), QStringLiteral("WThis number already exists within the file")));
        }
        if (takesVersion && !takeVersion(ctx, checked, version)) {
            fail();
            out.code[0] = '0';
            out.errors << header_.alias() + ": the document was changed or removed by another user since it was read";
            return out;
        }
        if (hooks_.beforeWrite) hooks_.beforeWrite(ctx);
        if (removing) {
            header_.deleteRow();
            for (const Lines& l : lines_)
                for (l.cursor->goTop(); !l.cursor->eof();) l.cursor->deleteRow();
        } else {
            keyLines(ctx);
        }
        written = true;
        bool all = true;
        for (int i = 0; i < items.size(); ++i) {
            const WriteOutcome o = items[i].cursor->write(db_, items[i].forced, items[i].wholeRecord && !items[i].forced);
            if (o.ok) continue;
            all = false;
            out.code[i == 0 ? 0 : lines_[i - 1].slot + 1] = '0';
            out.errors << o.error;
        }
        if (!all) {
            fail();
            return out;
        }
        if (!removing)
            for (const Lines& l : lines_) numberOthersLines(ctx, l);
        if (hooks_.postings) hooks_.postings(ctx);
        t.commit();
    } catch (const SaveRefusal& r) {
        fail();
        out.refused = true;
        out.message = r.message;
        return out;
    } catch (const SaveQuestion& q) {
        fail();
        out.refused = true;
        out.declined = q.question;
        return out;
    } catch (const std::exception& e) {
        // A database error (a busy lock given up, a failed commit), a value a field
        // refuses, a posting's refusal: all fail the save the same way.
        fail();
        recordFailure(out, e);
        return out;
    }
    for (const SaveItem& it : items) it.cursor->acceptWrite();
    if (version && !removing) header_.setReadVersion(*version);
    out.ok = true;
    if (hooks_.afterCommit) hooks_.afterCommit(ctx);
    return out;
}

}  // namespace zv::db
