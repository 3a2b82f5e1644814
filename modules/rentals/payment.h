#pragma once
// Payment at the desk for one rental (routppay "車輛出租收款處理") or one return
// (retcarpay "車輛還車收款處理"): modal windows over the caller's cursors that take
// the nine payment amounts and their details into the current row of rcashin_uv
// and, on confirm, save with the document the payment's posting
// (receivables::postPayment): the receipt, its one allocation line, the document's
// raised paid and discount amounts, the customer's prepaid balance and the
// cash-book entry with its back link, checked against what is stored.
#include "modules/receivables/receipts.h"

#include "framework/controls/pickers.h"
#include "framework/document/dialogspec.h"
#include "framework/controls/stdforms.h"

#include <QString>

namespace zv::rentals {

using receivables::PaymentSettings;
using receivables::paymentSettings;

// What a confirm came to: saved, refused with the window left open (nothing taken
// or changed), or failed (rolled back; the amounts typed stay for another try).
struct PaymentOutcome {
    enum { Saved, Refused, Failed } result = Refused;
    QString message;  // to be shown; empty: nothing to show
    QString cashino;  // the receipt saved
    QString cashno;   // its cash-book entry, blank when none
};

// Confirms the payment typed into the current row of rcashin_uv of `session`, for
// the document current in `headerView` (routp_v or retcar_v). A total above the
// document's open balance as stored is asked about with `ask` (true goes on; none:
// refused), with no transaction open while it waits.
PaymentOutcome confirmPayment(db::DataSession& session, const QString& headerView, const PaymentSettings& settings,
                              const std::function<bool(const QString&)>& ask);

// The caller's side of the windows, from its idle header row: refuses a settled
// document or receipts numbered by hand (the message shown), else opens the window
// (routppay or retcarpay) over a blank receipt. The header view is current again
// afterwards.
void takePayment(fw::StdForm& caller, const QString& window);

// The window's declaration (routppay or retcarpay): its figures are rules over the
// receipt row (the header) and the document's row (its first line view).
fw::DialogSpec paymentDialog(const QString& window);

// The windows, opened with runPick over the caller's session.
std::unique_ptr<fw::PickWindow> makeRoutppay(const QVariantList& args, QWidget* parent);
std::unique_ptr<fw::PickWindow> makeRetcarpay(const QVariantList& args, QWidget* parent);

}  // namespace zv::rentals
