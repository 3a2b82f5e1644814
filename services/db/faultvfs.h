#pragma once
// The file layer every database connection goes through: the system's own, with
// the test faults of filesave.h (a full disk, a read-only folder) applied to the
// database files and their journals.

namespace zv::db {

// The name of the layer for sqlite3_open_v2, registered on first use.
const char* faultVfsName();

}  // namespace zv::db
