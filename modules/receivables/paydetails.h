#pragma once
// The detail dialogs of a receipt's payment kinds: remittance number, card number,
// transfer, giro, other and discount remarks, and the cheque. Each is modal, edits
// the current row of the receipt view of its caller's data session directly (the
// write-off's rcashin_v, the payment windows' rcashin_uv), is editable only in the
// caller's mode 1 or 3 (its one argument), and returns nothing. One family, opened
// under two sets of names: getttrem ... cashckin over rcashin_v, getttrem2 ...
// cashckin2 over rcashin_uv; both sets carry the first set's internal names.
#include "framework/controls/pickers.h"

#include <QString>

#include <memory>

namespace zv::receivables {

// The kinds of detail, as the dialogs are declared.
enum class PaymentDetail { Remittance, Card, Transfer, Giro, Other, Discount, Cheque };

// Opens the dialog of one detail over the current row of `view`.
std::unique_ptr<fw::PickWindow> makePaymentDetail(PaymentDetail kind, const QString& view, const QVariantList& args,
                                                  QWidget* parent);

// A cheque dialog `name` over the current row of `view`, whose face amount is
// `amountField` (the prepayment's cheque dialog preoutckin over preout.chkpay).
std::unique_ptr<fw::PickWindow> makeChequeDialog(const QString& name, const QString& view, const QString& amountField,
                                                 const QVariantList& args, QWidget* parent);

void registerPaymentDialogs();

}  // namespace zv::receivables
