// Goods, warehouses and the stock of each goods item per warehouse.
#include "st_parts.h"
#include "schema/declare.h"

namespace zv::schema::st {

using namespace decl;

using namespace db;

namespace {

// What the touch order-entry screens read of a goods item beyond the register: the
// dealer prices of levels 6 to 9, the assembled-product mark, the tax marks, the
// lowest price, the line-action and process-product marks and ten quantity price
// breaks (upper quantity and unit price).
QVector<FieldDef> touchOrderFields() {
    // Price levels 1 to 5 stand in the main list of goods(), so these four continue that series
    // under the same naming and the same type.
    QVector<FieldDef> f = {N("listprice6", 14, 4), N("listprice7", 14, 4), N("listprice8", 14, 4), N("listprice9", 14, 4),
                           N("cobmk", 1),          N("notaxmk", 1),        N("staxmk", 1),         N("shmark", 1),
                           N("stax", 14, 4),       N("zmark", 1),          N("limitprice", 14, 4), N("pgmark", 1),
                           N("prmark", 1)};
    // Each pass adds a quantity and its price together, giving maxqty1, mprice1, maxqty2, mprice2
    // and so on up to mprice10. Two calls of numbered() would instead put all ten quantities
    // before all ten prices. The loop adds 20 fields to the 13 above, 33 in all.
    for (int i = 1; i <= 10; ++i) f << N("maxqty" + QString::number(i), 13, 3) << N("mprice" + QString::number(i), 14, 4);
    return f;
}

// This function, stock() and dgoods() are local to the file, so other code gets their declarations
// through goodsTables().
TableDef goods() {
    // The field list names its type because a bare braced list cannot stand on the left of a plus
    // sign. The touch-screen fields are joined on at the end, which leaves the positions of the
    // register's own fields unchanged. In the sort tags goodno comes second, so two items of the
    // same supplier, for example, still come in a fixed order.
    return {"st",
            "goods",
            QVector<FieldDef>{C("goodno", 20),
                              C("goodname", 40),
                              C("spec", 40),
                              N("quantity", 13, 3),
                              N("safeqty", 13, 3),
                              C("stocks", 15),
                              N("listprice", 14, 4),
                              C("cur_c", 3),
                              N("cost", 14, 4),
                              C("cur_s", 3),
                              C("unit", 4),
                              C("unitf", 4),
                              C("supno", 10),
                              C("kindno", 10),
                              N("initqty", 13, 3),
                              N("pquan", 10, 4),
                              N("pquan1", 10, 4),
                              C("punit1", 4),
                              N("pquan2", 10, 4),
                              C("punit2", 4),
                              M("desc1"),
                              M("desc2"),
                              D("lastout"),
                              D("lastin"),
                              M("rem"),
                              N("nw", 8, 3),
                              N("gw", 8, 3),
                              C("gwunit", 4),
                              N("gweight", 8, 3),
                              N("meas", 8, 3),
                              C("photopath", 50),
                              N("discrate", 10, 4),
                              N("listprice1", 14, 4),
                              N("listprice2", 14, 4),
                              N("listprice3", 14, 4),
                              N("listprice4", 14, 4),
                              N("listprice5", 14, 4),
                              C("sgoodno", 30),
                              C("gbarcode", 25),
                              N("poday", 10),
                              N("poqty", 13, 3),
                              N("lowqty", 13, 3),
                              N("upqty", 13, 3),
                              N("lastpri", 14, 4),
                              N("lastcost", 14, 4),
                              N("artcost", 14, 4),
                              N("mancost", 14, 4),
                              N("manucost", 14, 4),
                              N("oemcost", 14, 4),
                              N("levelman", 14, 4),
                              N("levelmau", 14, 4),
                              N("leveloem", 14, 4),
                              C("model", 10),
                              C("size1", 10),
                              C("mark1", 10),
                              C("cur_li", 3),
                              C("cur_lc", 3),
                              N("totcost", 14, 4),
                              N("totlevel", 14, 4),
                              N("grate", 10, 4),
                              C("packing", 40),
                              C("dts", 12),
                              D("datadate"),
                              N("measunit", 10, 4),
                              N("scost", 14, 4),
                              N("pkqty", 13, 4),
                              N("stopmark", 1),
                              M("desc11"),
                              M("desc12"),
                              C("packing2", 40),
                              C("udcname1", 20),
                              C("udcname2", 20),
                              C("udcname3", 20),
                              C("udcname4", 20),
                              C("udcname5", 20),
                              I("bmark")} +
                touchOrderFields(),
            {{"goodn", "goodno", {"goodno"}},
             sortTag("goodna", "goodname", "goodno"),
             sortTag("goodbc", "gbarcode", "goodno"),
             sortTag("goodsp", "spec", "goodno"),
             sortTag("goodsu", "supno", "goodno"),
             sortTag("goodsg", "sgoodno", "goodno")},
            // The goods query's contains-criteria.
            {"goodname", "spec", "gbarcode", "sgoodno"}};
}

// The pkno field is the second part of the key in stock_v, after stno, so an update through that
// view matches a row on both values.
TableDef stock() { return {"st", "stock", {C("stno", 10), C("stname", 20), I("pkno")}, {{"stno", "stno", {"stno"}}}}; }

// The fields stno and goodno have the same widths here as in stock and goods, ten and twenty
// characters. Keep them equal, since a row refers to its warehouse and its goods item by these
// values.
TableDef dgoods() {
    // The dgoodsg tag starts with the warehouse, so it serves a lookup of one item in one
    // warehouse or a run through one warehouse. It cannot lead straight to one item across all
    // warehouses, because goodno is only its second part; dgoodsn is there for that.
    return {"st",
            "dgoods",
            {C("stno", 10), C("goodno", 20), N("quantity", 13, 3)},
            {{"dgoodsg", "stno + goodno", {"stno", "goodno"}}, {"dgoodsn", "goodno", {"goodno"}}}};
}

}  // namespace

// Tables come first in the group and views second, and each view refers to its table by name, as
// text. A misspelt or renamed table is therefore not caught by the compiler.
Group goodsTables() {
    // The keyed view has the same name as its table, goods, while goods_sv and goods_uv are
    // further views over that table. A change to a field of goods() can thus affect all three. The
    // dgoods table gets tags but no view in this group.
    return {{goods(), stock(), dgoods()},
            {seekView("goods_sv", "goods", "goodno"), keyedView("goods", "goods", "goodno"),
             editView("stock_v", "stock", {"stno", "pkno"}, {"stno", "pkno"}),
             // Opened only to append the goods item that a document line adds.
             postingView("goods_uv", "goods", {"goodno"}, {"goodno"}), seekView("stock_sv", "stock", "stno")}};
}

}  // namespace zv::schema::st
