/*
 * Registers the cash book's picker, query, result list, browse, adjust and entry windows with the
 * framework, then its reports. The windows refer to one another by name: the query names the
 * picker "seekcash" and the list "lookcash", so a renamed window must be renamed in the query as
 * well. The query and the list share the variable lcTradeno for the entry number. For a date range
 * the query gets its rows from entriesDated, whose fields are the ones the list shows, apart from
 * the account name, which is derived.
 */
#include "windows.h"

#include "cashreports.h"
#include "cashwindow.h"
#include "entries.h"

#include "framework/registry/windowdeclarations.h"
#include "framework/report/reportquery.h"
#include "framework/windows/adjustforms.h"
#include "framework/windows/browsewindow.h"
#include "framework/windows/keypickers.h"
#include "framework/windows/querywindow.h"
#include "framework/windows/resultlist.h"

#include "services/runtime.h"

namespace zv::cashbook {

namespace {

fw::ColumnSpec col(const QString& field, const QString& caption, int width = 0, int decimalsAt = 0) {
    return {field, caption, width, {}, decimalsAt};
}

const QString kNumber = QStringLiteral("收支單號");
const QString kDate = QStringLiteral("傳票日期");

// The account's name of a listed line, looked up by its code.
fw::DerivedField accountNameField() {
    // The lambda's values follow the list of source fields, so v[0] is the line's itemno. A line
    // without an account, as an entry with no lines gives, ends up with an empty name.
    return {db::C("itemname", 30), {"itemno"}, [](const QVariantList& v) {
                return QVariant(cashbook::accountName(v[0].toString()));
            }};
}

// The query's hits: one row per line of each entry dated in the range (an entry
// without lines on one row of blank line fields), by entry number.
std::unique_ptr<db::Cursor> entriesDated(const QString& alias, const QDate& from, const QDate& to) {
    const db::TableDef& cash = fw::declaredTable("cash");
    const db::TableDef& cashi = fw::declaredTable("cashi");
    // These eight fields stand in the same order as the columns of the SELECT below; a column
    // added to one must be added at the same place in the other.
    const QVector<db::FieldDef> fields = {cash.field("tradeno"),  cash.field("datadate"),  cashi.field("rem"),
                                          cashi.field("amount"),  cashi.field("cashdate"), cashi.field("paybank"),
                                          cashi.field("checkno"), cashi.field("itemno")};
    auto out = std::make_unique<db::Cursor>(alias, fields);
    const db::FieldDef& date = cash.field("datadate");
    // The left join keeps an entry that has no lines, and COALESCE turns its missing line values
    // into blanks and a zero amount: three lines give three rows, no lines give one. Both range
    // ends are included. Record numbers break ties, so equal line numbers still list in a fixed
    // order.
    fw::appendQueried(*out,
                      "SELECT c.tradeno, c.datadate, COALESCE(i.rem, ''), COALESCE(i.amount, 0), COALESCE(i.cashdate, ''), "
                      "COALESCE(i.paybank, ''), COALESCE(i.checkno, ''), COALESCE(i.itemno, '') FROM rc.cash c "
                      "LEFT JOIN rc.cashi i ON i.tradeno = c.tradeno WHERE c.datadate >= ?1 AND c.datadate <= ?2 "
                      "ORDER BY c.tradeno, c._recno, i.line_no, i._recno",
                      {date.toStorage(from), date.toStorage(to)}, fields);
    out->goTop();
    return out;
}

}  // namespace

void registerWindows() {
    fw::registerKeyPicker(
        {{"seekcash", QStringLiteral("收支帳款單號瀏覽視窗"), "cash_sv", {col("tradeno", kNumber), col("datadate", kDate)}},
         "seekcash"});
    // The double-click fields go by column position, nine for nine columns: the first two name
    // tradeno and the other seven are blank. A column added in the middle needs its own entry at
    // the same place.
    fw::registerResultList(
        {.name = "lookcash",
         .caption = QStringLiteral("收支帳款資料瀏覽"),
         .columns = {col("tradeno", kNumber), col("datadate", kDate), col("itemno", QStringLiteral("科目代號")),
                     col("itemname", QStringLiteral("科目名稱"), 14), col("rem", QStringLiteral("摘要說明"), 24),
                     col("amount", QStringLiteral("票面金額"), 14, 252), col("cashdate", QStringLiteral("兌現日期")),
                     col("paybank", QStringLiteral("付款銀行"), 14), col("checkno", QStringLiteral("支票號碼"))},
         .doubleClickFields = {"tradeno", "tradeno", "", "", "", "", "", "", ""},
         .writesVariable = "lcTradeno",
         .derived = {accountNameField()}});
    // The name in .variable is the one lookcash writes, and .rangeHits must build rows with the
    // fields that list shows. The quit value is NOSHOW filled with blanks to ten characters.
    fw::registerQueryWindow({.name = "cashsfmt",
                             .caption = QStringLiteral("收支帳款查詢處理"),
                             .table = "cash",
                             .key = "tradeno",
                             .variable = "lcTradeno",
                             .keyCaption = QStringLiteral("收支單號數支"),
                             .keyPicker = "seekcash",
                             .rangeField = "datadate",
                             .rangeHeading = QStringLiteral("查詢傳票日期範圍"),
                             .rangeFrom = QStringLiteral("從:"),
                             .rangeTo = QStringLiteral("至:"),
                             .rangeFromToday = true,
                             .keyLocksRange = true,
                             .rangeHits = &entriesDated,
                             .order = {"tradeno"},
                             .resultList = "lookcash",
                             .alwaysList = true,
                             .windowQuit = QStringLiteral("NOSHOW    ")});
    using fw::SortChoice;
    // The members are given by position here, so their order matters. Each of the six sort choices
    // names a field that is also a column; the date is the one marked DateText. The account name
    // is derived from itemno, as in lookcash.
    fw::registerBrowseWindow({"lookcashbrs",
                              "stdforms",
                              QStringLiteral("收支帳款資料瀏覽"),
                              "cashi",
                              {col("tradeno", kNumber), col("datadate", kDate), col("itemno", QStringLiteral("科目代號")),
                               col("itemname", QStringLiteral("科目名稱"), 16), col("ctmno", QStringLiteral("客戶代號")),
                               col("ctmname", QStringLiteral("客戶名稱"), 24)},
                              {accountNameField()},
                              {{kNumber, "tradeno"},
                               {kDate, "datadate", SortChoice::DateText},
                               {QStringLiteral("科目代號"), "itemno"},
                               {QStringLiteral("科目名稱"), "itemname"},
                               {QStringLiteral("客戶代號"), "ctmno"},
                               {QStringLiteral("客戶名稱"), "ctmname"}},
                              QStringLiteral("速        查"),
                              "cTradeno"});
    fw::registerAdjustWindow(fw::entryAdjust("cash"));
    fw::registerEntryWindow(cashSpec().entry, &openCashForm);
    registerCashReports();
}

}  // namespace zv::cashbook
