/*
 * Adds five database declarations to the global catalog, st first and cr last, through pointers
 * rather than copies.
 */
#include "schema.h"

#include "cr/cr.h"
#include "ga/ga.h"
#include "rc/rc.h"
#include "rv/rv.h"
#include "st/st.h"

#include "services/db/schema.h"

namespace zv::schema {

void registerDatabases() {
    for (const db::DatabaseDef* def : {&stDatabase(), &gaDatabase(), &rcDatabase(), &rvDatabase(), &crDatabase()})
        db::Catalog::global().add(*def);
}

}  // namespace zv::schema
