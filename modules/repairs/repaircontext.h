#pragma once
// What the repair order window `outrv` hands to the repair windows it opens by name
// (the browse, history, pickers, checklist, advice and checkout print), and what it
// reads back from them. The windows live in this module but are opened through the
// window registry, so they share only these names.
//
// - The order on screen is the current row of the view kOrderView in the data
//   session that is current while a window opens (the repair order window's own:
//   fw::pickOverHeader / fw::runPick make it current). Its lines are kLinesView,
//   its service items kItemsView, in the same session.
// - The checklist (kChecklist) and the advice (kAdvice) are opened with one
//   argument, the caller's mode (fw::kAdding, fw::kIdle, fw::kEditing). They edit
//   the memo kChecklistField or kAdviceField of kOrderView's current row in the
//   caller's buffer, only in the modes adding and editing, and write nothing to the
//   database themselves: the order's save stores the memo, its undo drops it.
// - The browse (kBrowse) is a browse window run by fw::runBrowse: it leaves the
//   chosen order's number in kChosenOrder.
// - The history (kHistory) is opened with one argument, the alias of a work cursor
//   in the current session holding the vehicle's orders (the fields of `outrv` and
//   `ctmname`), newest first. It leaves the chosen order's number in kChosenOrder,
//   or "NOSHOW" when none was chosen; the caller sets kChosenOrder to ten blanks first.
// - The checkout print (kCheckoutPrint) prints the order whose number is in
//   kPrintedOrder.
// - The pickers kOrderPicker and kStockPicker answer a code or "NOSHOW"; the
//   customer query kCustomerQuery leaves its choice in kChosenCustomer.
namespace zv::repairs {

inline constexpr char kOrderWindow[] = "outrv";
inline constexpr char kOrderView[] = "outrv_v";
inline constexpr char kLinesView[] = "orvitem_v";
inline constexpr char kItemsView[] = "orvitems_v";

inline constexpr char kChecklist[] = "outrvchk";
inline constexpr char kAdvice[] = "outrvsug";
inline constexpr char kChecklistField[] = "rvchk";
inline constexpr char kAdviceField[] = "rvsug";

inline constexpr char kBrowse[] = "lookoutrvbrs";
inline constexpr char kHistory[] = "lookoutrvhis";
inline constexpr char kCheckoutPrint[] = "poutpay";
inline constexpr char kOrderPicker[] = "seekoutrv";
inline constexpr char kStockPicker[] = "seekstock";
inline constexpr char kCustomerQuery[] = "outpcsfmt";

// Program-wide variables the hand-over goes through.
inline constexpr char kChosenOrder[] = "cTradeno";
inline constexpr char kPrintedOrder[] = "lcTradeno";
inline constexpr char kChosenCustomer[] = "cCtmno";

}  // namespace zv::repairs
