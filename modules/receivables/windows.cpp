/*
 * Describes the windows that find, pick and browse the write-off receipts of table rcashin, and
 * registers them with the framework. Each description is plain data that names its partners by
 * string: the query window opens its picker as "seekrcashin" and its result list as "lookrcashin",
 * so a renamed window has to be renamed wherever it is mentioned. Query, result list and browse
 * share the variable cCashino for the receipt number. registerWindows hands everything over and
 * also calls the registrations of the claim, ticket and prepayment windows.
 */
#include "windows.h"

#include "rcashin.h"
#include "claimreports.h"
#include "preout.h"
#include "rcdebt.h"
#include "rpunish.h"

#include "framework/windows/adjustforms.h"
#include "framework/windows/browsewindow.h"
#include "framework/windows/keypickers.h"
#include "framework/windows/querywindow.h"
#include "framework/windows/resultlist.h"
#include "framework/controls/pickers.h"
#include "framework/registry/windowdeclarations.h"

#include "services/runtime.h"

namespace zv::receivables {

namespace {

// A width or decimalsAt left out stays 0, and the fourth member of the column is always left
// empty. The totpay columns pass 252, the number that writeoff.h notes beside amountDecimals.
fw::ColumnSpec listColumn(const QString& field, const QString& caption, int width = 0, int decimalsAt = 0) {
    return {field, caption, width, {}, decimalsAt};
}

// Shared by the picker, the browse column and the browse's sort choice, so these three keep one
// caption; the query and the result list word theirs differently for the same field cashino.
const QString kNumber = QStringLiteral("沖帳序號");

// The handler's name, as the browse shows it beside the code.
fw::DerivedField handlerName() {
    // The field is computed from the values of the listed source fields, handed over in that
    // order, so v[0] is psalesno. A further source field belongs behind it, or the index below has
    // to change.
    return {db::C("salesname", 30), {"psalesno"}, [](const QVariantList& v) {
                // The statement is kept by the database and reused for each row shown, so it must
                // be bound afresh and reset on every call.
                db::Statement& s =
                    Runtime::instance().database()->cached("SELECT salesname FROM st.sales WHERE salesno = ? LIMIT 1");
                // Trimmed because the code may carry padding, which would keep it from matching
                // salesno.
                s.bind(1, v[0].toString().trimmed());
                // The name is copied out before the reset, after which the column can no longer be
                // read. A code without a sales record gives an empty name instead of an error.
                const QString found = s.step() ? s.column(0).toString() : QString();
                s.reset();
                return QVariant(found);
            }};
}

// Answers the query window with the receipt number. doubleClickFields runs parallel to columns,
// one entry a column: a double click on ctmno still yields cashino. Adding or moving a column
// means doing the same in that list.
fw::ResultListSpec lookrcashin() {
    // Any of the first five columns picks the row; the name column does nothing.
    return {
        .name = "lookrcashin",
        .caption = QStringLiteral("應收沖帳瀏覽視窗"),
        .columns = {listColumn("cashino", QStringLiteral("收款單號"), 15), listColumn("datadate", QStringLiteral("沖帳日期")),
                    listColumn("tradeno", QStringLiteral("租車單號"), 15), listColumn("rtradeno", QStringLiteral("還車單號"), 15),
                    listColumn("ctmno", QStringLiteral("客戶代號")), listColumn("ctmname", QStringLiteral("客戶名稱"), 30)},
        .quitAnswer = QString(),
        .doubleClickFields = {"cashino", "cashino", "cashino", "cashino", "cashino", ""},
        .writesVariable = "cCashino"};
}

// Finds receipts by number, or by document, customer and write-off date.
fw::QuerySpec rcashinsfmt() {
    using fw::Match;
    // Each criterion gives caption, receipt field, width and match, then the picker with the table
    // and field its value comes from. The last can differ from the receipt's own field: a return
    // number is held as rtradeno here but as tradeno in retcar. The customer name has no picker
    // and is matched by a part of it, the others by the whole value. The initializers must stay in
    // the order the members are declared in.
    return {.name = "rcashinsfmt",
            .caption = QStringLiteral("應收沖帳查詢處理"),
            .table = "rcashin",
            .key = "cashino",
            .variable = "cCashino",
            .keyCaption = QStringLiteral("沖帳單號"),
            .keyWidth = 15,
            .answerWidth = 15,
            .keyPicker = "seekrcashin",
            .criteria = {{QStringLiteral("租車單號"), "tradeno", 15, Match::Equals, "seekroutp", "routp", "tradeno"},
                         {QStringLiteral("還車單號"), "rtradeno", 15, Match::Equals, "seekretcar", "retcar", "tradeno"},
                         {QStringLiteral("客戶代號"), "ctmno", 10, Match::Equals, "seekctm", "ctm", "ctmno"},
                         {QStringLiteral("客戶名稱"), "ctmname", 50, Match::Contains, {}, {}, {}}},
            .lock = fw::QuerySpec::Lock::KeyLocksCriteria,
            .keyFillsCriteria = true,
            .rangeField = "datadate",
            .rangeHeading = QStringLiteral("查詢沖帳日期範圍"),
            .rangeFrom = QStringLiteral("從:"),
            .rangeTo = QStringLiteral("至:"),
            .order = {"cashino"},
            .resultList = "lookrcashin",
            .alwaysList = true,
            .windowQuit = QStringLiteral("NOSHOW    ")};
}

fw::BrowseSpec lookrcashibrs() {
    using fw::SortChoice;
    // The members are given by position, so their order is fixed by BrowseSpec. The salesname
    // column is not read from rcashin but filled by handlerName(), and like totpay it has no sort
    // choice.
    return {"lookrcashibrs",
            "stdforms",
            QStringLiteral("應收沖帳資料瀏覽"),
            "rcashin",
            {listColumn("cashino", kNumber, 15), listColumn("datadate", QStringLiteral("沖帳日期")),
             listColumn("tradeno", QStringLiteral("租車單號"), 15), listColumn("rtradeno", QStringLiteral("還車單號"), 15),
             listColumn("ctmno", QStringLiteral("客戶代號")), listColumn("ctmname", QStringLiteral("客戶名稱"), 30),
             listColumn("totpay", QStringLiteral("沖帳總計"), 14, 252), listColumn("psalesno", QStringLiteral("經辦代號")),
             listColumn("salesname", QStringLiteral("經辦名稱"), 14)},
            {handlerName()},
            {{kNumber, "cashino"},
             {QStringLiteral("沖帳日期"), "datadate", SortChoice::DateText},
             {QStringLiteral("租車單號"), "tradeno"},
             {QStringLiteral("還車單號"), "rtradeno"},
             {QStringLiteral("客戶代號"), "ctmno"},
             {QStringLiteral("客戶名稱"), "ctmname"},
             {QStringLiteral("經辦代號"), "psalesno"}},
            QStringLiteral("速        查"),
            "cCashino"};
}

}  // namespace

// The names registered here are the ones the descriptions above refer to.
void registerWindows() {
    // The picker reads rcashin_sv, while the query and the browse read rcashin itself; a column
    // added here must exist in the former.
    fw::registerKeyPicker(
        {{"seekrcashin",
          QStringLiteral("應收沖帳單選擇視窗"),
          "rcashin_sv",
          {listColumn("cashino", kNumber, 15), listColumn("datadate", QStringLiteral("沖帳日期")),
           listColumn("tradeno", QStringLiteral("租車單號"), 15), listColumn("rtradeno", QStringLiteral("還車單號"), 15),
           listColumn("totpay", QStringLiteral("沖帳總額"), 14, 252)}},
         "seekrcashin",
         true});
    fw::registerResultList(lookrcashin());
    fw::registerQueryWindow(rcashinsfmt());
    fw::registerBrowseWindow(lookrcashibrs());
    fw::registerAdjustWindow({"scr_rcashin", QStringLiteral("調整視窗"), {QStringLiteral("欄位名稱調整(Screen)")}});
    // The write-off form pairs its description with the function that opens it, both declared
    // outside this module's anonymous helpers.
    fw::registerEntryWindow(writeOffSpec(), &openWriteOffForm);
    registerClaimWindows();
    registerTicketWindows();
    registerClaimReports();
    registerPrepaymentWindows();
}

}  // namespace zv::receivables
