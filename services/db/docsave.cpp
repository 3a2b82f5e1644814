#include "docsave.h"

#include "../env.h"

namespace zv::db {

// ---------------------------------------------------------------- SaveContext

SaveContext::SaveContext(Database& db, Cursor& header, bool removing)
    : db(db), header(header), adding(!removing && !header.eof() && header.state() == RowState::New),
      removing(removing), recno_(header.recordNumber()) {}

std::unique_ptr<Cursor> SaveContext::storedHeader() const {
    if (!header.view() || !header.table()) throw SchemaError(header.alias() + ": not a declared view");
    auto c = std::make_unique<Cursor>(header.alias() + "_stored", db, *header.view(), *header.table());
    c->readRecord(recno_);  // record number 0 is no row
    return c;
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

DocumentSave::DocumentSave(Database& db, Cursor& header, SaveHooks hooks)
    : db_(db), header_(header), hooks_(std::move(hooks)) {}

DocumentSave& DocumentSave::addLines(Cursor& lines, LineKeys keys, int slot) {
    if (slot < 0) slot = lines_.isEmpty() ? 0 : lines_.back().slot + 1;
    if (slot >= kLineSlots) throw std::logic_error("DocumentSave: a document has at most ten line cursors");
    lines_.push_back({&lines, std::move(keys), slot});
    return *this;
}

SaveOutcome DocumentSave::save() { return run(false); }
SaveOutcome DocumentSave::remove() { return run(true); }

bool DocumentSave::keyOnFile(const QVariant& value) const {
    if (!header_.table()) throw SchemaError(header_.alias() + ": a key needs a declared table");
    const FieldDef& f = header_.table()->field(key);
    Statement& s = db_.cached(QString("SELECT 1 FROM %1 WHERE %2 = ? AND %3 <> ? LIMIT 1")
                                  .arg(header_.table()->qualifiedName(), f.name, kRecnoColumn));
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

void DocumentSave::keyLines() {
    for (const Lines& l : lines_) {
        Cursor& c = *l.cursor;
        const ViewDef* v = c.view();
        const bool copyKey = v && v->rows == ViewRows::KeyEquals && !v->paramField.isEmpty() &&
                             header_.fieldIndex(v->paramField) >= 0 && c.fieldIndex(v->paramField) >= 0;
        const QVariant headerKey = copyKey ? header_.value(v->paramField) : QVariant();
        const bool giveKeys = !l.keys.counter.isEmpty();
        const int at = c.recno();
        int n = 0;
        for (c.goTop(); !c.eof(); c.skip()) {
            if (copyKey) c.setValue(v->paramField, headerKey);
            if (giveKeys) issueLineKey(header_, l.keys.counter, c, l.keys.key);
            if (!l.keys.renumber.isEmpty()) c.setValue(l.keys.renumber, ++n);
        }
        if (!c.go(at)) c.goTop();
    }
}

SaveOutcome DocumentSave::run(bool removing) {
    SaveOutcome out;
    SaveContext ctx(db_, header_, removing);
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
        }
    }
    if (removing && header_.eof()) return refused({}, true);

    QVector<SaveItem> items{{&header_, removing || overwrite.value_or(!lines_.isEmpty()), !removing}};
    for (const Lines& l : lines_) items.push_back({l.cursor, true});

    const bool takesNumber = ctx.adding && hooks_.number && !key.isEmpty();
    const QVariant keyBefore = takesNumber ? header_.value(key) : QVariant();
    bool written = false;   // the cursors' write ran, so their pending inserts must be forgotten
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
            throw SaveRefusal(zhEn(QStringLiteral("W此編號已存在檔內"), QStringLiteral("WThis number already exists within the file")));
        }
        if (hooks_.beforeWrite) hooks_.beforeWrite(ctx);
        if (removing) {
            header_.deleteRow();
            for (const Lines& l : lines_)
                for (l.cursor->goTop(); !l.cursor->eof();) l.cursor->deleteRow();
        } else {
            keyLines();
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
        if (hooks_.postings) hooks_.postings(ctx);
        t.commit();
    } catch (const SaveRefusal& r) {
        fail();
        out.refused = true;
        out.message = r.message;
        return out;
    } catch (const std::exception& e) {
        // A database error (a busy lock given up, a failed commit), a value a field
        // refuses, a posting's refusal: all fail the save the same way.
        fail();
        out.code[0] = '0';
        if (const auto* d = dynamic_cast<const DbError*>(&e)) out.errors << d->message;
        else if (const auto* f = dynamic_cast<const FieldError*>(&e)) out.errors << f->message;
        else if (const auto* s = dynamic_cast<const SchemaError*>(&e)) out.errors << s->message;
        else out.errors << QString::fromUtf8(e.what());
        return out;
    }
    for (const SaveItem& it : items) it.cursor->acceptWrite();
    out.ok = true;
    if (hooks_.afterCommit) hooks_.afterCommit(ctx);
    return out;
}

}  // namespace zv::db
