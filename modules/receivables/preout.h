#pragma once
// The customer prepayment entry form preout "預收款管理系統": money a customer pays
// in advance, by payment kind plus a bonus, with its cheque (preoutckin). Its save
// moves the customer's prepaid balance by the prepayment's total in local currency
// and, by the cash-book settings, posts it into the cash book, all in the bar's one
// transaction (prepay.h); "轉收支單" posts a stored one by hand.
#include "prepay.h"

#include "framework/document/entryform.h"
#include "framework/document/documentspec.h"

namespace zv::receivables {

const fw::DocumentSpec& prepaymentDocument();
const fw::EntrySpec& prepaymentSpec();

class PrepaymentForm : public fw::DocumentForm {
    Q_OBJECT
public:
    explicit PrepaymentForm(QWidget* parent = nullptr);
    db::Cursor& prepayment() const { return headerCursor(); }

    // The buttons of the window, run as the user's clicks.
    void openCheque();
    void postByButton();

protected:
    void newDocument() override;
    bool beforeSave() override;

private:
    void recomputeTotal();
    PrepayAmounts amounts() const;
    Prepayment current() const;

    PrepayCashOptions options_;
    int amountDecimals_ = 0;
    std::optional<Prepayment> stored_;
    QString postedCashno_;
};

QWidget* openPrepaymentForm(const QVariantList& args);
// The prepayments of a customer range and a period (both ends included), each with
// its customer's name, by customer code.
std::unique_ptr<db::Cursor> periodPrepayments(const QString& alias, const QString& ctmnoFrom, const QString& ctmnoTo,
                                              const QDate& from, const QDate& to);
void registerPrepaymentWindows();

}  // namespace zv::receivables
