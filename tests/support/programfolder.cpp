/*
 * Opens the temporary folder's database on first use, releasing it before the folder goes.
 */
#include "programfolder.h"

namespace zv::test {

ProgramFolder::ProgramFolder() { dir_.setAutoRemove(true); }

db::Database& ProgramFolder::db() {
    if (!db_) db_ = db::Database::open(dir_.path());
    return *db_;
}

}  // namespace zv::test
