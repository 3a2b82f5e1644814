/*
 * Writes change-log rows through insertlog, marked SQL when the trimmed `_xprgver` is exactly that
 * and DBF for anything else.
 */
#include "framework/controls/formlog.h"

#include "services/changelog.h"
#include "services/env.h"
#include "services/runtime.h"

namespace zv::fw {

bool changeLogExists() {
    db::Database* db = Runtime::instance().database();
    return db && db->tableExists("main", "syszvlog");
}

void formLog(const QString& caption, const QString& tradeno, const QString& command) {
    const bool server = env().text("_xprgver").trimmed() == "SQL";
    insertlog(caption, tradeno, command, QString(), QString(), QString(), server ? "SQL" : "DBF");
}

void formLogIfPresent(const QString& caption, const QString& tradeno, const QString& command) {
    // SQL mode skips the table check; otherwise having no database counts as having no table, and
    // nothing is written.
    if (env().text("_xprgver").trimmed() == "SQL" || changeLogExists()) formLog(caption, tradeno, command);
}

}  // namespace zv::fw
