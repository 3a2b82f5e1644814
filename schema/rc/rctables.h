#pragma once
// The tables and views of database rc, one function each, grouped by the file that
// declares them; rc.cpp puts them in the order of creation.
#include "schema/declare.h"

namespace zv::schema::rc {

using db::TableDef;
using db::ViewDef;
using namespace decl;

// A line tag: the document number followed by the line key as 5 digits.
inline TagDef lineTag(const QString& name, const QString& key) {
    return {name, key + " + STR(pkno, 5, 0)", {key, "pkno"}, false};
}

// The customer's particulars as a document keeps them when the customer is entered:
// fields 3 to 9 of reservations, rentals and returns.
inline QVector<FieldDef> renterFields() {
    return {
        C("ctmno", 10),   C("tel1", 20),
        I("sex"),  // 1 男, 2 女, 3 法人
        C("ctmname", 50), C("email", 50), C("mobtel", 20), C("addressc", 60),
    };
}

// Reservations: header, charge lines, trip lines.
TableDef rsalc();
TableDef rsitem();
TableDef rsitemp();
ViewDef rsalc_v();
ViewDef rsitem_v();
ViewDef rsitemp_v();
ViewDef rsalc_sv();
ViewDef rsalc_tv();

// Numbering: the counter record and the period sequence tables.
TableDef rcseqno();
TableDef periodTable(const QString& name);

// Rentals and their charge lines.
TableDef routp();
TableDef roitem();
ViewDef routp_v();
ViewDef routp_sv();
ViewDef roitem_v();

// Returns and their extra-charge lines.
TableDef retcar();
TableDef rcitem();
ViewDef retcar_sv();
ViewDef retcar_v();
ViewDef rcitem_v();

// Receipts and their allocations to rentals and returns.
TableDef rcashin();
TableDef rcashtra();
ViewDef rcashin_v();
ViewDef rcashtra_v();
ViewDef rcashin_sv();
ViewDef rcashin_uv();
ViewDef rcashtra_uv();

// The cash book.
TableDef cash();
TableDef cashi();
ViewDef cash_v();
ViewDef cash_sv();
ViewDef cashi_v();

// Damage claims and traffic tickets.
TableDef rpunish();
TableDef rcdebt();
TableDef rcditem();
ViewDef rpunish_sv();
ViewDef rpunish_v();
ViewDef rcdebt_v();
ViewDef rcditem_v();
ViewDef rcdebt_sv();

// Reference lists: rent types, ID types, charge items.
TableDef renttype();
TableDef idtype();
TableDef costi();
ViewDef renttype_v();
ViewDef idtype_v();
ViewDef costi_v();
ViewDef costi_sv();
ViewDef idtype_tv();

// Users and their rights lines.
TableDef useritem();
TableDef usermark();
ViewDef usermark_v();
ViewDef usermark_sv();
ViewDef useritem_v();

// Work tables of the schedules and the counter.
TableDef vehisch();
TableDef drvsch();
TableDef unret();
TableDef unrent();
ViewDef vehisch_tv();
ViewDef drvsch_tv();
ViewDef unrent_tv();
ViewDef unret_tv();
ViewDef unrent2_tv();
ViewDef unrent3_tv();

}  // namespace zv::schema::rc
