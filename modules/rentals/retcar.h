#pragma once
// The return entry form retcar "車輛還車管理系統": a vehicle taken back against its
// rental, with the actual and agreed return times, the overtime hours, the extra
// charge lines (rcitem_v) with tax and total. Its save writes the return into the
// rental it closes and its delete takes that mark off again (returns.h); from an
// idle return the clerk takes its payment (retcarpay) and edits its remarks
// (retcarremark2).
#include "modules/shared/charges.h"

#include "framework/document/entryform.h"
#include "framework/document/documentspec.h"

#include <QDate>
#include <QLineEdit>

namespace zv::rentals {

const fw::DocumentSpec& returnDocument();
const fw::EntrySpec& returnSpec();

// The return's rules over its document (header retcar_v, lines rcitem_v, the charge
// settings), as the window runs them.
namespace returnrules {
// A new return's defaults: today, the clock, the tax kind, the currency at rate 1.
void newReturn(fw::Document& d);
// The rental named in otradeno copied in (its customer, vehicle and agreed return);
// a text when it is refused.
QString takeOver(fw::Document& d);
// The overtime hours of the actual return against the agreed one.
void overtime(fw::Document& d);
// The current line's amount from its quantity and price.
void lineAmount(fw::Document& d);
// A charge item entered on a line: its unit and price where the line has none.
void itemEntered(fw::Document& d);
// The amount, tax and total of the lines.
void totals(fw::Document& d);
// Lines without an item dropped, the rest stamped with the header's values, the totals.
bool prepareSave(fw::Document& d);
}  // namespace returnrules

class ReturnForm : public fw::DocumentForm {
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

protected:
    QString openingKey(const QVariantList& args) override;

private:
    void showRentalAmounts(bool again = false);
    // Inside the save's transaction: the refusals that read what is stored now.
    void checkAndStamp(db::SaveContext& c);
    void openedWithRental(const QString& rental);
    QString shownRental_ = QStringLiteral("\n");  // none shown yet
    QString storedRental_;                        // the rental the return names as stored, read by the save
};

QWidget* openReturnForm(const QVariantList& args);

// The remarks window retcarremark2 "詳細備註" over the caller's retcar_v, in its mode.
std::unique_ptr<fw::PickWindow> makeRetcarremark2(const QVariantList& args, QWidget* parent);

}  // namespace zv::rentals
