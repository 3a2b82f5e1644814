#pragma once
// The entry form that the purchase (`input`) and the purchase return (`inpback`)
// share: a header with supplier, date, warehouse, currency, tax kind and account
// month over goods lines with packing quantities and unit prices. The declaration
// both share gives the number, the defaults, the supplier's terms and currency,
// the goods lines' rules (goods checked by code or barcode and created on line,
// default prices, the packing-quantity, price-history, goods-search and remark
// dialogs), the totals and the tax-inclusive conversion; the rules are functions
// over the document (stockrules), the save and delete go through the bar's one
// transaction with the stock posting of its kind.
#include "modules/goodslines/linerules.h"
#include "stockposting.h"

#include "framework/document/documentspec.h"

namespace zv::purchasing {

// What differs between the two documents.
struct StockDocumentKind {
    StockDocument stock;  // Purchase or PurchaseReturn
    DocumentKind numbering;
    QString header, lines;  // "inp_v", "ipitem_v"
    QString missingDate;    // the date box left empty in a date numbering mode
    QString blankNumber;    // a save with a blank number
    QString quantityDialog, quantityVariable, remarkDialog;
    bool quantityDialogIdle;  // the quantity dialog opens (read-only) while browsing too
    bool renumberLines;       // the save numbers the lines 1, 2, 3 ... by line number
};

// What the rules of a purchase or a return read, once when the window opens.
struct StockSettings {
    StockDocumentKind kind;
    TaxOptions tax;
    int quantityDecimals = 0;
    bool barcodeFirst = false;  // the goods check tries the barcode first
    bool createGoods = false;   // a goods code not on file may be created on line
    PriceRule priceRule{};      // a line's default price
};

// The rules of both documents, over their header and lines.
namespace stockrules {
// The defaults of a new document: today, the default tax kind and rate, the local
// currency at 1; a return opens as not offset.
void defaults(fw::Document& d);
// The supplier entered: a purchase takes its terms and, into a blank box, its
// currency; either document its address and the account month by its closing day
// when they are blank.
void supplierEntered(fw::Document& d, const QString& cause = {});
// The currency entered: its rate where the document has none.
void currencyEntered(fw::Document& d, const QString& cause = {});
// A line's goods entered: its packing units where the line has none, its default
// price where it has none.
void goodsEntered(fw::Document& d, const QString& cause = {});
// The lines or the tax kind changed: the amount is their sum, a computed tax
// follows it (a typed one stays), the total is both.
void followingTotals(fw::Document& d, const QString& cause = {});
// The amount, tax and total as the save computes them (the tax kind chosen).
void documentTotals(fw::Document& d, const QString& cause = {});
// A typed tax: the total is the amount and the tax.
void totalOfTax(fw::Document& d, const QString& cause = {});
// "含稅轉未稅": the prices read as including 5 %, the difference the tax.
void convertTaxInclusive(fw::Document& d);
// Before the save: lines without a number, goods or quantity dropped, the
// quantities the stock questions (answered by the clerk), the lines renumbered where
// the kind does, the totals. False when the clerk said no.
bool prepareSave(fw::Document& d);
// The figures beside the supplier code: its name, contact, telephones, mobile.
QString supplierFigure(fw::Document& d, const QString& field);
}  // namespace stockrules

// The declaration both documents share, over the entry of one of them.
fw::DocumentSpec stockDocumentSpec(const fw::EntrySpec& entry, const StockDocumentKind& kind,
                                   std::function<StockSettings()> settings);

// The columns of the line grid (its goods cell checked by the form); the name
// column's tip names its remark, the quantity's is `quantityTip`.
QVector<fw::ColumnSpec> stockLineColumns(const QString& goodsCaption, const QString& nameCaption, const QString& quantityCaption,
                                         const QString& priceCaption, const QString& totalCaption,
                                         const QString& quantityTip = {});

class StockDocumentForm : public fw::DocumentForm {
    Q_OBJECT
public:
    explicit StockDocumentForm(const fw::DocumentSpec& spec, QWidget* parent = nullptr);
    db::Cursor& stockDocument() const { return headerCursor(); }
    db::Cursor& lines() const { return detailCursor(); }
    const StockSettings& settings() { return document().settings<StockSettings>(); }
    const StockDocumentKind& kind() { return settings().kind; }

    // The goods cell's check, as the grid runs it on the current line.
    std::optional<QString> checkGoods(const QString& typed);

private:
    QVector<StockLine> stored_;
};

// The supplier query behind the button beside the supplier code: its choice into supno.
fw::PickerSpec supplierQuery();

// Supplier names by code, for the lists and prints of purchases and returns.
fw::DerivedField supplierName();

}  // namespace zv::purchasing
