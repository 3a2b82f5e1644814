#pragma once
// The payable write-off cashout "進貨應付沖帳管理系統": one payment to a supplier in
// its header, settled over the supplier's purchases (cashotra_v) and offsetting its
// returns (cashotrb_v); the fill of the open documents "代入帳款", the automatic
// allocation "自動沖帳", the cheque window cashckot and the cash-book posting
// "轉收支單". Its save and delete move the documents' paid amounts and offset marks,
// and keep a posted cash-book entry in step, in the bar's one transaction.
#include "settlement.h"

#include "framework/document/entryform.h"
#include "framework/document/documentspec.h"

namespace zv::purchasing {

const fw::EntrySpec& payableWriteOffEntry();
const fw::DocumentSpec& payableWriteOffSpec();

// What the write-off's rules read, once when the window opens.
struct PayableSettings {
    int amountDecimals = 0;
    QString account;  // the cash-book account a write-off posts to
};
// The amount paid: the sum of cash, cheques, discount, prepayment and returns.
void payableTotal(fw::Document& d, const QString& cause = {});
// Before the save: the total again; a settled sum other than it is saved only when
// the clerk says so; only the purchases settled and the returns ticked are kept.
bool preparePayableSave(fw::Document& d);

class PayableWriteOffForm : public fw::DocumentForm {
    Q_OBJECT
public:
    explicit PayableWriteOffForm(QWidget* parent = nullptr);
    db::Cursor& payment() const { return headerCursor(); }
    db::Cursor& purchaseLines() const { return detailCursor(0); }
    db::Cursor& returnLines() const { return detailCursor(1); }

    void fetchOpenItems();
    void allocate();
    void postByButton();
    void openCheque();
    void recomputeTotal();

private:
    WriteOffRows currentRows() const;
    void showSupplierName();

    int amountDecimals_ = 0;
    QString account_;
    WriteOffRows stored_;
    QString entry_;  // the cash-book entry the stored write-off posted
};

QWidget* openPayableWriteOffForm(const QVariantList& args);
void registerPayableWindows();

}  // namespace zv::purchasing
