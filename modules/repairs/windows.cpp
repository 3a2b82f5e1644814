#include "windows.h"

#include "repairdialogs.h"
#include "repairform.h"
#include "repairquery.h"

#include "framework/registry/windowdeclarations.h"

namespace zv::repairs {

void registerEntryWindows() {
    registerRepairDialogs();
    registerRepairQuery();
    fw::registerEntryWindow(repairOrderSpec(), &openRepairOrderForm);
}

}  // namespace zv::repairs
