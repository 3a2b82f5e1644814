/*
 * Carries the state of the program's connection over to a job's own one as copied strings, so that
 * open() needs nothing from the program's Database, and hands newly found damage back afterwards.
 */
#include "jobconnection.h"

namespace zv::db {

JobConnection::JobConnection(const Database& program)
    : programDir_(program.programDir()), damaged_(program.damagedFile()), refused_(program.writesRefused()) {}

std::unique_ptr<Database> JobConnection::open(std::function<bool()> stop) const {
    // The files were checked whole when the program opened them.
    std::unique_ptr<Database> db = Database::open(programDir_, false);
    if (!damaged_.isEmpty()) db->markDamaged(damaged_, QStringLiteral("found by the program's connection"));
    if (!refused_.isEmpty()) db->refuseWrites(refused_);
    // Returning false ends the wait and the statement fails as busy; with an empty `stop` the wait
    // has no limit.
    db->setBusyHandler([stop = std::move(stop)](int) { return !stop || !stop(); });
    return db;
}

void JobConnection::takeOverDamage(Database& program, const QString& damagedFile) {
    if (!damagedFile.isEmpty()) program.markDamaged(damagedFile, QStringLiteral("found by a long job's connection"));
}

}  // namespace zv::db
