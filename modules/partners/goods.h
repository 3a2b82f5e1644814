#pragma once
// The goods register `goods`: one record per goods code, declared as its table of
// fields over the goods table, with the main supplier's name, the dealer price
// block, the copy from another goods record, the extra fields window, the long
// descriptions and the stock per warehouse.
#include "framework/document/entryform.h"

#include <memory>

namespace zv::fw {
class PickWindow;
}

namespace zv::partners {

class GoodsForm : public fw::EntryForm {
    Q_OBJECT
public:
    explicit GoodsForm(QWidget* parent = nullptr);
    ~GoodsForm() override;
    db::Cursor& goods() const { return headerCursor(); }
    QPushButton* button(const QString& name) const;

    // "複製": takes over the listed fields of another goods record, as saved.
    void copyFromGoods();
    // Leaving "主供應商": a code not on file is said and kept.
    void checkSupplier();
    // The stock of each warehouse, or "S 無分倉庫存".
    void showStocks();
    // "詳細規格": the long description `desc12`.
    void editDescription();
    // "MORE": the extra fields window.
    void moreFields();

private:
    void showSupplierName();
};

const fw::EntrySpec& goodsSpec();
QWidget* openGoodsForm(const QVariantList& args);

// The small windows of the register, registered as pick windows.
std::unique_ptr<fw::PickWindow> makeGoodref(const QVariantList& args, QWidget* parent);
std::unique_ptr<fw::PickWindow> makeGoodsn(const QVariantList& args, QWidget* parent);
std::unique_ptr<fw::PickWindow> makeEditdesc(const QVariantList& args, QWidget* parent);
std::unique_ptr<fw::PickWindow> makeLooksqty(const QVariantList& args, QWidget* parent);

// The name of a supplier code (padded to its width); empty when none has it.
QString supplierName(const QString& supno);

}  // namespace zv::partners
