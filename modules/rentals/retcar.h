#pragma once
// The return entry form retcar "車輛還車管理系統": a vehicle taken back against its
// rental, with the actual and agreed return times, the overtime hours, the extra
// charge lines (rcitem_v) with tax and total. Its save writes the return into the
// rental it closes and its delete takes that mark off again (returns.h); from an
// idle return the clerk takes its payment (retcarpay) and edits its remarks
// (retcarremark2).
#include "modules/shared/charges.h"

#include "framework/document/entryform.h"

#include <QDate>
#include <QLineEdit>

namespace zv::rentals {

const fw::EntrySpec& returnSpec();

class ReturnForm : public fw::EntryForm {
    Q_OBJECT
public:
    explicit ReturnForm(QWidget* parent = nullptr);
    db::Cursor& returnRow() const { return headerCursor(); }
    db::Cursor& lines() const { return detailCursor(); }

    // The buttons of the window, run as the user's clicks.
    void takeOverRental();
    void listUnreturned();
    void takePayment();
    void editRemarks();
    void pickTime(const QString& field);
    void queryCustomer();

protected:
    void newDocument() override;
    QString openingKey(const QVariantList& args) override;
    // Lines without an item dropped, the rest stamped with the header's values, the totals.
    bool beforeSave() override;

private:
    void copyCustomer();
    void lineEntered(const QString& field);
    void writeTotals();
    QString overtimeKey() const;
    void recomputeOvertime();
    void showRentalAmounts(bool again = false);
    // Inside the save's transaction: the refusals that read what is stored now.
    void checkAndStamp(db::SaveContext& c);
    void openedWithRental(const QString& rental);
    reservations::ChargeSettings settings_;
    // The four values the overtime was last computed from: a change of any of them
    // computes it again, a typed overtime stays until then.
    QString overtimeFrom_;
    QString shownRental_ = QStringLiteral("\n");  // none shown yet
    QString storedRental_;                        // the rental the return names as stored, read by the save
};

QWidget* openReturnForm(const QVariantList& args);

// The remarks window retcarremark2 "詳細備註" over the caller's retcar_v, in its mode.
std::unique_ptr<fw::PickWindow> makeRetcarremark2(const QVariantList& args, QWidget* parent);

}  // namespace zv::rentals
