#pragma once
// The connection of a long job that writes, on the job's worker thread, so that
// the windows never wait for its statements or its commits' flushes. To the data
// folder it is one more workstation: opened as the program's connection is (the
// change log with the five databases attached, their journal, synchronous and cache
// pragmas, the BIG5 collation), used only by the thread that opened it and closed
// at the job's end. Its transactions go through runWrite like every other write.
// The program's connection is not used by the job while it runs.
#include "database.h"

#include <functional>
#include <memory>

namespace zv::db {

class JobConnection {
public:
    // Taken on the program's thread from its connection: the folder, and a refusal of
    // writes (a damaged file, a folder that cannot be shared) that holds for the job too.
    explicit JobConnection(const Database& program);

    // On the job's thread. A busy database is waited for until `stop` answers true
    // (the clerk's 取消), as the clerk would choose to try again.
    std::unique_ptr<Database> open(std::function<bool()> stop) const;

    // On the program's thread once the job's connection closed: a file it found
    // damaged is marked so on the program's connection too.
    static void takeOverDamage(Database& program, const QString& damagedFile);

private:
    QString programDir_;
    QString damaged_;
    QString refused_;
};

}  // namespace zv::db
