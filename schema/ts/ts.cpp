/*
 * Declares the tables and views of order entry, which belong to database st but are kept apart
 * from its main declaration, and adds them to the catalogue and to a database. Small helpers
 * supply the field runs that several tables share, and the finished lists are built once and
 * reused. Registration merges them into the st already in the catalogue, so that one must be there
 * first. From there a caller either makes sure the tables exist or drops and rebuilds them. A
 * separate map gives the server's name for a local table.
 */
#include "ts.h"

#include "schema/declare.h"

namespace zv::schema {

using namespace decl;

namespace {

using FieldList = QVector<FieldDef>;

// A price or an amount: N(14,4), as the masters hold them.
FieldDef P(const QString& name) { return N(name, 14, 4); }

// The validity window every promotion has: first and last day and the daily hours.
FieldList promotionWindow() {
    // Hours and minutes are separate numbers, so a time of day is compared by hour first and then
    // minute: a start of 11:30 is beghour 11 and begmin 30.
    return {D("begdate"), D("enddate"), N("beghour", 2), N("begmin", 2), N("endhour", 2), N("endmin", 2)};
}
// Weekday marks day1..day7 (Monday..Sunday) and day8 (not on a holiday).
FieldList weekdays(int count) { return numbered(N("day", 1), count); }
// The price rule of a promotion: a unit price, or when it is 0 a per cent of the price.
FieldList priceRule() { return {P("promprice"), N("promdis", 10, 4)}; }
// A menu goods item: its menu, category and key.
FieldList menuGoods() { return {C("tsmno", 10), N("kpkno", 5), N("gpkno", 5)}; }
// Button looks of an option item.
FieldList optionLooks() { return {N("bbackcolor", 10), C("gfontname", 40), N("gfontcolor", 10)}; }

// Puts each table under st, the database of the masters, so a name used here must not be meant for
// a different table there: on registration the one already in st wins.
TableDef t(const QString& name, const FieldList& fields, const QVector<TagDef>& tags = {}) { return {"st", name, fields, tags}; }

QVector<TableDef> tsTableDefs() {
    QVector<TableDef> out;
    // The open order: header and lines.
    out << t("outp",
             {C("tradeno", 20), C("ctmno", 10), D("tradedate"), N("imaxno", 9), N("bmaxno", 9), P("amount"), P("tax"),
              P("taxamount"), P("taxamount0"), N("taxrate", 6, 2), C("deskno", 20)},
             {tag("outpn", "tradeno")});
    // pkno identifies a line within its order and line_no only places it, so the tag and the
    // write-back use pkno. tradeno is 20 wide here, against 10 in the purchase documents of st.
    out << t("opitem", {C("tradeno", 20),  N("line_no", 9),    N("pkno", 9),         N("bpkno", 9),
                        C("goodno", 20),   C("goodname2", 60), N("tradeqty", 13, 3), N("tradeqty2", 13, 3),
                        P("saleprice"),    P("saleprice2"),    P("listprice"),       P("cost"),
                        P("gamount"),      P("stax"),          N("discrate", 10, 4), C("okind", 10),
                        C("rem", 254),     C("gnote15", 20),   C("prodno", 20),      C("gnote2", 60),
                        N("prtmark", 1),   C("tsmno", 10),     N("tskno", 5),        N("tsgno", 5),
                        C("mkdname", 40),  N("notdis", 1),     N("nosmark", 1),      C("smemo", 10),
                        C("sizerem", 254), M("omemo"),         C("orem", 254),       P("oaddpri"),
                        M("pmemo"),        C("pgrem", 254),    P("paddpri"),         C("pklist1", 254),
                        C("pklist2", 254), C("pklist3", 254)},
             {sortTag("opitemn", "tradeno", "pkno")});
    // Customer prices, stop-sale dates, bills of material and process steps.
    out << t("cgitem", {C("goodno", 20), C("ctmno", 10), P("saleprice"), D("edate")},
             {{"cgitemg", "goodno + ctmno", {"goodno", "ctmno"}}});
    out << t("endsales", {C("goodno", 20), N("gmark", 1), D("besdate"), D("eesdate")}, {tag("endsalesg", "goodno")});
    out << t("bom", {C("prodno", 20)}, {tag("bomn", "prodno")});
    out << t("bitem", {C("prodno", 20), C("goodno", 20), N("bomqty", 13, 4), N("line_no", 5)},
             {sortTag("bitemn", "prodno", "line_no")});
    out << t("prbitem", {C("goodno", 20), N("pkno", 5), C("mkno", 10), C("mkspec", 60)});
    out << t("makei", {C("mkno", 10), C("mkname", 40)}, {tag("makein", "mkno")});
    // The menu: menus, categories, menu goods, sizes, seasoning and set-meal groups.
    out << t("tsmenu",
             {C("tsmno", 10), C("tsmname", 40), N("tsmcolor", 10), N("tsmbcolor", 10), C("tsmfont", 40), N("showmk", 1)},
             {tag("tsmenun", "tsmno")});
    // The two numbers have separate tasks: pkno is what the menu goods refer to as kpkno, and
    // line_no gives the order within the menu. Moving a category changes line_no alone and leaves
    // its goods attached.
    out << t("tsmmk",
             {C("tsmno", 10), N("pkno", 5), N("line_no", 5), C("mkdname", 40), N("tskcolor", 10), N("tskbcolor", 10),
              C("tskfont", 40), N("tstqty", 3)},
             {sortTag("tsmmkn", "tsmno", "line_no")});
    out << t("tsmmg", {C("tsmno", 10),     N("kpkno", 5),   N("pkno", 5),    N("line_no", 5),   C("goodno", 20),
                       C("goodname2", 60), P("listprice"),  P("cost"),       N("tsgcolor", 10), N("tsgbcolor", 10),
                       C("tsgfont", 40),   N("pakmark", 1), N("tstqty", 3),  N("sizeqty", 3),   N("pakqty", 3),
                       N("stopmark", 1),   N("kbmark", 1),  N("nosmark", 1), N("notdis", 1),    C("mkdname", 40)},
             {{"tsmmgn", "tsmno + kpkno + line_no", {"tsmno", "kpkno", "line_no"}}});
    // menuGoods puts the three linking fields first, so the sizes here and the groups in tsmmgt
    // and tsmmgp point to an item in the same way: gpkno holds the item's pkno from tsmmg.
    out << t("tsmmgs", menuGoods() + FieldList{N("line_no", 5), N("pkno", 10), C("sizename", 40), P("listprice")});
    out << t("tsmmgt", menuGoods() + FieldList{N("line_no", 5), C("gtstno", 20)});
    // Linked to a category, not to a single goods item, so it has kpkno but no gpkno and can't use
    // menuGoods.
    out << t("tsmmkt", {C("tsmno", 10), N("kpkno", 5), N("line_no", 5), C("gtstno", 20)});
    out << t("tsmmgp", menuGoods() + FieldList{N("line_no", 5), C("gtstno", 20), C("pkname", 40)});
    out << t("tstst", {C("gtstno", 20), C("gtstname", 40)}, {tag("tststn", "gtstno")});
    // Joining lists with + makes a new one in the order written, so the three button fields come
    // last, here and in tststgi.
    out << t("tststm", FieldList{C("gtstno", 20), N("line_no", 5), N("pkno", 10), C("tstname", 60), P("addprice"),
                                 N("oneflag", 1), N("maxflag", 10)} +
                           optionLooks());
    out << t("tststg",
             {C("gtstno", 20), N("addmark", 1), P("taddpri"), C("tsmno", 10), N("pkno", 5), C("goodname", 40), P("saleprice")});
    out << t("tststgi", FieldList{C("gtstno", 20), N("line_no", 5), N("pkno", 10), C("pkgoodname", 60), C("goodno", 20),
                                  P("addprice"), N("oneflag", 1), N("maxflag", 10), N("qtyflag", 1)} +
                            optionLooks());
    // The catalogue and its tastes.
    out << t("tsmenui", {C("tsmno", 10), N("pkno", 5), C("goodname", 40), P("saleprice"), P("cost"), N("goodtype", 1),
                         D("probdate"), D("proedate"), P("proprice"), N("nodismk", 1), P("mebprice"), C("goodno", 20)});
    out << t("taste", {C("tasteno", 10), C("taname", 40), P("taprice")}, {tag("tasten", "tasteno")});
    // Promotions, keyed by goods number (goods buttons) or by menu goods (menu buttons).
    const FieldList keys = FieldList{C("goodno", 20)} + menuGoods();
    // The goods buttons find a goods item's promotions by its number.
    out << t("promotion1", keys + promotionWindow() + weekdays(10) + priceRule() + FieldList{C("gsize", 40)},
             {tag("promotion1g", "goodno")});
    // Needs two items: the first is given by the shared key fields, the second by goodno2 or by
    // tsmno2 and gpkno2, each with a quantity of its own. weekdays(8) yields day1 to day8, where
    // promotion1 asks for ten marks.
    out << t("promotion2",
             keys + promotionWindow() + weekdays(8) + priceRule() +
                 FieldList{C("goodno2", 20), C("tsmno2", 10), N("gpkno2", 5), N("tradeqty", 13, 3), N("tradeqty2", 13, 3)},
             {tag("promotion2g", "goodno")});
    // The one promotion without weekday marks: only the dates and hours limit it. It also has no
    // tag on goodno, unlike promotion1 and promotion2.
    out << t("promotion3", keys + promotionWindow() + priceRule() + FieldList{C("gsize", 40)});
    out << t("promotion4", keys + promotionWindow() + weekdays(8) + priceRule() +
                               FieldList{N("dstype", 1), P("setamo"), N("discrate", 10, 4), P("disprice")});
    // promno and line_no let one promotion spread over several rows, which the other promotion
    // tables have no fields for.
    out << t("promotion5", keys + promotionWindow() + weekdays(8) + priceRule() +
                               FieldList{C("promno", 10), N("line_no", 5), C("tsmno2", 10), N("gpkno2", 5), N("tradeqty", 13, 3),
                                         N("tradeqty2", 13, 3), C("goodname2", 60), C("mkdname", 40), P("saleprice")});
    out << t("holitem", {D("holdate")}, {tag("holitemd", "holdate")});
    // Dining tables (one row per table), areas, table orders and station users.
    out << t("tstable",
             {C("areano", 10),    N("pkno", 5),        N("line_no", 6, 1),   C("tableno", 20),      C("tablename", 40),
              N("tbtype", 2),     N("tbtop", 14, 4),   N("tbleft", 14, 4),   N("tbwidth", 14, 4),   N("tbheight", 14, 4),
              N("acttop", 14, 4), N("actleft", 14, 4), N("actwidth", 14, 4), N("actheight", 14, 4), N("tbcolor", 10),
              C("tbfont", 40),    P("tbpamt"),         N("usetime", 5),      C("nowcond", 10),      C("intime", 5),
              N("inpeople", 5),   P("tamount"),        N("prncond", 5),      N("tablebind", 1),     C("btableno", 20),
              N("zvmark", 1),     N("sonmark", 1),     N("mpkno", 5),        C("mtableno", 20),     N("opmark", 1),
              C("opuser", 20),    N("paylock", 1),     N("savemark", 1)},
             {{"tstablen", "areano + pkno", {"areano", "pkno"}}});
    // The per-area layout of the smaller table buttons, one row per area with the
    // state fields of each table key. Its server table shares the name of the
    // per-table layout, so locally it takes a name of its own.
    FieldList areaTables{C("areano", 10), N("usetime", 5)};
    // Each pass adds four fields for one table key, numbered from 1: for n = 3 they are ttime3,
    // tmqty3, tamo3 and tabcolor3. The row thus has two fixed fields plus four times
    // kAreaTableKeys, and changing that constant changes the layout of the table.
    for (int n = 1; n <= kAreaTableKeys; ++n) {
        const QString k = QString::number(n);
        areaTables += FieldList{C("ttime" + k, 5), N("tmqty" + k, 5), P("tamo" + k), N("tabcolor" + k, 10)};
    }
    out << t("tsareatable", areaTables, {tag("tsareatablea", "areano")});
    out << t("tsarea", {C("areano", 10), N("imaxno", 5)}, {tag("tsarean", "areano")});
    out << t("toutp", {C("tradeno", 20), C("deskno", 20)}, {tag("toutpd", "deskno")});
    out << t("psusermark", {C("logno", 10), C("salesno", 10)}, {tag("psusern", "logno")});
    // What the customer's second screen shows: the current line and the totals (one
    // row), and the lines of the order as they were entered.
    out << t("scr2_data", {D("DATADATE"), C("scr_line1", 100), C("scr_line2", 100), C("scr_line3", 100), I("ItemCount"),
                           P("Tamount"), P("Cashpay"), P("Retcash"), I("Autoexit")});
    // These fields have the names, types and widths they have in opitem, so a line fits unchanged.
    // There is no tradeno, so the table can hold the lines of just one order at a time.
    out << t("scr2_datai", {C("goodname2", 60), C("okind", 10), C("gnote2", 60), C("rem", 254), N("tradeqty", 13, 3),
                            P("saleprice"), N("prtmark", 1), N("pkno", 9), N("bpkno", 9)});
    // The counter of the order numbers.
    out << t("tsseqno", {C("outpseqno", 10)});
    return out;
}

QVector<db::ViewDef> buildViews() {
    // The lines are shown by line_no, with pkno deciding between equal numbers, but written back
    // by tradeno and pkno. A line can therefore be renumbered and still find its row.
    return {keyedView("outp_v", "outp", "tradeno"),
            lineView("opitem_v", "opitem", "tradeno", "outp_v", {"line_no", "pkno"}, {"tradeno", "pkno"})};
}

}  // namespace

const QVector<db::TableDef>& orderEntryTables() {
    // Built on the first call and then shared, so the reference stays good and later calls cost
    // nothing.
    static const QVector<db::TableDef> tables = tsTableDefs();
    return tables;
}

const QVector<db::ViewDef>& orderEntryViews() {
    static const QVector<db::ViewDef> views = buildViews();
    return views;
}

// Gives an empty string for a table that isn't in the map, such as outp, opitem or tsseqno, so a
// caller has to test for that before using the result. The name is put in lower case before the
// lookup: TSMENU gives ts_tsmenu. New entries must therefore be inserted in lower case or they
// will never be found.
QString serverTableName(const QString& localName) {
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> m;
        for (const char* n : {"goods", "ctm", "cgitem", "endsales", "bom", "bitem", "tstable", "tsarea", "toutp"})
            m.insert(n, QStringLiteral("st_") + n);
        for (const char* n :
             {"tsmenu", "tsmmk", "tsmmg", "tsmmgs", "tsmmgt", "tsmmkt", "tsmmgp", "tstst", "tststm", "tststg", "tststgi",
              "tsmenui", "taste", "promotion1", "promotion2", "promotion3", "promotion4", "promotion5"})
            m.insert(n, QStringLiteral("ts_") + n);
        // These three don't follow the prefix rule. tsareatable goes to ts_tstable, while the
        // local tstable goes to st_tstable, so the two must not be swapped.
        m.insert("holitem", "sa_holitem");
        m.insert("tsareatable", "ts_tstable");
        m.insert("psusermark", "ts_usermark");
        return m;
    }();
    return names.value(localName.toLower());
}

// May be called again without harm: the second time each name is found, added stays false and the
// catalogue isn't touched. A table or view that st already declares under the same name is kept as
// it is, and the one from here is passed over.
void registerOrderEntryTables() {
    db::Catalog& catalog = db::Catalog::global();
    const db::DatabaseDef* st = catalog.database("st");
    if (!st) throw db::SchemaError("order-entry tables: database st is not declared");
    // Works on a copy, so the catalogue gets the extended declaration in one step at the end and
    // st isn't read after that.
    db::DatabaseDef merged = *st;
    bool added = false;
    for (const auto& table : orderEntryTables())
        if (!merged.table(table.name)) {
            merged.tables << table;
            added = true;
        }
    for (const auto& view : orderEntryViews())
        if (!merged.view(view.name)) {
            merged.views << view;
            added = true;
        }
    if (added) catalog.add(merged);
}

namespace {
// Holds the order-entry part alone, without the masters, so whatever is done with it leaves goods,
// ctm and the rest alone. It is checked as a whole, and the problems found are reported together
// in one error.
db::DatabaseDef ownDeclaration() {
    const db::DatabaseDef own{"st", orderEntryTables(), orderEntryViews()};
    const QStringList problems = db::Catalog::check(own);
    if (!problems.isEmpty()) throw db::SchemaError("st: " + problems.join("; "));
    return own;
}
}  // namespace

// For a database that may already hold orders: unlike _indexts, it issues no DROP here.
// Registration comes first, so st must be in the catalogue before this is called.
void ensureOrderEntryTables(db::Database& db) {
    registerOrderEntryTables();
    db.ensureTables(ownDeclaration());
}

// Empties order entry: the rows of these tables are lost, open orders and the number counter
// included. The declaration is made and checked before the first DROP, so a bad one throws while
// the old tables still stand.
void _indexts(db::Database& db) {
    const db::DatabaseDef own = ownDeclaration();
    {
        // One transaction spans the whole rebuild, and commit is reached only when each statement
        // has gone through. The block closes it before the catalogue is changed.
        db::Transaction tr(db, true);
        for (const auto& table : own.tables) {
            // IF EXISTS lets the same loop serve a first build, when there is nothing to drop yet.
            // tableDdl can give several statements for a table, and they run in the order given.
            db.exec(QString("DROP TABLE IF EXISTS %1").arg(table.qualifiedName()));
            for (const auto& sql : db::tableDdl(table)) db.exec(sql);
        }
        tr.commit();
    }
    // Comes after the commit, so a failed rebuild leaves the catalogue as it was.
    registerOrderEntryTables();
}

}  // namespace zv::schema
