/*
 * Gathers the registrations of the repair windows in one call, so the order form, its dialogs, the
 * query and the screen adjustment are known by name.
 */
#include "windows.h"

#include "repairdialogs.h"
#include "repairform.h"
#include "repairquery.h"

#include "framework/registry/windowdeclarations.h"
#include "framework/windows/adjustforms.h"

namespace zv::repairs {

void registerEntryWindows() {
    registerRepairDialogs();
    registerRepairQuery();
    fw::registerEntryWindow(repairOrderSpec(), &openRepairOrderForm);
    fw::registerAdjustWindow(
        fw::entryAdjust("outrv", QStringLiteral("進廠維修單管理調整劃面"), QStringLiteral("劃面欄位調整(Screen)")));
}

}  // namespace zv::repairs
