#pragma once
// The groups of tables and views that make up database st, one source file each.
// Only st.cpp puts them together in the order of creation.
#include "services/db/schema.h"

#include <QVector>

namespace zv::schema::st {

struct Group {
    QVector<db::TableDef> tables;
    QVector<db::ViewDef> views;
};

Group partnerTables();    // ctm, ctmkind, sup, sales, driver
Group goodsTables();      // goods, stock, dgoods
Group referenceTables();  // currency, addr, phmst, phrase
Group purchaseTables();   // inp, ipitem, inpback, ibitem
Group paymentTables();    // cashout, cashotra, cashotrb, preout
Group numberingTables();  // stseqno, iseqno, ibseqno, preseqno

}  // namespace zv::schema::st
