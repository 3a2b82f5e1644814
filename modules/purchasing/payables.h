#pragma once
// The payable write-off cashout "進貨應付沖帳管理系統": one payment to a supplier in
// its header, settled over the supplier's purchases (cashotra_v) and offsetting its
// returns (cashotrb_v); the fill of the open documents "代入帳款", the automatic
// allocation "自動沖帳", the cheque window cashckot and the cash-book posting
// "轉收支單". Its save and delete move the documents' paid amounts and offset marks,
// and keep a posted cash-book entry in step, in the bar's one transaction.
#include "settlement.h"

#include "framework/document/entryform.h"

namespace zv::purchasing {

const fw::EntrySpec& payableWriteOffSpec();

class PayableWriteOffForm : public fw::EntryForm {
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

protected:
    void newDocument() override;
    bool beforeSave() override;

private:
    WriteOffRows currentRows() const;
    void supplierAccepted();
    void showSupplierName();

    int amountDecimals_ = 0;
    QString account_;
    WriteOffRows stored_;
    QString entry_;  // the cash-book entry the stored write-off posted
};

QWidget* openPayableWriteOffForm(const QVariantList& args);
void registerPayableWindows();

}  // namespace zv::purchasing
