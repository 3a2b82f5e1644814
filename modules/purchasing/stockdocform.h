#pragma once
// The entry form that the purchase (`input`) and the purchase return (`inpback`)
// share: a header with supplier, date, warehouse, currency, tax kind and account
// month over goods lines with packing quantities and unit prices. The form gives
// both the supplier and currency fill-ins, the line rules (goods checked by code or
// barcode and created on line, default prices, the packing-quantity, price-history,
// goods-search and remark dialogs), the totals and the tax-inclusive conversion,
// and saves and deletes through the bar's one transaction with the stock posting
// of its kind.
#include "modules/goodslines/linerules.h"
#include "stockposting.h"

#include "framework/document/docparts.h"
#include "framework/document/entryform.h"

namespace zv::purchasing {

// What differs between the two documents.
struct StockDocumentKind {
    StockDocument stock;  // Purchase or PurchaseReturn
    DocumentKind numbering;
    QString header, lines;  // "inp_v", "ipitem_v"
    QString missingDate;    // the date box left empty in a date numbering mode
    QString blankNumber;    // a save with a blank number
    bool barcodeFirst;      // the goods check tries the barcode first
    bool createGoods;       // a goods code not on file may be created on line
    PriceRule priceRule;    // a line's default price
    QString quantityDialog, quantityVariable, remarkDialog;
    bool quantityDialogIdle;  // the quantity dialog opens (read-only) while browsing too
    bool renumberLines;       // the save numbers the lines 1, 2, 3 ... by line number
};

// The columns of the line grid (its goods cell checked by the form); the name
// column's tip names its remark, the quantity's is `quantityTip`.
QVector<fw::ColumnSpec> stockLineColumns(const QString& goodsCaption, const QString& nameCaption, const QString& quantityCaption,
                                         const QString& priceCaption, const QString& totalCaption,
                                         const QString& quantityTip = {});

class StockDocumentForm : public fw::EntryForm {
    Q_OBJECT
public:
    StockDocumentForm(const fw::EntrySpec& spec, StockDocumentKind kind, QWidget* parent = nullptr);
    db::Cursor& document() const { return headerCursor(); }
    db::Cursor& lines() const { return detailCursor(); }
    const StockDocumentKind& kind() const { return kind_; }

    // The line rules, as the grid's events run them on the current line.
    std::optional<QString> checkGoods(const QString& typed);
    void openQuantityDialog();
    void openPriceHistory();
    void openRemark();
    void openGoodsSearch();
    // The header rules.
    void supplierAccepted();
    void currencyChosen();
    void convertTaxInclusive();
    // The sum of the lines into `amount`; with `taxToo` the tax and total as the save computes them.
    void recomputeTotals(bool taxToo);

protected:
    void newDocument() override;
    bool beforeSave() override;
    // The document's own stock lines as they stand on screen.
    StockVersion currentStock() const;
    // The supplier's name shown, after the supplier changed or another document is shown.
    void showSupplierName();
    void peekNumber();

    TaxOptions tax_;
    int quantityDecimals_ = 0;
    bool currencyShown_ = false;

private:
    void lineEntered(const QString& field);
    void copyGoodsUnits();
    QVector<StockLine> storedStock(db::Database& db, const QString& tradeno) const;

    StockDocumentKind kind_;
    QVector<StockLine> stored_;
};

// Supplier names by code, for the lists and prints of purchases and returns.
fw::DerivedField supplierName();

}  // namespace zv::purchasing
