/*
 * Declares the lookup windows around the vehicle return and registers them by name: key picker,
 * query, result list, browse window, remarks and payment dialogs, screen adjustment and the entry
 * form itself. They refer to each other by these names, so the query opens its result list and the
 * entry form its picker, query and browse window through the registry. One shared column list
 * serves the picker, the result list and the browse window, while the last two add the handler's
 * name, each in its own way.
 */
#include "returnwindows.h"

#include "payment.h"
#include "retcar.h"

#include "modules/receivables/claims.h"

#include "framework/windows/adjustforms.h"
#include "framework/windows/browsewindow.h"
#include "framework/windows/keypickers.h"
#include "framework/controls/pickers.h"
#include "framework/windows/querywindow.h"
#include "framework/windows/resultlist.h"
#include "framework/registry/windowdeclarations.h"

#include "services/runtime.h"

namespace zv::rentals {

namespace {

// A width left at 0 sets no width of its own for the column.
fw::ColumnSpec returnColumn(const QString& field, const QString& caption, int width = 0) { return {field, caption, width}; }

using receivables::staffName;

// The columns of the return picker, in its order.
QVector<fw::ColumnSpec> returnColumns() {
    // A change here shows in three windows at once: the picker, the result list and the browse
    // window.
    return {returnColumn("tradeno", QStringLiteral("還車單號"), 15), returnColumn("tradedate", QStringLiteral("還車日期")),
            returnColumn("ttime", QStringLiteral("還車時間"), 6),    returnColumn("otradeno", QStringLiteral("租車單號"), 15),
            returnColumn("carno", QStringLiteral("還車車號")),       returnColumn("ctmno", QStringLiteral("客戶代號")),
            returnColumn("ctmname", QStringLiteral("客戶名稱"), 30)};
}

// The handler's name beside each return, looked up by its psalesno as the row is
// drawn; blank when the staff member is not on file.
fw::ColumnSpec handlerColumn() {
    fw::ColumnSpec c = returnColumn("psalesno", QStringLiteral("經辦人員"), 10);
    // The name exists only in the drawing of the row; the column's field stays psalesno, so the
    // row itself still carries the code.
    c.shown = [](const db::Cursor& row) { return QVariant(staffName(row.text("psalesno"))); };
    return c;
}

fw::QuerySpec retcarsfmt() {
    // A search without a hit and leaving the query answer fifteen blanks, leaving the result list
    // ten. All of them are empty once trimmed, which is how an answer is best tested.
    const QString fifteen(15, ' ');
    // The key criteria share a width of 10 and an exact match; the customer name is written out
    // separately because it is 50 wide and matches a part of the name.
    auto key = [](const QString& caption, const char* field, const char* picker, const char* table, const char* pickKey) {
        return fw::QueryCriterion{caption, field, 10, fw::Match::Equals, picker, table, pickKey};
    };
    // A typed number comes back whole, so a long manual number is found again.
    return {.name = "retcarsfmt",
            .caption = QStringLiteral("車輛還車單查詢視窗"),
            .table = "retcar",
            .key = "tradeno",
            .variable = "cTradeno",
            .keyCaption = QStringLiteral("還車單號"),
            .keyWidth = 15,
            .answerWidth = 15,
            .keyPicker = "seekretcar",
            .criteria = {key(QStringLiteral("經辦人員"), "psalesno", "seeksales", "sales", "salesno"),
                         key(QStringLiteral("租車單號"), "otradeno", "seekroutp", "routp", "tradeno"),
                         key(QStringLiteral("還車車號"), "carno", "seekctmr", "ctmr", "carno"),
                         key(QStringLiteral("客戶代號"), "ctmno", "seekctm", "ctm", "ctmno"),
                         {QStringLiteral("客戶名稱"), "ctmname", 50, fw::Match::Contains, {}, {}, {}}},
            .lock = fw::QuerySpec::Lock::BothWays,
            .rangeField = "tradedate",
            .rangeHeading = QString(),
            .rangeFrom = QStringLiteral("還車日期 從"),
            .rangeTo = QStringLiteral("至"),
            .order = {"tradeno"},
            .resultList = "lookretcar",
            .noHit = fifteen,
            .noHitMessage = QStringLiteral("S 查無資料"),
            .listQuit = QString(10, ' '),
            .windowQuit = fifteen};
}

fw::BrowseSpec lookretcarbrs() {
    using fw::SortChoice;
    QVector<fw::ColumnSpec> columns = returnColumns();
    // This column shows the derived field declared below, so both must use the name salesname.
    columns << returnColumn("salesname", QStringLiteral("經辦人員"), 10);
    // Unlike in the result list, the name is a field of its own, computed from psalesno, because
    // the sort choices below offer it like a stored column.
    const fw::DerivedField handler{
        db::C("salesname", 10), {"psalesno"}, [](const QVariantList& v) { return QVariant(staffName(v[0].toString())); }};
    return {"lookretcarbrs",
            "lookretcarbrs",
            QStringLiteral("車輛還車資料瀏覽"),
            "retcar",
            columns,
            {handler},
            {{QStringLiteral("還車單號"), "tradeno"},
             {QStringLiteral("還車日期"), "tradedate", SortChoice::DateDigits},
             {QStringLiteral("租車單號"), "otradeno"},
             {QStringLiteral("還車車號"), "carno"},
             {QStringLiteral("客戶代號"), "ctmno"},
             {QStringLiteral("經辦人員"), "salesname"}},
            QStringLiteral("速查"),
            "cTradeno"};
}

}  // namespace

// The names given here must equal those in the return's specification and in the query, where
// seekretcar, lookretcar, retcarsfmt and lookretcarbrs are named as plain text.
void registerReturnWindows() {
    fw::registerKeyPicker(
        {{"seekretcar", QStringLiteral("車輛還車單查詢視窗"), "retcar_sv", returnColumns()}, "seekretcar", false});
    // A copy, so that the handler's column is added for the result list and the picker keeps the
    // shared columns.
    QVector<fw::ColumnSpec> listed = returnColumns();
    listed << handlerColumn();
    fw::registerResultList({.name = "lookretcar",
                            .caption = QStringLiteral("車輛還車單瀏覽視窗"),
                            .columns = listed,
                            .quitAnswer = QString(10, ' '),
                            .highlightRow = false});
    fw::registerQueryWindow(retcarsfmt());
    fw::registerBrowseWindow(lookretcarbrs());
    // This and the payment pickers are opened from the forms by these names, retcarremark2 with
    // the form's mode as its argument.
    fw::registerPicker("retcarremark2", &makeRetcarremark2);
    fw::registerPicker("routppay", &makeRoutppay);
    fw::registerPicker("retcarpay", &makeRetcarpay);
    const QString screen = QStringLiteral("欄位名稱調整(Screen)");
    fw::registerAdjustWindow({"scr_retcar", QStringLiteral("調整視窗"), {screen, screen}});
    fw::registerEntryWindow(returnSpec(), &openReturnForm);
}

}  // namespace zv::rentals
