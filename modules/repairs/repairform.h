#pragma once
// The repair order window `outrv` "車輛維修管理系統": one visit of a vehicle to the
// workshop, its header over outrv_v, its parts and labour lines over orvitem_v in
// the line grid, its service items (orvitems_v) kept with it. The window fills the
// owner and account month from the plate, keeps the totals as the lines change,
// fills a line's price and cost from the goods, shows the cost as the user's right
// and the settings allow, and saves and deletes through the bar's one transaction
// with the order's postings (repairorder.h). "轉進貨單" turns the order shown into a
// purchase from its repair shop (conversion.h).
#include "repairorder.h"

#include "framework/document/documentspec.h"

#include <optional>

namespace zv::repairs {

const fw::EntrySpec& repairOrderSpec();

// How the line cost is shown: hidden (no cost right under login, or setting 5/392
// "0"), masked by the cost code of 5/373 (5/393 "1"), or shown and typed.
enum class CostView { Hidden, Masked, Shown };
CostView costViewOf();
// The logged-in user's cost right: usermark.costmark; without login every user has
// it, under login a user without a usermark row has none.
bool userSeesCost();

// What the order's rules read, once when the window opens.
struct RepairSettings {
    RepairOptions options;
    int priceDecimals = 0;
    int quantityDecimals = 0;
    CostView costView = CostView::Shown;
    bool barcodeFirst = false;  // the goods check tries the barcode first
    bool dealerPrice = false;   // a goods code not on file may be created on line
};

// The rules of the order, over its header and lines.
namespace repairrules {
// A new order: today and the clock's time.
void defaults(fw::Document& d);
// The plate entered (its owner copied in, or blanked): the account month by the
// owner's closing day where it is blank.
void plateEntered(fw::Document& d, const QString& cause = {});
// A line's goods entered: its cost and price from the goods and the customer's
// tier where the line has none.
void goodsEntered(fw::Document& d, const QString& cause = {});
// The totals: the current line's total from its parts when a part of it (`cause`,
// "orvitem_v.field") was entered (a discount rate entered fills a blank discount; a
// typed line total stays), then the order's totals as the save computes them.
void orderTotals(fw::Document& d, const QString& cause = {});
// What is still owed, as the window shows it.
QString openBalanceShown(fw::Document& d);
}  // namespace repairrules

// The order window's declaration; the cost column as the user and the settings allow.
fw::DocumentSpec repairOrderDocument();

class RepairOrderForm : public fw::DocumentForm {
    Q_OBJECT
public:
    explicit RepairOrderForm(QWidget* parent = nullptr);
    db::Cursor& order() const { return headerCursor(); }
    db::Cursor& lines() const { return detailCursor(0); }
    db::Cursor& items() const { return detailCursor(1); }
    const RepairSettings& settings() { return document().settings<RepairSettings>(); }
    CostView costView() { return settings().costView; }
    const RepairOptions& options() { return settings().options; }

    // The plate's rules, as leaving its box runs them.
    void plateLeft() { entered("carno"); }
    std::optional<QString> checkGoods(const QString& typed);
    void batchDiscount();
    void batchAdd();
    void history();
    void convertToPurchase();

private:
    // The order chosen by a window that left its number in cTradeno, shown.
    void showChosen();
    // A row of the change log under the window's caption, with the order number.
    void logAction(const QString& command, const QString& number, const QString& mark = {}, const QString& note = {});
    QString shownNumber() const;
    // The bar's buttons that leave a row in the change log, the save and delete with
    // their outcome.
    void logBarButtons();

    // How far the bar's save or delete got, for the row that ends it.
    enum class Written { Not, Tried, Committed };
    Written written_ = Written::Not;
    QString loggedNumber_;
};

QWidget* openRepairOrderForm(const QVariantList& args);

}  // namespace zv::repairs
