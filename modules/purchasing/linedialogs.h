#pragma once
// The small modal windows the purchase and return lines are filled with: the goods
// search getgoods1 with its list lookgetg, the on-line goods creation newgoods, the
// packing-quantity dialogs getiqty and getibqty, the price history lookiprice, the
// batch take-over ipgoodadd, the tax-rate dialogs getitax and getibtax, and the line
// remark dialogs inprem and inpbrem. Each works in its caller's data session.
namespace zv::purchasing {

void registerLineDialogs();

}  // namespace zv::purchasing
