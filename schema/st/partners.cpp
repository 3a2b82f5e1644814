// Customers and their kinds, suppliers, staff and drivers.
#include "st_parts.h"
#include "schema/declare.h"

namespace zv::schema::st {

using namespace decl;

using namespace db;

namespace {

// Each tag ends in ctmno, so customers who share a name, telephone or salesman still come in a
// fixed order: in ctms, two rows with the same salesno follow one another by ctmno. A field named
// in a tag or in the last list has to stand in the field list too. That last list of three names
// is passed for this table alone in the file; the other declarations stop after their tags and
// leave the member at its default.
TableDef ctm() {
    // The widths of the number fields are tied to other tables. ctmno is C(10) here and in inp,
    // preout, cgitem and outp, and salesno is C(10) here and in sales, sup, inp, inpback and
    // preout. Widening a key in its own table alone would let numbers arise that the referring
    // records can't hold.
    return {"st",
            "ctm",
            {C("ctmno", 10),       C("ctmname", 50),
             C("shortname", 10),   C("tel1", 20),
             C("tel2", 20),        C("fax1", 20),
             C("fax2", 20),        C("mobtel", 20),
             C("email", 50),       C("addresss", 60),
             C("addresss2", 60),   C("addresss3", 60),
             C("addressc", 60),    C("addressr", 60),
             C("attention", 30),   C("attention2", 30),
             C("attention3", 30),  C("attention4", 30),
             C("attention5", 30),  C("attention6", 30),
             C("attention7", 30),  C("attention8", 30),
             C("attention9", 30),  C("attention1", 30),
             C("president", 30),   C("payment", 40),
             N("paytype", 1),      N("payday", 3),
             C("idno", 8),         N("debtday", 2),
             N("credit", 10),      N("usecredit", 10),
             N("debt", 14, 3),     M("rem"),
             N("initdebt", 14, 3), N("discrate", 10, 4),
             C("areano", 10),      C("salesno", 10),
             N("outside", 1),      C("placeno", 10),
             D("datadate"),        C("kindno", 10),
             N("ctmkindno", 1),    C("ectmname", 50),
             C("abbrname", 10),    C("contact1", 20),
             C("contact2", 20),    C("contact3", 20),
             C("sendtel1", 20),    C("sendtel2", 20),
             C("sendtel3", 20),    C("addr1", 30),
             C("addr2", 30),       C("addr3", 30),
             C("addr4", 30),       N("basevalue", 10),
             D("startdate"),       C("curtype", 3),
             M("tbkname"),         C("taccount", 20),
             C("cur_p", 3),        N("prepay", 14, 4),
             C("dts", 12),         C("website", 50),
             C("gradeno", 10),     C("markno", 10),
             C("comeinno", 10),    N("okrate", 14, 4),
             C("countryno", 10),   C("seqno", 4),
             C("atel2", 20),       C("atel3", 20),
             C("atel4", 20),       C("atel5", 20),
             C("atel6", 20),       C("atel7", 20),
             C("atel8", 20),       C("atel9", 20),
             C("atel10", 20),      C("aemail2", 50),
             C("aemail3", 50),     C("aemail4", 50),
             C("aemail5", 50),     C("aemail6", 50),
             C("aemail7", 50),     C("aemail8", 50),
             C("aemail9", 50),     C("aemail10", 50),
             C("udcname1", 20),    C("udcname2", 20),
             C("udcname3", 20),    C("udcname4", 20),
             C("udcname5", 20),    D("birthdate"),
             C("pidno", 10),       C("ctmname2", 60),
             M("tellist"),         I("sex"),
             C("ctmkname", 20)},
            // The browse's sorts, each followed by the key.
            {sortTag("ctmm", "ctmname", "ctmno"),
             sortTag("ctmt", "tel1", "ctmno"),
             sortTag("ctmid", "idno", "ctmno"),
             sortTag("ctmad", "addressc", "ctmno"),
             {"ctmn", "ctmno", {"ctmno"}},
             sortTag("ctmf", "fax1", "ctmno"),
             // The customer query by the salesman.
             sortTag("ctms", "salesno", "ctmno")},
            {"ctmname", "addressc", "tel1"}};
}

// The line number is both the sort and the key by which ctmkind_v writes back, so two kinds with
// the same line_no couldn't be told apart on saving. Its one decimal leaves room for a kind
// between two others: 2.5 sorts between 2 and 3. The ctmkname in ctm has the same 20 characters.
TableDef ctmkind() { return {"st", "ctmkind", {N("line_no", 5, 1), C("ctmkname", 20)}, {{"ctmkindn", "line_no", {"line_no"}}}}; }

// Sorted on the same fields as ctm except the salesman: sup holds a salesno but has no tag on it.
// The fields aren't a copy of those of ctm, even where the names agree: addresss, addressc and
// addressr are 50 wide here and 60 there, so a 55-character address that fits a customer doesn't
// fit a supplier.
TableDef sup() {
    return {"st",
            "sup",
            {C("supno", 10),      C("supname", 50),   C("shortname", 10),   C("tel1", 20),       C("tel2", 20),
             C("fax1", 20),       C("fax2", 20),      C("mobtel", 20),      C("email", 50),      C("addresss", 50),
             C("addressc", 50),   C("addressr", 50),  C("attention", 20),   C("attention2", 20), C("attention3", 20),
             C("attention4", 20), C("president", 20), C("payment", 40),     C("idno", 8),        N("credit", 10),
             N("debt", 14, 3),    M("rem"),           N("initdebt", 14, 3), C("areano", 10),     C("salesno", 10),
             N("paytype", 1),     N("payday", 3),     N("debtday", 2),      C("sterm", 60),      C("shipment", 60),
             C("lcbank", 200),    C("ttbank", 200),   C("mainprd", 250),    C("countryno", 10),  C("for1", 200),
             C("esupname", 50),   C("abbrname", 10),  C("addr1", 30),       C("addr2", 30),      C("addr3", 30),
             C("addr4", 30),      C("curtype", 3),    D("datadate"),        C("dts", 12),        C("rem1", 50),
             C("rem2", 50),       N("prepay", 14, 4), C("udcname1", 20),    C("udcname2", 20),   C("udcname3", 20),
             C("udcname4", 20),   C("udcname5", 20),  M("tellist")},
            {{"supn", "supno", {"supno"}},
             sortTag("supid", "idno", "supno"),
             sortTag("supm", "supname", "supno"),
             sortTag("supt", "tel1", "supno"),
             sortTag("supf", "fax1", "supno"),
             sortTag("supad", "addressc", "supno")}};
}

// The tags on startdate and leftdate add salesno, so people who started or left on the same day
// are listed by number. Other tables refer to a row by its salesno.
TableDef sales() {
    return {"st",
            "sales",
            {C("salesno", 10), C("salesname", 10), C("tel", 20), C("mobtel", 20), C("saddr", 60), D("startdate"),
             C("emptype", 30), M("rem"), D("leftdate"), C("photopath", 40), D("datadate")},
            {{"salesn", "salesno", {"salesno"}},
             sortTag("salesm", "salesname", "salesno"),
             sortTag("salest", "tel", "salesno"),
             sortTag("salesmt", "mobtel", "salesno"),
             sortTag("salessd", "startdate", "salesno"),
             sortTag("salesld", "leftdate", "salesno"),
             sortTag("salesad", "saddr", "salesno")}};
}

// Field for field the counterpart of sales, with drname for salesname and daddr for saddr, the
// same types and widths, and the same seven sorts. The two are declared apart, so a change meant
// for both has to be made twice.
TableDef driver() {
    return {"st",
            "driver",
            {C("driverno", 10), C("drname", 10), C("daddr", 60), C("tel", 20), C("mobtel", 20), D("startdate"), D("leftdate"),
             C("emptype", 30), M("rem"), C("photopath", 40), D("datadate")},
            {{"drivern", "driverno", {"driverno"}},
             sortTag("driverm", "drname", "driverno"),
             sortTag("drivert", "tel", "driverno"),
             sortTag("drivermt", "mobtel", "driverno"),
             sortTag("driversd", "startdate", "driverno"),
             sortTag("driverld", "leftdate", "driverno"),
             sortTag("driverad", "daddr", "driverno")}};
}

}  // namespace

// The order inside the two lists has no effect on the build, since stDatabaseDef looks each entry
// up by name and follows its own lists. A table or view added here must therefore be entered there
// too, or the declaration of st throws. The views ctm, sup, sales and driver share the names of
// their tables, which works because tables and views are looked up separately.
Group partnerTables() {
    // The _sv views start at a key value: with the value S005, sales_sv gives S005 and S010 but
    // not S004. sales_cv needs no value and lists the whole staff by number, read-only.
    return {{ctm(), ctmkind(), sup(), sales(), driver()},
            {keyedView("ctm", "ctm", "ctmno"), seekView("ctm_sv", "ctm", "ctmno"),
             editView("ctmkind_v", "ctmkind", {"line_no"}, {"line_no"}), seekView("sup_sv", "sup", "supno"),
             keyedView("sup", "sup", "supno"), keyedView("sales", "sales", "salesno"), keyedView("driver", "driver", "driverno"),
             seekView("sales_sv", "sales", "salesno"), seekView("driver_sv", "driver", "driverno"),
             listView("sales_cv", "sales", {"salesno"})}};
}

}  // namespace zv::schema::st
