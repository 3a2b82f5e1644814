#pragma once
// Rules of the vehicle register.
#include "services/db/cursor.h"

namespace zv::vehicles {

// Entering the owner code: fills each blank owner field of the current vehicle
// (ctmr) from the customer with that code; fields holding a value stay. The company
// address is filled only for a customer with a business number, from its invoice
// address or, when that is blank, its company address. Returns false when the code
// is not blank and no customer has it ("此資料不在檔內"); a blank code changes nothing.
bool fillOwner(db::Database& db, db::Cursor& vehicle);

}  // namespace zv::vehicles
