#pragma once
// A write that is not one document's save (a call logged, a message, a cash
// posting outside a document, the touch screen's menu rows, the address import,
// the structure update) runs through the save service too, so that it takes its
// transaction, waits for a busy lock, rolls back and tells what failed the way a
// document's save does:
//
//   const db::SaveOutcome r = db::runWrite(db, "svevent", [&] { schema::appendRow(db, t, fields, values); });
//   if (!r.ok && !r.refused) msgbox("S存檔不成功!請檢查及重新輸入!(" + r.code + ")\n" + loggedCause(what, r));
//   else if (!r.ok && !r.message.isEmpty()) msgbox(r.message);
//
// The write runs inside BEGIN IMMEDIATE (BEGIN EXCLUSIVE for maintenance), the
// begin waiting for another workstation's lock as the connection's busy handler
// says. A SaveRefusal thrown by the write rolls back and refuses with its text;
// any other exception (a busy lock given up, a value a field refuses, a failed
// commit) rolls back and fails with code "0" in the header's place, the failure
// in `errors` (led by `what`) and, when the databases word it for the clerk, in
// `clerkText`. Nothing is shown here, and the write never runs inside another
// transaction: it is the transaction.
#include "docsave.h"

#include <functional>

namespace zv::db {

struct WriteJob {
    QString what;  // what is written, for the log (a table, an import)
    bool exclusive = false;
    std::function<void()> write;

    SaveOutcome run(Database& db) const;
};

SaveOutcome runWrite(Database& db, const QString& what, const std::function<void()>& write, bool exclusive = false);

// What a failed write or save records of `e` in `out`: code "0" for the header,
// the failure's text in `errors` and the clerk's wording of it when there is one.
void recordFailure(SaveOutcome& out, const std::exception& e, const QString& what = {});

}  // namespace zv::db
