// The members of the finding and picking families of the master registers, each a
// row of its family's table, and the registration of every window of the module.
#include "windows.h"

#include "addresspad.h"
#include "codelists.h"
#include "ctm.h"
#include "goods.h"
#include "labels.h"
#include "staff.h"
#include "sup.h"

#include "framework/windows/adjustforms.h"
#include "framework/windows/browsewindow.h"
#include "framework/windows/keypickers.h"
#include "framework/report/listprint.h"
#include "framework/windows/querywindow.h"
#include "framework/windows/resultlist.h"
#include "framework/registry/windowdeclarations.h"

#include "services/runtime.h"

namespace zv::partners {

namespace {

using fw::ColumnSpec;
using fw::Match;
using fw::QuerySpec;
using fw::SortChoice;

// Ten blanks, given as the answer of windows that end without a choice. It is not an empty string:
// a caller has to trim it before testing for empty, as the supplier form does with its browse
// answer.
const QString k10(10, ' ');
// The fifteen-blank counterpart, used by the rental price list's query and result list only; the
// other blank answers in these tables are ten long.
const QString k15(15, ' ');

// Shortens the column tables by filling ColumnSpec by position and leaving its fourth member
// empty. Quantity columns pass 250 as decimalsAt, goods prices and costs 251, rental prices 252;
// columns of text leave it 0. Key columns mostly leave out the width as well and so pass 0.
ColumnSpec listColumn(const QString& field, const QString& caption, int width = 0, int decimalsAt = 0) {
    return {field, caption, width, {}, decimalsAt};
}

// ---------------------------------------------------------------- key pickers

const QVector<fw::KeyPickerSpec>& keyPickers() {
    // Joins two goods fields into the single column "namespec" that the seekgood picker shows. v
    // follows the order of the field list, so v[0] is goodname and v[1] is spec. Both are trimmed
    // before joining: "Bolt   " and "M8  " give "Bolt M8". An empty spec still leaves the joining
    // blank at the end. It is declared before the table because the table copies it.
    static const fw::DerivedField nameAndSpec{db::C("namespec", 81), {"goodname", "spec"}, [](const QVariantList& v) {
                                                  return QVariant(v[0].toString().trimmed() + " " + v[1].toString().trimmed());
                                              }};
    // The inner braces hold what the pickers share: name, caption, source and columns, the key
    // column first. What follows them is filled by position, and members left out keep their
    // defaults. That is why seekgood spells out false: without it the list with nameAndSpec would
    // land in the wrong member. seekcm sets that same flag to true. The names are what query
    // windows, list prints and entry tables refer to, so renaming a picker means changing those
    // strings too; the compiler will not notice a mismatch.
    static const QVector<fw::KeyPickerSpec> p = {
        {{"seekctm",
          QStringLiteral("客戶查詢視窗"),
          "ctm_sv",
          {listColumn("ctmno", QStringLiteral("客戶代號")), listColumn("ctmname", QStringLiteral("客  戶  名  稱"), 40),
           listColumn("outside", "*", 2)}}},
        {{"seeksup",
          QStringLiteral("廠商選擇視窗"),
          "sup_sv",
          {listColumn("supno", QStringLiteral("廠商代號")), listColumn("supname", QStringLiteral("廠  商  名  稱"), 40)}}},
        {{"seekdriver",
          QStringLiteral("司機選擇視窗"),
          "driver_sv",
          {listColumn("driverno", QStringLiteral("司機代號")), listColumn("drname", QStringLiteral("司 機 名 稱"), 20)}},
         "seekdriver"},
        {{"seeksales",
          QStringLiteral("員工選擇視窗"),
          "sales_sv",
          {listColumn("salesno", QStringLiteral("員工代號")), listColumn("salesname", QStringLiteral("員 工 名 稱"), 20)}}},
        {{"seekctmr",
          QStringLiteral("車輛資料查詢視窗"),
          "ctmr_sv",
          {listColumn("carno", QStringLiteral("車牌編號")), listColumn("ctmname", QStringLiteral("車主名稱"), 24),
           listColumn("carbrand", QStringLiteral("車輛廠牌"), 16), listColumn("carsize", QStringLiteral("車       型"), 16)}},
         "seekctmr"},
        {{"seekgood",
          QStringLiteral("貨品查詢視窗"),
          "goods_sv",
          {listColumn("goodno", QStringLiteral("貨品代號")), listColumn("namespec", QStringLiteral("貨品名稱／貨品規格"), 40),
           listColumn("unit", QStringLiteral("單位"), 6), listColumn("quantity", QStringLiteral("目前庫存量"), 12, 250)}},
         "stdforms",
         false,
         {nameAndSpec}},
        {{"seekcarcharge",
          QStringLiteral("租車價目資料查詢視窗"),
          "carcharge_sv",
          {listColumn("chargeno", QStringLiteral("價目編號")), listColumn("datadate", QStringLiteral("異動日期"), 10),
           listColumn("carbrand", QStringLiteral("車輛廠牌"), 16), listColumn("carsize", QStringLiteral("車型"), 16)}},
         "seekcarcharge"},
        {{"seekcm",
          QStringLiteral("廠牌車型選擇視窗"),
          "carmodel_sv",
          {listColumn("mtradeno", QStringLiteral("編號")), listColumn("datadate", QStringLiteral("建檔日期"), 10),
           listColumn("carbrand", QStringLiteral("廠牌"), 16), listColumn("ecarbrand", QStringLiteral("英文"), 16)}},
         "seekcm",
         true},
        {{"seekcosti",
          QStringLiteral("費用科目資料選擇視窗"),
          "costi_sv",
          {listColumn("itemno", QStringLiteral("科目代號")), listColumn("itemname", QStringLiteral("科目名稱"), 30)}},
         "seekcosti"},
        {{"seekdept",
          QStringLiteral("部門基本資料選擇視窗"),
          "dept_sv",
          {listColumn("deptno", QStringLiteral("部門代號")), listColumn("deptname", QStringLiteral("部  門  名  稱"), 30)}},
         "seekdept"},
    };
    return p;
}

// The columns the vehicle, price-list and car-brand lists share with their browses.
QVector<ColumnSpec> vehicleColumns() {
    // Used by both lookctmr and lookctmrbrs, so a change here alters the two windows together. The
    // browse lists its sort fields separately: twelve of these thirteen columns can be sorted on,
    // cardrv being the one left out. When a column is removed or renamed here, its sort entry must
    // follow by hand.
    return {listColumn("carno", QStringLiteral("車牌號碼")),         listColumn("ctmname", QStringLiteral("車主名稱"), 20),
            listColumn("pidno", QStringLiteral("身份證號")),         listColumn("tel1", QStringLiteral("電    話"), 14),
            listColumn("mobtel", QStringLiteral("行動電話"), 14),    listColumn("cardrv", QStringLiteral("駕駛人"), 12),
            listColumn("startdate", QStringLiteral("領牌日")),       listColumn("ckdname", QStringLiteral("車輛種類"), 12),
            listColumn("carbrand", QStringLiteral("車輛廠牌"), 14),  listColumn("carsize", QStringLiteral("車     型"), 14),
            listColumn("colorname", QStringLiteral("顏    色"), 10), listColumn("yearno", QStringLiteral("年份")),
            listColumn("carcap", QStringLiteral("排汽量"), 10)};
}

// Shared by lookcarcharge and lookcarchargebrs. The seekcarcharge picker has its own shorter list,
// so a new column here does not reach it. The two price columns are the only ones with a
// decimalsAt value, and the browse offers neither they nor carcap for sorting.
QVector<ColumnSpec> priceListColumns() {
    return {
        listColumn("chargeno", QStringLiteral("價目編號")),          listColumn("datadate", QStringLiteral("異動日期")),
        listColumn("carbrand", QStringLiteral("車輛廠牌"), 16),      listColumn("carsize", QStringLiteral("車型"), 16),
        listColumn("carcap", QStringLiteral("排氣量"), 10),          listColumn("dayprice", QStringLiteral("日租費用"), 14, 252),
        listColumn("rentprice", QStringLiteral("包租費用"), 14, 252)};
}

// Shared by lookcm and lookcarmodelbrs. The seekcm picker shows the same four fields but declares
// them itself with other widths, 16 instead of 20 for the two brand names, so a change of caption
// has to be made in both places.
QVector<ColumnSpec> brandColumns() {
    return {listColumn("mtradeno", QStringLiteral("編號")), listColumn("datadate", QStringLiteral("建檔日期")),
            listColumn("carbrand", QStringLiteral("廠牌"), 20), listColumn("ecarbrand", QStringLiteral("英文"), 20)};
}

// ---------------------------------------------------------------- result lists

const QVector<fw::ResultListSpec>& resultLists() {
    // Rows are filled by position: name, caption, columns, a text such as k10 or fw::kNoShow, a
    // list of fields, a flag and a variable. A row that needs a later member must spell out those
    // before it, which is why lookcm carries {} and true ahead of "cTradeno". Where the field list
    // is given it has one entry per column, in column order: lookcarmodel names each column's own
    // field, while lookcarmitem names carsize four times, also for the brand columns. Keep it as
    // long as the column list.
    static const QVector<fw::ResultListSpec> l = {
        {"lookctm",
         QStringLiteral("客戶資料瀏覽視窗"),
         {listColumn("ctmno", QStringLiteral("客戶代號")), listColumn("ctmname", QStringLiteral("客  戶  名  稱"), 30),
          listColumn("tel1", QStringLiteral("電      話"), 14), listColumn("idno", QStringLiteral("統一編號")),
          listColumn("addressc", QStringLiteral("公  司  地  址"), 30),
          listColumn("addresss", QStringLiteral("送 貨 地 址 1"), 30),
          listColumn("addresss2", QStringLiteral("送 貨 地 址 2"), 30),
          listColumn("addresss3", QStringLiteral("送 貨 地 址 3"), 30)},
         k10},
        {"looksup",
         QStringLiteral("廠商資料瀏覽視窗"),
         {listColumn("supno", QStringLiteral("廠商代號")), listColumn("supname", QStringLiteral("廠  商  名  稱"), 30),
          listColumn("tel1", QStringLiteral("電      話"), 14), listColumn("idno", QStringLiteral("統一編號")),
          listColumn("addressc", QStringLiteral("公  司  地  址"), 30)},
         fw::kNoShow},
        {"lookdriver",
         QStringLiteral("司機瀏覽視窗"),
         {listColumn("driverno", QStringLiteral("司機代號")), listColumn("drname", QStringLiteral("司機名稱")),
          listColumn("tel", QStringLiteral("電      話"), 14), listColumn("daddr", QStringLiteral("地址"), 30)},
         fw::kNoShow},
        {"looksales",
         QStringLiteral("員工資料瀏覽視窗"),
         {listColumn("salesno", QStringLiteral("員工代號")), listColumn("salesname", QStringLiteral("員工名稱")),
          listColumn("tel", QStringLiteral("電      話"), 14), listColumn("saddr", QStringLiteral("地址"), 30)},
         k10},
        {"lookctmr", QStringLiteral("車主資料瀏覽視窗"), vehicleColumns(), k10, {}, false},
        {"lookgood",
         QStringLiteral("貨品資料瀏覽視窗"),
         {listColumn("goodno", QStringLiteral("貨品代號")), listColumn("goodname", QStringLiteral("貨品名稱"), 30),
          listColumn("spec", QStringLiteral("規     格"), 24), listColumn("supno", QStringLiteral("主供應商")),
          listColumn("sgoodno", QStringLiteral("原廠貨號"), 16), listColumn("gbarcode", QStringLiteral("條碼編號"), 16)},
         k10},
        {"lookcarcharge", QStringLiteral("租車價目資料瀏覽視窗"), priceListColumns(), k15, {}, false},
        {"lookcm", QStringLiteral("廠牌車型瀏覽視窗"), brandColumns(), fw::kNoShow, {}, true, "cTradeno"},
        {"lookcarmodel",
         QStringLiteral("車輛廠牌查詢視窗"),
         {listColumn("carbrand", QStringLiteral("廠牌(中文)"), 20), listColumn("ecarbrand", QStringLiteral("廠牌(英文)"), 20)},
         fw::kNoShow,
         {"carbrand", "ecarbrand"}},
        {"lookcarmitem",
         QStringLiteral("車輛型別查詢視窗"),
         {listColumn("carsize", QStringLiteral("車型型別"), 16), listColumn("cartype", QStringLiteral("車型類別"), 16),
          listColumn("ecarbrand", QStringLiteral("廠牌(英文)"), 16), listColumn("carbrand", QStringLiteral("廠牌(中文)"), 16)},
         fw::kNoShow,
         {"carsize", "carsize", "carsize", "carsize"}},
        {"lookcarkind",
         QStringLiteral("車輛種類查詢視窗"),
         {listColumn("ckdname", QStringLiteral("車輛種類"), 16), listColumn("ckdno", QStringLiteral("種類代號"))},
         fw::kNoShow},
        {"lookcaroil",
         QStringLiteral("機油查詢視窗"),
         {listColumn("oilname", QStringLiteral("機油名稱"), 16), listColumn("oilno", QStringLiteral("機油代號"))},
         fw::kNoShow},
        {"lookcarcolor",
         QStringLiteral("顏色查詢視窗"),
         {listColumn("colorname", QStringLiteral("顏色名稱"), 16), listColumn("colorno", QStringLiteral("代號"))},
         fw::kNoShow},
    };
    // The first eight lists are named as resultList by the query windows below, one each. The last
    // five, from lookcarmodel to lookcarcolor, are named by no query in this table and depend on
    // their registered names alone.
    return l;
}

// ---------------------------------------------------------------- query windows

fw::QueryCriterion crit(const QString& caption, const char* field, int width, Match::Kind m = Match::Contains) {
    // Covers the plain criterion, which matches text and has no code table behind it; the last
    // three members stay empty. Criteria on a code, such as salesno in ctmsfmt or supno in
    // goodsfmt, are written out in full instead, because they need Match::Equals plus a picker, a
    // table and its key field.
    return {caption, field, width, m, {}, {}, {}};
}

// Builds a new vector on each call, unlike keyPickers() and resultLists(), which return a static
// table. The rows therefore last only as long as the caller keeps the result.
QVector<QuerySpec> queryWindows() {
    using Lock = QuerySpec::Lock;
    // These captions are shared by several rows: the phone caption by customers, suppliers,
    // drivers and staff, the address caption by drivers and staff. The blanks inside them are part
    // of the text shown.
    const QString phone = QStringLiteral("電        話");
    const QString address = QStringLiteral("地        址");
    // Each row ties together names declared elsewhere: keyPicker must be a registered picker and
    // resultList a registered list. variable is the same as in the browse window of that table,
    // for example cSupno in both supssfmt and looksupbrs, so change the two together. Members not
    // named keep their defaults, which makes the differences between rows matter: the staff phone
    // matches by prefix where the others look for the text anywhere, and driversfmt sets listQuit
    // to ten blanks although its list carries fw::kNoShow. The "NOSHOW    " of cmsfmt is padded to
    // ten characters, the length of k10.
    return {
        {.name = "ctmsfmt",
         .caption = QStringLiteral("客戶主檔查詢視窗"),
         .table = "ctm",
         .key = "ctmno",
         .variable = "cctmno",
         .keyCaption = QStringLiteral("客戶代號"),
         .keyPicker = "seekctm",
         .criteria = {crit(QStringLiteral("統一編號"), "idno", 8),
                      crit(phone, "tel1", 20),
                      crit(QStringLiteral("客戶名稱"), "ctmname", 50),
                      crit(QStringLiteral("公司地址"), "addressc", 60),
                      {QStringLiteral("業務代號"), "salesno", 10, Match::Equals, "seeksales", "sales", "salesno"}},
         .order = {"ctmno"},
         .resultList = "lookctm"},
        {.name = "supssfmt",
         .caption = QStringLiteral("廠商資料查詢"),
         .table = "sup",
         .key = "supno",
         .variable = "cSupno",
         .keyCaption = QStringLiteral("廠商代號"),
         .keyPicker = "seeksup",
         .keyCapitals = false,
         .criteria = {crit(QStringLiteral("統一編號"), "idno", 8), crit(phone, "tel1", 20),
                      crit(QStringLiteral("廠商名稱"), "supname", 50), crit(QStringLiteral("公司地址"), "addressc", 60)},
         .lock = Lock::KeyLocksCriteria,
         .order = {"supno"},
         .resultList = "looksup"},
        {.name = "driversfmt",
         .caption = QStringLiteral("司機資料查詢"),
         .internalName = "driversfmt",
         .table = "driver",
         .key = "driverno",
         .variable = "cDriverno",
         .keyCaption = QStringLiteral("司機代號"),
         .keyPicker = "seekdriver",
         .keyCapitals = false,
         .criteria = {crit(phone, "tel", 20), crit(QStringLiteral("司機名稱"), "drname", 50), crit(address, "daddr", 60)},
         .lock = Lock::BothWays,
         .order = {"driverno"},
         .resultList = "lookdriver",
         .noHit = k10,
         .listQuit = k10},
        {.name = "salessfmt",
         .caption = QStringLiteral("員工資料查詢"),
         .table = "sales",
         .key = "salesno",
         .variable = "cSalesno",
         .keyCaption = QStringLiteral("員工代號"),
         .keyPicker = "seeksales",
         .keyCapitals = false,
         .criteria = {crit(phone, "tel", 20, Match::Prefix), crit(QStringLiteral("員工名稱"), "salesname", 50),
                      crit(address, "saddr", 60)},
         .lock = Lock::KeyLocksCriteria,
         .order = {"salesno"},
         .resultList = "looksales"},
        {.name = "ctmrsfmt",
         .caption = QStringLiteral("車輛資料查詢視窗"),
         .table = "ctmr",
         .key = "carno",
         .variable = "cCarno",
         .keyCaption = QStringLiteral("車牌號碼"),
         .keyPicker = "seekctmr",
         .criteria = {crit(QStringLiteral("車主名稱"), "ctmname", 50)},
         .firstFilledOnly = true,
         .order = {"ctmname"},
         .resultList = "lookctmr",
         .noHit = k10,
         .noHitMessage = QStringLiteral("S 查無資料"),
         .windowQuit = k10},
        {.name = "goodsfmt",
         .caption = QStringLiteral("貨品查詢視窗"),
         .table = "goods",
         .key = "goodno",
         .variable = "cGoodno",
         .keyCaption = QStringLiteral("貨品代號"),
         .keyWidth = 20,
         .answerWidth = 20,
         .keyPicker = "seekgood",
         .keyCapitals = false,
         .keyBySeek = true,
         .keyTag = "goodn",
         .criteria = {crit(QStringLiteral("貨品名稱"), "goodname", 40),
                      crit(QStringLiteral("規        格"), "spec", 40),
                      crit(QStringLiteral("條碼編號"), "gbarcode", 25),
                      {QStringLiteral("主供應商"), "supno", 10, Match::Equals, "seeksup", "sup", "supno"},
                      crit(QStringLiteral("原廠貨號"), "sgoodno", 25)},
         .lock = Lock::KeyLocksCriteria,
         .order = {"goodno"},
         .resultList = "lookgood",
         .noHitMessage = QStringLiteral("W查無此資料")},
        {.name = "carchargesfmt",
         .caption = QStringLiteral("租車價目資料查詢視窗"),
         .table = "carcharge",
         .key = "chargeno",
         .variable = "lcChargeno",
         .keyCaption = QStringLiteral("價目編號"),
         .keyPicker = "seekcarcharge",
         .criteria = {crit(QStringLiteral("車輛廠牌"), "carbrand", 25, Match::ContainsPadded),
                      crit(QStringLiteral("車　　型"), "carsize", 20, Match::ContainsPadded)},
         .rangeField = "datadate",
         .rangeFrom = QStringLiteral("異動日期 從"),
         .rangeTo = QStringLiteral("至"),
         .order = {"chargeno"},
         .resultList = "lookcarcharge",
         .noHit = k15,
         .noHitMessage = QStringLiteral("S 查無資料"),
         .windowQuit = k15},
        {.name = "cmsfmt",
         .caption = QStringLiteral("廠牌車型查詢視窗"),
         .table = "carmodel",
         .key = "mtradeno",
         .variable = "cTradeno",
         .keyCaption = QStringLiteral("編　　號"),
         .keyPicker = "seekcm",
         .criteria = {crit(QStringLiteral("廠　　牌"), "carbrand", 25, Match::Equals)},
         .rangeField = "datadate",
         .rangeHeading = QStringLiteral("查詢建檔日期範圍"),
         .rangeFrom = QStringLiteral("從:"),
         .rangeTo = QStringLiteral("至:"),
         .rangeFromToday = true,
         .order = {"datadate", "mtradeno"},
         .resultList = "lookcm",
         .alwaysList = true,
         .windowQuit = QStringLiteral("NOSHOW    ")},
    };
}

// ---------------------------------------------------------------- browse windows

// The name of a goods item's main supplier; empty when no supplier has the code.
fw::DerivedField supplierNameField() {
    // Fills the goods browse's "supname" column, 50 wide, from the row's supno by way of
    // supplierName(). The browse has to list both the column and this field: the column alone
    // would have no source for the name. Sorting is offered on supno, not on this derived name.
    return {db::C("supname", 50), {"supno"}, [](const QVariantList& v) { return QVariant(supplierName(v[0].toString())); }};
}

// The customer and supplier browses: one list of columns, the supplier's without
// the second and third delivery address.
fw::BrowseSpec partyBrowse(const QString& name, const QString& caption, const QString& table, const QString& who,
                           const QStringList& fields, const QString& seekLabel, const QString& variable, bool allDeliveries) {
    // fields holds the key field first and the name field second, and both are read without a
    // check, so a caller must pass at least these two. The references point into the caller's
    // list, which outlives the call.
    const QString& key = fields[0];
    // The name caption below is made by inserting two blanks after the first character of who, so
    // who should be two characters long: "客戶" becomes "客  戶". A longer word would be split after
    // its first character only. QString(who) makes a copy because insert() changes the string it
    // is called on.
    const QString& party = fields[1];
    // "客  戶  名  稱": the two characters of who, spaced out.
    QVector<ColumnSpec> columns{listColumn(key, who + QStringLiteral("代號")),
                                listColumn(party, QString(who).insert(1, "  ") + QStringLiteral("  名  稱"), 30),
                                listColumn("tel1", QStringLiteral("電      話"), 14),
                                listColumn("fax1", QStringLiteral("傳       真"), 14),
                                listColumn("idno", QStringLiteral("統一編號")),
                                listColumn("addressc", QStringLiteral("公司地址"), 30),
                                listColumn("addressr", QStringLiteral("發票地址"), 30),
                                listColumn("addresss", QStringLiteral("送 貨 地 址 1"), 30)};
    // Appending at this point puts the extra addresses directly after the first delivery address
    // and before the contact. The order of these statements is the order of the columns: eight
    // fixed ones, these two for customers, then five more, which makes fifteen columns for
    // customers and thirteen for suppliers.
    if (allDeliveries)
        columns << listColumn("addresss2", QStringLiteral("送 貨 地 址 2"), 30)
                << listColumn("addresss3", QStringLiteral("送 貨 地 址 3"), 30);
    // payterms belongs with fw::payTermsField(), passed below as the derived field; take out or
    // rename the one together with the other. The remaining columns are plain fields named the
    // same in both tables.
    columns << listColumn("attention", QStringLiteral("聯絡人"), 12) << listColumn("mobtel", QStringLiteral("行動電話"), 14)
            << listColumn("payterms", QStringLiteral("付款方式"), 12) << listColumn("debtday", QStringLiteral("結帳日"), 6)
            << listColumn("email", QStringLiteral("E-MAIL"), 24);
    // Filled by position: name, internal name, caption, table, columns, derived fields, sort
    // choices, seek label and variable. The six sort choices are the same for both parties, so the
    // customers' second and third delivery addresses can be seen but not sorted on.
    return {name,
            "stdforms",
            caption,
            table,
            columns,
            {fw::payTermsField()},
            {{who + QStringLiteral("代號"), key},
             {who + QStringLiteral("名稱"), party},
             {QStringLiteral("統一編號"), "idno"},
             {QStringLiteral("電話"), "tel1"},
             {QStringLiteral("傳真"), "fax1"},
             {QStringLiteral("公司地址"), "addressc"}},
            seekLabel,
            variable};
}

// The driver and staff browses: the same columns over their twin tables.
fw::BrowseSpec personBrowse(const QString& name, const QString& internalName, const QString& caption, const QString& table,
                            const QString& who, const QStringList& fields, const QString& variable) {
    // fields must hold three names here, key, person and address, because the twin tables name
    // them differently: driverno, drname and daddr against salesno, salesname and saddr. The other
    // columns have the same field names in both tables and are written directly.
    const QString& key = fields[0];
    const QString& person = fields[1];
    const QString& address = fields[2];
    // Captions are put together from who: with "員工" the key column reads "員工代號", and its sort
    // choice gets the same text. The empty braces after the columns stand for no derived fields
    // and must stay, or the sort choices would move into the wrong member. Both dates carry
    // SortChoice::DateText, and emptype is shown without a sort choice.
    return {name,
            internalName,
            caption,
            table,
            {listColumn(key, who + QStringLiteral("代號")), listColumn(person, who + QStringLiteral("名稱")),
             listColumn("tel", QStringLiteral("電      話"), 14), listColumn("mobtel", QStringLiteral("手      機"), 14),
             listColumn("startdate", QStringLiteral("到職日期")), listColumn("emptype", QStringLiteral("聘用方式"), 14),
             listColumn("leftdate", QStringLiteral("離職日期")), listColumn(address, QStringLiteral("地      址"), 30)},
            {},
            {{who + QStringLiteral("代號"), key},
             {who + QStringLiteral("名稱"), person},
             {QStringLiteral("電話"), "tel"},
             {QStringLiteral("手機"), "mobtel"},
             {QStringLiteral("到職日期"), "startdate", SortChoice::DateText},
             {QStringLiteral("離職日期"), "leftdate", SortChoice::DateText},
             {QStringLiteral("地址"), address}},
            QStringLiteral("速        查"),
            variable};
}

// Returned by value and built anew on each call, like the query windows. The two helpers write the
// first four rows; the others are spelled out in the same order of members.
QVector<fw::BrowseSpec> browseWindows() {
    // The first member is the name that forms use to open the browse, as the supplier form does
    // with looksupbrs. The second is "stdforms" except for lookdriverbrs, which gives its own
    // name. Date sort choices depend on the table and not on the field name: datadate is
    // DateDigits for the price list but DateText for the car brands, so do not copy a sort entry
    // from one table to another without checking it.
    return {
        partyBrowse("lookctmbrs", QStringLiteral("客戶基本資料瀏覽"), "ctm", QStringLiteral("客戶"), {"ctmno", "ctmname"},
                    QStringLiteral("速查"), "cctmno", true),
        partyBrowse("looksupbrs", QStringLiteral("廠商基本資料瀏覽"), "sup", QStringLiteral("廠商"), {"supno", "supname"},
                    QStringLiteral("速        查"), "cSupno", false),
        personBrowse("lookdriverbrs", "lookdriverbrs", QStringLiteral("司機基本資料瀏覽"), "driver", QStringLiteral("司機"),
                     {"driverno", "drname", "daddr"}, "cDriverno"),
        personBrowse("looksalesbrs", "stdforms", QStringLiteral("員工基本資料瀏覽"), "sales", QStringLiteral("員工"),
                     {"salesno", "salesname", "saddr"}, "cSalesno"),
        {"lookctmrbrs",
         "stdforms",
         QStringLiteral("車輛基本資料瀏覽"),
         "ctmr",
         vehicleColumns(),
         {},
         {{QStringLiteral("車牌號碼"), "carno"},
          {QStringLiteral("車主名稱"), "ctmname"},
          {QStringLiteral("身份證號"), "pidno"},
          {QStringLiteral("電話"), "tel1"},
          {QStringLiteral("行動電話"), "mobtel"},
          {QStringLiteral("領牌日"), "startdate", SortChoice::DateText},
          {QStringLiteral("車輛種類"), "ckdname"},
          {QStringLiteral("廠牌"), "carbrand"},
          {QStringLiteral("車型"), "carsize"},
          {QStringLiteral("排器量"), "carcap"},
          {QStringLiteral("顏色"), "colorname"},
          {QStringLiteral("年份"), "yearno"}},
         QStringLiteral("速查"),
         "cCarno"},
        {"lookgoodbrs",
         "stdforms",
         QStringLiteral("貨品基本資料瀏覽"),
         "goods",
         {listColumn("goodno", QStringLiteral("貨品代號")), listColumn("goodname", QStringLiteral("貨  品  名  稱"), 30),
          listColumn("spec", QStringLiteral("貨  品  規  格"), 24), listColumn("unit", QStringLiteral("單位"), 6),
          listColumn("listprice", QStringLiteral("標準售價"), 14, 251),
          listColumn("quantity", QStringLiteral("目前庫存"), 12, 250), listColumn("safeqty", QStringLiteral("安全庫存"), 12, 250),
          listColumn("stocks", QStringLiteral("存放位置"), 12), listColumn("cost", QStringLiteral("平均成本"), 14, 251),
          listColumn("scost", QStringLiteral("標準成本"), 14, 251), listColumn("supno", QStringLiteral("主供應商")),
          listColumn("supname", QStringLiteral("廠商名稱"), 24), listColumn("model", QStringLiteral("廠牌")),
          listColumn("size1", QStringLiteral("型別")), listColumn("gbarcode", QStringLiteral("條碼編號"), 16),
          listColumn("sgoodno", QStringLiteral("原商貨號"), 16), listColumn("lastin", QStringLiteral("最近入庫日")),
          listColumn("lastout", QStringLiteral("最近出庫日"))},
         {supplierNameField()},
         {{QStringLiteral("貨品代號"), "goodno"},
          {QStringLiteral("貨品名稱"), "goodname"},
          {QStringLiteral("規格"), "spec"},
          {QStringLiteral("主供應商"), "supno"},
          {QStringLiteral("原廠貨號"), "sgoodno"},
          {QStringLiteral("條碼編號"), "gbarcode"}},
         QStringLiteral("速        查"),
         "cGoodno"},
        {"lookcarchargebrs",
         "stdforms",
         QStringLiteral("租車價目資料瀏覽"),
         "carcharge",
         priceListColumns(),
         {},
         {{QStringLiteral("價目編號"), "chargeno"},
          {QStringLiteral("異動日期"), "datadate", SortChoice::DateDigits},
          {QStringLiteral("車輛廠牌"), "carbrand"},
          {QStringLiteral("車型"), "carsize"}},
         QStringLiteral("速查"),
         "lcChargeno"},
        {"lookcarmodelbrs",
         "stdforms",
         QStringLiteral("車牌車型資料查詢"),
         "carmodel",
         brandColumns(),
         {},
         {{QStringLiteral("編號"), "mtradeno"},
          {QStringLiteral("建檔日期"), "datadate", SortChoice::DateText},
          {QStringLiteral("廠牌"), "carbrand"},
          {QStringLiteral("英文"), "ecarbrand"}},
         QStringLiteral("速        查"),
         "cTradeno"},
    };
}

// ---------------------------------------------------------------- list prints

QVector<fw::ListPrintSpec> listPrints() {
    // Shared by the customer and supplier prints, which both offer a second condition on addressc.
    // The vehicle print puts the owner's name in that place, and the goods print leaves it empty.
    const QString address = QStringLiteral("地        址");
    const QString kindOfList = QStringLiteral("列印方式");
    // Rows are filled by position only, so each must keep its empty braces as placeholders.
    // pgoods, for instance, has three in a row where the others give the caption, field and
    // variable of their second condition; dropping one would shift the report types into the wrong
    // member. The report list holds label, report name and title: the goods print gives seven
    // reports with titles, the vehicle print a single one with no label and therefore no caption
    // for a choice. The seek picker named in a row must be one of those in keyPickers().
    return {
        {"pctm",
         QStringLiteral("客戶基本資料列印"),
         "ctm",
         "ctmno",
         "seekctm",
         QStringLiteral("客戶代號 從"),
         false,
         "cBctmno",
         "cEctmno",
         address,
         "addressc",
         "cAddrno",
         kindOfList,
         {{QStringLiteral("一 般"), "rpctm", {}}, {QStringLiteral("地 址"), "rpctm1", {}}},
         {},
         {},
         false},
        {"psup",
         QStringLiteral("廠商基本資料列印"),
         "sup",
         "supno",
         "seeksup",
         QStringLiteral("廠商代號 從"),
         false,
         "cBsupno",
         "cEsupno",
         address,
         "addressc",
         "cAddrno",
         kindOfList,
         {{QStringLiteral("一 般"), "rpsup", {}}, {QStringLiteral("地 址"), "rpsup1", {}}},
         {},
         {},
         false},
        {"pctmr",
         QStringLiteral("車輛資料列印處理"),
         "ctmr",
         "carno",
         "seekctmr",
         QStringLiteral("車牌編號 從"),
         true,
         "cBcarno",
         "cEcarno",
         QStringLiteral("車主名稱"),
         "ctmname",
         "cCtmname",
         {},
         {{{}, "rpctmr", {}}},
         {},
         {},
         false},
        {"pgoods",
         QStringLiteral("貨品基本資料列印"),
         "goods",
         "goodno",
         "seekgood",
         QStringLiteral("貨品代號 從"),
         false,
         "cBgoodno",
         "cEgoodno",
         {},
         {},
         {},
         QStringLiteral("報 表 類 型"),
         {{QStringLiteral("一般表格"), "rpgoods", QStringLiteral("貨品基本資料表")},
          {QStringLiteral("規格表"), "rpgood1", QStringLiteral("貨品規格表")},
          {QStringLiteral("包裝表"), "rpgood2", QStringLiteral("貨品包裝表")},
          {QStringLiteral("圖片表"), "rpgood3", QStringLiteral("貨品圖片表")},
          {QStringLiteral("單價表"), "rpgood4", QStringLiteral("貨品單價表")},
          {QStringLiteral("成本表"), "rpgood5", QStringLiteral("貨品成本表")},
          {QStringLiteral("圖片表(含成本)"), "rpgood6", QStringLiteral("貨品成本圖片表")}},
         "cPtype",
         QStringLiteral("W無此資料"),
         true},
    };
}

// ---------------------------------------------------------------- adjust windows

QVector<fw::AdjustSpec> adjustWindows() {
    // These texts are named once because several rows share them. entry and staff have two
    // captions, print has three, the third for the export program, so the print windows below use
    // print and the register windows one of the other two.
    const QString screen = QStringLiteral("欄位名稱調整(Screen)");
    const QStringList entry{screen, screen};
    const QStringList staff{QStringLiteral("欄位名稱調整"), screen};
    const QStringList print{QStringLiteral("報表格式調整(Report)"), screen, QStringLiteral("匯出程式調整(Export)")};
    const QString adjust = QStringLiteral("調整視窗");
    const QString printAdjust = QStringLiteral("調整處理視窗");
    // Windows for registers stop after their captions; those for list prints go on with true and
    // the reports that can be adjusted. These report names repeat the ones in listPrints(),
    // rpgoods and rpgood1 to rpgood6 for the goods print, and nothing ties the two lists together:
    // a report added there has to be added here by hand. As there, the single vehicle report has
    // an empty label.
    return {
        {"scr_ctm", adjust, entry},
        {"scr_sup", adjust, entry},
        {"scr_driver", QStringLiteral("員工資料調整劃面"), staff},
        {"scr_sales", QStringLiteral("員工資料調整劃面"), staff},
        {"scr_carmodel", adjust, entry},
        {"scr_ctmr", adjust, entry},
        {"scr_carcharge", adjust, entry},
        {"scr_goods", adjust, entry},
        {"scr_pctm", printAdjust, print, true, {{QStringLiteral("一般"), "rpctm"}, {QStringLiteral("地址"), "rpctm1"}}},
        {"scr_psup", printAdjust, print, true, {{QStringLiteral("一般"), "rpsup"}, {QStringLiteral("地址"), "rpsup1"}}},
        {"scr_pctmr", printAdjust, print, true, {{{}, "rpctmr"}}},
        {"scr_pgoods",
         printAdjust,
         print,
         true,
         {{QStringLiteral("一般表格"), "rpgoods"},
          {QStringLiteral("規格表"), "rpgood1"},
          {QStringLiteral("包裝表"), "rpgood2"},
          {QStringLiteral("圖片表"), "rpgood3"},
          {QStringLiteral("單價表"), "rpgood4"},
          {QStringLiteral("成本表"), "rpgood5"},
          {QStringLiteral("圖片表(含成本)"), "rpgood6"}}},
    };
}

}  // namespace

// Makes the module's windows known by name, so that forms and tables can refer to each other
// through strings. Call it after static objects are set up, because the tables copy k10 and k15
// from this file and the entry tables read lists of their own files.
void registerWindows() {
    // The pickers and result lists come from static tables, so their rows outlast these loops.
    for (const fw::KeyPickerSpec& p : keyPickers()) fw::registerKeyPicker(p);
    for (const fw::ResultListSpec& l : resultLists()) fw::registerResultList(l);
    // From here to the adjust windows the loops run over temporary vectors. The range-for keeps
    // each one alive until its loop ends and no longer, so a registration must not hold on to a
    // reference or pointer to the row it is given.
    for (const QuerySpec& q : queryWindows()) fw::registerQueryWindow(q);
    for (const fw::BrowseSpec& b : browseWindows()) fw::registerBrowseWindow(b);
    for (const fw::ListPrintSpec& p : listPrints()) fw::registerListPrint(p);
    for (const fw::AdjustSpec& a : adjustWindows()) fw::registerAdjustWindow(a);
    registerAddressPad();
    // Pickers that are more than a row of a table are registered as functions; the address passed
    // here is called later, when the picker is wanted, so nothing is built now.
    fw::registerPicker("ctmcopy", &makeCtmcopy);
    // An entry window is registered as a table together with the function that opens it. Calling
    // customerSpec() fetches the table at once, while the form itself comes into being only when
    // the opener runs.
    fw::registerEntryWindow(customerSpec(), &openCustomerForm);
    // The name must equal the copyPicker that SupplierForm gives to PartyForm, or its copy button
    // would ask for a picker that nobody registered.
    fw::registerPicker("supcopy", &makeSupcopy);
    // Unless something asked for it earlier, this call is the one that builds the static supplier
    // table.
    fw::registerEntryWindow(supplierSpec(), &openSupplierForm);
    // Drivers and staff are registered as two windows, each with its own table and opener,
    // although one class, PersonForm, serves both and tells them apart by its Kind.
    fw::registerEntryWindow(driverSpec(), &openDriverForm);
    fw::registerEntryWindow(staffSpec(), &openStaffForm);
    registerReferenceLists();
    // The goods pickers follow the same pattern as supcopy: a name for callers and a function that
    // takes the argument list and the parent window.
    fw::registerPicker("goodref", &makeGoodref);
    fw::registerPicker("goodsn", &makeGoodsn);
    fw::registerPicker("editdesc", &makeEditdesc);
    fw::registerPicker("looksqty", &makeLooksqty);
    fw::registerEntryWindow(goodsSpec(), &openGoodsForm);
    registerLabelWindows();
}

}  // namespace zv::partners
