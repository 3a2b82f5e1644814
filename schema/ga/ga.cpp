/*
 * Declares database ga as one table with an edit view and a seek view, both ordered by deptno, and
 * creates the database from that same declaration.
 */
#include "ga.h"

#include "schema/declare.h"
#include "services/db/creation.h"
#include "services/statusline.h"

namespace zv::schema {

using namespace decl;

using namespace db;

const DatabaseDef& gaDatabase() {
    // Built on the first call; later calls return the same object.
    static const DatabaseDef def{"ga",
                                 {{"ga", "dept", {C("deptno", 10), C("deptname", 40)}, {{"deptn", "deptno", {"deptno"}}}}},
                                 {editView("dept_v", "dept", {"deptno"}, {"deptno"}), seekView("dept_sv", "dept", "deptno")}};
    return def;
}

void _indexga(Database& db) { createDatabase(db, gaDatabase(), zv::showStatus); }

}  // namespace zv::schema
