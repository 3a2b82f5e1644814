#pragma once
// A program folder of a test's own, removed when the test ends.
#include "services/db/database.h"

#include <QTemporaryDir>

#include <memory>

namespace zv::test {

class ProgramFolder {
public:
    ProgramFolder();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    // Opens (once) the databases of this folder.
    db::Database& db();

private:
    QTemporaryDir dir_;
    std::unique_ptr<db::Database> db_;
};

}  // namespace zv::test
