#pragma once
// The receivable write-off rcashin "應收沖帳管理系統": a receipt's payment kinds in
// its header, its allocation lines over the customer's rentals and returns
// (rcashtra_v), the fetch of the open documents "代入未沖", the automatic allocation
// "自動沖帳", the payment detail dialogs and the cash-book posting "轉收支單". Its
// save and delete move the documents' paid amounts, the prepaid balance and the
// cash book in the bar's one transaction (writeoff.h).
#include "writeoff.h"

#include "framework/document/entryform.h"
#include "framework/document/documentspec.h"

class QLabel;
class QLineEdit;

namespace zv::receivables {

const fw::DocumentSpec& writeOffDocument();
const fw::EntrySpec& writeOffSpec();

// The write-off's rules over its document (header rcashin_v, lines rcashtra_v, the
// write-off settings), as the window runs them.
namespace writeoffrules {
// The customer's name, telephones and prepaid balance by the code entered.
void fillFromCustomer(fw::Document& d);
// The customer, staff and department of the rental (or, with none named, the return) entered.
void fillFromDocument(fw::Document& d, bool fromReturn);
// The payments' total and the lines' allocated total.
void totals(fw::Document& d);
// The totals, the clerk's word when they differ, the refusals of what the receipt would move.
bool prepareSave(fw::Document& d);
}  // namespace writeoffrules

class WriteOffForm : public fw::DocumentForm {
    Q_OBJECT
public:
    explicit WriteOffForm(QWidget* parent = nullptr);
    db::Cursor& receipt() const { return headerCursor(); }
    db::Cursor& lines() const { return detailCursor(); }
    // The open total of the last fetch, shown while a receipt is added.
    Decimal openTotal() const { return openTotal_; }
    QLineEdit* openTotalBox() const { return lineEdit("Text24"); }

    // The buttons of the window, run as the user's clicks.
    void fetchOpenDocuments();
    void allocate();
    void postByButton();
    void openDetail(const QString& dialog);

protected:
    void newDocument() override;

private:
    // The fetch and the allocation change the lines only while adding or editing.
    void showOpenTotal(bool shown);

    WriteOffSettings settings_;
    Decimal openTotal_;
    std::optional<StoredWriteOff> stored_;
    QString postedCashno_;
};

QWidget* openWriteOffForm(const QVariantList& args);

}  // namespace zv::receivables
