#pragma once
// Payment at the desk for one rental (routppay "車輛出租收款處理") or one return
// (retcarpay "車輛還車收款處理"): modal windows over the caller's cursors that take
// the nine payment amounts and their details into the current row of rcashin_uv
// and, on confirm, save in one transaction the receipt, its one allocation line
// (rcashtra_uv), the document's raised paid and discount amounts (relative
// updates), the customer's prepaid balance and, when receipts post into the cash
// book at save, the cash-book entry with its back link.
#include "framework/registry/pickers.h"
#include "framework/windows/stdforms.h"

#include <QString>

namespace zv::rentals {

// The settings a payment reads.
struct PaymentSettings {
    bool manualReceiptNumbers = false;  // 1/340 is "1"
    bool postsCashBook = false;         // 5/370 "1" and 5/369 "1"
    bool manualCashNumbers = false;     // 5/371 "1"
    QString account;                    // 5/359, the income account of receipts
    int amountDecimals = 4;             // 1/252
};
PaymentSettings paymentSettings();

// What a confirm came to: saved, refused with the window left open (nothing taken
// or changed), or failed (rolled back; the amounts typed stay for another try).
struct PaymentOutcome {
    enum { Saved, Refused, Failed } result = Refused;
    QString message;   // to be shown; empty: nothing to show
    QString cashino;   // the receipt saved
    QString cashno;    // its cash-book entry, blank when none
};

// Confirms the payment typed into the current row of rcashin_uv of `session`, for
// the document current in `headerView` (routp_v or retcar_v). A total above the
// document's open balance is asked about with `ask` (true goes on).
PaymentOutcome confirmPayment(db::DataSession& session, const QString& headerView, const PaymentSettings& settings,
                              const std::function<bool(const QString&)>& ask);

// The caller's side of the windows, from its idle header row: refuses a settled
// document or receipts numbered by hand (the message shown), else opens the window
// (routppay or retcarpay) over a blank receipt. The header view is current again
// afterwards.
void takePayment(fw::StdForm& caller, const QString& window);

// The windows, opened with runPick over the caller's session.
std::unique_ptr<fw::PickWindow> makeRoutppay(const QVariantList& args, QWidget* parent);
std::unique_ptr<fw::PickWindow> makeRetcarpay(const QVariantList& args, QWidget* parent);

}  // namespace zv::rentals
