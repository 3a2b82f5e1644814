#pragma once
// The purchase entry `input` "廠商進貨資料管理系統" and the purchase return entry
// `inpback` "應付退貨資料管理系統" over the shared stock document form: the purchase
// with its no-stock mark, the tax-rate dialog of its tax box and the batch take-over
// from the goods register; the return with the purchase it brings in and its offset
// mark, which a write-off keeps.
#include "stockdocform.h"

namespace zv::purchasing {

const fw::EntrySpec& purchaseSpec();
const fw::EntrySpec& purchaseReturnSpec();
const fw::DocumentSpec& purchaseDocument();
const fw::DocumentSpec& purchaseReturnDocument();

class PurchaseForm : public StockDocumentForm {
    Q_OBJECT
public:
    explicit PurchaseForm(QWidget* parent = nullptr);
    void takeOverGoods();
};

class PurchaseReturnForm : public StockDocumentForm {
    Q_OBJECT
public:
    explicit PurchaseReturnForm(QWidget* parent = nullptr);
    // "代入進貨單資料": the lines of a purchase of the supplier, or of the purchase typed.
    void bringInPurchase();
};

QWidget* openPurchaseForm(const QVariantList& args);
QWidget* openPurchaseReturnForm(const QVariantList& args);

}  // namespace zv::purchasing
