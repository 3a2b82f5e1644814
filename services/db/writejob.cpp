/*
 * Runs a caller's write as one transaction and turns what it throws into a SaveOutcome, telling
 * refusals from failures.
 */
#include "writejob.h"

namespace zv::db {

void recordFailure(SaveOutcome& out, const std::exception& e, const QString& what) {
    out.ok = false;
    out.code[0] = '0';
    QString text;
    if (const auto* d = dynamic_cast<const DbError*>(&e)) {
        text = d->message;
        out.clerkText = d->clerkText;
    } else if (const auto* f = dynamic_cast<const FieldError*>(&e)) text = f->message;
    else if (const auto* s = dynamic_cast<const SchemaError*>(&e)) text = s->message;
    else text = QString::fromUtf8(e.what());
    // With what "svevent" and text "locked" the entry reads "svevent: locked".
    out.errors << (what.isEmpty() ? text : what + ": " + text);
}

SaveOutcome WriteJob::run(Database& db) const {
    // Thrown outside the try, so this misuse reaches the caller as an exception, not as an
    // outcome.
    if (db.inTransaction()) throw std::logic_error("runWrite: the write is a transaction of its own");
    SaveOutcome out;
    // A failure rolls back as the transaction goes out of scope.
    try {
        // Constructed inside the try so that a begin that throws is recorded like a failed write.
        Transaction t(db, exclusive);
        write();
        t.commit();
    } catch (const SaveRefusal& r) {
        out.refused = true;
        out.message = r.message;
        return out;
    } catch (const std::exception& e) {
        recordFailure(out, e, what);
        return out;
    }
    out.ok = true;
    return out;
}

SaveOutcome runWrite(Database& db, const QString& what, const std::function<void()>& write, bool exclusive) {
    // The initializers follow WriteJob's field order, which differs from the parameter order.
    return WriteJob{what, exclusive, write}.run(db);
}

}  // namespace zv::db
