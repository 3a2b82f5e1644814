/*
 * Holds the fixed table of the kinds of document and list exchanged with the server, and turns a
 * kind's table descriptions into the columns its queries are built from. A caller picks a kind by
 * number; serverColumns then resolves one of its specs to the local table and pairs each field it
 * keeps with a server form. The download shares all this: DownloadKind::tables finds its kind
 * here, and PagedQueries builds its select lists from the columns. The kinds are built once and
 * stay constant, so references to them may be kept.
 */
#include "exchangekinds.h"

#include <algorithm>
#include <stdexcept>

namespace zv::exchange {

// The two switches are independent: one decides the blank after the S, the other whether the flags
// follow in brackets. With both on, flags of "1" end the text in "(1)"; with flagsInFailure off
// the argument is ignored.
QString UploadKind::failureMessage(const QString& flags) const {
    QString text = QString(failureWithBlank ? "S " : "S") + name + "上傳有問題,請再重新上傳";
    if (flagsInFailure) text += "(" + flags + ")";
    return text;
}

// Only the header table is looked at, so a NextNumber form given to a line table would not be
// listed here.
QStringList UploadKind::numberedColumns() const {
    QStringList r;
    for (const ServerColumn& c : serverColumns(header(), true))
        if (c.form == Form::NextNumber) r << c.field.name;
    return r;
}

// Expects at least one key, as an empty list would leave the text ending at its colon.
QString UploadKind::collisionMessage(const QStringList& keys) const {
    return "W " + name + "下列單號在總公司已屬其他部門,未上傳:" + keys.join(", ");
}

const QVector<UploadKind>& uploadKinds() {
    // A whole-table kind has no range field; a kind whose failure message has no
    // blank after the kind letter, or carries no step flags, says so.
    const auto dept = QVector<QPair<QString, Form>>{{"deptno", Form::Department}};
    // Both fields get their form by name through the spec's forms, which overrides the form their
    // local type would give.
    const auto numbered = QVector<QPair<QString, Form>>{{"line_no", Form::NextNumber}, {"pkno", Form::NextNumber}};
    // Builds a kind of a single table with no range field, so its download has no date condition.
    // The numbered list is captured by reference, which holds because the lambda runs only while
    // the static table below is being initialized.
    auto nameList = [&](int no, const QString& name, const QString& server, const QString& local, const QString& key) {
        return UploadKind{no, name, {}, key, {{server, local, key, {}, numbered, true}}, 0, false, true, true};
    };
    // The first table of a kind is its header and the rest are its lines: PagedQueries passes
    // isHeader for index 0 alone and joins the others to it by their key fields. In kind 1, rsalc
    // is the header, and rsitem and rsitemp are its lines.
    static const QVector<UploadKind> kinds = {
        {1,
         "預約單",
         "datadate",
         "rsalcno",
         {{"rc_rsalc", "rsalc", "rsalcno", {}, {{"sex", Form::QuotedInteger}}},
          {"rc_rsitem", "rsitem", "rsalcno", {}, dept},
          {"rc_rsitemp", "rsitemp", "rsalcno", {}, dept}}},
        {2,
         "出租單",
         "tradedate",
         "tradeno",
         {{"rc_routp", "routp", "tradeno", {"idname5", "idcno5", "idcphoto5"}}, {"rc_roitem", "roitem", "tradeno", {}, dept}}},
        {3, "還車單", "tradedate", "tradeno", {{"rc_retcar", "retcar", "tradeno"}, {"rc_rcitem", "rcitem", "tradeno"}}},
        {4, "應收沖帳單", "datadate", "cashino", {{"rc_rcashin", "rcashin", "cashino"}, {"rc_rcashtra", "rcashtra", "cashino"}}},
        {5, "收支單", "datadate", "tradeno", {{"rc_cash", "cash", "tradeno"}, {"rc_cashi", "cashi", "tradeno"}}, 370},
        {6,
         "維修單",
         "tradedate",
         "tradeno",
         {{"rc_outrv", "outrv", "tradeno", {"supno"}},
          {"rc_orvitem", "orvitem", "tradeno"},
          {"rc_orvitems", "orvitems", "tradeno"}},
         389},
        {7,
         "進貨單",
         "tradedate",
         "tradeno",
         {{"st_inp", "inp", "tradeno", {"carno", "tkindno", "stradeno", "stmark"}},
          {"st_ipitem", "ipitem", "tradeno", {}, {{"shipdate", Form::QuotedDate}}}},
         0,
         true,
         false},
        {8,
         "進退單",
         "tradedate",
         "tradeno",
         {{"st_inpback", "inpback", "tradeno"}, {"st_ibitem", "ibitem", "tradeno"}},
         0,
         true,
         false},
        {9,
         "應付沖帳單",
         "datadate",
         "cashino",
         {{"rc_cashout", "cashout", "cashino"}, {"rc_cashotra", "cashotra", "cashino"}, {"rc_cashotrb", "cashotrb", "cashino"}}},
        {10,
         "索賠單",
         "datadate",
         "tradeno",
         {{"rc_rcdebt", "rcdebt", "tradeno"}, {"rc_rcditem", "rcditem", "tradeno", {}, dept}},
         0,
         true,
         false},
        {11, "預收單", "datadate", "cashino", {{"rc_preout", "preout", "cashino"}}, 386, false},
        {12, "員工檔", "datadate", "salesno", {{"rc_sales", "sales", "salesno"}}, 0, false},
        {13, "車籍檔", "datadate", "carno", {{"rc_ctmr", "ctmr", "carno"}}, 0, false},
        {14, "客戶檔", "datadate", "ctmno", {{"st_ctm", "ctm", "ctmno", {}, {{"startdate", Form::QuotedDate}}}}, 0, false},
        {15,
         "租車價目檔",
         "datadate",
         "chargeno",
         {{"rc_carcharge", "carcharge", "chargeno"}, {"rc_carchargei", "carchargei", "chargeno"}},
         0,
         true,
         false},
        {16, "廠商檔", "datadate", "supno", {{"st_sup", "sup", "supno"}}, 0, false},
        {17, "司機檔", "datadate", "driverno", {{"rc_driver", "driver", "driverno"}}, 0, false},
        {18,
         "貨品檔",
         "datadate",
         "goodno",
         {{"st_goods",
           "goods",
           "goodno",
           {},
           {{"lastout", Form::QuotedDate}, {"lastin", Form::QuotedDate}, {"datadate", Form::QuotedDate}}}},
         0,
         false},
        {19,
         "幣別資料檔",
         {},
         "curtype",
         {{"st_currency", "currency", "curtype", {}, {{"datadate", Form::QuotedDate}}}},
         0,
         false},
        {20, "庫別資料檔", {}, "stno", {{"st_stock", "stock", "stno"}}, 0, false},
        {21, "車輛類別檔", {}, "ckdno", {{"rc_carkind", "carkind", "ckdno"}}, 0, false},
        {22,
         "車輛型別檔",
         "datadate",
         "mtradeno",
         {{"rc_carmodel", "carmodel", "mtradeno"}, {"rc_carmitem", "carmitem", "mtradeno"}},
         0,
         true,
         false},
        nameList(23, "客戶類別檔", "st_ctmkind", "ctmkind", "ctmkname"),
        nameList(24, "租車類別檔", "rc_renttype", "renttype", "rentname"),
        {25, "部門資料檔", {}, "deptno", {{"ga_dept", "dept", "deptno"}}, 0, false},
        {26, "費用科目檔", {}, "itemno", {{"rc_costi", "costi", "itemno"}}, 0, false},
        nameList(27, "証件類別檔", "rc_idtype", "idtype", "idname"),
        {28, "顏色資料檔", {}, "colorno", {{"rc_colortype", "colortype", "colorno"}}, 0, false},
        {29, "機油資料檔", {}, "oilno", {{"rc_caroil", "caroil", "oilno"}}, 0, false},
        {30, "罰單", "datadate", "tradeno", {{"rc_rpunish", "rpunish", "tradeno"}}, 0, false},
    };
    return kinds;
}

// Null for an unknown number. DownloadKind::tables dereferences the result directly, so every
// sameAs there must be a number present in this table; download kind 5, for one, needs kind 12.
const UploadKind* uploadKind(int no) {
    for (const UploadKind& k : uploadKinds())
        if (k.no == no) return &k;
    return nullptr;
}

const db::TableDef& localTable(const TableSpec& spec) {
    const db::TableDef* t = db::Catalog::global().table(spec.local);
    // Throwing here lets callers use the reference without a check. A wrong local name already
    // shows when PagedQueries is constructed, before a query of that kind is sent.
    if (!t) throw std::logic_error(("exchange: no local table " + spec.local).toStdString());
    return *t;
}

// The starting form by local type alone; serverColumns may replace it.
static Form formOfType(const db::FieldDef& f) {
    switch (f.type) {
    case db::FieldType::Date: return Form::Date;
    case db::FieldType::Integer: return Form::Integer;
    case db::FieldType::Numeric: return Form::Decimal;
    case db::FieldType::Logical: return Form::Logical;
    default: return Form::Text;
    }
}

// The order of the result matters: the download selects the columns in this order and reads the
// values back by index. An index must therefore come from the same list, as keyIndex does it.
QVector<ServerColumn> serverColumns(const TableSpec& spec, bool isHeader) {
    QVector<ServerColumn> out;
    const db::TableDef& table = localTable(spec);
    // A copy, since the partition reorders the fields and the catalog's table must keep its own
    // order.
    QVector<db::FieldDef> fields = table.fields;
    // Being stable, the partition moves only the key: fields a, key, b become key, a, b.
    if (spec.keyFirst)
        std::stable_partition(fields.begin(), fields.end(),
                              [&](const db::FieldDef& f) { return f.name.compare(spec.keyField, Qt::CaseInsensitive) == 0; });
    for (const db::FieldDef& f : fields) {
        // An omitted field never reaches the server queries. For a header, Downloader::write
        // appends such fields itself, with the values the local row had or blank ones for a new
        // key.
        if (spec.omitted.contains(f.name, Qt::CaseInsensitive)) continue;
        Form form = formOfType(f);
        // The key is tested before the department, so in kind 25, whose key is deptno, that column
        // is a Key. A line table gets neither form from its field names, which is why some line
        // specs name deptno in their forms.
        if (isHeader && f.name.compare(spec.keyField, Qt::CaseInsensitive) == 0) form = Form::Key;
        else if (isHeader && f.name.compare("deptno", Qt::CaseInsensitive) == 0) form = Form::Department;
        // The spec's own forms come last and win over the type, key and department; a name
        // matching no field has no effect. The datadate of goods thus becomes QuotedDate, and
        // headerCondition then compares it with yyyyMMdd text up to and including the end day.
        for (const auto& [name, given] : spec.forms)
            if (name.compare(f.name, Qt::CaseInsensitive) == 0) form = given;
        out.push_back({f, form});
    }
    return out;
}

}  // namespace zv::exchange
