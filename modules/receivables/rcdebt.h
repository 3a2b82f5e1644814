#pragma once
// The damage claim entry form rcdebt "汽車索賠管理系統": a claim against a renter
// (the rental it arises from, a snapshot of the customer and the vehicle, the
// reason, what was received and whether it is closed) with its charged lines
// (rcditem_v: goods or free categories with quantity, price and amount). A claim
// posts nothing: the bar's save writes its header and lines alone. Opened from the
// counter it starts a claim of the counter's rental and gives every new claim the
// counter's department.
#include "framework/document/entryform.h"
#include "framework/document/documentspec.h"

namespace zv::receivables {

// The settings a claim's rules read.
struct ClaimSettings {
    int priceDecimals = 0;     // 1/251
    int amountDecimals = 0;    // 1/252
    bool amountTyped = false;  // 1/264 "1": a line's amount takes typing
    bool currency = false;     // 1/278 "1": documents carry a currency
    QString defaultCurrency;   // 1/335, three characters
};
ClaimSettings claimSettings();

// The claim's rules over its document (the header rcdebt_v, the lines rcditem_v),
// run on the line's current row.
namespace claimrules {
// The goods code entered: the goods' name, unit and list price, each time; the
// amount stays.
void goods(fw::Document& d);
// The quantity or the price entered: the amount is their product.
void lineAmount(fw::Document& d);
// The amount entered where amounts are typed: the price follows it (enterClaimTotal).
void typedAmount(fw::Document& d);
// `tamount`: the lines' total, the current line kept.
void total(fw::Document& d);
// A new claim: dated now, in the default currency while documents carry one.
void start(fw::Document& d);
// Before the save: the lines without a code, a line number or a price go; every
// line takes the header's values it carries; the total follows.
bool prepareSave(fw::Document& d);
}  // namespace claimrules

const fw::DocumentSpec& claimDocument();
const fw::EntrySpec& claimSpec();

class ClaimForm : public fw::DocumentForm {
    Q_OBJECT
public:
    explicit ClaimForm(QWidget* parent = nullptr);
    db::Cursor& claim() const { return headerCursor(); }
    db::Cursor& lines() const { return detailCursor(); }

    // The buttons of the window, run as the user's clicks.
    void takeOverRental();
    void queryCustomer();

protected:
    void newDocument() override;
    QString openingKey(const QVariantList& args) override;

private:
    // Opened from the counter: every New after the opening takes its department.
    bool fromCounter_ = false;
};

QWidget* openClaimForm(const QVariantList& args);
void registerClaimWindows();

}  // namespace zv::receivables
