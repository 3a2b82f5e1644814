/*
 * Registers the purchasing and payables windows with the framework, pairing the purchase and
 * return specs with the functions that open them and delegating the remaining groups.
 */
#include "windows.h"

#include "modules/goodslines/linedialogs.h"
#include "payables.h"
#include "purchaseforms.h"
#include "purchaselists.h"
#include "statements.h"

#include "framework/registry/windowdeclarations.h"

namespace zv::purchasing {

void registerWindows() {
    registerLineDialogs();
    registerPurchaseLists();
    fw::registerEntryWindow(purchaseSpec(), &openPurchaseForm);
    fw::registerEntryWindow(purchaseReturnSpec(), &openPurchaseReturnForm);
    registerPayableWindows();
    registerPayableReports();
}

}  // namespace zv::purchasing
