#pragma once
// The small modal windows the repair order's lines and header are filled with: the
// price and cost rate dialogs getprice and getcost, the cost window getrvcost, the
// remark outrvrem, the price history lookprice, the batch rate getdiscrate, the tax
// rate getotax, the packing quantity getoqty and its multiplying form getoqtyw, the
// goods search getgoods and the batch insert orvgoodadd. Each works in its caller's
// data session on the caller's current line.
namespace zv::repairs {

void registerRepairDialogs();

}  // namespace zv::repairs
