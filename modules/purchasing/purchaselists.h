#pragma once
// The windows that find and print purchases, purchase returns and supplier
// write-offs: their query forms with result lists, browse windows and key pickers,
// the purchase finder of a return, the document prints and the adjust windows.
namespace zv::purchasing {

void registerPurchaseLists();

}  // namespace zv::purchasing
