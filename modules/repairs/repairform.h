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

#include "framework/document/entryform.h"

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

class RepairOrderForm : public fw::EntryForm {
    Q_OBJECT
public:
    explicit RepairOrderForm(QWidget* parent = nullptr);
    db::Cursor& order() const { return headerCursor(); }
    db::Cursor& lines() const { return detailCursor(0); }
    db::Cursor& items() const { return detailCursor(1); }
    CostView costView() const { return costView_; }
    const RepairOptions& options() const { return options_; }

    // The rules of the header and the lines, as the controls run them.
    void plateLeft();
    std::optional<QString> checkGoods(const QString& typed);
    // The totals refresh: the current line's total from its parts (`field` the cell
    // left), then the order's totals as the save computes them.
    void refreshTotals(const QString& field = {});
    void openQuantityDialog();
    void openPriceDialog();
    void openCostDialog();
    void openCostWindow();
    void openRemark();
    void openPriceHistory();
    void openGoodsSearch();
    void openTaxRate();
    void batchDiscount();
    void batchAdd();
    void history();
    void convertToPurchase();

protected:
    void newDocument() override;
    bool beforeSave() override;

private:
    void lineEntered(const QString& field);
    void fillPriceAndCost();
    // A rate dialog's value into the line's `field`, its rate into discrate.
    void rateIntoLine(const QString& dialog, const QString& field);
    void showOpenBalance();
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

    RepairOptions options_;
    int priceDecimals_ = 0;
    int quantityDecimals_ = 0;
    CostView costView_ = CostView::Shown;
};

QWidget* openRepairOrderForm(const QVariantList& args);

}  // namespace zv::repairs
