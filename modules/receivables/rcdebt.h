#pragma once
// The damage claim entry form rcdebt "汽車索賠管理系統": a claim against a renter
// (the rental it arises from, a snapshot of the customer and the vehicle, the
// reason, what was received and whether it is closed) with its charged lines
// (rcditem_v: goods or free categories with quantity, price and amount). A claim
// posts nothing: the bar's save writes its header and lines alone. Opened from the
// counter it starts a claim of the counter's rental and gives every new claim the
// counter's department.
#include "framework/document/entryform.h"

namespace zv::receivables {

const fw::EntrySpec& claimSpec();

class ClaimForm : public fw::EntryForm {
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
    bool beforeSave() override;

private:
    void copyCustomer();
    void lineEntered(const QString& field);
    void writeTotal();

    int priceDecimals_ = 0;
    int amountDecimals_ = 0;
    bool amountTyped_ = false;
    // Opened from the counter: every New after the opening takes its department.
    bool fromCounter_ = false;
};

QWidget* openClaimForm(const QVariantList& args);
void registerClaimWindows();

}  // namespace zv::receivables
